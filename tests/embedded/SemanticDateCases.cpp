// Dates: text read as dates by the server's rules, the types' precision and
// range, CONVERT styles, day numbers, data type precedence, SET DATEFORMAT
// and DATEFIRST, and the date functions. H holds dates as text (MF008) and
// typed (DD datetime, DA date; row e in forms other programs write); every row starts with DATEFORMAT mdy and
// DATEFIRST 7.
#include "SemanticCases.h"

#include <string>

namespace semantics {

void dateCases()
{
    const auto q = row;
    const auto cond = condition;

    // text forms
    q("four digits are a year", "SELECT CAST('2024' AS datetime)", "2024-01-01 00:00:00.000");
    q("six digits are yymmdd", "SELECT CAST('240105' AS datetime), CAST('500105' AS date)", "2024-01-05 00:00:00.000,1950-01-05");
    q("eight digits are yyyymmdd", "SELECT CAST('20240105' AS datetime), CAST('20240105 08:30' AS datetime)",
      "2024-01-05 00:00:00.000,2024-01-05 08:30:00.000");
    q("unseparated of other lengths", "SELECT CAST('2024015' AS date)", "ERR:241");
    q("numeric mdy", "SELECT CAST('01/05/2024' AS datetime), CAST('1/5/24' AS date), CAST('1-5-2024' AS date), CAST('1.5.2024' AS date)",
      "2024-01-05 00:00:00.000,2024-01-05,2024-01-05,2024-01-05");
    q("two-digit year cutoff", "SELECT CAST('1/5/49' AS date), CAST('1/5/50' AS date)", "2049-01-05,1950-01-05");
    q("year first", "SELECT CAST('2024-01-05' AS datetime), CAST('2024/1/5' AS date), CAST('2024.01.05' AS date), CAST('1999-1-1' AS datetime2)",
      "2024-01-05 00:00:00.000,2024-01-05,2024-01-05,1999-01-01 00:00:00.0000000");
    q("month names", "SELECT CAST('Apr 15 1996' AS date), CAST('15 April 1996' AS date), CAST('April 15, 1996' AS date), "
      "CAST('1996 APRIL 15' AS date), CAST('April 1996' AS date)",
      "1996-04-15,1996-04-15,1996-04-15,1996-04-15,1996-04-01");
    q("iso 8601 with T", "SELECT CAST('2024-01-05T13:04:05.123' AS datetime), CAST('2024-01-05T13:04:05' AS datetime2(0))",
      "2024-01-05 13:04:05.123,2024-01-05 13:04:05");
    q("times", "SELECT CAST('2024-01-05 13:04' AS datetime), CAST('2024-01-05 1:04PM' AS datetime), CAST('20240105 12:00 AM' AS datetime), "
      "CAST('2024-01-05 4 PM' AS datetime)",
      "2024-01-05 13:04:00.000,2024-01-05 13:04:00.000,2024-01-05 00:00:00.000,2024-01-05 16:00:00.000");
    q("fractions after a period or a colon", "SELECT CAST('13:04:05.1' AS datetime), CAST('13:04:05:12' AS datetime)",
      "1900-01-01 13:04:05.100,1900-01-01 13:04:05.013");
    q("empty text and a time alone", "SELECT CAST('' AS datetime), CAST('' AS date), CAST('13:04' AS datetime)",
      "1900-01-01 00:00:00.000,1900-01-01,1900-01-01 13:04:00.000");
    q("blanks around", "SELECT CAST('  20240105  ' AS date)", "2024-01-05");
    q("no date at all", "SELECT CAST('not a date' AS datetime)", "ERR:241");
    q("month 15 is out of range", "SELECT CAST('2024-15-01' AS datetime)", "ERR:242");
    q("30 February is out of range", "SELECT CAST('2024-02-30' AS datetime)", "ERR:242");
    q("13 is no month under mdy", "SELECT CAST('13/01/2024' AS datetime)", "ERR:242");
    q("the newer types say 241", "SELECT CAST('2024-02-30' AS date)", "ERR:241");
    q("leap day", "SELECT CAST('2024-02-29' AS date)", "2024-02-29");
    q("no leap day", "SELECT CAST('2023-02-29' AS datetime2)", "ERR:241");

    // each type's precision and range
    q("datetime rounds to 1/300 s", "SELECT CAST('2024-12-31 23:59:59.999' AS datetime), CAST('2024-01-05 00:00:00.002' AS datetime), "
      "CAST('2024-01-05 00:00:00.005' AS datetime), CAST('2024-01-05 00:00:00.998' AS datetime), CAST('2024-01-05 00:00:00.001' AS datetime)",
      "2025-01-01 00:00:00.000,2024-01-05 00:00:00.003,2024-01-05 00:00:00.007,2024-01-05 00:00:00.997,2024-01-05 00:00:00.000");
    q("datetime takes three digits", "SELECT CAST('2024-01-05 00:00:00.1234' AS datetime)", "ERR:241");
    q("datetime2 takes seven", "SELECT CAST('2024-01-05 00:00:00.1234567' AS datetime2), CAST('2024-01-05 00:00:00.1235' AS datetime2(3))",
      "2024-01-05 00:00:00.1234567,2024-01-05 00:00:00.124");
    q("datetime2 past seven", "SELECT CAST('2024-01-05 00:00:00.12345678' AS datetime2)", "ERR:241");
    q("time", "SELECT CAST('13:04:05.1234567' AS time), CAST('13:04:05' AS time(0)), CAST('2024-01-05 13:04' AS time(3))",
      "13:04:05.1234567,13:04:05,13:04:00.000");
    q("smalldatetime rounds to the minute", "SELECT CAST('2024-01-05 10:00:29.998' AS smalldatetime), CAST('2024-01-05 10:00:29.999' AS smalldatetime)",
      "2024-01-05 10:00:00,2024-01-05 10:01:00");
    q("smalldatetime ends in 2079", "SELECT CAST('2079-06-07' AS smalldatetime)", "ERR:242");
    q("smalldatetime starts in 1900", "SELECT CAST('1899-12-31' AS smalldatetime)", "ERR:242");
    q("datetime starts in 1753", "SELECT CAST('1752-12-31' AS datetime)", "ERR:242");
    q("date and datetime2 start at year 1", "SELECT CAST('1752-12-31' AS date), CAST('0001-01-01' AS datetime2)",
      "1752-12-31,0001-01-01 00:00:00.0000000");
    q("a date keeps no time", "SELECT CAST('2024-01-05 23:59:59.999' AS date)", "2024-01-05");
    q("datetime to datetime2 is exact", "SELECT CAST(CAST('2016-01-01 00:00:00.003' AS datetime) AS datetime2(7))",
      "2016-01-01 00:00:00.0033333");
    q("datetime2 to datetime out of range", "SELECT CAST(CAST('1700-01-01' AS datetime2) AS datetime)", "ERR:242");
    q("date and time do not convert", "SELECT CAST(CAST('2024-01-05' AS date) AS time)", "ERR:529");
    q("typed columns store their type",
      "CREATE TABLE W1 (D datetime, E date, T time(0)); INSERT INTO W1 VALUES ('20240105 13:04:05.999', '2024-01-05 23:00', '13:04:05.5'); "
      "SELECT D, E, T FROM W1",
      "2024-01-05 13:04:06.000,2024-01-05,13:04:06");

    // SET DATEFORMAT
    q("dateformat dmy", "SET DATEFORMAT dmy; SELECT CAST('05/01/2024' AS date), CAST('13/01/2024' AS datetime)",
      "2024-01-05,2024-01-13 00:00:00.000");
    q("dmy reads year-first datetime as ydm",
      "SET DATEFORMAT dmy; SELECT CAST('2024-01-05' AS datetime), CAST('2024-01-05' AS date), CAST('20240105' AS datetime)",
      "2024-05-01 00:00:00.000,2024-01-05,2024-01-05 00:00:00.000");
    q("dateformat ymd", "SET DATEFORMAT ymd; SELECT CAST('24/01/05' AS date)", "2024-01-05");
    q("dateformat ydm", "SET DATEFORMAT ydm; SELECT CAST('2024/05/01' AS datetime)", "2024-01-05 00:00:00.000");
    q("month names ignore the format", "SET DATEFORMAT dmy; SELECT CAST('Jan 5 2024' AS date)", "2024-01-05");

    // CONVERT styles
    const char *d = "FROM (SELECT CAST('2024-01-05 13:04:05.123' AS datetime) AS d) t";
    auto styles = [&](const char *name, const char *list, const char *expected) {
        q(name, (std::string("SELECT ") + list + " " + d).c_str(), expected);
    };
    styles("styles 0 and 100", "CONVERT(varchar(30), d, 0), CONVERT(varchar(30), d, 100)", "Jan  5 2024  1:04PM,Jan  5 2024  1:04PM");
    styles("styles 1 and 101 against 3 and 103", "CONVERT(varchar(30), d, 1), CONVERT(varchar(30), d, 101), CONVERT(varchar(30), d, 3), CONVERT(varchar(30), d, 103)",
           "01/05/24,01/05/2024,05/01/24,05/01/2024");
    styles("styles 102 to 107", "CONVERT(varchar(30), d, 102), CONVERT(varchar(30), d, 104), CONVERT(varchar(30), d, 105), "
           "CONVERT(varchar(30), d, 106), CONVERT(varchar(30), d, 107)",
           "2024.01.05,05.01.2024,05-01-2024,05 Jan 2024,Jan 05, 2024");
    styles("styles 108 to 114", "CONVERT(varchar(30), d, 108), CONVERT(varchar(30), d, 109), CONVERT(varchar(30), d, 110), "
           "CONVERT(varchar(30), d, 111), CONVERT(varchar(30), d, 112), CONVERT(varchar(30), d, 113), CONVERT(varchar(30), d, 114)",
           "13:04:05,Jan  5 2024  1:04:05:123PM,01-05-2024,2024/01/05,20240105,05 Jan 2024 13:04:05:123,13:04:05:123");
    styles("styles 120, 121 and 126", "CONVERT(varchar(30), d, 120), CONVERT(varchar(30), d, 121), CONVERT(varchar(30), d, 126)",
           "2024-01-05 13:04:05,2024-01-05 13:04:05.123,2024-01-05T13:04:05.123");
    q("style 126 leaves out zero milliseconds", "SELECT CONVERT(varchar(30), CAST('2024-01-05 13:04:05' AS datetime), 126)",
      "2024-01-05T13:04:05");
    q("the length cuts the text", "SELECT CONVERT(varchar(10), CAST('2024-01-05 13:04' AS datetime), 120)", "2024-01-05");
    q("each type's own text", "SELECT CAST(CAST('2024-01-05' AS datetime) AS varchar(20)), CAST(CAST('2024-01-05' AS date) AS varchar(20)), "
      "CAST(CAST('2024-01-05 13:04:05.123' AS datetime2) AS varchar(30)), CAST(CAST('13:04:05.123' AS time) AS varchar(20))",
      "Jan  5 2024 12:00AM,2024-01-05,2024-01-05 13:04:05.1230000,13:04:05.1230000");
    q("no such style", "SELECT CONVERT(varchar, CAST('2024-01-05' AS datetime), 99)", "ERR:281");
    q("input styles 101 and 103", "SELECT CONVERT(datetime, '05/01/2024', 103), CONVERT(datetime, '05/01/2024', 101)",
      "2024-01-05 00:00:00.000,2024-05-01 00:00:00.000");
    q("more input styles", "SELECT CONVERT(date, '05.01.2024', 104), CONVERT(date, '20240105', 112), CONVERT(datetime, '2024-01-05T13:04:05', 126), "
      "CONVERT(date, '05/01/24', 3), CONVERT(date, '01/05/24', 1)",
      "2024-01-05,2024-01-05,2024-01-05 13:04:05.000,2024-01-05,2024-01-05");
    q("input styles 0 and 100", "SELECT CONVERT(datetime, 'Jan  5 2024  1:04PM', 100), CONVERT(datetime, 'Jan  5 2024  1:04PM', 0)",
      "2024-01-05 13:04:00.000,2024-01-05 13:04:00.000");
    q("input styles with milliseconds", "SELECT CONVERT(datetime, 'Jan  5 2024  1:04:05:123PM', 109), "
      "CONVERT(datetime, '05 Jan 2024 13:04:05:123', 113), CONVERT(datetime, '13:04:05:123', 114), CONVERT(datetime, '2024-01-05 13:04:05.123', 121)",
      "2024-01-05 13:04:05.123,2024-01-05 13:04:05.123,1900-01-01 13:04:05.123,2024-01-05 13:04:05.123");
    q("input styles of dates", "SELECT CONVERT(date, '05 Jan 2024', 106), CONVERT(date, 'Jan 05, 2024', 107), CONVERT(date, '01-05-2024', 110), "
      "CONVERT(date, '2024/01/05', 111), CONVERT(date, '2024.01.05', 102), CONVERT(date, '05-01-2024', 105)",
      "2024-01-05,2024-01-05,2024-01-05,2024-01-05,2024-01-05,2024-01-05");
    q("input style 101 refuses day 13 as month", "SELECT CONVERT(datetime, '13/01/2024', 101)", "ERR:242");
    q("style 120 reads ymd under dmy", "SET DATEFORMAT dmy; SELECT CONVERT(datetime, '2024-01-05', 120)", "2024-01-05 00:00:00.000");

    // day numbers
    q("numbers to datetime", "SELECT CAST(0 AS datetime), CAST(1 AS datetime), CAST(-1 AS datetime), CAST(1.5 AS datetime)",
      "1900-01-01 00:00:00.000,1900-01-02 00:00:00.000,1899-12-31 00:00:00.000,1900-01-02 12:00:00.000");
    q("datetime to numbers", "SELECT CAST(CAST('2024-01-05' AS datetime) AS int), CAST(CAST('2024-01-05 12:00' AS datetime) AS int), "
      "CAST(CAST('1900-01-02 06:00' AS datetime) AS float)",
      "45294,45295,1.25");
    q("no numbers for date", "SELECT CAST(1 AS date)", "ERR:529");
    q("no number of a date", "SELECT CAST(CAST('2024-01-05' AS date) AS int)", "ERR:529");
    q("day number out of range", "SELECT CAST(3000000 AS datetime)", "ERR:8115");
    q("datetime arithmetic", "SELECT CAST('2024-01-05' AS datetime) + 1, CAST('2024-01-05' AS datetime) - 0.5, "
      "CAST('2024-01-05' AS datetime) - CAST('2024-01-04' AS datetime)",
      "2024-01-06 00:00:00.000,2024-01-04 12:00:00.000,1900-01-02 00:00:00.000");
    q("date takes no arithmetic", "SELECT CAST('2024-01-05' AS date) + 1", "ERR:206");
    q("datetime is not multiplied", "SELECT GETDATE() * 2", "ERR:8117");

    // data type precedence
    q("case with a datetime branch is datetime", "SELECT CASE WHEN 1 = 1 THEN '20240105' ELSE GETDATE() END", "2024-01-05 00:00:00.000");
    q("the branch taken is converted", "SELECT CASE WHEN 1 = 0 THEN GETDATE() ELSE 'x' END", "ERR:241");
    cond("the branch not taken is not", "(CASE WHEN 1 = 1 THEN GETDATE() ELSE 'x' END) > '2020-01-01'", "1");
    q("a number under datetime is a day", "SELECT CASE WHEN 1 = 1 THEN 1 ELSE CAST('2024-01-05' AS datetime) END", "1900-01-02 00:00:00.000");
    q("a number under date clashes", "SELECT CASE WHEN 1 = 1 THEN 1 ELSE CAST('2024-01-05' AS date) END", "ERR:206");
    q("coalesce, isnull and iif convert", "SELECT COALESCE(NULL, '20240105', GETDATE()), ISNULL(CAST(NULL AS date), '20240105'), "
      "IIF(1 = 1, '2024-01-05', CAST('2024-01-06' AS date))",
      "2024-01-05 00:00:00.000,2024-01-05,2024-01-05");
    q("isnull takes the first argument's type", "SELECT ISNULL(CAST(NULL AS varchar(30)), CAST('2024-01-05' AS datetime))",
      "Jan  5 2024 12:00AM");
    q("a null style gives null", "SELECT CONVERT(varchar(30), GETDATE(), NULL)", "NULL");
    cond("text against a date", "'20240105' = CAST('2024-01-05' AS date)", "1");
    cond("datetime against date", "CAST('2024-01-05 10:00' AS datetime) > CAST('2024-01-05' AS date)", "1");
    cond("datetime against text", "CAST('2024-01-05' AS datetime) = '2024-01-05 00:00:00'", "1");
    cond("datetime against datetime2 exactly", "CAST('2024-01-05 00:00:00.007' AS datetime) = CAST('2024-01-05 00:00:00.007' AS datetime2)", "0");
    q("date against a number", "SELECT CASE WHEN CAST('2024-01-05' AS date) = 1 THEN 1 END", "ERR:206");

    // dates held as text and typed in a table
    q("text dates in a condition", "SELECT K FROM H WHERE TRY_CONVERT(date, MF008) >= '2024-01-01' ORDER BY K", "a;b;c");
    q("typed columns in another program's form", "SELECT K FROM H WHERE DD = '2024-01-05 10:00' AND DA = '2024-01-05' ORDER BY K", "a;e");
    q("a text that is no date fails the condition", "SELECT K FROM H WHERE CONVERT(datetime, MF008) >= '2024-01-01'", "ERR:241");
    q("typed columns against text", "SELECT K FROM H WHERE DD >= '2024-01-05' AND DA <> '20240301' ORDER BY K", "a;e");
    q("typed columns as stored", "SELECT DD, DA FROM H WHERE K = 'd'", "2023-12-31 23:59:59.997,2023-12-31");
    q("max and min of dates", "SELECT MAX(DD), MIN(DA) FROM H", "2024-03-01 00:00:00.000,2023-12-31");
    q("parts of text dates", "SELECT YEAR(MF008), DATEDIFF(day, MF008, DA) FROM H WHERE K = 'b'", "2024,0");

    // SET DATEFIRST and the parts of a date
    q("datefirst 7", "SELECT DATEPART(dw, '1999-1-1'), @@DATEFIRST", "6,7");
    q("datefirst 3", "SET DATEFIRST 3; SELECT DATEPART(dw, '1999-1-1'), @@DATEFIRST", "3,3");
    q("week under datefirst 7", "SELECT DATEPART(week, '2024-01-06'), DATEPART(week, '2024-01-07')", "1,2");
    q("week under datefirst 1", "SET DATEFIRST 1; SELECT DATEPART(week, '2024-01-07'), DATEPART(week, '2024-01-08')", "1,2");
    q("iso weeks", "SELECT DATEPART(iso_week, '2021-01-01'), DATEPART(isowk, '2024-12-30'), DATEPART(isoww, '2024-01-07')", "53,1,1");
    q("parts of a time literal default", "SELECT DATEPART(year, '12:10:30.123'), DATEPART(month, '12:10:30.123')", "1900,1");
    q("fractions of a second", "SELECT DATEPART(millisecond, '2024-01-05 00:00:00.1234567'), DATEPART(microsecond, '2024-01-05 00:00:00.1234567'), "
      "DATEPART(nanosecond, '2024-01-05 00:00:00.1234567')",
      "123,123456,123456700");
    q("no hour in a date", "SELECT DATEPART(hour, CAST('2024-01-05' AS date))", "ERR:9810");
    q("datename", "SELECT DATENAME(weekday, '2024-01-05'), DATENAME(month, '2024-01-05'), DATENAME(dayofyear, '2024-02-01')",
      "Friday,January,32");
    q("datediff counts boundaries", "SELECT DATEDIFF(year, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(quarter, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(month, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(day, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(week, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(hour, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(second, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(millisecond, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000'), "
      "DATEDIFF(microsecond, '2005-12-31 23:59:59.9999999', '2006-01-01 00:00:00.0000000')",
      "1,1,1,1,1,1,1,1,1");
    q("datediff weeks start on sunday whatever datefirst", "SET DATEFIRST 1; SELECT DATEDIFF(week, '2024-01-06', '2024-01-07')", "1");
    q("datediff overflow", "SELECT DATEDIFF(millisecond, '1900-01-01', '2024-01-01')", "ERR:535");
    q("datediff_big", "SELECT DATEDIFF_BIG(millisecond, '1900-01-01', '1900-01-02')", "86400000");
    q("dateadd keeps the type", "SELECT DATEADD(day, 1, CAST('2024-01-05' AS date)), DATEADD(month, 1, '2024-01-31'), "
      "DATEADD(millisecond, 2, CAST('2024-01-05' AS datetime))",
      "2024-01-06,2024-02-29 00:00:00.000,2024-01-05 00:00:00.003");
    q("no hours in a date to add", "SELECT DATEADD(hour, 1, CAST('2024-01-05' AS date))", "ERR:9810");
    q("dateadd past the year 9999", "SELECT DATEADD(year, 1, CAST('9999-06-01' AS date))", "ERR:517");

    // date functions
    q("eomonth", "SELECT EOMONTH('2024-02-10'), EOMONTH('2024-01-31', 1), EOMONTH(CAST('2024-12-15' AS datetime), -12)",
      "2024-02-29,2024-02-29,2023-12-31");
    q("datefromparts", "SELECT DATEFROMPARTS(2024, 2, 29), DATEFROMPARTS(2024, NULL, 1)", "2024-02-29,NULL");
    q("datefromparts invalid", "SELECT DATEFROMPARTS(2023, 2, 29)", "ERR:289");
    q("the other fromparts", "SELECT DATETIMEFROMPARTS(2010, 12, 31, 23, 59, 59, 0), DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 5, 1), "
      "TIMEFROMPARTS(23, 59, 59, 0, 0), SMALLDATETIMEFROMPARTS(2010, 12, 31, 23, 59)",
      "2010-12-31 23:59:59.000,2011-08-15 14:23:44.5,23:59:59,2010-12-31 23:59:00");
    q("isdate", "SELECT ISDATE('20240105'), ISDATE('2024-02-30'), ISDATE('1752-12-31'), ISDATE('x'), ISDATE(NULL), "
      "ISDATE('2024-01-05 00:00:00.1234')",
      "1,0,0,0,0,0");
    q("isdate follows dateformat", "SET DATEFORMAT dmy; SELECT ISDATE('13/01/2024')", "1");
    q("try_convert and try_cast", "SELECT TRY_CONVERT(date, 'x'), TRY_CONVERT(datetime, '2024-02-30'), TRY_CAST('20240105' AS date), "
      "TRY_CONVERT(int, 'abc'), TRY_CAST('12' AS int), TRY_CONVERT(datetime, '05/01/2024', 103)",
      "NULL,NULL,2024-01-05,NULL,12,2024-01-05 00:00:00.000");
    q("try_cast keeps the error of a conversion not allowed", "SELECT TRY_CAST(1 AS date)", "ERR:529");
    // DATETRUNC, with the documentation's values
    q("datetrunc parts", "DECLARE @d datetime2 = '2021-12-08 11:30:15.1234567'; SELECT DATETRUNC(year, @d), DATETRUNC(quarter, @d),"
      " DATETRUNC(month, @d), DATETRUNC(week, @d), DATETRUNC(iso_week, @d), DATETRUNC(dayofyear, @d), DATETRUNC(day, @d),"
      " DATETRUNC(hour, @d), DATETRUNC(minute, @d), DATETRUNC(second, @d), DATETRUNC(millisecond, @d), DATETRUNC(microsecond, @d)",
      "2021-01-01 00:00:00.0000000,2021-10-01 00:00:00.0000000,2021-12-01 00:00:00.0000000,2021-12-05 00:00:00.0000000,"
      "2021-12-06 00:00:00.0000000,2021-12-08 00:00:00.0000000,2021-12-08 00:00:00.0000000,2021-12-08 11:00:00.0000000,"
      "2021-12-08 11:30:00.0000000,2021-12-08 11:30:15.0000000,2021-12-08 11:30:15.1230000,2021-12-08 11:30:15.1234560");
    q("datetrunc week follows datefirst", "DECLARE @d datetime2 = '2021-11-11 11:11:11.1234567'; DECLARE @a datetime2 = DATETRUNC(week, @d);"
      " SET DATEFIRST 6; DECLARE @b datetime2 = DATETRUNC(week, @d); SET DATEFIRST 3; SELECT @a, @b, DATETRUNC(week, @d)",
      "2021-11-07 00:00:00.0000000,2021-11-06 00:00:00.0000000,2021-11-10 00:00:00.0000000");
    q("datetrunc keeps the type", "SELECT DATETRUNC(month, '1998-03-04'), DATETRUNC(month, CAST('1998-03-04 10:00' AS datetime)),"
      " DATETRUNC(year, CAST('1998-03-04' AS date)), DATETRUNC(minute, CAST('10:11:12.5' AS time(1))), DATETRUNC(day, CAST(NULL AS date)),"
      " DATETRUNC(month, CONVERT(datetime, MF008, 112)) FROM H WHERE K = 'b'",
      "1998-03-01 00:00:00.0000000,1998-03-01 00:00:00.000,1998-01-01,10:11:00.0,NULL,2024-03-01 00:00:00.000");
    q("datetrunc of a part a time lacks", "DECLARE @d time = '12:12:12.1234567'; SELECT DATETRUNC(year, @d)", "ERR:9810");
    q("datetrunc finer than the fraction", "DECLARE @d datetime2(3) = '2021-12-08 11:30:15.123'; SELECT DATETRUNC(microsecond, @d)", "ERR:9810");
    q("datetrunc of weekday", "SELECT DATETRUNC(weekday, CAST('2021-12-08' AS date))", "ERR:9810");
    // DATE_BUCKET: buckets counted from 1900-01-01 (a Monday) or the origin given
    q("date_bucket parts", "DECLARE @d datetime2 = '2020-04-30 21:21:21'; SELECT DATE_BUCKET(day, 1, @d), DATE_BUCKET(week, 1, @d),"
      " DATE_BUCKET(month, 1, @d), DATE_BUCKET(quarter, 1, @d), DATE_BUCKET(year, 1, @d), DATE_BUCKET(hour, 1, @d),"
      " DATE_BUCKET(minute, 1, @d), DATE_BUCKET(second, 1, @d)",
      "2020-04-30 00:00:00.0000000,2020-04-27 00:00:00.0000000,2020-04-01 00:00:00.0000000,2020-04-01 00:00:00.0000000,"
      "2020-01-01 00:00:00.0000000,2020-04-30 21:00:00.0000000,2020-04-30 21:21:00.0000000,2020-04-30 21:21:21.0000000");
    q("date_bucket widths and origins", "SELECT DATE_BUCKET(week, 1, CAST('2020-04-15 21:22:11' AS datetime2)), DATE_BUCKET(month, 2, CAST('2020-04-30' AS date)),"
      " DATE_BUCKET(day, 2, CAST('2020-04-30' AS date), CAST('2020-04-01' AS date)), DATE_BUCKET(hour, 2, CAST('13:30' AS time(0))),"
      " DATE_BUCKET(day, 1, CAST(NULL AS date))",
      "2020-04-13 00:00:00.0000000,2020-03-01,2020-04-29,12:00:00,NULL");
    q("sysdatetime is datetime2", "SELECT LEN(CAST(SYSDATETIME() AS varchar(40))), LEN(CONVERT(varchar(30), GETDATE(), 121))", "27,23");
    cond("sysdatetime now", "SYSDATETIME() > '2020-01-01' AND GETUTCDATE() > '2020-01-01'", "1");
}

} // namespace semantics

// Types, lengths and overflow: the integer types' ranges, declared and
// default lengths, what an assignment or ISNULL does to a value, text too
// short for a number, float's text, ROUND keeping its type, 8000-byte
// concatenation, the branches of UNION converting to one type, FORMAT of
// dates.
#include "SemanticCases.h"

#include <string>

namespace semantics {

void typeCases()
{
    const auto q = row;

    // tinyint 0 to 255, smallint -32768 to 32767; an integer out of range is
    // 220, text 244, anything else 8115
    q("integer ranges", "SELECT CAST(255 AS tinyint), CAST(0 AS tinyint), CAST(-32768 AS smallint), CAST('32767' AS smallint)",
      "255,0,-32768,32767");
    q("tinyint above 255", "SELECT CAST(256 AS tinyint)", "ERR:220");
    q("tinyint below 0", "SELECT CAST(-1 AS tinyint)", "ERR:220");
    q("smallint from an int", "SELECT CAST(40000 AS smallint)", "ERR:220");
    q("tinyint from text", "SELECT CAST('300' AS tinyint)", "ERR:244");
    q("tinyint from a decimal", "SELECT CAST(300.5 AS tinyint)", "ERR:8115");
    q("int from text", "SELECT CAST('2147483648' AS int)", "ERR:248");
    q("two tinyints add up to a tinyint", "SELECT CAST(200 AS tinyint) + CAST(100 AS tinyint)", "ERR:8115");
    q("tinyint and int add up to an int", "SELECT CAST(200 AS tinyint) + 100, CAST(200 AS tinyint) * CAST(2 AS smallint)", "300,400");
    q("sizes", "SELECT DATALENGTH(CAST(1 AS tinyint)), DATALENGTH(CAST(1 AS smallint)), DATALENGTH(1), DATALENGTH(CAST(1 AS bigint)),"
      " DATALENGTH(CAST(1 AS bit))", "1,2,4,8,1");
    // CAST to int truncates, to numeric rounds (the documentation's 10.6496)
    q("int truncates, numeric rounds", "SELECT CAST(10.6496 AS int), CAST(-10.6496 AS int), CAST(10.6496 AS numeric), CAST(-10.6496 AS numeric)",
      "10,-10,11,-11");
    q("empty text is zero for int and float", "SELECT CAST('' AS int), CAST(' ' AS float), CASE WHEN 0 = '' THEN 1 END", "0,0,1");
    q("empty text is no decimal", "SELECT CAST('' AS numeric)", "ERR:8114");
    // decimals are held as doubles: a short value at many places shows its own
    // digits (more than 15 significant digits are refused, see
    // unsupportedFailsClearly)
    q("decimal of many places", "SELECT CAST(0.1 AS decimal(38,30)), CAST(-0.25 AS decimal(30,20)), CAST(1e20 AS decimal(38,0))",
      "0.100000000000000000000000000000,-0.25000000000000000000,100000000000000000000");

    // lengths: CAST without one gives 30 characters, a declaration 1
    q("cast without a length", "SELECT LEN(CAST(REPLICATE('a', 40) AS varchar)), LEN(CONVERT(nvarchar, REPLICATE(N'主', 40)))", "30,30");
    q("declared without a length", "DECLARE @v varchar = 'abc'; DECLARE @n nchar = N'主件'; SELECT @v, @n", "a,主");
    q("assignment cuts text", "DECLARE @w varchar(3) = 'abcdef'; DECLARE @c char(5) = 'ab'; DECLARE @z varchar(5) = '主件品';"
      " SELECT @w, '[' + @c + ']', @z", "abc,[ab   ],主件");
    q("assignment rounds and converts", "DECLARE @n numeric(5,2) = 1.005; DECLARE @i int = '12'; DECLARE @j int = 2.9; SELECT @n, @i, @j",
      "1.01,12,2");
    q("assignment out of range", "DECLARE @t tinyint = 300", "ERR:220");
    q("assignment of text that is no number", "DECLARE @i int = 'x'", "ERR:245");
    q("set converts as declare", "DECLARE @s smallint = 1; SET @s = 32768", "ERR:220");
    // ISNULL gives the first argument's type, length included
    q("isnull cuts to the first argument's length",
      "DECLARE @v varchar(4) = NULL; SELECT ISNULL(@v, 'A VERY LONG DEFAULT STRING'), ISNULL(CAST(NULL AS varchar(4)), '主件品號')",
      "A VE,主件");
    q("isnull in the first argument's range", "DECLARE @s smallint = NULL; SELECT ISNULL(@s, 65535)", "ERR:220");
    q("isnull of a wider replacement", "SELECT ISNULL(CAST(NULL AS varchar(10)), 'abc'), ISNULL(NULL, 'abc'), ISNULL(CAST(NULL AS int), '7') + 1",
      "abc,abc,8");

    // text too short for a number: * for integers in char and varchar,
    // errors otherwise
    q("integer in too short a text", "SELECT CAST(12345 AS varchar(3)), '[' + CAST(12345 AS char(3)) + ']', CAST(123 AS varchar(3))",
      "*,[*  ],123");
    q("integer in too short a Unicode text", "SELECT CAST(12345 AS nvarchar(3))", "ERR:8115");
    q("decimal in too short a text", "SELECT CAST(123.45 AS varchar(3))", "ERR:8115");
    q("float in too short a text", "SELECT CAST(CAST(12345.6 AS float) AS varchar(3))", "ERR:232");
    q("try_cast of too short a text", "SELECT TRY_CAST(123.45 AS varchar(3)), TRY_CONVERT(varchar(2), CAST(1e10 AS float))", "NULL,NULL");
    // float as text: style 0 at most 6 digits, 1 and 2 scientific with 8 and 16
    q("float as text", "SELECT CAST(CAST(1.23456789 AS float) AS varchar), CAST(CAST(123456 AS float) AS varchar),"
      " CAST(CAST(1234567 AS float) AS varchar), CAST(1e10 AS varchar(20)), CAST(CAST(0.0001 AS float) AS varchar),"
      " CAST(CAST(0.00001 AS float) AS varchar), CAST(-2.5E0 AS varchar)",
      "1.23457,123456,1.23457e+006,1e+010,0.0001,1e-005,-2.5");
    q("float styles", "SELECT CONVERT(varchar(30), 1.5E0, 1), CONVERT(varchar(30), 1.5E0, 2), CONVERT(varchar(30), 1.5E0, 7)",
      "1.5000000e+000,1.500000000000000e+000,1.5");
    q("float in a concatenation", "SELECT CONCAT('v', CAST(1234567 AS float))", "v1.23457e+006");
    q("lossless float style", "SELECT CONVERT(varchar(30), 1.5E0, 3)", "ERR:0");

    // money: four places in its arithmetic, two as text (styles 0, 1, 2)
    q("money as text", "SELECT CAST($4235.9819 AS varchar), CONVERT(varchar(20), CAST(3510.924 AS money), 1),"
      " CONVERT(varchar(20), $4235.9819, 2), CONVERT(varchar(20), CAST(-1234567.5 AS money), 1), CONCAT('v', $1.5)",
      "4235.98,3,510.92,4235.9819,-1,234,567.50,v1.50");
    q("money arithmetic", "SELECT CAST(10.3496847 AS money), $1 / $3, $10 / 4, $1.5 * 2, $1.5 * 2.0, DATALENGTH($1), DATALENGTH(CAST(1 AS smallmoney))",
      "10.3497,0.3333,2.5000,3.0000,3.00000,8,4");
    q("money aggregates", "SELECT AVG(v), SUM(v) FROM (VALUES (CAST(1 AS money)), ($2)) t(v)", "1.5000,3.0000");
    // SUM and AVG of the integer types are int, which the sum must fit; bit
    // takes neither
    q("sum and avg of int", "SELECT SUM(v), AVG(v), SUM(DISTINCT v), AVG(-v) FROM (VALUES (2147483647), (-1), (-1), (-7)) t(v)",
      "2147483638,536870909,2147483639,-536870909");
    q("sum and avg of tinyint are int", "SELECT SUM(v), AVG(v) FROM (VALUES (CAST(200 AS tinyint)), (CAST(250 AS tinyint))) t(v)", "450,225");
    q("sum past the int range", "SELECT SUM(v) FROM (VALUES (2147483647), (1)) t(v)", "ERR:8115");
    q("avg whose sum is past the int range", "SELECT AVG(v) FROM (VALUES (2147483647), (1)) t(v)", "ERR:8115");
    q("sum of bigint", "SELECT SUM(CAST(v AS bigint)) FROM (VALUES (2147483647), (1)) t(v)", "2147483648");
    q("sum of bit", "SELECT SUM(CAST(1 AS bit))", "ERR:8117");
    q("avg of bit", "SELECT AVG(CAST(1 AS bit))", "ERR:8117");
    q("money in too short a text", "SELECT CAST($123.45 AS varchar(3))", "ERR:8115");
    // text as money: a currency symbol, a sign, commas anywhere before the point
    q("money from text", "SELECT CAST('$444,123.45' AS money), CAST('1,000' AS money), CAST('-$1.5' AS money), CAST('$-1.5' AS money),"
      " CAST('' AS money), CAST(' 1,2,3 ' AS smallmoney), $1 + '1,000'", "444123.4500,1000.0000,-1.5000,-1.5000,0.0000,123.0000,1001.0000");
    q("text that is no money", "SELECT CAST('1e5' AS money)", "ERR:235");
    q("text that is no money in arithmetic", "SELECT $1 + 'x'", "ERR:235");
    q("try_cast of text that is no money", "SELECT TRY_CAST('abc' AS money), TRY_CONVERT(money, '1,5')", "NULL,15.0000");
    q("money out of range", "SELECT CAST(1e16 AS money)", "ERR:8115");
    // bit from the texts TRUE and FALSE
    q("bit from text", "SELECT CAST('TRUE' AS bit), CAST('false' AS bit), CAST(' True ' AS bit), CAST('0' AS bit), CAST('2' AS bit)", "1,0,1,0,1");
    q("bit from numbers: any but zero is 1", "SELECT CAST(0.5 AS bit), CAST(5000000000 AS bit), CAST(0 AS bit), CAST(-1 AS bit), CAST($0.01 AS bit),"
      " CAST(1e-5 AS bit), CAST(0.0 AS bit)", "1,1,0,1,1,1,0");
    q("smallmoney out of range", "SELECT CAST(1000000 AS smallmoney)", "ERR:8115");
    q("a decimal held as an integer divides as a decimal", "SELECT D / 4, D / 3.0 FROM T WHERE K = 'B'", "0.500000,0.666667");

    // ROUND keeps the argument's type (the documentation's 748.58)
    q("round", "SELECT ROUND(748.58, -1), ROUND(748.58, -2), ROUND(748.58, -4), ROUND(CAST(748.58 AS decimal(6,2)), -3)",
      "750.00,700.00,0.00,1000.00");
    q("round estimates", "SELECT ROUND(123.9994, 3), ROUND(123.9995, 3), ROUND(123.4545, 2), ROUND(123.45, -2)",
      "123.9990,124.0000,123.4500,100.00");
    q("round truncates", "SELECT ROUND(150.75, 0), ROUND(150.75, 0, 1), ROUND(-150.75, 0, 1)", "151.00,150.00,-150.00");
    q("round out of the type", "SELECT ROUND(748.58, -3)", "ERR:8115");
    q("round of an int out of its range", "SELECT ROUND(2147483647, -1)", "ERR:8115");
    q("round of a tinyint is an int", "SELECT ROUND(CAST(255 AS tinyint), -1)", "260");

    // ABS keeps its argument's type; the float functions (the documentation's
    // values) fail with 3623 outside their domain
    q("abs keeps the type", "SELECT ABS(-2147483647), ABS(CAST(-32767 AS smallint)), ABS(CAST(-5 AS bigint)), ABS(CAST(7 AS tinyint))",
      "2147483647,32767,5,7");
    q("abs of the least int", "DECLARE @i int = -2147483648; SELECT ABS(@i)", "ERR:8115");
    q("abs of the least smallint", "SELECT ABS(CAST(-32768 AS smallint))", "ERR:8115");
    q("float functions", "SELECT CAST(LOG(10) AS decimal(10,8)), LOG(8, 2), LOG10(1000), EXP(0), CAST(PI() AS decimal(10,8)),"
      " CAST(EXP(LOG(20)) AS decimal(5,2)), CAST(ACOS(-1.0) AS decimal(10,8)), CAST(ATN2(35.175643, 129.44) AS decimal(10,8)), SQRT('16')",
      "2.30258509,3,3,1,3.14159265,20.00,3.14159265,0.26534453,4");
    q("square root of a negative", "SELECT SQRT(-1)", "ERR:3623");
    q("logarithm of zero", "SELECT LOG(0)", "ERR:3623");
    q("arcsine outside -1 to 1", "SELECT ASIN(1.1)", "ERR:3623");
    q("float functions of null", "SELECT SQRT(NULL), LOG(NULL, 2), LOG(8, NULL)", "NULL,NULL,NULL");

    // concatenation stops at 8000 bytes (4000 characters) unless a value is max
    q("concatenation stops at 8000 bytes",
      "DECLARE @a varchar(6000) = REPLICATE('a', 6000); DECLARE @b varchar(6000) = REPLICATE('b', 6000);"
      " SELECT LEN(@a + @b), RIGHT(@a + @b, 1), DATALENGTH(N'' + @a + @b), LEN(CAST(@a AS varchar(max)) + @b)",
      "8000,b,8000,12000");
    // a literal past 8000 bytes is varchar(max)
    static const std::string longLiteral =
        "DECLARE @b varchar(6000) = REPLICATE('b', 6000); SELECT LEN(@b + '" + std::string(8001, 'x') + "')";
    q("a long literal is max", longLiteral.c_str(), "14001");

    // UNION: each branch converts to the type data type precedence gives
    q("union of int and text", "SELECT 1 UNION ALL SELECT '2' ORDER BY 1 DESC", "2;1");
    q("union of int and text that is no number", "SELECT 1 AS n UNION ALL SELECT 'abc'", "ERR:245");
    q("union of a decimal and text", "SELECT 1.5 UNION ALL SELECT 'x'", "ERR:8114");
    q("union of a date and text", "SELECT CAST('2024-01-06' AS date) UNION ALL SELECT '20240105' ORDER BY 1", "2024-01-05;2024-01-06");
    q("union of varchar and nvarchar", "SELECT 'b' UNION ALL SELECT N'主' UNION ALL SELECT 'a' ORDER BY 1", "a;b;主");

    // FORMAT of a date, en-US (the documentation's 22 November)
    q("format dates, standard", "SELECT FORMAT(CAST('11/22/2020' AS date), 'd', 'en-US'), FORMAT(CAST('11/22/2020' AS date), 'D', 'en-US'),"
      " FORMAT(CAST('2022-11-22 13:04:05.123' AS datetime), 'G'), FORMAT(CAST('2022-11-22 13:04:05' AS datetime), 's'),"
      " FORMAT(CAST('2022-11-22 13:04:05' AS datetime), 'M'), FORMAT(CAST('2022-11-22' AS datetime2), 'Y')",
      "11/22/2020,Sunday, November 22, 2020,11/22/2022 1:04:05 PM,2022-11-22T13:04:05,November 22,November 2022");
    q("format dates, custom", "DECLARE @d datetime = '2022-11-02 08:04:05.120'; SELECT FORMAT(@d, 'dd/MM/yyyy'), FORMAT(@d, 'yyyyMMdd'),"
      " FORMAT(@d, 'yyyy-MM-dd HH:mm:ss.fff'), FORMAT(@d, 'h:mm tt'), FORMAT(@d, 'ddd MMM d yy'), FORMAT(@d, 'HH:mm:ss.FFF'),"
      " FORMAT(@d, '''Q''M'), FORMAT(@d, '%d')",
      "02/11/2022,20221102,2022-11-02 08:04:05.120,8:04 AM,Wed Nov 2 22,08:04:05.12,Q11,2");
    q("format of a date that does not apply is null", "SELECT FORMAT(GETDATE(), 'x'), FORMAT(CAST(NULL AS date), 'd')", "NULL,NULL");
    q("format of a time", "SELECT FORMAT(CAST('10:00' AS time), 'hh')", "ERR:0");
    q("format with the server's time zone", "SELECT FORMAT(GETDATE(), 'HH zzz')", "ERR:0");

    // SUBSTRING takes text only
    q("substring of a number", "SELECT SUBSTRING(123, 1, 2)", "ERR:8116");
    q("substring of a date", "SELECT SUBSTRING(GETDATE(), 1, 2)", "ERR:8116");
    q("left of a number converts it", "SELECT LEFT(123, 2)", "12");
}

} // namespace semantics

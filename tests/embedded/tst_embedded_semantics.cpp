// The server's semantics on the embedded engine: each case is a query on
// literals or on a small table and the result the server gives for it
// (rows joined by ";", columns by ","), or the error number it raises.
#include "EngineFixture.h"
#include "SemanticCases.h"
#include "data/embedded/tsql/Runtime.h"

#include <QRandomGenerator>

#include <cctype>

#include <QTest>

using namespace enginetest;

// Sends T-SQL to a driver opened on a small SQLite database and compares the rows or the error
// number with what the server gives. initTestCase writes that database and opens m_driver, which
// most slots share, and run() turns a batch into the one text that the data-driven checks compare.
// SET options last as long as a session, so cases() sets the date options back before each row and
// sessionDateOptions opens sessions of its own. m_folder is declared before m_driver, so the
// driver is destroyed before the folder it was opened from.
class EmbeddedSemantics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cases_data();
    void cases();
    void columnKinds();
    void errorLine();
    void sessionDateOptions();
    void unsupportedFailsClearly();
    void asciiFastPathAgreesWithIcu();
    void deepExpressions();
    void cellsCarryTheStoredValue_data();
    void cellsCarryTheStoredValue();

private:
    QString run(const QString &sql);
    Folder m_folder;
    std::unique_ptr<data::Driver> m_driver;
};

void EmbeddedSemantics::initTestCase()
{
    // Many expected counts rest on T having four rows, with V null in one. N in T and both columns
    // of U have no declared type, so SQLite keeps each value as given: text 'x', number 5, text
    // '7'. The blanks after 'c' in T and 'a' in U are stored and matter to the comparisons. W
    // holds values that are hard to show, P a chain of parents whose texts differ in case and
    // blanks.
    writeSqlite(m_folder.path() + QStringLiteral("/Fix.sqlite"), R"SQL(
        CREATE TABLE T (K TEXT, V INTEGER, D DECIMAL(10,2), F REAL, N);
        INSERT INTO T VALUES ('a', 1, 1.5, 0.25, 'x'), ('B', 2, 2, 1e20, 5), ('c  ', NULL, NULL, NULL, NULL),
                             ('一', 4, 10.125, 2.5, '7');
        CREATE TABLE U (A, B);
        INSERT INTO U VALUES ('a  ', 1), ('B', 2), (5, 3);
        CREATE TABLE H (K TEXT, MF008 varchar(8), DD datetime, DA date);
        INSERT INTO H VALUES ('a', '20240105', '2024-01-05 10:00:00.000', '2024-01-05'),
                             ('b', '20240301', '2024-03-01 00:00:00.000', '2024-03-01'), ('c', '2024', NULL, NULL),
                             ('d', 'x', '2023-12-31 23:59:59.997', '2023-12-31'), ('e', '', '2024-01-05T10:00:00', '2024/01/05');
        CREATE TABLE W (K TEXT, F REAL, D DECIMAL(10,2), T TEXT);
        INSERT INTO W VALUES ('sum', 0.1 + 0.2, 1e60, CAST(X'61FF62' AS TEXT)), ('tenth', 0.1, 0.5, 'ok');
        CREATE TABLE P (K TEXT, PARENT TEXT);
        INSERT INTO P VALUES ('a', NULL), ('B', 'A  '), ('c', 'b'), ('d', 'a'), ('x', 'y');
    )SQL");
    m_driver = m_folder.open(QStringLiteral("Fix"));
}

// The result is either the table text or ERR: with the number. The message is dropped, so a case
// pins only the number, and rows delivered before a failure are dropped as well.
QString EmbeddedSemantics::run(const QString &sql)
{
    Collect c;
    try {
        m_driver->execute(sql, 30, c);
    } catch (const data::DataError &e) {
        return QStringLiteral("ERR:%1").arg(e.number());
    }
    return c.table();
}

namespace semantics {

// The sources hold Chinese and accented letters, so both texts are decoded as UTF-8 and not as
// Latin-1.
void row(const char *name, const char *sql, const char *expected)
{
    QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
}

// CASE takes the ELSE branch for false and for unknown alike, so an expected 0 can mean either.
// Where the difference matters, a case tests the condition together with its NOT: both are 0 only
// if it is unknown.
void condition(const char *name, const char *condition, const char *expected)
{
    QTest::newRow(name) << QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(QString::fromUtf8(condition))
                        << QString::fromUtf8(expected);
}

} // namespace semantics

// Qt Test wants the columns before the first row, so they are added first. cond wraps a bare
// condition, q takes a whole batch.
void EmbeddedSemantics::cases_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const auto cond = semantics::condition;
    const auto q = semantics::row;
    // comparison and collation
    cond("case ignored", "'abc' = 'ABC'", "1");
    cond("trailing blanks ignored", "'abc' = 'abc   '", "1");
    cond("leading blanks count", "'abc' = '  abc'", "0");
    cond("ci order", "'a' < 'B'", "1");
    cond("accent sensitive", "N'é' = N'e'", "0");
    cond("trailing blanks in <", "'abc ' < 'abd'", "1");
    cond("not greater", "'b' !> 'B '", "1");
    cond("null equals null is unknown", "NULL = NULL", "0");
    // NULL <> 1 is unknown and NOT leaves it so. An engine that took unknown for false would turn
    // it into true and give 1.
    cond("not of unknown is unknown", "NOT (NULL <> 1)", "0");
    cond("number with text converts text", "'01' = 1", "1");
    // Against a number, '9' becomes 9 and 10 is larger. In the next row both sides are texts, and
    // '1' sorts before '9'.
    cond("numbers compare as numbers", "10 > '9'", "1");
    cond("texts compare as texts", "'10' > '9'", "0");
    cond("decimal target", "1.5 = '1.50'", "1");
    q("text that is no number", "SELECT CASE WHEN 'x' = 1 THEN 1 END", "ERR:245");
    cond("between", "'b' BETWEEN 'A' AND 'C'", "1");
    cond("not between", "5 NOT BETWEEN 1 AND 3", "1");
    cond("in list ci", "'A ' IN ('a', 'b')", "1");
    // This reads as 1 <> 2 AND 1 <> NULL, true and unknown, which is unknown. In the next row one
    // match settles it whatever the null is.
    cond("not in with null is unknown", "1 NOT IN (2, NULL)", "0");
    cond("in with null matching", "1 IN (1, NULL)", "1");
    cond("is null", "NULL IS NULL AND 1 IS NOT NULL", "1");
    cond("exists", "EXISTS (SELECT 1 FROM T WHERE K = 'C')", "1");
    cond("in subquery", "'b' IN (SELECT K FROM T)", "1");
    // V holds 1, 2, 4 and a null. No value equals 3, but the null could, so the answer is unknown.
    cond("not in subquery with nulls", "3 NOT IN (SELECT V FROM T)", "0");
    cond("not in subquery", "'z' NOT IN (SELECT K FROM T)", "1");
    // under NOT, IN is unknown where nothing matches and a row is null
    cond("not of in with nulls is unknown", "NOT (3 IN (SELECT V FROM T))", "0");
    // The subquery gives 2 and 4. The row with V = 1 passes, the rows with 2 and 4 fail, and the
    // null row is unknown and stays out, which leaves one.
    q("not of in keeps the unknown rows out", "SELECT COUNT(*) FROM T WHERE NOT (V IN (SELECT V FROM T WHERE V > 1))", "1");
    cond("not of in that matches", "NOT (1 IN (SELECT V FROM T)) OR 1 IN (SELECT V FROM T)", "1");
    // In a subquery an order has a meaning only together with TOP, as in the third row of this
    // group; without it the server raises 1033.
    q("order by in an in subquery", "SELECT K FROM T WHERE K IN (SELECT K FROM T ORDER BY K)", "ERR:1033");
    q("order by in exists", "SELECT K FROM T WHERE EXISTS (SELECT K FROM T ORDER BY K)", "ERR:1033");
    q("order by with top in an in subquery", "SELECT K FROM T WHERE K IN (SELECT TOP 1 K FROM T ORDER BY K)", "a");
    // The blank after c is ignored, so 'c ' is a plain prefix of 'C1' and comes before it.
    q("order by ci, nulls first", "SELECT v FROM (VALUES ('b'),('A'),(NULL),('c '),('C1')) t(v) ORDER BY v",
      "NULL;A;b;c ;C1");
    q("order by desc", "SELECT v FROM (VALUES ('b'),('A'),('c')) t(v) ORDER BY v DESC", "c;b;A");
    // The letters have one, two, three and four strokes. By code point 三 would come before 二.
    q("chinese in stroke order", "SELECT v FROM (VALUES (N'王'),(N'三'),(N'一'),(N'二')) t(v) ORDER BY v",
      "一;二;三;王");
    q("distinct ignores case and blanks",
      "SELECT COUNT(*) FROM (SELECT DISTINCT v FROM (VALUES ('a'),('A'),('a  ')) t(v)) x", "1");
    q("group by ignores case", "SELECT COUNT(*) FROM (SELECT v FROM (VALUES ('a'),('A'),('b')) t(v) GROUP BY v) x", "2");
    q("union removes equal texts", "SELECT COUNT(*) FROM (SELECT 'a' AS v UNION SELECT 'A ') x", "1");
    // By bytes 'a' is larger than 'B'; the collation puts B last.
    q("max by collation", "SELECT MAX(v) FROM (VALUES ('a'),('B')) t(v)", "B");
    // COLLATE on an expression: the explicit collation wins over the column's
    cond("case-sensitive", "'abc' = 'ABC' COLLATE Chinese_Taiwan_Stroke_CS_AS", "0");
    cond("case-sensitive, blanks still ignored", "'abc' = 'abc ' COLLATE Chinese_Taiwan_Stroke_CS_AS", "1");
    cond("accent-insensitive", "N'é' = N'E' COLLATE Chinese_Taiwan_Stroke_CI_AI", "1");
    cond("accents count by default", "N'é' = N'e' COLLATE Chinese_Taiwan_Stroke_CI_AS", "0");
    cond("case without accents", "N'é' = N'e' COLLATE Chinese_Taiwan_Stroke_CS_AI AND N'é' <> N'E' COLLATE Chinese_Taiwan_Stroke_CS_AI", "1");
    // Ignoring trailing blanks is a rule of comparison and holds even for a binary collation.
    cond("bin2 ignores trailing blanks", "'P-1  ' = 'P-1' COLLATE Chinese_Taiwan_Stroke_BIN2", "1");
    // The second half compares a full-width Ｐ with a plain P. Neither pair is equal under BIN2,
    // while the next row shows the default collation taking the two widths as one.
    cond("bin2 sees case and width", "'p-1' = 'P-1' COLLATE Chinese_Taiwan_Stroke_BIN2 OR N'Ｐ-1' = N'P-1' COLLATE Chinese_Taiwan_Stroke_BIN2", "0");
    cond("the databases' collation ignores width", "N'Ｐ-1' = N'P-1'", "1");
    cond("latin1", "'a' = 'A' COLLATE Latin1_General_CI_AS AND 'a' <> 'A' COLLATE Latin1_General_BIN2", "1");
    // Latin1's code page has neither letter, so as varchar both turn into the same substitute and
    // are equal. As nvarchar they keep their own code points.
    cond("latin1 holds no Chinese in varchar", "'總' = '分' COLLATE Latin1_General_CI_AS AND N'總' <> N'分' COLLATE Latin1_General_CI_AS", "1");
    cond("database_default", "'a' = 'A' COLLATE database_default", "1");
    cond("like under a case-sensitive collation", "'abc' LIKE 'A%' COLLATE Latin1_General_CS_AS", "0");
    cond("like range under bin2", "'b' LIKE '[A-Z]' COLLATE Latin1_General_BIN2 OR 'B' NOT LIKE '[A-Z]' COLLATE Latin1_General_BIN2", "0");
    // COLLATE stands on 'b' alone, yet an explicit collation carries over to the whole sum, so
    // 'ab' and 'aB' differ.
    cond("concatenation keeps the collation", "'a' + 'b' COLLATE Latin1_General_CS_AS = 'aB'", "0");
    q("explicit collation against a column", "SELECT COUNT(*) FROM T WHERE K = 'A' COLLATE Latin1_General_CS_AS", "0");
    q("on the column", "SELECT K FROM T WHERE K COLLATE Latin1_General_CS_AS = 'a'", "a");
    // Neither = nor LEN sees trailing blanks. A dot added behind makes them count: the stored
    // value gives a length of 4, 'c' gives 2 and 'c  ' gives 4, so only the second count finds the
    // row.
    q("exact comparison, blanks counted", "SELECT (SELECT COUNT(*) FROM T WHERE K = 'c' COLLATE Chinese_Taiwan_Stroke_BIN2 AND LEN(K + '.') = LEN('c' + '.')),"
      " (SELECT COUNT(*) FROM T WHERE K = 'c  ' COLLATE Chinese_Taiwan_Stroke_BIN2 AND LEN(K + '.') = LEN('c  ' + '.'))", "0,1");
    // Case only breaks a tie between equal letters here, so a and A stay together. Under BIN2 in
    // the next row all capitals come before all small letters.
    q("order by case-sensitive", "SELECT v FROM (VALUES ('b'),('A'),('a'),('B')) t(v) ORDER BY v COLLATE Latin1_General_CS_AS", "a;A;b;B");
    q("order by bin2", "SELECT v FROM (VALUES ('b'),('A'),('a'),('B')) t(v) ORDER BY v COLLATE Latin1_General_BIN2", "A;B;a;b");
    // OFFSET 1 picks the second of the three in each order. In the code page 乙 follows 一 directly;
    // in Unicode 丁 does.
    q("bin2 orders varchar by code page bytes, nvarchar by code points",
      "SELECT (SELECT v + '' FROM (VALUES ('一'),('丁'),('乙')) t(v) ORDER BY v COLLATE Chinese_Taiwan_Stroke_BIN2 OFFSET 1 ROWS FETCH NEXT 1 ROWS ONLY),"
      " (SELECT v + '' FROM (VALUES (N'一'),(N'丁'),(N'乙')) t(v) ORDER BY v COLLATE Chinese_Taiwan_Stroke_BIN2 OFFSET 1 ROWS FETCH NEXT 1 ROWS ONLY)",
      "乙,丁");
    // 'a' and 'a ' are one value and 'A' is another, so grouping and DISTINCT both count 2.
    q("group and distinct under the collation",
      "SELECT (SELECT COUNT(*) FROM (SELECT v COLLATE Chinese_Taiwan_Stroke_CS_AS AS g FROM (VALUES ('a'),('A'),('a ')) t(v)"
      " GROUP BY v COLLATE Chinese_Taiwan_Stroke_CS_AS) x), (SELECT COUNT(DISTINCT v COLLATE Latin1_General_BIN2) FROM (VALUES ('a'),('A'),('a ')) t(v))",
      "2,2");
    // T holds 'a' and 'B'. Under the case-sensitive collation that x.K brings along, only 'B' is
    // in the list.
    q("a derived column keeps its collation", "SELECT COUNT(*) FROM (SELECT K COLLATE Latin1_General_CS_AS AS K FROM T) x WHERE x.K IN ('A', 'B')", "1");
    // Neither side has an explicit COLLATE in this comparison, so nothing decides between the two
    // collations.
    q("two columns' collations conflict", "SELECT COUNT(*) FROM (SELECT K COLLATE Latin1_General_CS_AS AS K FROM T) x, T WHERE x.K = T.K", "ERR:468");
    q("two explicit collations conflict", "SELECT CASE WHEN 'a' COLLATE Latin1_General_CS_AS = 'A' COLLATE Latin1_General_CI_AS THEN 1 END", "ERR:468");
    q("unknown collation", "SELECT CASE WHEN 'a' = 'A' COLLATE Klingon_CI_XX THEN 1 END", "ERR:448");
    // The collation exists on the server, so 448 would be wrong. Refusals of the engine itself
    // carry the number 0, the same that unsupportedFailsClearly expects.
    q("a server collation the engine lacks", "SELECT CASE WHEN 'a' = 'A' COLLATE SQL_Latin1_General_CP1_CI_AS THEN 1 END", "ERR:0");
    q("collate on a number", "SELECT CASE WHEN 1 COLLATE Latin1_General_CI_AS = 1 THEN 1 END", "ERR:447");
    q("replace under another collation", "SELECT REPLACE('aA' COLLATE Latin1_General_CS_AS, 'a', 'x')", "ERR:0");
    // money constants and ODBC escapes
    q("money constants", "SELECT $12.5, $0, $, -$3, $12.5 * 2", "12.5000,0.0000,0.0000,-3.0000,25.0000");
    // Money is shown with four decimals, and the sign may stand on either side of the symbol.
    q("money constants with signs", "SELECT +$145, -$45.56, $-45.56, $.5", "145.0000,-45.5600,-45.5600,0.5000");
    q("a sign after the symbol is the constant's", "SELECT CAST($-123.45 AS varchar(20)), CAST(CEILING($-123.45) AS varchar(20)), 1 - $-1, $-.5",
      "-123.45,-123.00,2.0000,-0.5000");
    // Money rounds half away from zero, 10.5 to 11 and -2.5 to -3, while a decimal such as 2.9 is
    // cut to 2 in the conversion cases below.
    q("money to an integer rounds", "SELECT CAST($10.5 AS int), CAST(-$2.5 AS int), CAST($2.4999 AS bigint)", "11,-3,2");
    // The result is two columns, not one amount of 555123.45.
    q("a comma ends a money constant", "SELECT $555,123.45", "555.0000,123.45");
    q("wide constants a double keeps", "SELECT 1234567890123456789, 100000000000000000000, 0.123456789012345", "1234567890123456789,100000000000000000000,0.123456789012345");
    // BIT_LENGTH is bytes times 8: 'ab' has 2 bytes, so 16, and an int has 4, so 32. N'ab' takes 2
    // bytes a letter. 2024-01-07 is a Sunday, day 1 of the week.
    q("odbc length functions", "SELECT {fn BIT_LENGTH('ab')}, {fn OCTET_LENGTH(N'ab')}, {fn BIT_LENGTH(1)}, {fn CONCAT('a', NULL)}, {fn LCASE('AB')},"
      " {fn DAYOFWEEK('2024-01-07')}, {fn MONTHNAME('2024-01-05')}, {fn QUARTER('2024-05-01')}", "16,4,32,a,ab,1,January,2");
    // The time itself changes, so its text length is checked: hh:mm:ss is 8 characters, plus a
    // point and 7 digits makes 16, or a point and 3 digits makes 12.
    q("odbc current time", "SELECT CASE WHEN {fn CURRENT_TIME(3)} <= CAST(SYSDATETIME() AS time) THEN 1 END, LEN(CAST({fn CURTIME()} AS varchar(20))),"
      " LEN(CAST({fn CURRENT_TIME(3)} AS varchar(20)))", "1,16,12");
    q("odbc timestamp with fractions", "SELECT {ts '2005-01-02 03:04:05.123'}", "2005-01-02 03:04:05.123");
    q("odbc date out of range", "SELECT {d '2005-13-01'}", "ERR:242");
    q("odbc date and timestamp", "SELECT {d '2005-01-02'}, {ts '2005-01-02 03:04:05'}", "2005-01-02 00:00:00.000,2005-01-02 03:04:05.000");
    q("odbc time is today", "SELECT CASE WHEN {t '12:34:56'} = CAST(CONVERT(varchar(10), GETDATE(), 23) + ' 12:34:56' AS datetime) THEN 1 END", "1");
    // LOCATE takes the text to look for first, and TRUNCATE cuts 1.99 to 1.90 without rounding
    // while the scale stays at two.
    q("odbc functions", "SELECT {fn UCASE('ab')}, {fn LENGTH('ab  ')}, {fn LOCATE('b', 'abc')}, {fn MOD(7, 3)}, {fn HOUR('2005-01-02 03:04:05')},"
      " {fn TRUNCATE(1.99, 1)}, {fn DAYNAME('2024-01-07')}", "AB,2,2,1,3,1.90,Sunday");
    cond("odbc like escape", "'a_b' LIKE 'a\\_b' {escape '\\'} AND 'axb' NOT LIKE 'a\\_b' {escape '\\'}", "1");
    // The largest V, 4, belongs to 一. In ascending order the null row comes first, so skipping one
    // row gives 'a' with V = 1.
    q("top in a scalar subquery", "SELECT (SELECT TOP 1 K FROM T ORDER BY V DESC), (SELECT K FROM T ORDER BY V OFFSET 1 ROWS FETCH NEXT 1 ROWS ONLY)", "一,a");
    // comparisons with ANY, SOME and ALL (the documentation's table of 1 to 4)
    cond("less than some", "3 < SOME (SELECT v FROM (VALUES (1),(2),(3),(4)) t(v))", "1");
    cond("less than all", "3 < ALL (SELECT v FROM (VALUES (1),(2),(3),(4)) t(v))", "0");
    cond("any is in", "'b ' = ANY (SELECT K FROM T) AND 'z' <> ALL (SELECT K FROM T)", "1");
    // With no rows ALL is true and ANY is false. A null on the left changes nothing, as a later
    // row shows.
    cond("all of no rows", "1 > ALL (SELECT V FROM T WHERE 1 = 0)", "1");
    cond("any of no rows", "1 > ANY (SELECT V FROM T WHERE 1 = 0)", "0");
    // 5 is larger than 1, 2 and 4, but the null leaves ALL unknown, so the condition and its NOT
    // both fail.
    cond("all with a null is unknown", "5 > ALL (SELECT V FROM T) OR NOT (5 > ALL (SELECT V FROM T))", "0");
    // 3 > 4 is false, and one false row settles ALL whatever the null might be. NOT then makes it
    // true.
    cond("all fails on one row despite nulls", "NOT (3 > ALL (SELECT V FROM T))", "1");
    q("any with two columns", "SELECT CASE WHEN 1 = ANY (SELECT V, K FROM T) THEN 1 END", "ERR:116");
    q("order by in an any subquery", "SELECT CASE WHEN 1 = ANY (SELECT V FROM T ORDER BY V) THEN 1 END", "ERR:1033");
    cond("null against all of no rows", "NULL > ALL (SELECT V FROM T WHERE 1 = 0)", "1");
    cond("null against any row is unknown", "NULL = ANY (SELECT 1) OR NOT (NULL = ANY (SELECT 1))", "0");
    cond("some of a null is unknown", "1 = SOME (SELECT NULL) OR NOT (1 = SOME (SELECT NULL))", "0");
    // 1 <> 1 is false in the second row, which outweighs the unknown from the null in the first.
    cond("all false on one row though another is null", "NOT (1 <> ALL (SELECT NULL UNION ALL SELECT 1))", "1");
    cond("all under the collation", "'A' = ALL (SELECT 'a' UNION ALL SELECT 'a  ')", "1");
    // TOP ... WITH TIES and TOP ... PERCENT
    q("with ties", "SELECT TOP 2 WITH TIES k FROM (VALUES ('a',1),('b',2),('c',2),('d',3)) t(k,v) ORDER BY v", "a;b;c");
    // b and c have the same ABS(v), but k is part of the order too, so they do not tie and only b
    // is returned.
    q("with ties, descending and by an expression",
      "SELECT TOP (1) WITH TIES k FROM (VALUES ('a',1),('b',-3),('c',3)) t(k,v) ORDER BY ABS(v) DESC, k", "b");
    // Half of 5 rows is 2.5, taken as 3.
    q("percent rounds up", "SELECT TOP 50 PERCENT k FROM (VALUES ('a',1),('b',2),('c',3),('d',4),('e',5)) t(k,v) ORDER BY v", "a;b;c");
    // 40 percent of 5 is exactly 2 rows, a and b; c joins them because its v equals that of b.
    q("percent with ties", "SELECT TOP 40 PERCENT WITH TIES k FROM (VALUES ('a',1),('b',2),('c',2),('d',3),('e',4)) t(k,v) ORDER BY v",
      "a;b;c");
    q("zero percent", "SELECT TOP 0 PERCENT k FROM (VALUES ('a')) t(k)", "");
    q("with ties needs order by", "SELECT TOP 1 WITH TIES K FROM T", "ERR:1062");
    q("percent past 100", "SELECT TOP 101 PERCENT K FROM T ORDER BY K", "ERR:1031");
    // Two nulls count as a tie, although NULL = NULL is unknown in a condition.
    q("with ties of nulls at the cut", "SELECT TOP (1) WITH TIES v FROM (VALUES (NULL),(1),(NULL)) t(v) ORDER BY v", "NULL;NULL");
    q("with ties past the count", "SELECT TOP 2 WITH TIES v FROM (VALUES (1),(1),(1),(2)) t(v) ORDER BY v", "1;1;1");
    q("one percent of a few rows is one row", "SELECT TOP 1 PERCENT K FROM T ORDER BY K", "a");
    // 26 percent of 4 rows is 1.04, and any fraction past a whole row adds another one.
    q("a share just past a row rounds up", "SELECT TOP 26 PERCENT K FROM T ORDER BY K", "a;B");
    // Both ways give 2: the count in @n directly, and 50 percent of the four rows of T.
    q("top of a variable", "DECLARE @n int = 2; DECLARE @p float = 50; SELECT (SELECT COUNT(*) FROM (SELECT TOP (@n) K FROM T) x),"
      " (SELECT COUNT(*) FROM (SELECT TOP (@p) PERCENT K FROM T ORDER BY K) y)", "2,2");
    q("top of a negative count", "SELECT TOP (-1) K FROM T", "ERR:1014");
    q("top of a negative variable", "DECLARE @n int = -1; SELECT TOP (@n) K FROM T", "ERR:1014");
    q("top of no whole number", "SELECT TOP (1.5) K FROM T", "ERR:1060");
    // Two rows have V above 1, so the count is 2 and the two largest values come back.
    q("top of a subquery", "SELECT TOP (SELECT COUNT(*) FROM T WHERE V > 1) K FROM T ORDER BY V DESC", "一;B");
    q("offset below zero", "SELECT K FROM T ORDER BY K OFFSET -1 ROWS", "ERR:10742");
    q("offset of no whole number", "SELECT K FROM T ORDER BY K OFFSET 1.5 ROWS", "ERR:10743");
    q("fetch of no rows", "SELECT K FROM T ORDER BY K OFFSET 0 ROWS FETCH NEXT 0 ROWS ONLY", "ERR:10744");
    q("fetch of no whole number", "SELECT K FROM T ORDER BY K OFFSET 0 ROWS FETCH NEXT 1.5 ROWS ONLY", "ERR:1060");
    // ISNUMERIC converts as to any numeric type, money and float included
    q("isnumeric", "SELECT ISNUMERIC('1e5'), ISNUMERIC('$'), ISNUMERIC('.'), ISNUMERIC('+'), ISNUMERIC('-'), ISNUMERIC('$1,000.50'),"
      " ISNUMERIC('12d3'), ISNUMERIC(''), ISNUMERIC(' '), ISNUMERIC('abc'), ISNUMERIC('1e'), ISNUMERIC(NULL), ISNUMERIC(12.5),"
      " ISNUMERIC('+-1'), ISNUMERIC(' 42 ')", "1,1,1,1,1,1,1,0,0,0,0,0,1,0,1");
    // STR and FORMAT, with the documentation's examples
    q("str", "SELECT '[' + STR(123.45, 6, 1) + ']', '[' + STR(123.45, 2, 2) + ']', '[' + STR(FLOOR(123.45), 8, 3) + ']',"
      " '[' + STR(12) + ']', '[' + STR(1223, 2) + ']', '[' + STR(123.456, 5, 2) + ']'",
      "[ 123.5],[**],[ 123.000],[        12],[**],[123.5]");
    // Commas between digit groups look the same as commas between columns in the expected text: it
    // holds eight values, not more. Under C a negative amount is put in parentheses.
    q("format numbers", "SELECT FORMAT(123456789, '###-##-####'), FORMAT(12345.6789, 'N'), FORMAT(-12345.6789, 'C'),"
      " FORMAT(12345, 'D8'), FORMAT(12345.6789, 'F0'), FORMAT(123456789, 'N4'), FORMAT(12345.6789, 'E10'), FORMAT(1.0002, 'N', 'en-US')",
      "123-45-6789,12,345.68,($12,345.68),00012345,12346,123,456,789.0000,1.2345678900E+004,1.00");
    // A percent sign multiplies by 100, a second section after the semicolon is for negative
    // numbers, and 3.25 rounds half away from zero to 3.3.
    q("format patterns", "SELECT FORMAT(1234.5, '#,##0.00'), FORMAT(0.5, '0.0%'), FORMAT(7, '000'), FORMAT(-5, '#;(#)'), FORMAT(42, 'X'),"
      " FORMAT(3.5, '0.##'), FORMAT(3.25, '#.#')", "1,234.50,50.0%,007,(5),2A,3.5,3.3");
    // D is for integers only. A format that cannot be applied gives NULL instead of an error.
    q("format that does not apply is null", "SELECT FORMAT(1.5, 'D'), FORMAT(1, '')", "NULL,NULL");
    q("format of text", "SELECT FORMAT('12', 'N')", "ERR:8116");
    q("format in another culture", "SELECT FORMAT(1, 'N', 'de-DE')", "ERR:0");
    // the server's numbers for wrong statements
    q("aggregate of an aggregate", "SELECT SUM(MAX(V)) FROM T", "ERR:130");
    q("aggregate of a subquery", "SELECT COUNT((SELECT 1)) FROM T", "ERR:130");
    q("aggregate in group by", "SELECT COUNT(*) FROM T GROUP BY COUNT(*)", "ERR:144");
    q("ungrouped column in order by", "SELECT COUNT(*) FROM T GROUP BY K ORDER BY V", "ERR:8127");
    // Eleven levels stand here, six in the first piece and five in the second; the next case has
    // ten and passes.
    q("case nested past ten levels",
      "SELECT CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN"
      " CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN 1"
      " END END END END END END END END END END END", "ERR:125");
    q("case nested ten levels",
      "SELECT CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN"
      " CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN CASE WHEN 1=1 THEN 1 END END END END END END END END END END", "1");
    q("into in a subquery", "SELECT * FROM (SELECT K INTO #x FROM T) y", "ERR:156");
    q("aggregate in where", "SELECT K FROM T WHERE COUNT(*) > 1", "ERR:147");
    // A bare NULL has no type, so a CASE made of nothing else would have none either. One other
    // result is enough to give it a type, even if a NULL branch is the one taken.
    q("case of null constants only", "SELECT CASE WHEN 1 = 1 THEN NULL END", "ERR:8133");
    q("simple case of null constants only", "SELECT CASE 1 WHEN 1 THEN NULL ELSE NULL END", "ERR:8133");
    q("iif of null constants only", "SELECT IIF(45 > 30, NULL, NULL)", "ERR:8133");
    q("one result besides the null constant", "SELECT CASE WHEN 1 = 1 THEN NULL ELSE 1 END, IIF(1 = 1, NULL, 2)", "NULL,NULL");
    // Without a semicolon WITH could belong to the statement before it, so the server insists on
    // one.
    q("common table after a statement without a semicolon", "SELECT 1 WITH x AS (SELECT 1 AS a) SELECT a FROM x", "ERR:319");
    // The batch gives two results, 1 and 2, and the expected text is that of the second.
    q("common table after a semicolon", "SELECT 1; WITH x AS (SELECT 2 AS a) SELECT a FROM x", "2");
    q("aggregate in the where of an update", "UPDATE T SET V = 1 WHERE SUM(V) > 1", "ERR:147");
    q("aggregate in the set list", "UPDATE T SET V = MAX(V)", "ERR:157");
    // COUNT(*) in the ORDER BY makes this a grouped query, so K is a column that is not grouped.
    // The next case selects only an aggregate and gives one row.
    q("aggregate in the order by groups the query", "SELECT K FROM T ORDER BY COUNT(*)", "ERR:8120");
    q("aggregate in the order by alone", "SELECT COUNT(*) FROM T ORDER BY COUNT(*)", "4");
    // LIKE
    cond("like prefix ci", "'abc' LIKE 'A%'", "1");
    cond("like underscore", "'abc' LIKE 'a_c'", "1");
    cond("like range", "'abc' LIKE '[a-b]bc'", "1");
    cond("like range miss", "'cbc' LIKE '[a-b]bc'", "0");
    cond("like negated set", "'abc' LIKE '[^a]bc'", "0");
    cond("like set", "'xbc' LIKE '[xyz]bc'", "1");
    // After the escape character % stands for itself, so the pattern matches '5%' alone and not
    // '50'.
    cond("like escape", "'5%' LIKE '5!%' ESCAPE '!'", "1");
    cond("like escape literal", "'50' LIKE '5!%' ESCAPE '!'", "0");
    // An opening bracket is matched as a set that holds only the bracket.
    cond("like bracket literal", "'a[b' LIKE 'a[[]b'", "1");
    // Blanks at the end of a varchar value are ignored by LIKE. Those of an nvarchar value count,
    // and so do those of the pattern, as the next two rows show.
    cond("varchar value blanks ignored", "'abc   ' LIKE 'abc'", "1");
    cond("nvarchar value blanks count", "N'abc   ' LIKE N'abc'", "0");
    cond("pattern blanks count", "'abc' LIKE 'abc '", "0");
    cond("not like", "'abc' NOT LIKE 'x%'", "1");
    cond("like null", "NULL LIKE '%'", "0");
    cond("like chinese", "N'主件品號' LIKE N'主件%'", "1");
    cond("like number", "123 LIKE '1%'", "1");
    // + and arithmetic
    q("text plus text", "SELECT 'a' + 'b'", "ab");
    q("number plus text", "SELECT 1 + '2'", "3");
    q("text plus number fails", "SELECT 1 + 'x'", "ERR:245");
    // The text takes the type of the number it meets: '2.5' becomes a decimal next to 1.5. Next to
    // the int 1 the same text fails with 245, two rows below.
    q("text converts to the decimal it meets", "SELECT 1.5 + '2.5', 1 + '2'", "4.0,3");
    q("text that is no decimal", "SELECT 1.5 + 'x'", "ERR:8114");
    q("a decimal's text to an int", "SELECT 1 + '2.5'", "ERR:245");
    q("null concatenation", "SELECT 'a' + NULL", "NULL");
    // Division cuts toward zero, so -7 / 2 is -3; rounding down would give -4.
    q("integer division truncates", "SELECT 7 / 2, -7 / 2, 7 % 3", "3,-3,1");
    // The quotient carries six decimals even where one would do.
    q("decimal division", "SELECT 7.0 / 2, 1.0 / 3", "3.500000,0.333333");
    q("divide by zero", "SELECT 1 / 0", "ERR:8134");
    q("modulo by zero", "SELECT 1 % 0", "ERR:8134");
    // A product adds up the scales of both sides, 0 and 2 here, while a sum takes the larger one.
    q("decimal scale", "SELECT 2 * 1.50, 1.5 + 1, 0.1 + 0.2", "3.00,2.5,0.3");
    q("unary minus", "SELECT -(3), - -2", "-3,2");
    // The sum of two int values stays an int and does not widen by itself. One operand cast to
    // bigint makes room, as a later row shows.
    q("int overflow", "SELECT 2147483647 + 1", "ERR:8115");
    q("bigint overflow", "SELECT CAST(9223372036854775807 AS bigint) + 1", "ERR:8115");
    q("float overflow", "SELECT CAST(1e308 AS float) * 10", "ERR:8115");
    q("bigint and float within range", "SELECT CAST(3 AS bigint) * 4, 1.5E0 * 2", "12,3");
    q("bigint does not overflow there", "SELECT CAST(2147483647 AS bigint) + 1", "2147483648");
    // N has no declared type, so the kind of each stored value decides: '7' + 1 is a number, 'x' +
    // 'a' a text, and 'x' + 1 cannot be converted.
    q("stored text plus number", "SELECT N + 1 FROM T WHERE K = '一'", "8");
    q("stored number plus text", "SELECT N + 'a' FROM T WHERE K = 'a'", "xa");
    q("stored unknown fails", "SELECT N + 1 FROM T WHERE K = 'a'", "ERR:245");
    // 'a' meets 'a  ' because trailing blanks do not count. The number 5 in U.A finds no partner
    // in K.
    q("join on undeclared columns", "SELECT T.K, U.B FROM T, U WHERE T.K = U.A ORDER BY U.B", "a,1;B,2");
    q("undeclared number against text", "SELECT B FROM U WHERE A = '5'", "3");
    // SQLite does not enforce the declared scale and stores 10.125 as it is; it is rounded to two
    // decimals when read.
    q("decimal column keeps scale", "SELECT D FROM T ORDER BY K", "1.50;2.00;NULL;10.13");
    q("float column", "SELECT F FROM T WHERE K = 'B'", "1E+20");
    // string functions
    q("len ignores trailing blanks", "SELECT LEN('abc  '), LEN('  a'), LEN(N'主件'), LEN(NULL)", "3,3,2,NULL");
    // DATALENGTH counts bytes and trailing blanks: two bytes for each nvarchar letter and for each
    // Chinese letter in the code page, four for an int.
    q("datalength", "SELECT DATALENGTH('abc  '), DATALENGTH(N'ab'), DATALENGTH('主件'), DATALENGTH(1)", "5,4,4,4");
    // SUBSTRING from 0 for 2 covers the positions 0 and 1, and only position 1 exists, hence one
    // letter.
    q("left right substring", "SELECT LEFT('abcdef', 2), RIGHT('abcdef', 2), SUBSTRING('abcdef', 2, 3), SUBSTRING('abc', 0, 2)",
      "ab,ef,bcd,a");
    q("substring of chinese", "SELECT SUBSTRING(N'主件品號', 2, 2)", "件品");
    q("substring negative length", "SELECT SUBSTRING('abc', 1, -1)", "ERR:537");
    q("left negative length", "SELECT LEFT('abc', -1)", "ERR:536");
    q("case functions", "SELECT UPPER('abc'), LOWER('ABC'), UPPER(N'é')", "ABC,abc,É");
    q("trims", "SELECT '[' + LTRIM('  a ') + ']', '[' + RTRIM(' a  ') + ']', '[' + TRIM('  a  ') + ']'", "[a ],[ a],[a]");
    q("replace ignores case", "SELECT REPLACE('aXbx', 'x', '-')", "a-b-");
    // The third argument only moves the start of the search; the position returned still counts
    // from the beginning of the text.
    q("charindex", "SELECT CHARINDEX('B', 'abc'), CHARINDEX('z', 'abc'), CHARINDEX('a', 'aba', 2)", "2,0,3");
    // Without a leading % the pattern has to match from the first character on.
    q("patindex", "SELECT PATINDEX('%b_d%', 'abcd'), PATINDEX('%x%', 'abc'), PATINDEX('ab%', 'abc')", "2,0,1");
    // NULLIF compares under the collation, so 'a' and 'A' are equal and give NULL.
    q("null functions", "SELECT ISNULL(NULL, 'x'), COALESCE(NULL, NULL, 3), NULLIF('a', 'A'), NULLIF(1, 2)", "x,3,NULL,1");
    // CONCAT takes NULL as an empty text, whereas + with NULL gives NULL.
    q("iif and concat", "SELECT IIF(1 > 2, 'y', 'n'), CONCAT('a', NULL, 1)", "n,a1");
    // conversions
    q("cast to int", "SELECT CAST('12' AS int), CAST(' -3 ' AS int), CAST(2.9 AS int)", "12,-3,2");
    q("cast decimal text to int fails", "SELECT CAST('1.5' AS int)", "ERR:245");
    q("cast to decimal rounds", "SELECT CAST(1.567 AS decimal(5,2)), CAST('2' AS numeric(4,1))", "1.57,2.0");
    // Four digits with one behind the point leave room for 999.9 at most.
    q("cast to decimal overflows", "SELECT CAST(1000 AS decimal(4,1))", "ERR:8115");
    q("cast to text", "SELECT CAST(12 AS varchar(5)), '[' + CAST('abc' AS char(5)) + ']', CAST('abcdef' AS varchar(3))",
      "12,[abc  ],abc");
    // Each of these letters takes two bytes. varchar(5) holds two of them and the fifth byte stays
    // unused, so no letter is split; char(4) pads 主 with two blanks. nvarchar(3) counts letters.
    q("cast counts code-page bytes", "SELECT CAST('主件品號' AS varchar(5)), CAST(N'主件品號' AS nvarchar(3)), '[' + CAST('主' AS char(4)) + ']'",
      "主件,主件品,[主  ]");
    q("cast decimal to text", "SELECT CAST(1.50 AS varchar(10))", "1.50");
    q("cast to float", "SELECT CAST('3' AS float), CAST(0.5 AS float)", "3,0.5");
    q("convert date styles",
      "SELECT CONVERT(varchar(10), CAST('2024-01-05' AS datetime), 111), CONVERT(varchar(8), CAST('2024-01-05' AS date), 112),"
      " CONVERT(varchar(19), CAST('2024-01-05 13:04:05' AS datetime), 120), CONVERT(varchar(10), CONVERT(datetime, '20240105'), 23)",
      "2024/01/05,20240105,2024-01-05 13:04:05,2024-01-05");
    q("dates as text", "SELECT CAST('2024/01/05' AS date), CAST('20240105 08:30' AS datetime)", "2024-01-05,2024-01-05 08:30:00.000");
    q("bad date", "SELECT CAST('x' AS datetime)", "ERR:241");
    q("unknown type", "SELECT CAST(1 AS widget)", "ERR:243");
    q("date parts", "SELECT YEAR('2024-03-05'), MONTH('20240305'), DAY('2024/03/05')", "2024,3,5");
    // 31 January plus a month falls on the last day of February, which is the 29th in 2024.
    q("dateadd", "SELECT DATEADD(day, 1, '2024-02-28'), DATEADD(month, 1, '2024-01-31')",
      "2024-02-29 00:00:00.000,2024-02-29 00:00:00.000");
    // DATEDIFF counts the boundaries crossed and not the time passed, so one night over New Year
    // is a whole year.
    q("datediff", "SELECT DATEDIFF(day, '2024-01-01', '2024-03-01'), DATEDIFF(year, '2023-12-31', '2024-01-01')", "60,1");
    // Sunday is day 1 only while DATEFIRST is 7, the value cases() sets before each row.
    q("datepart", "SELECT DATEPART(weekday, '2024-01-07'), DATEPART(quarter, '2024-05-01'), DATEPART(dayofyear, '2024-02-01')",
      "1,2,32");
    q("bad datepart", "SELECT DATEPART(fortnight, '2024-01-07')", "ERR:155");
    q("getdate", "SELECT CASE WHEN GETDATE() > '2020-01-01' THEN 1 ELSE 0 END", "1");
    // ROUND keeps the scale of its argument, so 1.234 becomes 1.230. A negative length rounds in
    // front of the point, 125 to 130.
    q("maths", "SELECT ABS(-3), ROUND(1.234, 2), ROUND(125, -1), FLOOR(1.7), CEILING(1.2), FLOOR(-1.5)",
      "3,1.230,130,1,2,-2");
    // queries
    q("select without from", "SELECT 1 AS a, 'x' AS b", "1,x");
    q("common table", "WITH big (k, v) AS (SELECT K, V FROM T WHERE V > 1) SELECT b.k FROM big b ORDER BY b.v", "B;一");
    // a has four rows and b keeps the two with V above 1, which gives 4 times 2 pairs.
    q("common tables used twice", "WITH a AS (SELECT V FROM T), b AS (SELECT V FROM a WHERE V > 1) SELECT COUNT(*) FROM a, b", "8");
    // recursive common tables: the anchors, then UNION ALL and the members that name the table once
    q("recursive count", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r", "1;2;3;4;5");
    // P links B to 'A  ' and c to 'b'. Both find their parent only because case and trailing
    // blanks are ignored. x is missing since its parent y is not in the table.
    q("recursive walk joins under the collation",
      "WITH w (k, lvl) AS (SELECT K, 0 FROM P WHERE PARENT IS NULL UNION ALL SELECT P.K, w.lvl + 1 FROM w INNER JOIN P ON P.PARENT = w.k)"
      " SELECT k, lvl FROM w ORDER BY lvl, k", "a,0;B,1;d,1;c,2");
    // The anchors give 1 and 10, the first member adds 2 and 11, the second 101. UNION is allowed
    // between anchors, but what follows them must be joined by UNION ALL.
    q("anchors and members, each more than one",
      "WITH r (n) AS (SELECT 1 UNION SELECT 10 UNION ALL SELECT n + 1 FROM r WHERE n IN (1, 10) UNION ALL SELECT n + 100 FROM r WHERE n = 1)"
      " SELECT n FROM r ORDER BY n", "1;2;10;11;101");
    // r holds 1, 2 and 3, so the pairs with a.n <= b.n number 3 + 2 + 1.
    q("recursive table used twice, beside inlined ones",
      "WITH s AS (SELECT 3 AS lim), r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r, s WHERE n < s.lim)"
      " SELECT COUNT(*) FROM r a INNER JOIN r b ON a.n <= b.n", "6");
    // The default limit is 100 levels, and counting from 1 to 200 needs 199. The next case raises
    // the limit and passes.
    q("past 100 levels", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 200) SELECT COUNT(*) FROM r", "ERR:530");
    q("endless", "WITH r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r) SELECT n FROM r", "ERR:530");
    q("maxrecursion raised", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 200) SELECT COUNT(*) FROM r OPTION (MAXRECURSION 300)", "200");
    // Zero lifts the limit altogether; the 149 levels here would fail under the default.
    q("maxrecursion none", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 150) SELECT MAX(n) FROM r OPTION (MAXRECURSION 0)", "150");
    // Reaching 5 takes four levels, one more than allowed.
    q("maxrecursion lowered", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r OPTION (MAXRECURSION 3)", "ERR:530");
    q("maxrecursion too large", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r OPTION (MAXRECURSION 40000)", "ERR:310");
    // A recursive table needs an anchor, the anchors must come first, and UNION ALL must join the
    // members. This case and the next two break one rule each and all give 252.
    q("recursive with union", "WITH r (n) AS (SELECT 1 UNION SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:252");
    q("recursive without anchor", "WITH r (n) AS (SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:252");
    q("anchor after a member", "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3 UNION ALL SELECT 7) SELECT n FROM r", "ERR:252");
    // From here to the two references each case puts one thing into the recursive member that is
    // not allowed there: DISTINCT, TOP, an aggregate, an outer join, the table inside a subquery,
    // the table twice. Each has its own number.
    q("recursive distinct", "WITH r (n) AS (SELECT 1 UNION ALL SELECT DISTINCT n + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:460");
    q("recursive top", "WITH r (n) AS (SELECT 1 UNION ALL SELECT TOP 1 n + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:461");
    q("recursive aggregate", "WITH r (n) AS (SELECT 1 UNION ALL SELECT MAX(n) + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:467");
    q("recursive outer join", "WITH r (n) AS (SELECT 1 UNION ALL SELECT r.n + 1 FROM r LEFT JOIN T ON T.V = r.n WHERE r.n < 3) SELECT n FROM r", "ERR:462");
    q("recursive reference in a subquery", "WITH r (n) AS (SELECT 1 UNION ALL SELECT V FROM T WHERE V IN (SELECT n + 1 FROM r)) SELECT n FROM r", "ERR:465");
    q("two recursive references", "WITH r (n) AS (SELECT 1 UNION ALL SELECT a.n + 1 FROM r a, r b WHERE a.n < 3) SELECT n FROM r", "ERR:253");
    // The anchor is one letter wide and the member's sum is wider, so the types differ. The next
    // case casts both to varchar(10) and runs.
    q("anchor and member types differ", "WITH r (s) AS (SELECT 'a' UNION ALL SELECT s + 'a' FROM r WHERE LEN(s) < 3) SELECT s FROM r", "ERR:240");
    q("one type throughout", "WITH r (s) AS (SELECT CAST('a' AS varchar(10)) UNION ALL SELECT CAST(s + 'a' AS varchar(10)) FROM r WHERE LEN(s) < 3) SELECT s FROM r",
      "a;aa;aaa");
    q("fewer columns than named", "WITH r (n, m) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r", "ERR:8159");
    q("more columns than named", "WITH r (n) AS (SELECT 1, 2 UNION ALL SELECT n + 1, 2 FROM r WHERE n < 3) SELECT n FROM r", "ERR:8158");
    q("duplicate common table names", "WITH a AS (SELECT 1 AS x), a AS (SELECT 2 AS x) SELECT x FROM a", "ERR:239");
    // A common table sees only those defined before it, so b is an unknown object at this point.
    q("common table named before it is defined", "WITH a AS (SELECT x FROM b), b AS (SELECT 1 AS x) SELECT x FROM a", "ERR:208");
    q("offset and fetch", "SELECT v FROM (VALUES (3),(1),(2),(4)) t(v) ORDER BY v OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", "2;3");
    q("binary constant", "SELECT 0x41", "ERR:0");
    q("top with order", "SELECT TOP 2 v FROM (VALUES (3),(1),(2)) t(v) ORDER BY v", "1;2");
    q("top in parentheses", "SELECT TOP (1) K FROM T ORDER BY V DESC", "一");
    // The group of a and A may show either spelling, so UPPER makes the expected text certain. AVG
    // of the ints 1 and 2 is cut to 1, and b is dropped by HAVING.
    q("group by having", "SELECT UPPER(g), COUNT(*), SUM(v), MIN(v), MAX(v), AVG(v) FROM (VALUES ('a', 1), ('A', 2), ('b', 5)) t(g, v) GROUP BY g HAVING COUNT(*) > 1",
      "A,2,3,1,2,1");
    q("avg of decimals", "SELECT AVG(v) FROM (VALUES (1.0), (2.0)) t(v)", "1.500000");
    // The null is not counted, and a and A are one value.
    q("count distinct", "SELECT COUNT(DISTINCT v) FROM (VALUES ('a'), ('A'), ('b'), (NULL)) t(v)", "2");
    q("order by position and alias", "SELECT K AS key1, V FROM T WHERE V IS NOT NULL ORDER BY 2 DESC", "一,4;B,2;a,1");
    q("order by alias", "SELECT V * 2 AS twice FROM T WHERE V IS NOT NULL ORDER BY twice", "2;4;8");
    q("order by expression not selected", "SELECT K FROM T WHERE V IS NOT NULL ORDER BY -V", "一;B;a");
    q("scalar subquery", "SELECT (SELECT MAX(V) FROM T) + 1", "5");
    // The inner alias b is compared with the outer row's V; a comparison with the null row is
    // unknown and adds nothing to a count.
    q("correlated subquery", "SELECT K, (SELECT COUNT(*) FROM T b WHERE b.V < a.V) FROM T a WHERE V IS NOT NULL ORDER BY V", "a,0;B,1;一,2");
    q("subquery with two rows", "SELECT (SELECT K FROM T)", "ERR:512");
    q("scalar subqueries eight deep", "SELECT (SELECT (SELECT (SELECT (SELECT (SELECT (SELECT (SELECT 1)))))))", "1");
    // The branch with 1 = 0 gives no row, so the union has a single row and may stand as a value.
    // In the next case the rows 1 and 2 make it fail.
    q("a union as a scalar subquery", "SELECT (SELECT K FROM T WHERE V = 1 UNION SELECT 'z' WHERE 1 = 0)", "a");
    q("a union of two rows as a scalar subquery", "SELECT (SELECT V FROM T WHERE V = 1 UNION SELECT 2)", "ERR:512");
    q("derived table", "SELECT x.k FROM (SELECT K AS k FROM T WHERE V = 2) x", "B");
    q("union all", "SELECT COUNT(*) FROM (SELECT 'a' AS v UNION ALL SELECT 'A') x", "2");
    q("union order", "SELECT K FROM T WHERE V = 1 UNION SELECT 'z' ORDER BY 1 DESC", "z;a");
    // 'A' takes away 'a', since EXCEPT compares under the collation as well.
    q("except", "SELECT K FROM T EXCEPT SELECT 'A' ORDER BY K", "B;c  ;一");
    // V holds 1, 2 and 4, and only 2 is one more than another value.
    q("comma join and qualified names", "SELECT a.K FROM T a, T b WHERE a.V = b.V + 1 ORDER BY a.K", "B");
    q("ansi join", "SELECT a.K, b.K FROM T a LEFT JOIN T b ON b.V = a.V + 1 ORDER BY a.K", "a,B;B,NULL;c  ,NULL;一,NULL");
    q("star of one table", "SELECT a.* FROM T a WHERE a.K = 'B'", "B,2,2.00,1E+20,5");
    q("bracketed and quoted names", "SELECT [K], \"V\" FROM [dbo].[T] WHERE [K] = 'a'", "a,1");
    q("three-part name", "SELECT COUNT(*) FROM Fix.dbo.T", "4");
    q("comments", "SELECT /* a /* nested */ comment */ 1 -- to the end\r\n + 1", "2");
    q("n strings and doubled apostrophes", "SELECT N'it''s'", "it's");
    // %1 and %2 look like the placeholders of QString::arg. They have to come through any text the
    // engine builds unchanged, and char(6) pads the five characters with a blank.
    q("percent markers in literals", "SELECT CAST('%1 %2' AS char(6)), CASE WHEN 'x%1' LIKE 'x[%]1' THEN 1 ELSE 0 END",
      "%1 %2 ,1");
    // CHAR(0) is a character like others; a length that stopped at the NUL would be 1.
    q("nul inside a value", "SELECT LEN('a' + CHAR(0) + 'b'), ASCII('A'), REPLICATE('ab', 3), SIGN(-2), POWER(2, 3)",
      "3,65,ababab,-1,8");
    q("values with several columns", "SELECT b FROM (VALUES (1, 'x'), (2, 'y')) t(a, b) WHERE a = 2", "y");
    // errors
    q("unknown function", "SELECT NOSUCH(1)", "ERR:195");
    q("condition expected", "SELECT K FROM T WHERE K", "ERR:4145");
    q("sum of text", "SELECT SUM(K) FROM T", "ERR:8117");
    q("order by out of range", "SELECT K FROM T ORDER BY 3", "ERR:108");
    q("union column count", "SELECT 1 UNION SELECT 1, 2", "ERR:205");
    // The table has a name, x; what lacks one is its column, the constant 1.
    q("derived table without name", "SELECT * FROM (SELECT 1) x", "ERR:8155");
    q("bad multi-part", "SELECT z.K FROM T", "ERR:4104");
    q("order by in derived table", "SELECT * FROM (SELECT K FROM T ORDER BY K) x", "ERR:1033");
    q("undeclared variable", "SELECT @x", "ERR:137");
    // K stands next to an aggregate without a GROUP BY. The same mistake in HAVING has a number of
    // its own.
    q("ungrouped column", "SELECT K, COUNT(*) FROM T", "ERR:8120");
    q("ungrouped column in having", "SELECT K FROM T GROUP BY K HAVING V > 1", "ERR:8121");
    q("grouped expression", "SELECT UPPER(K), COUNT(*) FROM T WHERE V IS NOT NULL GROUP BY UPPER(K) ORDER BY UPPER(K)", "A,1;B,1;一,1");
    // a.V belongs to the outer query, so the subquery is not a grouped one with a stray column.
    // The row with a null V counts 0 and stays out.
    q("outer reference in a grouped subquery", "SELECT K FROM T a WHERE 1 = (SELECT COUNT(*) FROM T b WHERE b.V = a.V)", "a;B;一");
    q("undeclared type orders by collation", "SELECT N FROM (SELECT N FROM T UNION ALL SELECT 'X') x ORDER BY N", "NULL;5;7;x;X");
    // These run after both columns have been added, so they can put further rows into the same
    // table.
    semantics::dateCases();
    semantics::stringCases();
    semantics::typeCases();
}

void EmbeddedSemantics::cases()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // The SET options a row changes stay with the session: start each row
    // from the defaults.
    Collect reset;
    m_driver->execute(QStringLiteral("SET DATEFORMAT mdy; SET DATEFIRST 7"), 30, reset);
    QCOMPARE(run(sql), expected);
}

void EmbeddedSemantics::sessionDateOptions()
{
    // SET DATEFORMAT and DATEFIRST hold for the rest of the session, later
    // batches included, until SET LANGUAGE brings back its own.
    auto session = m_folder.open(QStringLiteral("Fix"));
    // A batch of SET statements gives no result, so the empty list is tested before a table is
    // read from it.
    auto table = [&](const char *sql) {
        Collect c;
        session->execute(QString::fromUtf8(sql), 30, c);
        return c.results.empty() ? QString() : c.table();
    };
    table("SET DATEFORMAT dmy; SET DATEFIRST 1");
    // With the day first 05/01 is 5 January, and with Monday as day 1 a Sunday is day 7.
    QCOMPARE(table("SELECT CAST('05/01/2024' AS date), @@DATEFIRST, DATEPART(weekday, '2024-01-07')"),
             QStringLiteral("2024-01-05,1,7"));
    table("SET LANGUAGE us_english");
    // us_english puts the month first again and makes Sunday the first day, so the same text is
    // now 1 May.
    QCOMPARE(table("SELECT CAST('05/01/2024' AS date), @@DATEFIRST"), QStringLiteral("2024-05-01,7"));
    // A new session starts from the defaults.
    table("SET DATEFORMAT ymd");
    // The first session is still open and set to ymd, under which 05/01/24 would be 24 January
    // 2005. Getting 1 May 2024 shows that the option did not reach this one.
    auto fresh = m_folder.open(QStringLiteral("Fix"));
    Collect c;
    fresh->execute(QStringLiteral("SELECT CAST('05/01/24' AS date)"), 30, c);
    QCOMPARE(c.table(), QStringLiteral("2024-05-01"));
}

void EmbeddedSemantics::unsupportedFailsClearly()
{
    // What the engine does not do fails with a clear error, never with a
    // guessed value.
    const char *const batches[] = {
        "SELECT TRY_PARSE('2024-01-05' AS date)",
        "SELECT PARSE('2024-01-05' AS date USING 'en-US')",
        "SELECT CAST('2024-01-05' AS datetimeoffset)",
        "SELECT CONVERT(varchar, GETDATE(), 130)",
        "SELECT CONVERT(varchar, CAST('2024-01-05' AS date), 120)",
        "SET DATEFORMAT xyz",
        "SET DATEFIRST 8",
        "SELECT ROW_NUMBER() OVER (ORDER BY K) FROM T",
        "SELECT NEWID()",
        "SELECT 922337203685477.5807",
        "SELECT CAST(123456789012345678 AS decimal(20,0))",
        "SELECT TRY_CAST('12345678901234.5678' AS decimal(20,4))",
        "EXEC sp_who",
        "DECLARE @t TABLE (a int)",
    };
    for (const char *sql : batches) {
        Collect c;
        try {
            m_driver->execute(QString::fromUtf8(sql), 30, c);
            // A batch that runs after all ends the slot here, with its own text as the message.
            QFAIL(sql);
        } catch (const data::DataError &e) {
            // The number alone would not do: an SQLite error that has no counterpart on the server
            // is also reported with 0. The wording tells the two apart.
            QVERIFY2(e.number() == 0 && e.message().contains(QLatin1String("not supported")), qPrintable(e.message()));
        }
    }
}

void EmbeddedSemantics::columnKinds()
{
    Collect c;
    // The columns mix declared ones, expressions and both ways to a name. The order by K matters,
    // because the first row decides the kind of N.
    m_driver->execute(QStringLiteral("SELECT K, V, D, F, LEN(K), K + 'x', V + 1, N, total = V * 2 FROM T ORDER BY K"), 30, c);
    // An expression without an alias has an empty name, while "total = V * 2" names its column.
    QCOMPARE(c.names(), (QStringList{QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("D"), QStringLiteral("F"),
                                     QString(), QString(), QString(), QStringLiteral("N"), QStringLiteral("total")}));
    using data::FieldKind;
    // N is Text because the first row in the order, 'a', holds 'x' there.
    const std::vector<FieldKind> kinds = {FieldKind::Text, FieldKind::Numeric, FieldKind::Numeric, FieldKind::Numeric,
                                          FieldKind::Numeric, FieldKind::Text, FieldKind::Numeric, FieldKind::Text,
                                          FieldKind::Numeric};
    // The names were compared just above, and a failed QCOMPARE leaves the slot, so nine columns
    // are certain and the index stays in range.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        QCOMPARE(c.last().columns[i].kind, kinds[i]);
    // A column without a declared type takes the kind of the first value.
    Collect n;
    m_driver->execute(QStringLiteral("SELECT N FROM T WHERE K = 'B'"), 30, n);
    QCOMPARE(n.last().columns[0].kind, FieldKind::Numeric);
}

void EmbeddedSemantics::errorLine()
{
    Collect c;
    try {
        // The first statement is valid and the mistake is on the third line of the batch, so the
        // line must count from the start of the batch and not of the statement.
        m_driver->execute(lines({QStringLiteral("SELECT 1"), QStringLiteral("SELECT K"), QStringLiteral("FROM T WHERE K = = 1")}), 30, c);
        QFAIL("no error");
    } catch (const data::DataError &e) {
        QCOMPARE(e.number(), 102);
        QCOMPARE(e.line(), 3);
    }
    // A syntax error anywhere stops the whole batch before anything runs.
    QVERIFY(c.results.empty());
}

void EmbeddedSemantics::asciiFastPathAgreesWithIcu()
{
    // The ASCII shortcut of the collation must order exactly as ICU does,
    // or sorts that mix ASCII and other text would not be consistent. Keys
    // that share a long prefix go through its eight-bytes-at-a-time part;
    // control characters, trailing blanks and Chinese send it back to ICU
    // wherever they stand.
    QRandomGenerator rng(42);
    // Builds a text of 0 to maxLength characters; bounded() leaves out its upper end, hence the +
    // 1. The seed is fixed, so a pair that fails turns up again in the next run.
    auto piece = [&](int maxLength) {
        std::string s;
        const int n = int(rng.bounded(maxLength + 1));
        for (int i = 0; i < n; ++i) {
            // Of 40 draws one gives a Chinese letter of three bytes, three a control character
            // from 1 to 31, two a blank and the rest printable ASCII. NUL is never drawn.
            const int kind = int(rng.bounded(40));
            if (kind == 0)
                s += "\xE4\xB8\xAD"; // 中
            else if (kind < 4)
                s.push_back(char(rng.bounded(1, 32)));
            else if (kind < 6)
                s.push_back(' ');
            else
                s.push_back(char(rng.bounded(32, 127)));
        }
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        std::string a, b;
        // Even rounds compare short unrelated texts. Odd rounds share a beginning of up to 20
        // characters, so the difference, if there is one, comes late.
        if (i % 2 == 0) {
            a = piece(5);
            b = piece(5);
        } else {
            const std::string prefix = piece(20);
            a = prefix + piece(4);
            b = prefix + piece(4);
            if (!b.empty()) { // often the same but for the case of one letter
                // k lies anywhere in b, the shared beginning included, so the change of case can
                // fall before or behind the other differences.
                const std::size_t k = rng.bounded(quint32(b.size()));
                // In ASCII only the bit 0x20 parts a small letter from its capital, 'a' 0x61 from
                // 'A' 0x41. The cast is needed because isalpha takes no negative values, which the
                // bytes of a Chinese letter can be as plain char.
                if (std::isalpha(static_cast<unsigned char>(b[k])))
                    b[k] ^= 0x20;
            }
        }
        const int fast = data::tsql::compareText(a, b);
        const int icu = data::tsql::compareTextIcu(a, b);
        // Only the sign has to agree; how far from zero the two results lie carries no meaning.
        if ((fast < 0) != (icu < 0) || (fast == 0) != (icu == 0))
            QFAIL(qPrintable(QStringLiteral("'%1' vs '%2': %3 and %4").arg(QString::fromStdString(a), QString::fromStdString(b)).arg(fast).arg(icu)));
    }
}

void EmbeddedSemantics::deepExpressions()
{
    // Long chains are fine up to SQLite's depth; deeper ones fail cleanly.
    QStringList terms(500, QStringLiteral("1"));
    // The sum equals the number of terms, so a lost or doubled term would show.
    QCOMPARE(run(QStringLiteral("SELECT ") + terms.join(QLatin1Char('+'))), QStringLiteral("500"));
    QStringList ands(300, QStringLiteral("K = 'a'"));
    QCOMPARE(run(QStringLiteral("SELECT K FROM T WHERE ") + ands.join(QStringLiteral(" AND "))), QStringLiteral("a"));
    QStringList many(100000, QStringLiteral("1"));
    // A chain this long must come back as the server's error for too deep nesting, not as a crash
    // or an SQLite message.
    QCOMPARE(run(QStringLiteral("SELECT ") + many.join(QLatin1Char('+'))), QStringLiteral("ERR:191"));
    // Parentheses nest as deep as on the server; past its limit, 191.
    auto nested = [](int n, const QString &inner) { return QString(n, QLatin1Char('(')) + inner + QString(n, QLatin1Char(')')); };
    QCOMPARE(run(QStringLiteral("SELECT ") + nested(200, QStringLiteral("1"))), QStringLiteral("1"));
    // A condition inside parentheses takes another way through the grammar than the value in the
    // line above, so its depth is tried on its own.
    QCOMPARE(run(QStringLiteral("SELECT K FROM T WHERE ") + nested(500, QStringLiteral("K = 'a'"))), QStringLiteral("a"));
    QCOMPARE(run(QStringLiteral("SELECT ") + nested(1001, QStringLiteral("1"))), QStringLiteral("ERR:191"));
    // Any number of NULs in a literal is one token for SQLite.
    const QString nuls(600, QChar(0));
    // LEN counts 600 NULs plus a and b, 602. The second literal is nothing but NULs and keeps all
    // 600 bytes.
    QCOMPARE(run(QStringLiteral("SELECT LEN('a") + nuls + QStringLiteral("b'), DATALENGTH('") + nuls + QStringLiteral("')")),
             QStringLiteral("602,600"));
    // 300 groups joined by OR are long but flat, so they must not count as 300 levels.
    QStringList groups(300, QStringLiteral("(K = 'B')"));
    QCOMPARE(run(QStringLiteral("SELECT K FROM T WHERE ") + groups.join(QStringLiteral(" OR "))), QStringLiteral("B"));
    // The number is odd: 300 of the NOTs cancel in pairs and one is left, which turns K <> 'B'
    // into K = 'B'.
    QStringList nots(301, QStringLiteral("NOT"));
    QCOMPARE(run(QStringLiteral("SELECT K FROM T WHERE ") + nots.join(QLatin1Char(' ')) + QStringLiteral(" K <> 'B'")),
             QStringLiteral("B"));
}

// The macro needs only the class declaration, so the definitions of the last two slots may follow
// it.
QTEST_GUILESS_MAIN(EmbeddedSemantics)
// A cell's text names what is stored: a float with the digits it needs to
// read back as the same value (so a WHERE written from it finds the row), a
// decimal however long, and text that is not UTF-8 refused, not changed.
void EmbeddedSemantics::cellsCarryTheStoredValue_data()
{
    // Each data slot has its own table, so the columns are declared again here although cases_data
    // uses the same names.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // With 15 digits the sum of 0.1 and 0.2 would read 0.3, which is a different double.
    QTest::newRow("float that 15 digits do not name") << QStringLiteral("SELECT F FROM W WHERE K = 'sum'")
                                                      << QStringLiteral("0.30000000000000004");
    // The text from the row above goes back in as a literal. It finds the row only if it converts
    // to exactly the stored double.
    QTest::newRow("its text finds it again")
        << QStringLiteral("SELECT K FROM W WHERE F = '0.30000000000000004'") << QStringLiteral("sum");
    // No more digits than needed: 17 would show 0.10000000000000001.
    QTest::newRow("float that 15 digits name") << QStringLiteral("SELECT F FROM W WHERE K = 'tenth'")
                                               << QStringLiteral("0.1");
    // 1e60 is stored as a double, and the nearest one lies slightly below it. Its exact value has
    // 60 digits; the point and two decimals make it 63 characters.
    QTest::newRow("decimal longer than 47 characters")
        << QStringLiteral("SELECT D FROM W WHERE K = 'sum'")
        << QStringLiteral("999999999999999949387135297074018866963645011013410073083904.00");
    // The bytes are 61 FF 62, and FF cannot occur in UTF-8. The whole query fails, so no
    // replacement character can find its way into a cell.
    QTest::newRow("text that is not UTF-8") << QStringLiteral("SELECT T FROM W WHERE K = 'sum'")
                                            << QStringLiteral("ERR:50000");
    // The unreadable value is in the same column but another row, and only a query that reads it
    // fails.
    QTest::newRow("the other rows still read") << QStringLiteral("SELECT T FROM W WHERE K = 'tenth'")
                                               << QStringLiteral("ok");
}

void EmbeddedSemantics::cellsCarryTheStoredValue()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // run() gives errors as text as well, so the refused value is compared in the same way as the
    // readable ones.
    QCOMPARE(run(sql), expected);
}

#include "tst_embedded_semantics.moc"

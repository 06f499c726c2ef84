// String functions: zero and negative lengths, STUFF, REVERSE, CONCAT_WS,
// QUOTENAME, TRIM with characters, CHOOSE, STRING_AGG, TRANSLATE,
// STRING_SPLIT, and NULLIF and COALESCE over the NULL constant.
#include "SemanticCases.h"

#include <string>

namespace semantics {

void stringCases()
{
    const auto q = row;
    const auto cond = condition;

    // zero and negative lengths
    q("substring of zero length", "SELECT '[' + SUBSTRING('abc', 1, 0) + ']', SUBSTRING('abc', -1, 3), '[' + SUBSTRING('abc', 5, 1) + ']', "
      "SUBSTRING(NULL, 1, 1)",
      "[],a,[],NULL");
    q("left and right of zero", "SELECT '[' + LEFT('abc', 0) + ']', LEFT('abc', 5), '[' + RIGHT('abc', 0) + ']', LEFT(NULL, 1)",
      "[],abc,[],NULL");
    q("right of a negative length", "SELECT RIGHT('abc', -1)", "ERR:536");
    q("replicate", "SELECT '[' + REPLICATE('ab', 0) + ']', REPLICATE('ab', -1), REPLICATE(NULL, 2), REPLICATE(N'主', 2)",
      "[],NULL,NULL,主主");
    q("replicate stops at 8000 bytes unless max", "SELECT LEN(REPLICATE('ab', 5000)), LEN(REPLICATE(CAST('ab' AS varchar(max)), 5000)),"
      " LEN(REPLICATE(N'主', 5000)), DATALENGTH(REPLICATE('主', 5000)), LEN(REPLICATE('a', 8000) + 'b'), LEN(REPLICATE('', 2000000000))",
      "8000,10000,4000,8000,8000,0");
    q("space", "SELECT '[' + SPACE(0) + ']', SPACE(-1), '[' + SPACE(3) + ']'", "[],NULL,[   ]");

    // REPLACE and CHARINDEX match characters as the collation compares them:
    // case and width ignored, accents kept
    q("replace and charindex ignore width", "SELECT REPLACE(N'Ｐ-1 p-2', N'P', N'X'), CHARINDEX(N'P', N'Ｐ-1'), CHARINDEX(N'-2', N'Ｐ-1 p－2', 3),"
      " REPLACE(N'主件ａ', N'A', N'乙'), CHARINDEX(N'e', N'café'), REPLACE(N'éE', N'e', N'x')",
      "X-1 X-2,1,6,主件乙,0,éx");

    // STUFF and REVERSE
    q("stuff", "SELECT STUFF('abcdef', 2, 3, 'ijklmn'), STUFF('abc', 2, 10, 'x'), STUFF('abc', 2, 1, NULL), STUFF('abc', 3, 0, 'x')",
      "aijklmnef,ax,ac,abxc");
    q("stuff outside the text", "SELECT STUFF('abc', 0, 1, 'x'), STUFF('abc', 4, 1, 'x'), STUFF('abc', 2, -1, 'x'), STUFF(NULL, 1, 1, 'x')",
      "NULL,NULL,NULL,NULL");
    q("reverse", "SELECT REVERSE('abc'), REVERSE(N'主件品'), REVERSE(NULL)", "cba,品件主,NULL");

    // CONCAT_WS and QUOTENAME
    q("concat_ws skips nulls", "SELECT CONCAT_WS('-', 'a', NULL, 'b'), '[' + CONCAT_WS('-', NULL, NULL) + ']', CONCAT_WS('-', 1, 2.5)",
      "a-b,[],1-2.5");
    q("concat_ws needs three arguments", "SELECT CONCAT_WS('-', 'a')", "ERR:189");
    q("quotename", "SELECT QUOTENAME('abc[]def'), QUOTENAME('a''b', ''''), QUOTENAME('ab', '\"'), QUOTENAME('ab', 'x'), "
      "QUOTENAME(REPLICATE('a', 129))",
      "[abc[]]def],'a''b',\"ab\",NULL,NULL");

    // TRIM with characters
    q("trim characters", "SELECT TRIM('.,! ' FROM '  #  test    .'), TRIM(LEADING '.' FROM '..a..'), TRIM(TRAILING '.' FROM '..a..'), "
      "TRIM(BOTH 'x' FROM 'xxaxx'), TRIM(NULL)",
      "#  test,a..,..a,a,NULL");

    // CHOOSE
    q("choose", "SELECT CHOOSE(2, 'a', 'b', 'c'), CHOOSE(0, 'a', 'b'), CHOOSE(4, 'a', 'b'), CHOOSE(2.9, 'a', 'b', 'c')",
      "b,NULL,NULL,b");
    q("choose types by precedence", "SELECT CHOOSE(1, 1, 'x')", "1");
    q("choose converts the value chosen", "SELECT CHOOSE(2, 1, 'x')", "ERR:245");

    // STRING_AGG
    const char *letters = "FROM (VALUES ('b'), ('A'), (NULL), ('c')) t(v)";
    auto agg = [&](const char *name, const char *select, const char *expected) {
        q(name, (std::string("SELECT ") + select + " " + letters).c_str(), expected);
    };
    agg("string_agg within group", "STRING_AGG(v, '-') WITHIN GROUP (ORDER BY v)", "A-b-c");
    agg("string_agg descending", "STRING_AGG(v, '-') WITHIN GROUP (ORDER BY v DESC)", "c-b-A");
    q("string_agg of nulls only", "SELECT STRING_AGG(v, '-') FROM (VALUES (CAST(NULL AS varchar(5)))) t(v)", "NULL");
    q("string_agg of no rows", "SELECT STRING_AGG(v, '-') FROM (VALUES ('a')) t(v) WHERE v = 'b'", "NULL");
    q("string_agg by group", "SELECT g, STRING_AGG(v, '-') WITHIN GROUP (ORDER BY v DESC) FROM (VALUES (1, 'x'), (1, 'y'), (2, 'z')) t(g, v) "
      "GROUP BY g ORDER BY g",
      "1,y-x;2,z");
    q("string_agg of numbers", "SELECT STRING_AGG(n, '+') WITHIN GROUP (ORDER BY n) FROM (VALUES (3), (1), (2)) t(n)", "1+2+3");
    q("string_agg without order", "SELECT STRING_AGG(v, '-') FROM (VALUES ('a')) t(v)", "a");
    q("string_agg past 8000 bytes",
      "SELECT STRING_AGG(v, '') FROM (SELECT CAST(REPLICATE('x', 5000) AS varchar(5000)) AS v UNION ALL "
      "SELECT CAST(REPLICATE('y', 5000) AS varchar(5000))) t",
      "ERR:9829");

    // TRANSLATE
    q("translate", "SELECT TRANSLATE('2*[3+4]/{7-2}', '[]{}', '()()'), TRANSLATE(NULL, 'a', 'b')", "2*(3+4)/(7-2),NULL");
    q("translate of unequal lengths", "SELECT TRANSLATE('abc', 'ab', 'x')", "ERR:9828");

    // STRING_SPLIT
    q("string_split", "SELECT value FROM STRING_SPLIT('b,a,,c', ',') ORDER BY value", ";a;b;c");
    cond("string_split in a condition", "'b' IN (SELECT value FROM STRING_SPLIT('a,b,c', ','))", "1");
    q("string_split with ordinal", "SELECT value, ordinal FROM STRING_SPLIT('x-y', '-', 1) ORDER BY ordinal", "x,1;y,2");
    q("string_split of null", "SELECT COUNT(*) FROM STRING_SPLIT(NULL, ',')", "0");
    q("string_split separator of two characters", "SELECT value FROM STRING_SPLIT('a', '--')", "ERR:214");

    // the NULL constant
    q("nullif of the null constant", "SELECT NULLIF(NULL, 1)", "ERR:4151");
    q("coalesce of null constants", "SELECT COALESCE(NULL, NULL)", "ERR:4127");
    q("coalesce with a value", "SELECT COALESCE(NULL, NULL, 1), NULLIF(1, NULL), ISNULL(NULL, NULL)", "1,1,NULL");
}

} // namespace semantics

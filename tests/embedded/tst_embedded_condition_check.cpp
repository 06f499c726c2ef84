// What the search dialog accepts as a free condition and as an operator.
#include "data/SearchCondition.h"

#include <QElapsedTimer>
#include <QTest>

using data::isComparisonOperator;
using data::isSingleSearchCondition;

// Puts texts to isSingleSearchCondition and isComparisonOperator and pins which of them each one
// accepts. Two checks are driven by data: the slot ending in _data fills a table with a text and
// the expected verdict, and Qt Test then runs the slot of the plain name once for each row. The
// other two call the condition check directly, one for the exact message about a control
// character, one for the time spent on parentheses that never close. The slots share no state and
// open no database, so they can run in any order.
class ConditionCheck : public QObject {
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void controlCharacterMessage();
    void unbalancedNestingIsRefusedAtOnce();
    void operators_data();
    void operators();
};

// QFETCH in conditions() asks for these columns by name and type, so a change here has to be made
// there as well.
void ConditionCheck::conditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("comparison") << QStringLiteral("MF003 = '2'") << true;
    QTest::newRow("and or not") << QStringLiteral("NOT (MF001 LIKE 'P%' OR MF002 > 1) AND MF003 IS NOT NULL") << true;
    // No function dbo.fnCheck is defined for the test, so a name that nobody knows must not by
    // itself make the condition wrong.
    QTest::newRow("unknown function allowed") << QStringLiteral("dbo.fnCheck(MF001) = 1 AND SOUNDEX(MF002) = 'A'") << true;
    QTest::newRow("subquery") << QStringLiteral("MF001 IN (SELECT MC001 FROM KVTMC WHERE MC006 = 'Y')") << true;
    QTest::newRow("block comment") << QStringLiteral("MF001 = 'A' /* note */") << true;
    QTest::newRow("two lines") << QStringLiteral("MF001 = 'A'\r\nAND MF002 = 'B'") << true;
    QTest::newRow("semicolon") << QStringLiteral("MF001 = 'A'; DROP TABLE KVTMF") << false;
    // T-SQL needs no semicolon between statements; looking for one would not be enough to stop
    // this DELETE.
    QTest::newRow("second statement") << QStringLiteral("MF001 = 'A' DELETE FROM KVTMF") << false;
    QTest::newRow("line comment") << QStringLiteral("MF003 = '02' -- 版次") << true;
    QTest::newRow("line comment before a line") << QStringLiteral("MF003 = '02' -- 版次\nAND MF001 = 'A'") << true;
    // Where the comment ends decides whether OR 1 = 1 is a remark or a live test that matches
    // every row. With a carriage return and no line feed the text is refused instead of being read
    // one way.
    QTest::newRow("line comment and a lone carriage return") << QStringLiteral("MF001 = 'A' -- x\rOR 1 = 1") << false;
    QTest::newRow("unbalanced open") << QStringLiteral("(MF001 = 'A'") << false;
    QTest::newRow("unbalanced close") << QStringLiteral("MF001 = 'A')") << false;
    QTest::newRow("unclosed string") << QStringLiteral("MF001 = 'A") << false;
    // A column alone is a value, not something true or false.
    QTest::newRow("not a condition") << QStringLiteral("MF001") << false;
    // ORDER BY is refused behind the condition itself, yet accepted further down inside a subquery
    // that has TOP.
    QTest::newRow("order by tail") << QStringLiteral("MF001 = 'A' ORDER BY MF002") << false;
    QTest::newRow("empty") << QStringLiteral("   ") << false;
    // What the server takes in a search condition
    QTest::newRow("money") << QStringLiteral("MF002 > $0 AND MF002 <= $12.50 AND MF002 <> $") << true;
    QTest::newRow("odbc dates") << QStringLiteral("MF008 >= {d '2005-01-01'} AND MF008 < {ts '2006-01-01 00:00:00'} OR {t '12:00:00'} > 0") << true;
    QTest::newRow("odbc function") << QStringLiteral("{fn UCASE(MF001)} = 'P-1' AND {fn LEFT(MF001, 2)} = 'P-'") << true;
    QTest::newRow("signed money and more odbc functions")
        << QStringLiteral("MF002 > -$1 AND MF002 < +$5 AND {fn BIT_LENGTH(MF001)} > 0 AND {fn CURRENT_TIME(3)} IS NOT NULL") << true;
    QTest::newRow("odbc like escape") << QStringLiteral("MF001 LIKE 'P\\_%' {escape '\\'}") << true;
    QTest::newRow("unclosed escape") << QStringLiteral("MF008 >= {d '2005-01-01'") << false;
    QTest::newRow("top in a scalar subquery") << QStringLiteral("MF001 = (SELECT TOP 1 MG001 FROM KVTMG ORDER BY MG001)") << true;
    QTest::newRow("tab and line breaks") << QStringLiteral("MF001 = 'A'\t\r\nAND\nMF002 = 'B'") << true;
    // The part before the NUL is a valid condition, so a check that stopped reading there would
    // wrongly accept the text.
    QTest::newRow("nul") << QStringLiteral("MF001 = 'A'") + QChar(0) + QStringLiteral("OR 1 = 1") << false;
    // Quotes do not excuse a control character: it is refused inside a literal too.
    QTest::newRow("nul inside a literal") << QStringLiteral("MF001 = 'A") + QChar(0) + QStringLiteral("'") << false;
    QTest::newRow("escape character") << QStringLiteral("MF001 = 'A'\x1b") << false;
    QTest::newRow("c1 control") << QStringLiteral("MF001 = 'A") + QChar(0x85) + QStringLiteral("'") << false;
    // Nesting: as deep as the server takes it, and the same depth after a retry
    auto nested = [](int n, const QString &inner) { return QString(n, QLatin1Char('(')) + inner + QString(n, QLatin1Char(')')); };
    QTest::newRow("16 parentheses around a condition") << nested(16, QStringLiteral("MF001 = 'x'")) << true;
    // With the row of 1100 below, this brackets the limit: 900 levels pass and 1100 do not.
    QTest::newRow("900 parentheses around a condition") << nested(900, QStringLiteral("MF001 = 'x'")) << true;
    QTest::newRow("100 parentheses in an expression") << QStringLiteral("MF002 = ") + nested(100, QStringLiteral("1")) << true;
    // These groups stand side by side and are one level deep, so the limit must count open levels
    // and not parentheses in total.
    QTest::newRow("130 parenthesised groups") << QStringList(130, QStringLiteral("(MF001='x')")).join(QStringLiteral(" OR ")) << true;
    // In each group the outer parenthesis holds a condition and the inner (MF002) an expression,
    // which shows only at the + after it. A depth that was not given back after a wrong attempt
    // would climb over the 400 groups.
    QTest::newRow("groups of expressions and conditions")
        << QStringList(400, QStringLiteral("((MF002) + 1 = (2) OR (MF003 = '1'))")).join(QStringLiteral(" AND ")) << true;
    QTest::newRow("past the limit") << nested(1100, QStringLiteral("MF001 = 'x'")) << false;
}

void ConditionCheck::controlCharacterMessage()
{
    QString why;
    QVERIFY(!isSingleSearchCondition(QStringLiteral("MF001 = 'A'") + QChar(0) + QStringLiteral("OR 1 = 1"), &why));
    // The position counts from 1: MF001 = 'A' takes 11 characters, so the NUL is the twelfth.
    QCOMPARE(why, QStringLiteral("條件的第 12 個字元是看不見的控制字元（U+0000），無法送出；請刪除它再搜尋。"));
}

void ConditionCheck::unbalancedNestingIsRefusedAtOnce()
{
    // Parentheses that never close, in subqueries within subqueries: each
    // could open a condition or an expression (or a derived table or a
    // join), and trying both at every level took 2^depth steps (a 120-byte
    // condition ran for minutes on the window's thread).
    const QString open(30, QLatin1Char('('));
    // One arg() call replaces every %1, so the first text alone opens 4 times 30 parentheses in a
    // row and closes none.
    const QStringList texts = {
        QStringLiteral("MF001 IN (SELECT MF001 FROM KVTMF WHERE %1 \r\n SELECT MF001 WHERE %1 SELECT MC001 WHERE %1 SELECT MC001 WHERE %1+++++")
            .arg(open),
        QStringLiteral("EXISTS (SELECT 1 FROM %1 KVTMF JOIN %1 (SELECT 1 FROM %1 KVTMC").arg(open),
        QStringLiteral("MF002 = %1 (SELECT %1 1 + %1 (SELECT CASE WHEN %1 1 = 1").arg(open),
    };
    for (const QString &text : texts) {
        QElapsedTimer timer;
        timer.start();
        QString why;
        QVERIFY(!isSingleSearchCondition(text, &why));
        // The bound is loose so that slow machines pass, but doubling at each of 30 levels would
        // mean over a billion steps.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms for %2").arg(timer.elapsed()).arg(text.left(40))));
        QVERIFY(why.contains(QLatin1String("Incorrect syntax")));
    }
}

void ConditionCheck::conditions()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString why;
    QCOMPARE(isSingleSearchCondition(text, &why), ok);
    // The reason is filled exactly when the text is refused, so an accepted condition must leave
    // it empty.
    QCOMPARE(why.isEmpty(), ok);
}

void ConditionCheck::operators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // Each text is also the name of its row. The last one shows that case, outer blanks and
    // repeated blanks do not matter.
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>", "like", "LIKE", " Not  Like "})
        QTest::newRow(op) << QString::fromLatin1(op) << true;
    // The whole text has to be an operator: one followed by an operand or a semicolon fails. The
    // empty text needs a row name of its own.
    for (const char *op : {"", "==", "=<", "likes", "not", "in", "= 1", "like;"})
        QTest::newRow(op[0] ? op : "empty") << QString::fromLatin1(op) << false;
}

void ConditionCheck::operators()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(isComparisonOperator(text), ok);
}

QTEST_GUILESS_MAIN(ConditionCheck)
#include "tst_embedded_condition_check.moc"

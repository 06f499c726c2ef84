// The statements the windows send, run unchanged on the embedded engine,
// and the errors a caller sees.
#include "EngineFixture.h"
#include "bom/BomStatements.h"
#include "search/SearchStatements.h"

#include <QTest>

using namespace enginetest;

namespace {

// The statements exactly as the windows build them.
QString browse(const QString &condition)
{
    // An empty condition gives the statement without a condition. Any other text goes in as it is,
    // so quotes in it must already be doubled, as in 'O''BRIEN'. lines() makes the one batch text
    // that execute() takes.
    return lines(search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(), condition));
}

// With an empty item the date no longer filters: detailOfAllHeaders() passes 20240101 and still
// expects headers dated 20240301 and 20230101.
QString detail(const QString &item, const QString &date)
{
    return lines(bom::detailStatement(item, date));
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot with a matching
// _data() slot once for each of its rows. Each test opens its own connection, so a USE in one does
// not carry over to the next; the files in the folder are shared.
class EmbeddedStatements : public QObject {
    Q_OBJECT
private slots:
    void companyStatements_data();
    void companyStatements();
    void fieldDescriptions();
    void browseWithoutCondition();
    void browseWithConditions_data();
    void browseWithConditions();
    void addStatement();
    void detailOfOneHeader();
    void detailOfAllHeaders();
    void itemListSwitchesDatabase();
    void errors_data();
    void errors();
    void openingErrors();
    void notSqliteFile();
    void closedConnection();

private:
    // Lives as long as the test object, so a file written by one test is still there for the later
    // ones. openingErrors() needs the folder to have no B02.sqlite.
    Folder m_folder;
};

void EmbeddedStatements::companyStatements_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QStringList>("codes");
    const QString list = QStringLiteral(" select MB001,MB002,MB003 from RNQMB ");
    QTest::newRow("company list") << list << QStringList{QStringLiteral("A01  "), QStringLiteral("Vostra"), QStringLiteral("B02")};
    // The stored code has trailing blanks; the comparison ignores them.
    QTest::newRow("current company") << lines({list, QStringLiteral(" where  MB001='A01' ")})
                                     << QStringList{QStringLiteral("A01  ")};
    // The doubled apostrophe is one apostrophe inside the literal, so the value compared is
    // Vostra's.
    QTest::newRow("by short name with apostrophe")
        << lines({list, QStringLiteral(" where  MB002='Vostra''s' ")}) << QStringList{QStringLiteral("Vostra")};
    // The literal has no N prefix and must still match the Chinese text.
    QTest::newRow("by Chinese short name") << lines({list, QStringLiteral(" where  MB002='分公司' ")})
                                           << QStringList{QStringLiteral("B02")};
    // Zero rows is not the same as no result: companyStatements() still expects one result set
    // with its three column names.
    QTest::newRow("no match") << lines({list, QStringLiteral(" where  MB002='none' ")}) << QStringList{};
}

void EmbeddedStatements::companyStatements()
{
    QFETCH(QString, batch);
    QFETCH(QStringList, codes);
    auto d = m_folder.open(QStringLiteral("RNQSYS"));
    Collect c;
    d->execute(batch, 30, c);
    QCOMPARE(c.results.size(), std::size_t(1));
    QCOMPARE(c.names(), (QStringList{QStringLiteral("MB001"), QStringLiteral("MB002"), QStringLiteral("MB003")}));
    QCOMPARE(c.column(0), codes);
    // The origin and kind of a column must be known even in the row that matches nothing, so they
    // cannot be worked out from the returned values.
    QCOMPARE(c.last().columns[1].baseTable, QStringLiteral("RNQMB"));
    QCOMPARE(c.last().columns[1].kind, data::FieldKind::Text);
}

void EmbeddedStatements::fieldDescriptions()
{
    auto d = m_folder.open(QStringLiteral("RNQSYS"));
    Collect c;
    // ITEM= names the output column here, and + joins text. Plain SQLite would read the first as a
    // comparison and the second as addition of numbers, so both need the engine's own handling.
    // The trims leave just the one added blank between code and description.
    d->execute(lines({QStringLiteral(" SELECT ITEM=LTRIM(RTRIM(MD003)) +' '+ MD004 "),
                      QStringLiteral(" FROM dbo.ADMMD WHERE MD001='KVTMF,KVTMC' ")}),
               30, c);
    QCOMPARE(c.names(), QStringList{QStringLiteral("ITEM")});
    QCOMPARE(c.column(0), (QStringList{QStringLiteral("MF001 主件品號"), QStringLiteral("MF008 生效日期")}));
}

void EmbeddedStatements::browseWithoutCondition()
{
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    d->execute(browse(QString()), 30, c);
    QCOMPARE(c.names(), (QStringList{QStringLiteral("MF001"), QStringLiteral("MF008"), QStringLiteral("MC002"),
                                     QStringLiteral("MC003"), QStringLiteral("MC004"), QStringLiteral("MF002"),
                                     QStringLiteral("MF003"), QStringLiteral("MF004"), QStringLiteral("MF005"),
                                     QStringLiteral("MC006"), QStringLiteral("MF006"), QStringLiteral("MF007")}));
    // NOITEM has no item row; padded and lower-case keys still join.
    QCOMPARE(c.column(0), (QStringList{QStringLiteral("HXT-R4415"), QStringLiteral("HXT-R4415"), QStringLiteral("O'BRIEN"),
                                       QStringLiteral("P-100   "), QStringLiteral("p-101")}));
    // Column 11 is MF007, the last of the twelve. The statement returns the code together with its
    // text, while addStatement() reads the bare code from the table.
    const QStringList source = c.column(11);
    QCOMPARE(source.mid(2), (QStringList{QStringLiteral("2:自行轉入"), QStringLiteral("3:轉入後修改"), QStringLiteral("NULL")}));
    // The first two rows are both HXT-R4415, and this check accepts them in either order. Two
    // equal values would shrink the set to one entry and fail.
    QCOMPARE(QSet<QString>(source.begin(), source.begin() + 2),
             (QSet<QString>{QStringLiteral("1:系統轉入"), QStringLiteral("2:自行轉入")}));
    // Row 4 is the header p-101, while the item is stored as P-101. The name can only be found if
    // the join ignores case.
    QCOMPARE(c.column(2)[4], QStringLiteral("零件二"));
}

void EmbeddedStatements::browseWithConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("like prefix") << QStringLiteral(" MF001 like 'P-1%'")
                                 << QStringList{QStringLiteral("P-100   "), QStringLiteral("p-101")};
    QTest::newRow(">= A") << QStringLiteral(" MF001 >= 'P'") << QStringList{QStringLiteral("P-100   "), QStringLiteral("p-101")};
    QTest::newRow("apostrophe") << QStringLiteral(" MF001 = 'O''BRIEN'") << QStringList{QStringLiteral("O'BRIEN")};
    // Equality ignores trailing blanks, but a pattern does not: P-1 must be followed by two real
    // blanks, which no item has. If the blanks were dropped, the pattern would become P-1% and
    // find P-100 and p-101.
    QTest::newRow("like keeps trailing pattern blanks")
        << QStringLiteral(" MF001 like 'P-1  %'") << QStringList{};
    // HXT-R4415 has two headers but is expected once, so the condition must choose between headers
    // of the same item, using columns of both joined tables.
    QTest::newRow("free condition") << QStringLiteral("(MF003 = '2' OR (MF002 = '10' AND MC006 = 'Y'))")
                                    << QStringList{QStringLiteral("HXT-R4415"), QStringLiteral("p-101")};
    // The statement puts the condition in parentheses: a top-level OR
    // keeps to the joined rows, and a "--" at its end comments out nothing
    // of the statement (the check refuses it; this is the statement alone).
    QTest::newRow("top-level or") << QStringLiteral("MF003 = '2' OR (MF002 = '10' AND MC006 = 'Y')")
                                  << QStringList{QStringLiteral("HXT-R4415"), QStringLiteral("p-101")};
    // The comment runs to the end of its line, so the closing parenthesis has to stand on a later
    // line and lines() has to keep the line breaks. The match also shows P-100 equal to the stored
    // value with three trailing blanks.
    QTest::newRow("line comment at the end") << QStringLiteral("MF001 = 'P-100' -- the rest")
                                             << QStringList{QStringLiteral("P-100   ")};
    // The stored first letter is a capital O, so comparing a function's result must ignore case
    // just as comparing a column does.
    QTest::newRow("in and function") << QStringLiteral("LEFT(MF001, 1) IN ('o', 'x')") << QStringList{QStringLiteral("O'BRIEN")};
}

void EmbeddedStatements::browseWithConditions()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, items);
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    d->execute(browse(condition), 30, c);
    QCOMPARE(c.column(0), items);
}

void EmbeddedStatements::addStatement()
{
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    d->execute(QStringLiteral(" SELECT * FROM KVTMF WHERE MF001='HXT-R4415' "), 30, c);
    QCOMPARE(c.names().size(), 8);
    QCOMPARE(c.names().first(), QStringLiteral("MF001"));
    // Column 6 is MF007 as stored, without the text that the browse statement adds. The star must
    // expand to the table's columns in order, and each keeps its origin.
    QCOMPARE(c.column(6), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(c.last().columns[6].baseTable, QStringLiteral("KVTMF"));
}

void EmbeddedStatements::detailOfOneHeader()
{
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    // The item has headers dated 20240101 and 20240301; the date picks the first, and its two
    // component lines make the two rows.
    d->execute(detail(QStringLiteral("HXT-R4415"), QStringLiteral("20240101")), 30, c);
    QCOMPARE(c.names(),
             QStringLiteral("MF001,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,MF007,MF008,MG002,MD002,"
                            "MD003,MD004,MG003,MG004,MG005,MD006,MG006,MG007,MG008,MG009")
                 .split(QLatin1Char(',')));
    // The line without an item row is left out; lines come in component order.
    QCOMPARE(c.column(12), (QStringList{QStringLiteral("C-1"), QStringLiteral("C-2")}));
    QCOMPARE(c.column(6), (QStringList{QStringLiteral("2024"), QStringLiteral("2024")}));
    QCOMPARE(c.column(10)[0], QStringLiteral("1:系統轉入"));
    QCOMPARE(c.column(13), (QStringList{QStringLiteral("元件一"), QStringLiteral("元件二")}));
    QCOMPARE(c.column(19), (QStringList{QStringLiteral("Y"), QStringLiteral("NULL")}));
    // Where each value comes from, for posting edits.
    const auto &cols = c.last().columns;
    QCOMPARE(cols[0].baseTable, QStringLiteral("KVTMF"));
    QCOMPARE(cols[0].baseColumn, QStringLiteral("MF001"));
    // The output name of column 13 is MD002, but its value is MC002 of KVTMC, read a second time
    // for the component. The origin must give the real table and column, not the alias or the
    // output name.
    QCOMPARE(cols[13].baseTable, QStringLiteral("KVTMC"));
    QCOMPARE(cols[13].baseColumn, QStringLiteral("MC002"));
    QCOMPARE(cols[16].baseTable, QStringLiteral("KVTMG"));
    // MF004 and MF007 are computed here, as in the year 2024 or a code with its text. They have no
    // single source column, so their origin stays empty.
    QVERIFY(cols[6].baseTable.isEmpty());
    QVERIFY(cols[10].baseTable.isEmpty());
}

void EmbeddedStatements::detailOfAllHeaders()
{
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    d->execute(detail(QString(), QStringLiteral("20240101")), 30, c);
    // A header repeats for each of its component lines: two rows for 20240101, one for 20240301
    // and one for P-100.
    QCOMPARE(c.column(0), (QStringList{QStringLiteral("HXT-R4415"), QStringLiteral("HXT-R4415"), QStringLiteral("HXT-R4415"),
                                       QStringLiteral("P-100   ")}));
    QCOMPARE(c.column(11), (QStringList{QStringLiteral("20240101"), QStringLiteral("20240101"), QStringLiteral("20240301"),
                                        QStringLiteral("20230101")}));
    QCOMPARE(c.column(10)[3], QStringLiteral("3:轉入後修改"));

    // A fresh collector, so that the count of results covers this statement alone. A header
    // without an item row gives an empty result set, not an error.
    Collect none;
    d->execute(detail(QStringLiteral("NOITEM"), QStringLiteral("20230101")), 30, none);
    QCOMPARE(none.results.size(), std::size_t(1));
    QCOMPARE(none.last().rows.size(), std::size_t(0));
}

void EmbeddedStatements::itemListSwitchesDatabase()
{
    auto d = m_folder.open(QStringLiteral("Vostra"));
    Collect c;
    d->execute(lines({QStringLiteral(" USE A01 "), QStringLiteral(" SELECT MC001,MC002,MC003,MC004,MC005,MC006 FROM KVTMC "),
                      QStringLiteral(" ORDER  BY MC001,MC002 ")}),
               30, c);
    // The batch holds two statements but reports a single count, -1; the SELECT arrives as a
    // result set.
    QCOMPARE(c.counts, std::vector<qint64>{-1});
    // Vostra has a KVTMC table too, holding V-1. If USE took effect only after the batch, the
    // SELECT would succeed and silently return the wrong company's items.
    QCOMPARE(c.column(0), (QStringList{QStringLiteral("C-1"), QStringLiteral("C-2"), QStringLiteral("HXT-R4415"),
                                       QStringLiteral("O'BRIEN"), QStringLiteral("P-100"), QStringLiteral("P-101")}));
    QCOMPARE(d->currentDatabase(), QStringLiteral("A01"));
    // The next statement on the connection reads A01 too.
    Collect next;
    d->execute(QStringLiteral("SELECT count(*) FROM KVTMF"), 30, next);
    // All six headers count, including NOITEM, which the browse statement drops to arrive at five
    // rows.
    QCOMPARE(next.column(0), QStringList{QStringLiteral("6")});
    QCOMPARE(next.last().columns[0].kind, data::FieldKind::Numeric);
    // Three-part names reach another database without switching.
    Collect other;
    d->execute(QStringLiteral("SELECT MC001 FROM Vostra.dbo.KVTMC"), 30, other);
    QCOMPARE(other.column(0), QStringList{QStringLiteral("V-1")});
    QCOMPARE(d->currentDatabase(), QStringLiteral("A01"));
}

// Numbers, texts and levels are those of SQL Server, so callers can treat both engines alike.
// SQLite's own wording must not come through.
void EmbeddedStatements::errors_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("level");
    QTest::newRow("missing table") << QStringLiteral("SELECT * FROM KVTMX") << 208
                                   << QStringLiteral("Invalid object name 'KVTMX'.") << 16;
    // The message repeats the name as the statement wrote it, with its dbo prefix.
    QTest::newRow("missing qualified table") << QStringLiteral("SELECT * FROM dbo.KVTMX") << 208
                                             << QStringLiteral("Invalid object name 'dbo.KVTMX'.") << 16;
    QTest::newRow("missing column") << QStringLiteral("SELECT MF999 FROM KVTMF") << 207
                                    << QStringLiteral("Invalid column name 'MF999'.") << 16;
    // SQLite by itself accepts an output alias in WHERE, so the engine has to refuse it on its
    // own.
    QTest::newRow("alias in where") << QStringLiteral("SELECT MF001 AS X FROM KVTMF WHERE X = '1'") << 207
                                    << QStringLiteral("Invalid column name 'X'.") << 16;
    QTest::newRow("bad syntax") << QStringLiteral("SELECT MF001 FROM KVTMF WHERE MF001 = = 'x'") << 102
                                << QStringLiteral("Incorrect syntax near '='.") << 15;
    QTest::newRow("keyword") << QStringLiteral("SELECT MF001 FROM KVTMF WHERE ORDER BY MF001") << 156
                             << QStringLiteral("Incorrect syntax near the keyword 'ORDER'.") << 15;
    // B02 is listed as a company in RNQMB but has no database file. USE reports 911 for this,
    // while opening a connection to it reports 4060.
    QTest::newRow("missing database") << QStringLiteral(" USE B02 ") << 911
                                      << QStringLiteral("Database 'B02' does not exist. Make sure that the name is entered correctly.") << 16;
    QTest::newRow("ambiguous") << QStringLiteral("SELECT MF001 FROM KVTMF A, KVTMF B") << 209
                               << QStringLiteral("Ambiguous column name 'MF001'.") << 16;
    QTest::newRow("unknown function") << QStringLiteral("SELECT FOO(MF001) FROM KVTMF") << 195
                                      << QStringLiteral("'FOO' is not a recognized built-in function name.") << 15;
    // Adding a number makes + arithmetic, so the text must convert. SQLite alone would take
    // HXT-R4415 as 0 and return 1 without an error.
    QTest::newRow("text to number") << QStringLiteral("SELECT MF001 + 1 FROM KVTMF") << 245
                                    << QStringLiteral("Conversion failed when converting the varchar value 'HXT-R4415' to data type int.")
                                    << 16;
    // SQLite alone returns null for a division by zero, so this error has to be raised by the
    // engine.
    QTest::newRow("divide by zero") << QStringLiteral("SELECT COUNT(*) / 0 FROM KVTMF") << 8134
                                    << QStringLiteral("Divide by zero error encountered.") << 16;
    QTest::newRow("unclosed string") << QStringLiteral("SELECT 'abc") << 105
                                     << QStringLiteral("Unclosed quotation mark after the character string 'abc'.") << 15;
}

void EmbeddedStatements::errors()
{
    QFETCH(QString, batch);
    QFETCH(int, number);
    QFETCH(QString, message);
    QFETCH(int, level);
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    try {
        d->execute(batch, 30, c);
        // Reached only if execute() did not throw. QFAIL records the failure and leaves the test,
        // so the check of the session below is skipped.
        QFAIL("no error");
    } catch (const data::DataError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.number(), number);
        QCOMPARE(e.severity(), level);
    }
    // The session stays usable after a failure.
    Collect ok;
    d->execute(QStringLiteral("SELECT 1 AS one"), 30, ok);
    QCOMPARE(ok.column(0), QStringList{QStringLiteral("1")});
    QCOMPARE(d->currentDatabase(), QStringLiteral("A01"));
}

void EmbeddedStatements::openingErrors()
{
    try {
        m_folder.open(QStringLiteral("B02"));
        QFAIL("opened a database that has no file");
    } catch (const data::DataError &e) {
        QCOMPARE(e.number(), 4060);
        QCOMPARE(e.message(), QStringLiteral("Cannot open database \"B02\" requested by the login. The login failed."));
    }
    // A missing database file is never created by trying.
    QVERIFY(!QFileInfo::exists(m_folder.path() + QStringLiteral("/B02.sqlite")));
}

void EmbeddedStatements::notSqliteFile()
{
    QFile f(m_folder.path() + QStringLiteral("/Broken.sqlite"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The content matters: SQLite treats a file of zero length as a new, empty database and would
    // open it. These bytes lack the header that a SQLite file starts with.
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        m_folder.open(QStringLiteral("Broken"));
        QFAIL("opened a file that is not SQLite");
    } catch (const data::DataError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("not a SQLite database")), qPrintable(e.message()));
    }
    auto d = m_folder.open(QStringLiteral("A01"));
    Collect c;
    // The failed switch must leave the connection in the database it had, not halfway between the
    // two.
    QVERIFY_THROWS_EXCEPTION(data::DataError, d->execute(QStringLiteral("USE Broken"), 30, c));
    QCOMPARE(d->currentDatabase(), QStringLiteral("A01"));
}

void EmbeddedStatements::closedConnection()
{
    auto d = m_folder.open(QStringLiteral("A01"));
    d->close();
    QVERIFY(!d->isOpen());
    Collect c;
    // After close() a statement must fail with the same error type as any other failure, so
    // callers need only one catch.
    QVERIFY_THROWS_EXCEPTION(data::DataError, d->execute(QStringLiteral("SELECT 1"), 30, c));
}

// Runs the tests with a core application only, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EmbeddedStatements)
#include "tst_embedded_statements.moc"

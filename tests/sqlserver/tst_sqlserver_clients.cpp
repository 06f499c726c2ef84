// Clients that no one here wrote, FreeTDS's tsql and Node's tedious, against
// the TDS test server binary serving a small fixture folder through the
// embedded engine: proof that the server speaks the protocol, not only what
// our own driver expects.

#include "TestServerProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

const QString kLogin = QStringLiteral("tester");
const QString kPassword = QStringLiteral("fixture-Pw1");

bool writeDatabase(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QStringList lines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestTdsClients : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    TestServerProcess m_fast;
    TestServerProcess m_slow;

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Whole numbers, a REAL column, a decimal one, NULLs, an empty string
        // and text beyond Latin-1 and the BMP; a table of many packets.
        QVERIFY(writeDatabase(m_data.filePath(QStringLiteral("A01.sqlite")),
                              "CREATE TABLE Item (id INTEGER, name TEXT, qty REAL, price DECIMAL(10,2), note TEXT);"
                              "INSERT INTO Item VALUES (1, 'ab', 1.5, '12.50', NULL),"
                              " (2, '', -0.25, 3, 'Bügel 保稅品 😀'), (9007199254740993, NULL, NULL, NULL, '');"));
        QVERIFY(writeDatabase(m_data.filePath(QStringLiteral("Vostra.sqlite")),
                              "CREATE TABLE Big (n INTEGER, label TEXT);"
                              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000)"
                              " INSERT INTO Big SELECT x, 'row ' || x || ' 品號' FROM c;"));
        const QString login = kLogin + QLatin1Char(':') + kPassword;
        QVERIFY2(m_fast.start(m_data.path(), login), qPrintable(m_fast.error()));
        QVERIFY2(m_slow.start(m_data.path(), login, {QStringLiteral("--delay-ms"), QStringLiteral("3000")}),
                 qPrintable(m_slow.error()));
    }

    void tsql_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");
        const QStringList items{QStringLiteral("id\tname\tqty\tprice\tnote"), QStringLiteral("1\tab\t1.5\t12.50\tNULL"),
                                QStringLiteral("2\t\t-0.25\t3.00\tBügel 保稅品 😀"),
                                QStringLiteral("9007199254740993\tNULL\tNULL\tNULL\t")};
        // Row counts, line numbers and user types are narrower before 7.2.
        for (const char *version : {"7.4", "7.2", "7.1"})
            QTest::newRow(qPrintable(QStringLiteral("types and a long result, TDS %1").arg(QLatin1String(version))))
                << QString::fromLatin1(version) << QStringLiteral("A01")
                << QStringLiteral("SELECT id, name, qty, price, note FROM Item ORDER BY id\ngo\n"
                                  "USE Vostra SELECT n, label FROM Big ORDER BY n\ngo\n")
                << items + QStringList{QStringLiteral("n\tlabel")} << QString();
        QTest::newRow("use then a count, then an error")
            << QStringLiteral("7.4") << QStringLiteral("A01")
            << QStringLiteral("USE Vostra\nSELECT COUNT(*) FROM Big\ngo\nSELECT * FROM Nowhere\ngo\n")
            << QStringList{QStringLiteral("5000")}
            << QStringLiteral("Msg 208 (severity 16, state 1) from TESTSERVER Line 1:\n\t\"Invalid object name 'Nowhere'.\"\n");
        QTest::newRow("missing database") << QStringLiteral("7.4") << QStringLiteral("B02")
                                          << QStringLiteral("SELECT 1\ngo\n") << QStringList{} << QStringLiteral("Msg 4060");
    }
    void tsql()
    {
        QFETCH(QString, version);
        QFETCH(QString, database);
        QFETCH(QString, input);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        if (QStandardPaths::findExecutable(QStringLiteral("tsql")).isEmpty())
            QSKIP("tsql (freetds-bin) is not installed");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TDSVER"), version);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("tsql"), {QStringLiteral("-H"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                         QString::number(m_fast.port()), QStringLiteral("-U"), kLogin,
                                         QStringLiteral("-P"), kPassword, QStringLiteral("-D"), database,
                                         QStringLiteral("-o"), QStringLiteral("q")});
        QVERIFY(p.waitForStarted());
        p.write((input + QStringLiteral("exit\n")).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QStringList got = lines(p.readAllStandardOutput());
        // Of the long result only its last row is compared beyond the expected lines.
        if (input.contains(QLatin1String("FROM Big ORDER BY n"))) {
            QCOMPARE(got.size(), out.size() + 5000);
            QCOMPARE(got.last(), QStringLiteral("5000\trow 5000 品號"));
            got = got.mid(0, out.size());
        }
        QCOMPARE(got, out);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        if (err.isEmpty())
            QCOMPARE(stderrText, QString());
        else
            QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    }

    void tedious()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString dir = QStringLiteral(QKV_BINARY_DIR "/tedious-client");
        if (node.isEmpty() || !QFileInfo::exists(dir + QStringLiteral("/node_modules/tedious/package.json")))
            QSKIP("node or tedious is not installed (scripts/setup.sh installs both): the tedious check is skipped");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), dir + QStringLiteral("/node_modules"));
        env.insert(QStringLiteral("TDS_PORT"), QString::number(m_fast.port()));
        env.insert(QStringLiteral("TDS_SLOW_PORT"), QString::number(m_slow.port()));
        env.insert(QStringLiteral("TDS_USER"), kLogin);
        env.insert(QStringLiteral("TDS_PASSWORD"), kPassword);
        env.insert(QStringLiteral("TDS_DATABASE"), QStringLiteral("A01"));
        p.setProcessEnvironment(env);
        p.start(node, {QStringLiteral(QKV_SOURCE_DIR "/tests/sqlserver/tedious_client.js")});
        QVERIFY(p.waitForFinished(90000));
        const QStringList expected{
            QStringLiteral("> SELECT id, name, qty, price, note FROM Item ORDER BY id"),
            QStringLiteral("columns: id:IntN name:NVarChar qty:FloatN price:DecimalN note:NVarChar"),
            QStringLiteral("1|ab|1.5|12.5|NULL"),
            QStringLiteral("2||-0.25|3|Bügel 保稅品 😀"),
            QStringLiteral("9007199254740993|NULL|NULL|NULL|"),
            QStringLiteral("rows: 3"),
            QStringLiteral("> USE Vostra SELECT n, label FROM Big ORDER BY n"),
            QStringLiteral("columns: n:IntN label:NVarChar"),
            QStringLiteral("1|row 1 品號"),
            QStringLiteral("2|row 2 品號"),
            QStringLiteral("3|row 3 品號"),
            QStringLiteral("..."),
            QStringLiteral("5000|row 5000 品號"),
            QStringLiteral("rows: 5000"),
            QStringLiteral("> SELECT * FROM Nowhere"),
            QStringLiteral("error 208: Invalid object name 'Nowhere'."),
            // A request timed out by the client is cancelled, and the same
            // connection then runs the next one.
            QStringLiteral("> slow"),
            QStringLiteral("timeout"),
            QStringLiteral("> again"),
            QStringLiteral("columns: c:IntN"),
            QStringLiteral("3"),
            QStringLiteral("rows: 1"),
        };
        QCOMPARE(lines(p.readAllStandardOutput()), expected);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTdsClients)
#include "tst_sqlserver_clients.moc"

// Clients that no one here wrote, FreeTDS's tsql and Node's tedious, against
// the TDS test server: proof that it speaks the protocol, not only what our
// own driver expects.

#include "FakeDriver.h"
#include "TdsServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kLogin = QStringLiteral("tester");
const QString kPassword = QStringLiteral("fixture-Pw1");

std::unique_ptr<tdsserver::TdsServer> makeServer(int delayMs)
{
    tdsserver::ServerOptions o;
    o.dataDir = QStringLiteral("/nonexistent");
    o.login = kLogin;
    o.password = kPassword;
    o.delayMs = delayMs;
    auto s = std::make_unique<tdsserver::TdsServer>(o, [] { return std::make_unique<FakeDriver>(); });
    s->listen(0);
    s->start();
    return s;
}

QStringList lines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestTdsClients : public QObject {
    Q_OBJECT

    std::unique_ptr<tdsserver::TdsServer> m_fast;
    std::unique_ptr<tdsserver::TdsServer> m_slow;

private slots:
    void initTestCase()
    {
        m_fast = makeServer(0);
        m_slow = makeServer(3000);
    }
    void cleanupTestCase()
    {
        m_fast.reset();
        m_slow.reset();
    }

    void tsql_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");
        const QStringList sample{QStringLiteral("id\tname\tqty\t"), QStringLiteral("1\tab\t1.50\tNULL"),
                                 QStringLiteral("2\t\t-0.25\tBügel 保稅品 😀"),
                                 QStringLiteral("9007199254740993\tNULL\tNULL\t")};
        // Row counts, line numbers and user types are narrower before 7.2.
        for (const char *version : {"7.4", "7.2", "7.1"})
            QTest::newRow(qPrintable(QStringLiteral("types, nulls, non-Latin text, TDS %1").arg(QLatin1String(version))))
                << QString::fromLatin1(version) << QStringLiteral("A01") << QStringLiteral("sample\ngo\nrows 2000\ngo\n")
                << sample + QStringList{QStringLiteral("n\tlabel")} << QString();
        QTest::newRow("use then select, then an error")
            << QStringLiteral("7.4") << QStringLiteral("RNQSYS") << QStringLiteral("use Vostra; rows 2\ngo\nboom\ngo\n")
            << QStringList{QStringLiteral("n\tlabel"), QStringLiteral("1\trow 1 品號"), QStringLiteral("2\trow 2 品號")}
            << QStringLiteral("Msg 208 (severity 16, state 1) from TESTSERVER Line 1:\n\t\"Invalid object name 'boom'.\"\n");
        QTest::newRow("missing database") << QStringLiteral("7.4") << QStringLiteral("B02") << QStringLiteral("sample\ngo\n") << QStringList{}
                                          << QStringLiteral("Msg 4060");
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
                                         QString::number(m_fast->port()), QStringLiteral("-U"), kLogin,
                                         QStringLiteral("-P"), kPassword, QStringLiteral("-D"), database,
                                         QStringLiteral("-o"), QStringLiteral("q")});
        QVERIFY(p.waitForStarted());
        p.write((input + QStringLiteral("exit\n")).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QStringList got = lines(p.readAllStandardOutput());
        // Of a long result only its first and last rows are compared.
        if (input.contains(QLatin1String("rows 2000"))) {
            QCOMPARE(got.size(), out.size() + 2000);
            QCOMPARE(got.last(), QStringLiteral("2000\trow 2000 品號"));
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
        const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (npm.isEmpty() || node.isEmpty())
            QSKIP("node or npm is not installed: the tedious check is skipped");
        const QString dir = QStringLiteral(QKV_BINARY_DIR "/tedious-client");
        if (!QFileInfo::exists(dir + QStringLiteral("/node_modules/tedious/package.json"))) {
            QDir().mkpath(dir);
            QProcess install;
            install.setWorkingDirectory(dir);
            install.start(npm, {QStringLiteral("install"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                                QStringLiteral("--loglevel=error"), QStringLiteral("tedious@19")});
            if (!install.waitForFinished(240000) || install.exitCode() != 0)
                QSKIP(qPrintable(QStringLiteral("npm could not install tedious@19: ")
                                 + QString::fromUtf8(install.readAllStandardError()).left(300)));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), dir + QStringLiteral("/node_modules"));
        env.insert(QStringLiteral("TDS_PORT"), QString::number(m_fast->port()));
        env.insert(QStringLiteral("TDS_SLOW_PORT"), QString::number(m_slow->port()));
        env.insert(QStringLiteral("TDS_USER"), kLogin);
        env.insert(QStringLiteral("TDS_PASSWORD"), kPassword);
        env.insert(QStringLiteral("TDS_DATABASE"), QStringLiteral("A01"));
        p.setProcessEnvironment(env);
        p.start(node, {QStringLiteral(QKV_SOURCE_DIR "/tests/sqlserver/tedious_client.js")});
        QVERIFY(p.waitForFinished(60000));
        const QStringList expected{
            QStringLiteral("> sample"),
            QStringLiteral("columns: id:IntN name:NVarChar qty:DecimalN :NVarChar"),
            QStringLiteral("1|ab|1.5|NULL"),
            QStringLiteral("2||-0.25|Bügel 保稅品 😀"),
            QStringLiteral("9007199254740993|NULL|NULL|"),
            QStringLiteral("rows: 3"),
            QStringLiteral("> use Vostra ; rows 2"),
            QStringLiteral("columns: n:IntN label:NVarChar"),
            QStringLiteral("1|row 1 品號"),
            QStringLiteral("2|row 2 品號"),
            QStringLiteral("rows: 2"),
            QStringLiteral("> boom"),
            QStringLiteral("error 208: Invalid object name 'boom'."),
            QStringLiteral("> rows 5000"),
            QStringLiteral("columns: n:IntN label:NVarChar"),
            QStringLiteral("1|row 1 品號"),
            QStringLiteral("rows: 5000"),
            // A request timed out by the client is cancelled, and the same
            // connection then runs the next one.
            QStringLiteral("> slow rows 1"),
            QStringLiteral("timeout"),
            QStringLiteral("> again rows 1"),
            QStringLiteral("columns: n:IntN label:NVarChar"),
            QStringLiteral("1|row 1 品號"),
            QStringLiteral("rows: 1"),
        };
        QCOMPARE(lines(p.readAllStandardOutput()), expected);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTdsClients)
#include "tst_tds_clients.moc"

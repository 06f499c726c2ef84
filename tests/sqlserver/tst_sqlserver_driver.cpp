// The SQL Server driver (FreeTDS db-lib) against the TDS test server on a
// loopback port, the server running batches through a scripted driver.

#include "FakeDriver.h"
#include "Recorder.h"
#include "TdsServer.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "data/sqlserver/SqlServerDriver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using data::DataError;

namespace {

const QString kLogin = QStringLiteral("tester");
const QString kPassword = QStringLiteral("s3cret-Pw");

tdsserver::ServerOptions serverOptions()
{
    tdsserver::ServerOptions o;
    o.dataDir = QStringLiteral("/nonexistent");
    o.login = kLogin;
    o.password = kPassword;
    return o;
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestSqlServerDriver : public QObject {
    Q_OBJECT

    std::unique_ptr<tdsserver::TdsServer> m_server;
    int m_port = 0;
    QTemporaryDir m_certificate; // the server's key and self-signed certificate, made once

    void startServer(int port = 0)
    {
        m_server = std::make_unique<tdsserver::TdsServer>(serverOptions(),
                                                          [] { return std::make_unique<FakeDriver>(); });
        m_port = m_server->listen(port);
        m_server->start();
    }

    data::ConnectParams params(const QString &database = QStringLiteral("A01"),
                               const QString &password = kPassword) const
    {
        data::ConnectParams p;
        p.dataSource = QStringLiteral("127.0.0.1,%1").arg(m_port);
        p.database = database;
        p.login = kLogin;
        p.password = password;
        p.loginTimeoutSeconds = 5;
        return p;
    }

    std::unique_ptr<data::Driver> openDriver()
    {
        auto d = data::createSqlServerDriver();
        d->open(params());
        return d;
    }

    QString connectionString(const QString &database) const
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;"
                              "Initial Catalog=%3;Data Source=127.0.0.1,%4")
            .arg(kPassword, kLogin, database)
            .arg(m_port);
    }

private slots:
    void initTestCase() { startServer(); }
    void cleanupTestCase() { m_server.reset(); }
    void cleanup() { m_server->setOptions(serverOptions()); }

    void batches_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("types, nulls, empty text, non-Latin text")
            << QStringLiteral("sample")
            << QStringList{QStringLiteral("columns: id:N name:T qty:N :T"), QStringLiteral("1|ab|1.50|NULL"),
                           QStringLiteral("2||-0.25|Bügel 保稅品 😀"),
                           QStringLiteral("9007199254740993|NULL|NULL|")};
        QTest::newRow("use then select: both results, in order")
            << QStringLiteral("use Vostra ; rows 2")
            << QStringList{QStringLiteral("count: -1"), QStringLiteral("columns: n:N label:T"),
                           QStringLiteral("1|row 1 品號"), QStringLiteral("2|row 2 品號")};
        QTest::newRow("floats keep their text, with the digits that name the value")
            << QStringLiteral("floats")
            << QStringList{QStringLiteral("columns: f:N"), QStringLiteral("0.1"), QStringLiteral("-2.5"),
                           QStringLiteral("1E+20"), QStringLiteral("100"), QStringLiteral("NULL"),
                           QStringLiteral("1.2E-05"), QStringLiteral("0.333333333333333"),
                           QStringLiteral("0.30000000000000004")};
        QTest::newRow("decimals of 38 digits")
            << QStringLiteral("decimals")
            << QStringList{QStringLiteral("columns: d:N"), QStringLiteral("12345678901234567890123456789.012345678"),
                           QStringLiteral("-99999999999999999999999999999.999999999"), QStringLiteral("0.000000000")};
        QTest::newRow("row counts") << QStringLiteral("count 3; count 0")
                                    << QStringList{QStringLiteral("count: 3"), QStringLiteral("count: 0")};
        QTest::newRow("empty result") << QStringLiteral("rows 0")
                                      << QStringList{QStringLiteral("columns: n:N label:T")};
    }
    void batches()
    {
        QFETCH(QString, batch);
        QFETCH(QStringList, expected);
        auto d = openDriver();
        Recorder r;
        d->execute(batch, 10, r);
        QCOMPARE(r.lines, expected);
    }

    // Text no encoding carries is refused before anything is sent, rather
    // than reaching the server cut at a NUL or with "?" for a lone surrogate.
    void unsendableTextIsRefused_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("reason");
        QTest::newRow("NUL") << QStringLiteral("count 1") + QChar(0) + QStringLiteral("; boom") << "NUL";
        QTest::newRow("lone high surrogate") << QStringLiteral("echo a") + QChar(0xD83D) + QStringLiteral("b")
                                             << "U+d83d";
        QTest::newRow("lone low surrogate at the end") << QStringLiteral("echo a") + QChar(0xDE00) << "U+de00";
    }
    void unsendableTextIsRefused()
    {
        QFETCH(QString, batch);
        QFETCH(QString, reason);
        auto d = openDriver();
        Recorder r;
        try {
            d->execute(batch, 5, r);
            QFAIL(qPrintable(QStringLiteral("sent: ") + r.lines.join(QLatin1Char('/'))));
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY(r.lines.isEmpty());
        // A pair is one character and goes through.
        Recorder pair;
        d->execute(QStringLiteral("echo 😀"), 5, pair);
        QCOMPARE(pair.lines.value(1), QStringLiteral("2|😀"));
    }

    // Stored bytes that are not UTF-8, and a lone surrogate, fail the
    // statement with a clear error instead of arriving changed; the session
    // goes on.
    void valuesThatCannotBeCarriedAreRefused()
    {
        auto d = openDriver();
        Recorder r;
        try {
            d->execute(QStringLiteral("garbled"), 5, r);
            QFAIL(qPrintable(QStringLiteral("sent: ") + r.lines.join(QLatin1Char('/'))));
        } catch (const DataError &e) {
            QCOMPARE(e.message(), QStringLiteral("Column 'name' holds bytes that are not UTF-8 text; the row cannot be sent."));
        }
        Recorder next;
        d->execute(QStringLiteral("count 2"), 5, next);
        QCOMPARE(next.lines, QStringList{QStringLiteral("count: 2")});

        // A lone surrogate from the server cannot become UTF-8 either.
        auto o = serverOptions();
        o.loneSurrogateValue = QStringLiteral("LONE");
        m_server->setOptions(o);
        Recorder lone;
        try {
            d->execute(QStringLiteral("echo LONE"), 5, lone);
            QFAIL(qPrintable(QStringLiteral("read: ") + lone.lines.join(QLatin1Char('/'))));
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QLatin1String("lone surrogate")), qPrintable(e.message()));
        }
        QVERIFY(lone.rows == 0);
        Recorder after;
        d->execute(QStringLiteral("count 3"), 5, after);
        QCOMPARE(after.lines, QStringList{QStringLiteral("count: 3")});
    }

    void currentDatabaseFollowsTheServer()
    {
        auto d = openDriver();
        QCOMPARE(d->currentDatabase(), QStringLiteral("A01"));
        Recorder r;
        d->execute(QStringLiteral("use RNQSYS; sample"), 10, r);
        QCOMPARE(d->currentDatabase(), QStringLiteral("RNQSYS"));
        // A failing USE leaves the database as it was.
        QVERIFY_THROWS_EXCEPTION(DataError, d->execute(QStringLiteral("use Nowhere"), 10, r));
        QCOMPARE(d->currentDatabase(), QStringLiteral("RNQSYS"));
    }

    void serverErrorCarriesNumberAndTextAndSessionStaysUsable()
    {
        auto d = openDriver();
        Recorder r;
        try {
            d->execute(QStringLiteral("count 1; boom"), 10, r);
            QFAIL("no error");
        } catch (const DataError &e) {
            QCOMPARE(e.number(), 208);
            QCOMPARE(e.message(), QStringLiteral("Invalid object name 'boom'."));
            QCOMPARE(e.severity(), 16);
        }
        QVERIFY(d->isOpen());
        Recorder after;
        d->execute(QStringLiteral("count 7"), 10, after);
        QCOMPARE(after.lines, QStringList{QStringLiteral("count: 7")});
    }

    void sinkThatGivesUpLeavesTheSessionUsable()
    {
        struct Refusing : Recorder {
            void addRow(const data::CellView *cells, int count) override
            {
                Recorder::addRow(cells, count);
                if (rows == 10)
                    throw std::runtime_error("enough");
            }
        } refusing;
        auto d = openDriver();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, d->execute(QStringLiteral("rows 30000; count 5"), 10, refusing));
        Recorder next;
        d->execute(QStringLiteral("count 2"), 10, next);
        QCOMPARE(next.lines, QStringList{QStringLiteral("count: 2")});
    }

    // Results and batches far larger than one 4096-byte packet, both ways.
    void largeTransfers()
    {
        auto d = openDriver();
        Recorder r;
        r.keepRows = false;
        d->execute(QStringLiteral("rows 50000"), 30, r);
        QCOMPARE(r.rows, qint64(50000));

        const QString text = QString(QStringLiteral("品號-0123456789 ")).repeated(200) + QStringLiteral("end"); // 6,406 bytes as UTF-16
        Recorder echo;
        d->execute(QStringLiteral("echo ") + text, 10, echo);
        QCOMPARE(echo.lines.value(1), QStringLiteral("%1|%2").arg(text.size()).arg(text));

        // Past 4,000 characters a text column travels as NVARCHAR(MAX).
        const QString longText = QString(QStringLiteral("保稅品-abcdefgh ")).repeated(400) + QStringLiteral("end");
        Recorder longEcho;
        d->execute(QStringLiteral("echo ") + longText, 10, longEcho);
        QCOMPARE(longEcho.lines.value(1), QStringLiteral("%1|%2").arg(longText.size()).arg(longText));
    }

    void loginFailures_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringLiteral("A01") << QStringLiteral("wrong-Pw") << false << 18456
                                        << QStringLiteral("Login failed for user 'tester'.");
        QTest::newRow("missing database")
            << QStringLiteral("B02") << kPassword << false << 4060
            << QStringLiteral("Cannot open database \"B02\" requested by the login. The login failed.");
        QTest::newRow("logins refused") << QStringLiteral("A01") << kPassword << true << 18456
                                        << QStringLiteral("Login failed for user 'tester'.");
    }
    void loginFailures()
    {
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(bool, refuse);
        QFETCH(int, number);
        QFETCH(QString, message);
        auto o = serverOptions();
        o.refuseLogins = refuse;
        m_server->setOptions(o);
        auto d = data::createSqlServerDriver();
        try {
            d->open(params(database, password));
            QFAIL("login succeeded");
        } catch (const DataError &e) {
            QCOMPARE(e.number(), number);
            QCOMPARE(e.message(), message);
            QVERIFY(!e.message().contains(password));
        }
        QVERIFY(!d->isOpen());
    }

    // Passwords that a connection string must quote log in as they are.
    void passwordsThatNeedQuoting_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("semicolon") << QStringLiteral("pa;ss");
        QTest::newRow("blanks at both ends") << QStringLiteral(" pass ");
        QTest::newRow("equals sign") << QStringLiteral("pa=ss");
        QTest::newRow("leading quote") << QStringLiteral("\"pass");
        QTest::newRow("quotes and braces") << QStringLiteral("'p{a}\"s;s");
    }
    void passwordsThatNeedQuoting()
    {
        QFETCH(QString, password);
        auto o = serverOptions();
        o.password = password;
        m_server->setOptions(o);
        data::Connection c;
        c.setConnectionTimeout(5);
        c.setConnectionString(data::buildConnectionString(
            {QStringLiteral("127.0.0.1,%1").arg(m_port), kLogin, password}, QStringLiteral("A01")));
        c.open();
        QCOMPARE(c.currentDatabase(), QStringLiteral("A01"));
    }

    // Encryption as the settings ask for it, against a server with a
    // self-signed certificate made here and one without any.
    void encryption_data()
    {
        QTest::addColumn<bool>("serverCanEncrypt");
        QTest::addColumn<int>("encrypt"); // data::Encryption
        QTest::addColumn<bool>("trust");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("encrypted");
        const int off = int(data::Encryption::Off), request = int(data::Encryption::Request),
                  require = int(data::Encryption::Require);
        QTest::newRow("request: encrypted when offered") << true << request << false << true << true;
        QTest::newRow("request: plain when not offered") << false << request << false << true << false;
        QTest::newRow("require, self-signed trusted") << true << require << true << true << true;
        QTest::newRow("require, self-signed not trusted: refused") << true << require << false << false << false;
        QTest::newRow("require, server cannot: refused") << false << require << true << false << false;
        QTest::newRow("off: plain though offered") << true << off << false << true << false;
    }
    void encryption()
    {
        QFETCH(bool, serverCanEncrypt);
        QFETCH(int, encrypt);
        QFETCH(bool, trust);
        QFETCH(bool, opens);
        QFETCH(bool, encrypted);
        QVERIFY(m_certificate.isValid());
        if (!QFile::exists(m_certificate.filePath(QStringLiteral("cert.pem")))) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                           m_certificate.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                           m_certificate.filePath(QStringLiteral("cert.pem"))});
            QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0,
                     openssl.readAllStandardError().constData());
        }
        auto o = serverOptions();
        if (serverCanEncrypt) {
            o.certificateFile = m_certificate.filePath(QStringLiteral("cert.pem"));
            o.privateKeyFile = m_certificate.filePath(QStringLiteral("key.pem"));
        }
        m_server->setOptions(o);
        data::ConnectParams p = params();
        p.encryption = data::Encryption(encrypt);
        p.trustServerCertificate = trust;
        const int before = m_server->encryptedSessions();
        auto d = data::createSqlServerDriver();
        try {
            d->open(p);
            QVERIFY(opens);
        } catch (const DataError &e) {
            QVERIFY2(!opens, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("encryption")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(kPassword));
            return;
        }
        QCOMPARE(m_server->encryptedSessions() - before, encrypted ? 1 : 0);
        // Results and batches of many packets travel either way.
        Recorder r;
        r.keepRows = false;
        d->execute(QStringLiteral("rows 3000"), 10, r);
        QCOMPARE(r.rows, qint64(3000));
        Recorder echo;
        const QString text = QString(QStringLiteral("加密-0123456789 ")).repeated(300) + QStringLiteral("end");
        d->execute(QStringLiteral("echo ") + text, 10, echo);
        QCOMPARE(echo.lines.value(1), QStringLiteral("%1|%2").arg(text.size()).arg(text));
    }

    void noServerListening()
    {
        data::ConnectParams p = params();
        p.dataSource = QStringLiteral("127.0.0.1,%1").arg(freePort());
        auto d = data::createSqlServerDriver();
        QElapsedTimer t;
        t.start();
        try {
            d->open(p);
            QFAIL("connected to nothing");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Unable to connect")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(kPassword));
        }
        QVERIFY(t.elapsed() < 5000);
    }

    void loginTimeout()
    {
        // A listener that never answers: the login must give up in time.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        data::ConnectParams p = params();
        p.dataSource = QStringLiteral("127.0.0.1,%1").arg(silent.serverPort());
        p.loginTimeoutSeconds = 1;
        auto d = data::createSqlServerDriver();
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(DataError, d->open(p));
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
    }

    void timeoutCancelsAndTheNextStatementRuns()
    {
        auto d = openDriver();
        auto o = serverOptions();
        o.delayMs = 4000; // only the 1 s limit makes the statement fail
        m_server->setOptions(o);
        Recorder r;
        try {
            d->execute(QStringLiteral("sample"), 1, r);
            QFAIL("no time-out");
        } catch (const DataError &e) {
            QCOMPARE(e.message(), QStringLiteral("Query timeout expired"));
        }
        QVERIFY(d->isOpen());
        m_server->setOptions(serverOptions());
        Recorder next;
        d->execute(QStringLiteral("rows 1"), 5, next);
        QCOMPARE(next.lines,
                 (QStringList{QStringLiteral("columns: n:N label:T"), QStringLiteral("1|row 1 品號")}));
    }

    // Servers that keep the client waiting: the time-out bounds the whole
    // wait, whether rows keep coming or the cancel is never acknowledged.
    // Each case would take four times its time-out or more without that.
    void deadlines_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("rows trickle in, one each 200 ms") << QStringLiteral("trickle") << QStringLiteral("rows 40") << 1 << 1700;
        QTest::newRow("the reply never ends") << QStringLiteral("never-end") << QStringLiteral("rows 3") << 2 << 3200;
        QTest::newRow("the cancel is never acknowledged") << QStringLiteral("ignore-attention") << QStringLiteral("sample") << 2 << 3200;
    }
    void deadlines()
    {
        QFETCH(QString, fault);
        QFETCH(QString, batch);
        QFETCH(int, timeout);
        QFETCH(int, limitMs);
        auto d = openDriver();
        auto o = serverOptions();
        o.trickleRowsMs = fault == QLatin1String("trickle") ? 200 : 0;
        o.neverEnd = fault == QLatin1String("never-end");
        o.ignoreAttention = fault == QLatin1String("ignore-attention");
        o.delayMs = o.ignoreAttention ? 8000 : 0;
        m_server->setOptions(o);
        Recorder r;
        QElapsedTimer t;
        t.start();
        try {
            d->execute(batch, timeout, r);
            QFAIL("no time-out");
        } catch (const DataError &e) {
            QCOMPARE(e.message(), QStringLiteral("Query timeout expired"));
        }
        QVERIFY2(t.elapsed() < limitMs, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY2(t.elapsed() >= timeout * 1000 - 50, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        // The session is usable, or closed when the server could not be heard from.
        m_server->setOptions(serverOptions());
        if (fault == QLatin1String("trickle")) {
            QVERIFY(d->isOpen());
            Recorder next;
            d->execute(QStringLiteral("count 4"), 5, next);
            QCOMPARE(next.lines, QStringList{QStringLiteral("count: 4")});
        } else {
            QVERIFY(!d->isOpen());
        }
    }

    // A login reply that trickles in ends at the login time-out.
    void loginDeadline()
    {
        auto o = serverOptions();
        o.trickleLoginMs = 40; // about ten seconds for the whole reply
        m_server->setOptions(o);
        data::ConnectParams p = params();
        p.loginTimeoutSeconds = 1;
        auto d = data::createSqlServerDriver();
        QElapsedTimer t;
        t.start();
        try {
            d->open(p);
            QFAIL("logged in");
        } catch (const DataError &e) {
            QVERIFY2(e.message().startsWith(QLatin1String("Login timeout expired")), qPrintable(e.message()));
        }
        QVERIFY2(t.elapsed() < 1800, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY(!d->isOpen());
        m_server->setOptions(serverOptions());
        d->open(params());
        QVERIFY(d->isOpen());
    }

    // A connection's time-out says which of its limits ran out, and how long
    // it was, so that the windows can name it.
    void timeOutsNameTheirLimit_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("statement") << false;
    }
    void timeOutsNameTheirLimit()
    {
        QFETCH(bool, login);
        data::Connection c;
        data::ConnectionOptions options = c.options();
        options.loginTimeoutSeconds = login ? 1 : 5;
        options.commandTimeoutSeconds = login ? 5 : 1;
        c.setOptions(options);
        c.setConnectionString(connectionString(QStringLiteral("A01")));
        auto o = serverOptions();
        o.trickleLoginMs = login ? 40 : 0; // about ten seconds for the whole reply
        o.delayMs = login ? 0 : 4000;
        if (!login)
            c.open();
        m_server->setOptions(o);
        Recorder r;
        try {
            c.execute(QStringLiteral("rows 1"), r);
            QFAIL("no time-out");
        } catch (const DataError &e) {
            QCOMPARE(e.kind(), DataError::Kind::TimedOut);
            QCOMPARE(e.timeLimit(), login ? DataError::TimeLimit::Login : DataError::TimeLimit::Statement);
            QCOMPARE(e.timeLimitSeconds(), 1);
        }
    }

    // A server that floods rows: the result stops at the memory limit with
    // a clear message; the session goes on when the server acknowledges the
    // cancel, and is closed and opened again when it does not.
    void floodStopsAtTheMemoryLimit_data()
    {
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("cancel acknowledged") << true;
        QTest::newRow("cancel ignored") << false;
    }
    void floodStopsAtTheMemoryLimit()
    {
        QFETCH(bool, acknowledged);
        data::Connection c;
        data::ConnectionOptions options = c.options();
        options.loginTimeoutSeconds = 5;
        options.commandTimeoutSeconds = 0; // the limit alone stops it
        options.maxResultBytes = qint64(4) << 20;
        c.setOptions(options);
        c.setConnectionString(connectionString(QStringLiteral("A01")));
        c.open();
        auto o = serverOptions();
        o.flood = true;
        o.ignoreAttention = !acknowledged;
        m_server->setOptions(o);
        data::Query q;
        q.setConnection(&c);
        q.addSql(QStringLiteral("rows 1"));
        QElapsedTimer t;
        t.start();
        try {
            q.open();
            QFAIL("a flood was held");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QLatin1String("4 MB")), qPrintable(e.message()));
        }
        QVERIFY2(t.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY(!q.isActive());
        QCOMPARE(c.isConnected(), acknowledged);
        m_server->setOptions(serverOptions());
        Recorder next;
        c.execute(QStringLiteral("count 6"), next);
        QCOMPARE(next.lines, QStringList{QStringLiteral("count: 6")});
        QCOMPARE(c.openCount(), acknowledged ? 1 : 2);
    }

    // One value that never ends grows inside db-lib, where no row reaches
    // the result's own count: the limit still ends it (the session is cut,
    // as the value cannot be skipped), well before the time-out, and the
    // next statement logs in again.
    void endlessValueStopsAtTheMemoryLimit()
    {
        data::Connection c;
        data::ConnectionOptions options = c.options();
        options.loginTimeoutSeconds = 5;
        options.commandTimeoutSeconds = 4; // only a safety net: the limit ends it long before
        options.maxResultBytes = qint64(8) << 20;
        c.setOptions(options);
        c.setConnectionString(connectionString(QStringLiteral("A01")));
        c.open();
        auto o = serverOptions();
        o.endlessValue = true;
        m_server->setOptions(o);
        data::Query q;
        q.setConnection(&c);
        q.addSql(QStringLiteral("rows 1"));
        QElapsedTimer t;
        t.start();
        try {
            q.open();
            QFAIL("an endless value was held");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QLatin1String("8 MB")), qPrintable(e.message()));
        }
        QVERIFY2(t.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY(!q.isActive());
        m_server->setOptions(serverOptions());
        Recorder next;
        c.execute(QStringLiteral("count 6"), next);
        QCOMPARE(next.lines, QStringList{QStringLiteral("count: 6")});
        QCOMPARE(c.openCount(), 2);
    }

    // Cancelled from another thread while the server is silent (the
    // interrupt handler's one-second wait notices), or from the reading side
    // while rows pour in (the row loop notices, without reading on): either
    // way the server acknowledges the attention and the session goes on.
    void cancel_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<int>("cancelAtRow"); // -1: from another thread after 200 ms
        QTest::newRow("server silent") << 10000 << QStringLiteral("sample") << -1;
        QTest::newRow("rows arriving") << 0 << QStringLiteral("rows 3000000") << 1000;
    }
    void cancel()
    {
        QFETCH(int, delayMs);
        QFETCH(QString, batch);
        QFETCH(int, cancelAtRow);
        auto d = openDriver();
        auto o = serverOptions();
        o.delayMs = delayMs;
        m_server->setOptions(o);
        std::atomic<bool> flag{false};
        d->setCancelFlag(&flag);
        struct Cancelling : Recorder {
            std::atomic<bool> *flag = nullptr;
            qint64 at = -1;
            void addRow(const data::CellView *cells, int count) override
            {
                Recorder::addRow(cells, count);
                if (rows == at)
                    flag->store(true);
            }
        } r;
        r.keepRows = false;
        r.flag = &flag;
        r.at = cancelAtRow;
        std::thread canceller;
        if (cancelAtRow < 0)
            canceller = std::thread([&flag] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                flag.store(true);
            });
        const int acknowledged = m_server->attentionsAcknowledged();
        QElapsedTimer t;
        t.start();
        try {
            d->execute(batch, 0, r);
            QFAIL("not cancelled");
        } catch (const DataError &e) {
            QCOMPARE(e.kind(), DataError::Kind::Cancelled);
        }
        if (canceller.joinable())
            canceller.join();
        // Well inside the server's delay and the rows' time, with room for a loaded machine.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        if (cancelAtRow > 0)
            QCOMPARE(r.rows, qint64(cancelAtRow));
        QCOMPARE(m_server->attentionsAcknowledged(), acknowledged + 1);

        QVERIFY(d->isOpen());
        m_server->setOptions(serverOptions());
        flag.store(false);
        Recorder next;
        d->execute(QStringLiteral("rows 2"), 5, next);
        QCOMPARE(next.lines, (QStringList{QStringLiteral("columns: n:N label:T"), QStringLiteral("1|row 1 品號"),
                                          QStringLiteral("2|row 2 品號")}));
        d->setCancelFlag(nullptr);
    }

    // A login whose reply trickles in, cancelled from another thread: db-lib
    // cannot stop a login, so its socket is shut down; the next login works.
    void cancelDuringLogin()
    {
        auto o = serverOptions();
        o.trickleLoginMs = 40; // about ten seconds for the whole reply
        m_server->setOptions(o);
        data::ConnectParams p = params();
        p.loginTimeoutSeconds = 0; // no limit: only the cancel ends it
        auto d = data::createSqlServerDriver();
        std::atomic<bool> flag{false};
        d->setCancelFlag(&flag);
        std::thread canceller([&flag] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            flag.store(true);
        });
        QElapsedTimer t;
        t.start();
        try {
            d->open(p);
            QFAIL("logged in");
        } catch (const DataError &e) {
            QCOMPARE(e.kind(), DataError::Kind::Cancelled);
        }
        canceller.join();
        QVERIFY2(t.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY(!d->isOpen());
        m_server->setOptions(serverOptions());
        flag.store(false);
        d->open(params());
        QVERIFY(d->isOpen());
        d->setCancelFlag(nullptr);
    }

    void connectionLostMidResult()
    {
        auto d = openDriver();
        auto o = serverOptions();
        o.dropAfterRows = 100;
        m_server->setOptions(o);
        Recorder r;
        r.keepRows = false;
        try {
            d->execute(QStringLiteral("rows 20000"), 10, r);
            QFAIL("no error");
        } catch (const DataError &e) {
            QCOMPARE(e.message(), QStringLiteral("The connection to the database server was lost."));
        }
        QVERIFY(r.rows <= 100);
        QVERIFY(!d->isOpen());
        QVERIFY_THROWS_EXCEPTION(DataError, d->execute(QStringLiteral("count 1"), 5, r));
    }

    // Through the program's own Connection: the server goes away between two
    // statements, the second fails, and once the server is back a statement
    // on the same Connection opens a new session by itself.
    void serverRestartedBetweenStatements()
    {
        data::Connection c;
        c.setConnectionTimeout(5);
        c.setCommandTimeout(5);
        c.setConnectionString(connectionString(QStringLiteral("Vostra")));
        c.open();
        QCOMPARE(c.currentDatabase(), QStringLiteral("Vostra"));
        Recorder first;
        c.execute(QStringLiteral("count 1"), first);

        const int port = m_port;
        m_server.reset();
        Recorder lost;
        QVERIFY_THROWS_EXCEPTION(DataError, c.execute(QStringLiteral("count 2"), lost));
        QVERIFY(!c.isConnected());

        startServer(port);
        Recorder again;
        c.execute(QStringLiteral("count 3"), again);
        QCOMPARE(again.lines, QStringList{QStringLiteral("count: 3")});
        QCOMPARE(c.currentDatabase(), QStringLiteral("Vostra"));
        QCOMPARE(c.openCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSqlServerDriver)
#include "tst_sqlserver_driver.moc"

// The program's data access over SQL Server's protocol on the demo data:
// the test server binary serving the embedded engine's databases, the
// FreeTDS driver reading them. Every fixed statement must give the same
// rows, values and field kinds as on the embedded engine directly.

#include "TestServerProcess.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "support/DemoFixture.h"
#include "support/FixedStatementCases.h"

#include <QElapsedTimer>
#include <QTest>

using data::DataError;

namespace {
const QString kLogin = QStringLiteral("sa");
const QString kPassword = QStringLiteral("Demo-Pw1");
} // namespace

class TestSqlServerDemo : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DemoFixture> m_demo;
    TestServerProcess m_server;

    QString connectionString(const QString &server, const QString &database) const
    {
        data::ConnectionSettings s;
        s.DbServer = server;
        s.DbLogin = kLogin;
        s.DbPassword = kPassword;
        return data::buildConnectionString(s, database);
    }

    // Each row as its cells joined by "|" (null as <null>), and the field kinds.
    static QStringList dump(const data::Query &q)
    {
        QStringList out;
        QStringList header;
        for (int c = 0; c < q.fieldCount(); ++c)
            header << q.fieldName(c)
                          + (q.fieldKind(c) == data::FieldKind::Numeric ? QLatin1String(":N") : QLatin1String(":T"));
        out << header.join(QLatin1Char(' '));
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c) {
                const auto v = q.value(r, c);
                cells << (v ? *v : QStringLiteral("<null>"));
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<testsupport::DemoFixture>();
        QVERIFY2(m_demo->isValid(), qPrintable(m_demo->error()));
        QVERIFY2(m_server.start(m_demo->folder(), kLogin + QLatin1Char(':') + kPassword), qPrintable(m_server.error()));
        data::Connection::setDefaultTimeouts(5, 20);
    }
    void cleanupTestCase()
    {
        m_server.stop();
        m_demo.reset();
    }

    void statementsAsOnTheEmbeddedEngine_data()
    {
        testsupport::addFixedStatementRows();
    }
    void statementsAsOnTheEmbeddedEngine()
    {
        QFETCH(int, index);
        const auto c = testsupport::fixedStatementCases()[std::size_t(index)];

        data::Connection embedded;
        embedded.setConnectionString(connectionString(m_demo->folder(), c.database));
        data::Query local;
        local.setConnection(&embedded);
        local.openWith(c.lines);

        data::Connection remote;
        remote.setConnectionString(connectionString(m_server.dataSource(), c.database));
        data::Query q;
        q.setConnection(&remote);
        q.openWith(c.lines);

        QCOMPARE(q.recordCount(), c.rows);
        QCOMPARE(dump(q), dump(local));
        QCOMPARE(remote.currentDatabase(), c.afterDatabase);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing database at login")
            << QStringLiteral("B02") << QStringList{QStringLiteral("SELECT 1")} << 4060
            << QStringLiteral("Cannot open database \"B02\" requested by the login. The login failed.");
        QTest::newRow("missing table") << QStringLiteral("RNQSYS") << QStringList{QStringLiteral("SELECT * FROM KVTMF")}
                                       << 208 << QStringLiteral("Invalid object name 'KVTMF'.");
        QTest::newRow("bad syntax") << QStringLiteral("A01")
                                    << QStringList{QStringLiteral("SELECT * FROM KVTMF WHERE MF001 =")} << 102
                                    << QStringLiteral("Incorrect syntax near '='.");
    }
    void errors()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, lines);
        QFETCH(int, number);
        QFETCH(QString, message);
        data::Connection connection;
        connection.setConnectionString(connectionString(m_server.dataSource(), database));
        data::Query q;
        q.setConnection(&connection);
        try {
            q.openWith(lines);
            QFAIL("the statement did not fail");
        } catch (const DataError &e) {
            QCOMPARE(e.number(), number);
            QCOMPARE(e.message(), message);
            QVERIFY(!e.message().contains(kPassword));
        }
        QVERIFY(!q.isActive());
    }

    // The binary's delay switch: a statement past its time limit fails
    // with a time-out, and the same connection runs the next statement.
    void timeoutThenNextStatement()
    {
        TestServerProcess slow;
        QVERIFY2(slow.start(m_demo->folder(), kLogin + QLatin1Char(':') + kPassword,
                            {QStringLiteral("--delay-ms"), QStringLiteral("2500")}),
                 qPrintable(slow.error()));
        data::Connection connection;
        connection.setConnectionString(connectionString(slow.dataSource(), QStringLiteral("RNQSYS")));
        connection.setCommandTimeout(1);
        connection.open();
        data::Query q;
        q.setConnection(&connection);
        // The reply comes after 2.5 s: only the 1 s limit makes this fail.
        QVERIFY_THROWS_EXCEPTION(DataError, q.openWith(bom::companyListStatement()));
        QVERIFY(connection.isConnected());
        connection.setCommandTimeout(10);
        q.openWith(bom::companyListStatement());
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(connection.openCount(), 1);
    }

    // The server binary's fault switches, each against the program's
    // Connection with time-outs of a second.
    void otherFaultSwitches_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("loginFails");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("connectedAfter");
        QTest::newRow("--refuse-logins") << QStringList{QStringLiteral("--refuse-logins")} << true << 18456 << false;
        // Lost in the middle of the company list (four rows).
        QTest::newRow("--drop-after-rows")
            << QStringList{QStringLiteral("--drop-after-rows"), QStringLiteral("2")} << false << 20017 << false;
        QTest::newRow("--trickle-rows-ms")
            << QStringList{QStringLiteral("--trickle-rows-ms"), QStringLiteral("600")} << false << 20003 << true;
        QTest::newRow("--trickle-login-ms")
            << QStringList{QStringLiteral("--trickle-login-ms"), QStringLiteral("40")} << true << 20003 << false;
        // The rest meet the session's first statement, which the login
        // itself sends (SET TEXTSIZE), and end at the login time-out.
        QTest::newRow("--never-end") << QStringList{QStringLiteral("--never-end")} << true << 20003 << false;
        QTest::newRow("--flood") << QStringList{QStringLiteral("--flood")} << true << 20003 << false;
        QTest::newRow("--ignore-attention")
            << QStringList{QStringLiteral("--ignore-attention"), QStringLiteral("--delay-ms"), QStringLiteral("5000")}
            << true << 20003 << false;
    }
    void otherFaultSwitches()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, loginFails);
        QFETCH(int, number);
        QFETCH(bool, connectedAfter);
        TestServerProcess faulty;
        QVERIFY2(faulty.start(m_demo->folder(), kLogin + QLatin1Char(':') + kPassword, switches),
                 qPrintable(faulty.error()));
        data::Connection connection;
        data::ConnectionOptions options = connection.options();
        options.loginTimeoutSeconds = 1;
        options.commandTimeoutSeconds = 1;
        connection.setOptions(options);
        connection.setConnectionString(connectionString(faulty.dataSource(), QStringLiteral("RNQSYS")));
        data::Query q;
        q.setConnection(&connection);
        QElapsedTimer t;
        t.start();
        try {
            q.openWith(bom::companyListStatement());
            QFAIL("no failure");
        } catch (const DataError &e) {
            QCOMPARE(e.number(), number);
            if (number == 20003)
                QCOMPARE(e.message().section(QLatin1Char(' '), 0, 2),
                         loginFails ? QStringLiteral("Login timeout expired") : QStringLiteral("Query timeout expired"));
        }
        // The login's first statement shares the login's deadline.
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(connection.openCount(), loginFails ? 0 : 1);
        QCOMPARE(connection.isConnected(), connectedAfter);
    }
};

QTEST_GUILESS_MAIN(TestSqlServerDemo)
#include "tst_sqlserver_demo.moc"

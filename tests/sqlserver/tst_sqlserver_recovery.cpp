// Sessions with a SQL Server that go wrong under the client: the server is
// killed in the middle of a result, stopped while a statement waits, or
// gone when an edit is posted. Each failure is reported once, with its
// kind, and the same Connection goes on by opening a new session itself.

#include "TestServerProcess.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/MappedUpdatePlan.h"
#include "data/Query.h"
#include "support/DemoFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <memory>

using data::DataError;

namespace {

const QString kLogin = QStringLiteral("sa");
const QString kPassword = QStringLiteral("Demo-Pw1");

// The demo lines to the fourth power: rows enough to be streaming when the server dies.
const QString kManyRows = QStringLiteral("SELECT a.MG001, b.MG002 FROM KVTMG a, KVTMG b, KVTMG c, KVTMG d");

// Whether every thread of a process has stopped. A stop signal takes effect
// in each thread as it next runs, which on a busy machine can be a while.
bool processStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0 || close + 2 >= text.size() || text[close + 2] != 'T')
            return false;
    }
    return !ids.isEmpty();
}

class CountingSink : public data::ResultSink {
public:
    std::function<void(qint64)> onRow;
    qint64 rows = 0;
    void beginResult(const std::vector<data::ColumnInfo> &) override {}
    void addRow(const data::CellView *, int) override
    {
        ++rows;
        if (onRow)
            onRow(rows);
    }
    void endResult() override {}
};

} // namespace

class TestSqlServerRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DemoFixture> m_demo;
    TestServerProcess m_server;
    int m_port = 0;

    bool startServer(int port = 0)
    {
        if (!m_server.start(m_demo->folder(), kLogin + QLatin1Char(':') + kPassword, {}, port))
            return false;
        m_port = m_server.port();
        return true;
    }

    std::unique_ptr<data::Connection> connection(const QString &database = QStringLiteral("A01")) const
    {
        data::ConnectionSettings s;
        s.DbServer = QStringLiteral("127.0.0.1,%1").arg(m_port);
        s.DbLogin = kLogin;
        s.DbPassword = kPassword;
        auto c = std::make_unique<data::Connection>();
        c->setLoginPrompt(false);
        c->setConnectionString(data::buildConnectionString(s, database));
        c->setConnectionTimeout(5);
        c->setCommandTimeout(20);
        return c;
    }

    static qint64 count(data::Connection &c, const QString &statement)
    {
        data::Query q;
        q.setConnection(&c);
        q.openWith({statement});
        return q.fieldText(0).toLongLong();
    }

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<testsupport::DemoFixture>();
        QVERIFY2(m_demo->isValid(), qPrintable(m_demo->error()));
        QVERIFY2(startServer(), qPrintable(m_server.error()));
    }
    void cleanupTestCase()
    {
        m_server.stop();
        m_demo.reset();
    }
    void init()
    {
        if (!m_server.isRunning())
            QVERIFY2(startServer(m_port), qPrintable(m_server.error()));
    }
    void cleanup()
    {
        if (m_server.isRunning())
            ::kill(pid_t(m_server.pid()), SIGCONT);
    }

    void serverKilledMidResult()
    {
        auto c = connection();
        const qint64 lines = count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMG"));
        CountingSink sink;
        sink.onRow = [this](qint64 row) {
            if (row == 50)
                m_server.stop();
        };
        try {
            c->execute(kManyRows, sink);
            QFAIL("the result came whole");
        } catch (const DataError &e) {
            QVERIFY2(e.kind() == DataError::Kind::ConnectionLost, qPrintable(e.message()));
        }
        QVERIFY(sink.rows >= 50 && sink.rows < lines * lines * lines * lines);
        QVERIFY(!c->isConnected());

        // Back on its port, the server gets a new session from the same connection.
        QVERIFY2(startServer(m_port), qPrintable(m_server.error()));
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMG")), lines);
        QCOMPARE(c->openCount(), 2);
    }

    // A stopped server answers neither the statement nor its attention: the
    // time-out fires at its setting, the session is given up a moment later,
    // and once the server runs again the next statement opens a new one.
    void serverStoppedTimesOutAndRecovers()
    {
        auto c = connection();
        c->setCommandTimeout(1);
        const qint64 headers = count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMF"));
        QCOMPARE(::kill(pid_t(m_server.pid()), SIGSTOP), 0);
        QVERIFY(QTest::qWaitFor([this] { return processStopped(m_server.pid()); }, 5000));
        CountingSink sink;
        QElapsedTimer t;
        t.start();
        try {
            c->execute(QStringLiteral("SELECT COUNT(*) FROM KVTMF"), sink);
            QFAIL(qPrintable(QStringLiteral("no time-out after %1 ms").arg(t.elapsed())));
        } catch (const DataError &e) {
            QCOMPARE(e.kind(), DataError::Kind::TimedOut);
            QCOMPARE(e.message(), QStringLiteral("Query timeout expired"));
        }
        const qint64 elapsed = t.elapsed();
        // The one-second time-out, then half a second for the attention's
        // answer (measured: 1.5 s); room for a loaded machine.
        QVERIFY2(elapsed >= 900 && elapsed < 5000, qPrintable(QString::number(elapsed)));
        QCOMPARE(::kill(pid_t(m_server.pid()), SIGCONT), 0);
        c->setCommandTimeout(20);
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMF")), headers);
    }

    // The server stops in the middle of a result, a moment before the
    // deadline: the client's wait for the next rows then begins too late for
    // the once-a-second interrupt check to come before the session is cut,
    // and the statement must still end as the time-out it is, not as a lost
    // connection. The next statement logs in again.
    void serverStoppedMidResultTimesOut()
    {
        auto c = connection();
        constexpr int kLimitMs = 2000;
        c->setCommandTimeout(kLimitMs / 1000);
        const qint64 headers = count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMF"));
        QElapsedTimer t;
        bool stopped = false;
        CountingSink sink;
        sink.onRow = [&](qint64) {
            if (!stopped && t.elapsed() >= kLimitMs - 300) {
                stopped = true;
                ::kill(pid_t(m_server.pid()), SIGSTOP);
            }
        };
        t.start();
        try {
            c->execute(kManyRows + QStringLiteral(", KVTMG e"), sink);
            QFAIL("the result came whole");
        } catch (const DataError &e) {
            QVERIFY2(e.kind() == DataError::Kind::TimedOut, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Query timeout expired"));
        }
        const qint64 elapsed = t.elapsed();
        QVERIFY2(stopped, qPrintable(QStringLiteral("%1 rows in %2 ms").arg(sink.rows).arg(elapsed)));
        // The limit and half a second for the cut; room for a loaded machine.
        QVERIFY2(elapsed >= kLimitMs - 50 && elapsed < kLimitMs + 2500, qPrintable(QString::number(elapsed)));
        QCOMPARE(::kill(pid_t(m_server.pid()), SIGCONT), 0);
        c->setCommandTimeout(20);
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMF")), headers);
        QCOMPARE(c->openCount(), 2);
    }

    // The session is gone when an edit is posted: the post fails once with
    // the loss, the edit stays pending with the user's value, and nothing is
    // run again behind the user's back. Posting once the server is back
    // writes the change once.
    void postOnALostSessionIsNotRetried()
    {
        auto c = connection();
        data::Query q;
        q.setConnection(c.get());
        data::BaseRowMapping item{QStringLiteral("KVTMC"), {{QStringLiteral("MC001"), QStringLiteral("MC001")}},
                                  {{QStringLiteral("MC003"), QStringLiteral("MC003")}}, false, false};
        q.setUpdatePlan(std::make_shared<data::MappedUpdatePlan>(std::vector<data::BaseRowMapping>{item}));
        q.openWith({QStringLiteral("SELECT MC001, MC003 FROM KVTMC WHERE MC001 = 'M-1001'")});
        QCOMPARE(q.recordCount(), 1);
        q.setValue(1, QStringLiteral("改過的規格"));

        m_server.stop();
        QVERIFY2(startServer(m_port), qPrintable(m_server.error())); // a new server: the old session is gone
        try {
            q.post();
            QFAIL("posted on a lost session");
        } catch (const DataError &e) {
            QCOMPARE(e.kind(), DataError::Kind::ConnectionLost);
        }
        QCOMPARE(q.state(), data::Query::State::Edit);
        QCOMPARE(q.fieldText(1), QStringLiteral("改過的規格"));
        QCOMPARE(c->openCount(), 1); // no new session behind the user's back
        const int batches = c->batchCount();

        q.post();
        QCOMPARE(q.state(), data::Query::State::Browse);
        QCOMPARE(c->openCount(), 2);
        QCOMPARE(c->batchCount(), batches + 3); // BEGIN, the one UPDATE, COMMIT
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM KVTMC WHERE MC003 = '改過的規格'")), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestSqlServerRecovery)
#include "tst_sqlserver_recovery.moc"

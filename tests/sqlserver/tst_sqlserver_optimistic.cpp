// Optimistic posts on both drivers: a row another writer changed since it
// was read is never overwritten, however small the change (case, width,
// trailing blanks), and a row nobody changed always posts, whatever its
// values (a float that 15 digits do not name). The SQL Server side runs
// the same engine behind the TDS test server, through FreeTDS.

#include "TdsServer.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/MappedUpdatePlan.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedDriver.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Shared by the server options and the TDS connection string, so both ends of the login agree.
const QString kLogin = QStringLiteral("clerk");
const QString kPassword = QStringLiteral("Pw-optimistic-1");

// Connection::execute needs a sink; the other writer's UPDATE has no result this test reads, so
// every callback is empty.
struct Ignore : data::ResultSink {
    void beginResult(const std::vector<data::ColumnInfo> &) override {}
    void addRow(const data::CellView *, int) override {}
    void endResult() override {}
};

} // namespace

// Each data row gets a fresh table, reads k1 through one connection, lets a second one change the
// file, then posts and counts what landed. Both drivers work on the same T.sqlite in m_dir.
class TestOptimistic : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, before the directory holding its database is
    // removed.
    std::unique_ptr<tdsserver::TdsServer> m_server;
    int m_port = 0;

    // The TDS form uses m_port, so it is valid only once initTestCase has stored the port.
    QString connectionString(bool overTds) const
    {
        if (!overTds)
            return data::buildConnectionString({m_dir.path(), QString(), QString()}, QStringLiteral("T"));
        return data::buildConnectionString({QStringLiteral("127.0.0.1,%1").arg(m_port), kLogin, kPassword},
                                           QStringLiteral("T"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        tdsserver::ServerOptions o;
        o.dataDir = m_dir.path();
        o.login = kLogin;
        o.password = kPassword;
        // The factory gives the server the embedded driver, so the engine is the same on both
        // paths and only the transport differs.
        m_server = std::make_unique<tdsserver::TdsServer>(o, [] { return data::createEmbeddedDriver(); });
        // Port 0 lets the system pick a free one; the returned number is what clients must use.
        m_port = m_server->listen(0);
        m_server->start();
    }

    void init()
    {
        // On the first run there is nothing to remove, so the result is ignored. A file left from
        // an earlier row would make CREATE TABLE fail.
        QFile::remove(m_dir.filePath(QStringLiteral("T.sqlite")));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(m_dir.filePath(QStringLiteral("T.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE T1 (K TEXT, A TEXT, F REAL);"
                              "INSERT INTO T1 VALUES ('k1', 'abc', 0.1 + 0.2), ('k2', 'x', 1);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }

    void posts_data()
    {
        QTest::addColumn<bool>("overTds");
        QTest::addColumn<QString>("theirs"); // what another writer does after the read; empty: nothing
        QTest::addColumn<bool>("posted");
        struct Case {
            const char *name;
            const char *theirs;
            bool posted;
        };
        // An SQL comparison that ignores case, width or trailing blanks would take these values as
        // equal to 'abc' and let the post through.
        const Case cases[] = {
            {"nobody else changed the row", "", true},
            {"another row changed", "UPDATE T1 SET A = 'y' WHERE K = 'k2'", true},
            {"case only", "UPDATE T1 SET A = 'ABC' WHERE K = 'k1'", false},
            {"trailing blanks added", "UPDATE T1 SET A = 'abc  ' WHERE K = 'k1'", false},
            {"full width", "UPDATE T1 SET A = N'ａｂｃ' WHERE K = 'k1'", false},
            {"key's case", "UPDATE T1 SET K = 'K1' WHERE K = 'k1'", false},
            {"float changed in its 17th digit", "UPDATE T1 SET F = 0.3 WHERE K = 'k1'", false},
        };
        // Two drivers times seven cases gives 14 rows with the same expectations. The statements
        // are decoded as UTF-8 because one holds full-width letters.
        for (bool overTds : {false, true})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(overTds ? QStringLiteral("SQL Server") : QStringLiteral("embedded"),
                                                                    QLatin1String(c.name))))
                    << overTds << QString::fromUtf8(c.theirs) << c.posted;
    }
    void posts()
    {
        QFETCH(bool, overTds);
        QFETCH(QString, theirs);
        QFETCH(bool, posted);
        data::Connection mine;
        mine.setConnectionString(connectionString(overTds));
        data::Connection other;
        // The other writer is embedded even when mine goes over TDS, so its change bypasses the
        // server.
        other.setConnectionString(connectionString(false));

        // F is mapped though never edited: a change to it alone must still count as a conflict.
        data::BaseRowMapping row{QStringLiteral("T1"), {{QStringLiteral("K"), QStringLiteral("K")}},
                                 {{QStringLiteral("A"), QStringLiteral("A")}, {QStringLiteral("F"), QStringLiteral("F")}},
                                 false, false};
        data::Query q;
        q.setConnection(&mine);
        q.setUpdatePlan(std::make_shared<data::MappedUpdatePlan>(std::vector<data::BaseRowMapping>{row}));
        q.openWith({QStringLiteral("SELECT K, A, F FROM T1 WHERE K = 'k1'")});
        QCOMPARE(q.recordCount(), 1);
        // The sum needs 17 digits; at 15 it would read 0.3, exactly what the float case writes,
        // and that change would go unseen.
        QCOMPARE(q.fieldText(2), QStringLiteral("0.30000000000000004"));

        // Must run between the read and the post, or there is no stale row to detect.
        if (!theirs.isEmpty()) {
            Ignore ignore;
            other.execute(theirs, ignore);
        }
        q.setValue(1, QStringLiteral("mine"));
        try {
            q.post();
            QVERIFY2(posted, "another writer's change was overwritten");
        } catch (const data::DataError &e) {
            // An error in a case that should post fails here with its own text; the next check
            // rejects errors other than a conflict.
            QVERIFY2(!posted, qPrintable(e.message()));
            QCOMPARE(e.message(), data::MappedUpdatePlan::conflictMessage());
        }
        data::Query check;
        check.setConnection(&other);
        // Reads the table back through the other connection; the binary collation counts only an
        // exact 'mine', so a conflict must leave 0.
        check.openWith({QStringLiteral("SELECT COUNT(*) FROM T1 WHERE A = 'mine' COLLATE Chinese_Taiwan_Stroke_BIN2")});
        QCOMPARE(check.fieldText(0), posted ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestOptimistic)
#include "tst_sqlserver_optimistic.moc"

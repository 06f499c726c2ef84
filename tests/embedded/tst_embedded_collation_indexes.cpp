// The collated twins the engine adds to a file's indexes: made once, in the
// background, unique where the original is and the data allows, a covering
// one beside a table's unique key that the planner reads through, and never
// in the way of another SQLite tool reading the file without the engine's
// collation.
#include "EngineFixture.h"
#include "data/embedded/tsql/Runtime.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace enginetest;

namespace {

// Rows of a query run by a plain SQLite connection, as another tool would.
QStringList plainRead(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The plan SQLite makes for a query, on a connection with the engine's
// collation, as the engine would run it.
QString planOf(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    data::tsql::registerRuntime(db);
    QStringList steps;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    } else {
        steps << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return steps.join(QStringLiteral("; "));
}

data::ConnectParams params(const QTemporaryDir &dir, const char *database)
{
    data::ConnectParams p;
    p.dataSource = dir.path();
    p.database = QString::fromLatin1(database);
    return p;
}

} // namespace

class CollationIndexes : public QObject {
    Q_OBJECT
private slots:
    void twinsAndOtherTools()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/C.sqlite");
        writeSqlite(file, R"SQL(
            CREATE TABLE ITEMS (CODE TEXT, NAME TEXT);
            CREATE UNIQUE INDEX ITEMS_KEY ON ITEMS (CODE);
            CREATE TABLE LINES (OWNER TEXT, CODE TEXT, QTY INTEGER);
            CREATE UNIQUE INDEX LINES_KEY ON LINES (OWNER, CODE);
            CREATE INDEX LINES_QTY ON LINES (QTY);
            INSERT INTO ITEMS VALUES ('A', 'a'), ('B', 'b'), (NULL, 'none');
            -- equal under the collation: the twin of LINES_KEY cannot be unique
            INSERT INTO LINES VALUES ('X', 'A', 1), ('x ', 'A', 2);
        )SQL");

        auto driver = data::createEmbeddedDriver();
        data::ConnectParams p;
        p.dataSource = dir.path();
        p.database = QStringLiteral("C");
        driver->open(p);
        Collect c;
        driver->execute(QStringLiteral("SELECT NAME FROM ITEMS WHERE CODE = 'b  '"), 30, c);
        QCOMPARE(c.column(0), QStringList{QStringLiteral("b")});
        driver->execute(QStringLiteral("SELECT COUNT(*) FROM LINES WHERE OWNER = 'X'"), 30, c);
        QCOMPARE(c.column(0), QStringList{QStringLiteral("2")});
        driver->close();

        const QStringList twins = plainRead(file, "SELECT name || ':' || (sql LIKE 'CREATE UNIQUE%') FROM sqlite_master "
                                                  "WHERE name LIKE 'tsql_c%' ORDER BY name");
        // No twin for the index on a number column; a covering one beside
        // each table's unique key.
        QCOMPARE(twins, QStringList({QStringLiteral("tsql_cc_ITEMS_KEY:0"), QStringLiteral("tsql_cc_LINES_KEY:0"),
                                     QStringLiteral("tsql_ci_ITEMS_KEY:1"), QStringLiteral("tsql_ci_LINES_KEY:0")}));
        QCOMPARE(plainRead(file, "SELECT idx || ' ' || stat FROM sqlite_stat1 ORDER BY idx"),
                 QStringList({QStringLiteral("tsql_cc_ITEMS_KEY 2 1 1 sz=1"),
                              QStringLiteral("tsql_cc_LINES_KEY 2 2 2 1 sz=1")}));

        // Another tool, without the collation, still reads everything.
        QCOMPARE(plainRead(file, "SELECT count(*) FROM ITEMS"), QStringList{QStringLiteral("3")});
        QCOMPARE(plainRead(file, "SELECT count(*) FROM LINES"), QStringList{QStringLiteral("2")});
        QCOMPARE(plainRead(file, "SELECT CODE FROM ITEMS WHERE CODE >= 'A' ORDER BY CODE"),
                 QStringList({QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(plainRead(file, "SELECT max(OWNER) FROM LINES"), QStringList{QStringLiteral("x ")});

        // A second open makes nothing new.
        auto again = data::createEmbeddedDriver();
        again->open(p);
        again->execute(QStringLiteral("SELECT CODE FROM ITEMS"), 30, c);
        again->close();
        QCOMPARE(plainRead(file, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'tsql_c%'"),
                 QStringList{QStringLiteral("4")});
    }

    // Reading a table in key order and looking keys up go through the
    // covering twin, never the table; a lookup whose one row the order of
    // the tables after it rests on takes the narrow twin, so that the lines
    // come in key order without a sort; the narrow twin still keeps the key
    // unique under the collation.
    void coveringTwinServesReads()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/C.sqlite");
        writeSqlite(file, R"SQL(
            CREATE TABLE HEADS (CODE TEXT, DAY TEXT, QTY REAL, NOTE TEXT);
            CREATE UNIQUE INDEX HEADS_KEY ON HEADS (CODE, DAY);
            CREATE TABLE ITEMS (CODE TEXT, NAME TEXT, UNIT TEXT);
            CREATE UNIQUE INDEX ITEMS_KEY ON ITEMS (CODE);
            CREATE TABLE LINES (OWNER TEXT, DAY TEXT, PART TEXT, QTY REAL);
            CREATE INDEX LINES_KEY ON LINES (OWNER, DAY, PART);
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
            INSERT INTO HEADS SELECT printf('P-%04d', i), '20050101', i, 'n' FROM n;
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
            INSERT INTO ITEMS SELECT printf('P-%04d', i), 'name', 'PCS' FROM n;
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)
            INSERT INTO LINES SELECT printf('P-%04d', (i - 1) / 3 + 1), '20050101', printf('P-%04d', 500 - i % 497), 1 FROM n;
        )SQL");
        auto driver = data::createEmbeddedDriver();
        driver->open(params(dir, "C"));
        Collect c;
        driver->execute(QStringLiteral("SELECT H.CODE, I.NAME, H.QTY FROM HEADS H, ITEMS I WHERE H.CODE = I.CODE "
                                       "AND H.CODE >= 'p-0499' ORDER BY H.CODE"),
                        30, c);
        QCOMPARE(c.table(), QStringLiteral("P-0499,name,499;P-0500,name,500"));
        try {
            driver->execute(QStringLiteral("INSERT INTO ITEMS VALUES ('p-0001 ', 'twice', 'PCS')"), 30, c);
            QFAIL("a key equal under the collation went in");
        } catch (const data::DataError &e) {
            QCOMPARE(e.number(), 2627);
        }
        driver->close();

        const QString scan = planOf(file, "SELECT H.CODE, H.QTY, H.NOTE, I.NAME, I.UNIT FROM HEADS H, ITEMS I "
                                          "WHERE H.CODE = I.CODE COLLATE TSQL_CI ORDER BY H.CODE COLLATE TSQL_CI");
        QVERIFY2(scan.contains(QLatin1String("SCAN H USING COVERING INDEX tsql_cc_HEADS_KEY"))
                     && scan.contains(QLatin1String("COVERING INDEX tsql_cc_ITEMS_KEY")) && !scan.contains(QLatin1String("TEMP B-TREE")),
                 qPrintable(scan));
        const QString detail = planOf(
            file, "SELECT H.CODE, I.NAME, L.PART, P.NAME, L.QTY FROM HEADS H, ITEMS I, LINES L, ITEMS P "
                  "WHERE H.CODE = I.CODE COLLATE TSQL_CI AND L.OWNER = H.CODE COLLATE TSQL_CI "
                  "AND L.DAY = H.DAY COLLATE TSQL_CI AND L.PART = P.CODE COLLATE TSQL_CI "
                  "AND H.CODE = 'P-0007' COLLATE TSQL_CI AND H.DAY = '20050101' COLLATE TSQL_CI "
                  "ORDER BY H.CODE COLLATE TSQL_CI, H.DAY COLLATE TSQL_CI, L.PART COLLATE TSQL_CI");
        QVERIFY2(detail.contains(QLatin1String("SEARCH P USING COVERING INDEX tsql_cc_ITEMS_KEY"))
                     && !detail.contains(QLatin1String("TEMP B-TREE")),
                 qPrintable(detail));
    }

    // Opening a file waits for none of its twins; its first statement waits
    // for them, and can be cancelled or run out of time meanwhile. Here a
    // write lock another program holds keeps the build waiting.
    void builtInTheBackground()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/C.sqlite");
        writeSqlite(file, R"SQL(
            CREATE TABLE ITEMS (CODE TEXT, NAME TEXT);
            CREATE UNIQUE INDEX ITEMS_KEY ON ITEMS (CODE);
            INSERT INTO ITEMS VALUES ('A', 'a'), ('B', 'b');
        )SQL");
        sqlite3 *other = nullptr;
        sqlite3_open(file.toUtf8().constData(), &other);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        auto driver = data::createEmbeddedDriver();
        driver->open(params(dir, "C")); // returns while the build waits for the lock
        auto second = data::createEmbeddedDriver();
        second->open(params(dir, "C")); // joins the same build
        Collect c;
        try {
            driver->execute(QStringLiteral("SELECT NAME FROM ITEMS WHERE CODE = 'b'"), 1, c);
            QFAIL("the statement did not wait for the twins");
        } catch (const data::DataError &e) {
            QCOMPARE(e.kind(), data::DataError::Kind::TimedOut);
        }
        std::atomic<bool> cancel{false};
        second->setCancelFlag(&cancel);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        try {
            second->execute(QStringLiteral("SELECT NAME FROM ITEMS WHERE CODE = 'b'"), 0, c);
            QFAIL("the wait was not cancelled");
        } catch (const data::DataError &e) {
            QCOMPARE(e.kind(), data::DataError::Kind::Cancelled);
        }
        canceller.join();
        second->setCancelFlag(nullptr);
        QCOMPARE(plainRead(file, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'tsql_c%'"),
                 QStringList{QStringLiteral("0")});

        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        driver->execute(QStringLiteral("SELECT NAME FROM ITEMS WHERE CODE = 'b'"), 30, c);
        QCOMPARE(c.table(), QStringLiteral("b"));
        QCOMPARE(plainRead(file, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'tsql_c%'"),
                 QStringList{QStringLiteral("2")});
        second->execute(QStringLiteral("SELECT count(*) FROM ITEMS"), 30, c);
        QCOMPARE(c.table(), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(CollationIndexes)
#include "tst_embedded_collation_indexes.moc"

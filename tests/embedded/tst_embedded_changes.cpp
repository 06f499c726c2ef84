// Building and changing data in the dialect: typed columns, the server's
// storage rules, row counts, transactions, the statement time limit and
// cancelling a statement.
#include "EngineFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace enginetest;

class EmbeddedChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storageRules_data();
    void storageRules();
    void rowCounts();
    void postingPattern();
    void rollbackUndoes();
    void nestedTransactionsAndErrors();
    void ddl();
    void selectInto();
    void tablesStayPlain();
    void variablesAndRaiserror();
    void statementStops_data();
    void statementStops();
    void cancelledOpen();

private:
    QString one(const QString &sql);
    std::unique_ptr<Folder> m_folder;
    std::unique_ptr<data::Driver> m_d;
};

void EmbeddedChanges::init()
{
    m_folder = std::make_unique<Folder>();
    m_d = m_folder->open(QStringLiteral("A01"));
    Collect c;
    m_d->execute(QStringLiteral("CREATE TABLE T2 (A char(5) NOT NULL PRIMARY KEY, B varchar(3) NULL, C int, "
                                "D decimal(6,2), E datetime, F nvarchar(2), G date, H tinyint, I smallint, J varchar, K varchar(20))"),
                 30, c);
}

void EmbeddedChanges::cleanup()
{
    m_d.reset();
    m_folder.reset();
}

QString EmbeddedChanges::one(const QString &sql)
{
    Collect c;
    try {
        m_d->execute(sql, 30, c);
    } catch (const data::DataError &e) {
        return QStringLiteral("ERR:%1").arg(e.number());
    }
    if (c.results.empty())
        return QStringLiteral("COUNT:%1").arg(c.counts.empty() ? -2 : c.counts.back());
    return c.table();
}

void EmbeddedChanges::storageRules_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("expected");
    QTest::newRow("char pads") << QStringLiteral("INSERT INTO T2 (A) VALUES ('ab')")
                               << QStringLiteral("SELECT '[' + A + ']', DATALENGTH(A) FROM T2") << QStringLiteral("[ab   ],5");
    QTest::newRow("varchar too long") << QStringLiteral("INSERT INTO T2 (A, B) VALUES ('k', 'abcd')") << QString()
                                      << QStringLiteral("ERR:8152");
    QTest::newRow("extra blanks are cut") << QStringLiteral("INSERT INTO T2 (A, B) VALUES ('k     ', 'abc   ')")
                                          << QStringLiteral("SELECT '[' + B + ']' FROM T2") << QStringLiteral("[abc]");
    QTest::newRow("varchar counts code-page bytes") << QStringLiteral("INSERT INTO T2 (A, B) VALUES ('k', '主件')")
                                                    << QString() << QStringLiteral("ERR:8152");
    QTest::newRow("nvarchar counts characters") << QStringLiteral("INSERT INTO T2 (A, F) VALUES ('k', N'主件')")
                                                << QStringLiteral("SELECT F FROM T2") << QStringLiteral("主件");
    QTest::newRow("int from text") << QStringLiteral("INSERT INTO T2 (A, C) VALUES ('k', ' 42 ')")
                                   << QStringLiteral("SELECT C + 1 FROM T2") << QStringLiteral("43");
    QTest::newRow("int from bad text") << QStringLiteral("INSERT INTO T2 (A, C) VALUES ('k', 'x')") << QString()
                                       << QStringLiteral("ERR:245");
    QTest::newRow("decimal rounds") << QStringLiteral("INSERT INTO T2 (A, D) VALUES ('k', 1.005), ('l', 7)")
                                    << QStringLiteral("SELECT D FROM T2 ORDER BY A") << QStringLiteral("1.01;7.00");
    QTest::newRow("decimal overflows") << QStringLiteral("INSERT INTO T2 (A, D) VALUES ('k', 123456)") << QString()
                                       << QStringLiteral("ERR:8115");
    QTest::newRow("datetime") << QStringLiteral("INSERT INTO T2 (A, E, G) VALUES ('k', '20240105', '2024/1/5')")
                              << QStringLiteral("SELECT E, G, CONVERT(varchar(10), E, 111) FROM T2")
                              << QStringLiteral("2024-01-05 00:00:00.000,2024-01-05,2024/01/05");
    QTest::newRow("tinyint and smallint hold their ranges")
        << QStringLiteral("INSERT INTO T2 (A, H, I) VALUES ('k', 255, -32768), ('l', '0', '32767')")
        << QStringLiteral("SELECT H, I, DATALENGTH(H), DATALENGTH(I) FROM T2 ORDER BY A") << QStringLiteral("255,-32768,1,2;0,32767,1,2");
    QTest::newRow("tinyint overflow") << QStringLiteral("INSERT INTO T2 (A, H) VALUES ('k', 256)") << QString()
                                      << QStringLiteral("ERR:220");
    QTest::newRow("tinyint has no negatives") << QStringLiteral("INSERT INTO T2 (A, H) VALUES ('k', -1)") << QString()
                                              << QStringLiteral("ERR:220");
    QTest::newRow("smallint overflow from text") << QStringLiteral("INSERT INTO T2 (A, I) VALUES ('k', '40000')") << QString()
                                                 << QStringLiteral("ERR:244");
    QTest::newRow("smallint overflow from a decimal") << QStringLiteral("INSERT INTO T2 (A, I) VALUES ('k', 32768.5)") << QString()
                                                      << QStringLiteral("ERR:8115");
    QTest::newRow("varchar without a length holds one character")
        << QStringLiteral("INSERT INTO T2 (A, J) VALUES ('k', 'x')") << QStringLiteral("SELECT J, DATALENGTH(J) FROM T2")
        << QStringLiteral("x,1");
    QTest::newRow("varchar without a length refuses two") << QStringLiteral("INSERT INTO T2 (A, J) VALUES ('k', 'xy')") << QString()
                                                          << QStringLiteral("ERR:8152");
    QTest::newRow("float into text as CONVERT writes it")
        << QStringLiteral("INSERT INTO T2 (A, K) VALUES ('k', CAST(1.23456789 AS float)), ('l', 1e10)")
        << QStringLiteral("SELECT K FROM T2 ORDER BY A") << QStringLiteral("1.23457;1e+010");
    QTest::newRow("null into not null") << QStringLiteral("INSERT INTO T2 (A) VALUES (NULL)") << QString()
                                        << QStringLiteral("ERR:515");
    QTest::newRow("duplicate key") << QStringLiteral("INSERT INTO T2 (A) VALUES ('k'), ('k')") << QString()
                                   << QStringLiteral("ERR:2627");
    QTest::newRow("key unique under the collation") << QStringLiteral("INSERT INTO T2 (A) VALUES ('k'), ('K ')") << QString()
                                                    << QStringLiteral("ERR:2627");
    QTest::newRow("more values than columns") << QStringLiteral("INSERT INTO T2 (A) VALUES ('k', 1)") << QString()
                                              << QStringLiteral("ERR:110");
    QTest::newRow("fewer values than columns") << QStringLiteral("INSERT INTO T2 (A, B) VALUES ('k')") << QString()
                                               << QStringLiteral("ERR:109");
    QTest::newRow("unknown column") << QStringLiteral("INSERT INTO T2 (Z) VALUES ('k')") << QString()
                                    << QStringLiteral("ERR:207");
    QTest::newRow("insert select") << QStringLiteral("INSERT INTO T2 (A, B) SELECT MC001, MC004 FROM KVTMC WHERE MC001 LIKE 'C%'")
                                   << QStringLiteral("SELECT A, B FROM T2 ORDER BY A") << QStringLiteral("C-1  ,PCS;C-2  ,KG");
}

void EmbeddedChanges::storageRules()
{
    QFETCH(QString, insert);
    QFETCH(QString, select);
    QFETCH(QString, expected);
    const QString r = one(insert);
    if (expected.startsWith(QLatin1String("ERR:"))) {
        QCOMPARE(r, expected);
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM T2")), QStringLiteral("0"));
        return;
    }
    QVERIFY2(r.startsWith(QLatin1String("COUNT:")), qPrintable(r));
    QCOMPARE(one(select), expected);
}

void EmbeddedChanges::rowCounts()
{
    Collect c;
    m_d->execute(lines({QStringLiteral("INSERT INTO T2 (A, C) VALUES ('a', 1), ('b', 2), ('c', 3)"),
                        QStringLiteral("UPDATE T2 SET C = C + 10 WHERE C >= 2"),
                        QStringLiteral("DELETE FROM T2 WHERE A = 'A'"),
                        QStringLiteral("SELECT @@ROWCOUNT AS n"),
                        QStringLiteral("SET NOCOUNT ON"),
                        QStringLiteral("UPDATE T2 SET C = 0")}),
                 30, c);
    // Every statement without rows reports once; SET and a count under NOCOUNT give -1.
    QCOMPARE(c.counts, (std::vector<qint64>{3, 2, 1, -1, -1}));
    QCOMPARE(c.column(0), QStringList{QStringLiteral("1")});
    QCOMPARE(one(QStringLiteral("SELECT C FROM T2 ORDER BY A")), QStringLiteral("0;0"));
}

void EmbeddedChanges::postingPattern()
{
    one(QStringLiteral("INSERT INTO T2 (A, B) VALUES ('a', 'x')"));
    // Optimistic update of one row: commit only when exactly one row changed.
    const QString post = lines({QStringLiteral("BEGIN TRANSACTION"),
                                QStringLiteral("UPDATE T2 SET B = 'y' WHERE A = 'a' AND B = '%1'"),
                                QStringLiteral("IF @@ROWCOUNT <> 1 BEGIN ROLLBACK TRANSACTION; RAISERROR('Row changed by another user', 16, 1) END"),
                                QStringLiteral("ELSE COMMIT TRANSACTION")});
    Collect c;
    m_d->execute(post.arg(QStringLiteral("x")), 30, c);
    QCOMPARE(c.counts, (std::vector<qint64>{-1, 1, -1}));
    QCOMPARE(one(QStringLiteral("SELECT B FROM T2")), QStringLiteral("y"));
    try {
        Collect again;
        m_d->execute(post.arg(QStringLiteral("x")), 30, again);
        QFAIL("a stale update went through");
    } catch (const data::DataError &e) {
        QCOMPARE(e.number(), 50000);
        QCOMPARE(e.message(), QStringLiteral("Row changed by another user"));
    }
    QCOMPARE(one(QStringLiteral("SELECT @@TRANCOUNT")), QStringLiteral("0"));
    QCOMPARE(one(QStringLiteral("SELECT B FROM T2")), QStringLiteral("y"));
}

void EmbeddedChanges::rollbackUndoes()
{
    one(QStringLiteral("INSERT INTO T2 (A) VALUES ('a')"));
    QCOMPARE(one(lines({QStringLiteral("BEGIN TRAN"), QStringLiteral("DELETE FROM T2"), QStringLiteral("ROLLBACK")})),
             QStringLiteral("COUNT:-1"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM T2")), QStringLiteral("1"));
    // Another connection sees committed changes only.
    auto other = m_folder->open(QStringLiteral("A01"));
    one(QStringLiteral("BEGIN TRANSACTION; INSERT INTO T2 (A) VALUES ('b')"));
    Collect c;
    other->execute(QStringLiteral("SELECT COUNT(*) FROM T2"), 30, c);
    QCOMPARE(c.column(0), QStringList{QStringLiteral("1")});
    one(QStringLiteral("COMMIT"));
    Collect d;
    other->execute(QStringLiteral("SELECT COUNT(*) FROM T2"), 30, d);
    QCOMPARE(d.column(0), QStringList{QStringLiteral("2")});
}

void EmbeddedChanges::nestedTransactionsAndErrors()
{
    QCOMPARE(one(QStringLiteral("COMMIT")), QStringLiteral("ERR:3902"));
    QCOMPARE(one(QStringLiteral("ROLLBACK")), QStringLiteral("ERR:3903"));
    QCOMPARE(one(QStringLiteral("BEGIN TRAN; BEGIN TRAN; SELECT @@TRANCOUNT")), QStringLiteral("2"));
    QCOMPARE(one(QStringLiteral("COMMIT; SELECT @@TRANCOUNT")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("ROLLBACK; SELECT @@TRANCOUNT")), QStringLiteral("0"));
    // A failing statement inside a transaction leaves it open, as on the server.
    QCOMPARE(one(QStringLiteral("BEGIN TRAN; INSERT INTO T2 (A, C) VALUES ('a', 'x')")), QStringLiteral("ERR:245"));
    QCOMPARE(one(QStringLiteral("SELECT @@TRANCOUNT")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK")), QStringLiteral("COUNT:-1"));
    QCOMPARE(one(QStringLiteral("SELECT @@TRANCOUNT")), QStringLiteral("0"));
    // With XACT_ABORT on, the error rolls the transaction back.
    QCOMPARE(one(QStringLiteral("SET XACT_ABORT ON; BEGIN TRAN; INSERT INTO T2 (A) VALUES ('z'); INSERT INTO T2 (A, C) VALUES ('y', 'x')")),
             QStringLiteral("ERR:245"));
    QCOMPARE(one(QStringLiteral("SELECT @@TRANCOUNT, COUNT(*) FROM T2")), QStringLiteral("0,0"));
    // Options that would change results are refused, not ignored.
    QCOMPARE(one(QStringLiteral("SET ROWCOUNT 10")), QStringLiteral("ERR:0"));
    QCOMPARE(one(QStringLiteral("SET LANGUAGE Deutsch")), QStringLiteral("ERR:0"));
    QCOMPARE(one(QStringLiteral("SET ROWCOUNT 0; SET LOCK_TIMEOUT -1; SET TRANSACTION ISOLATION LEVEL READ COMMITTED; SELECT 1")),
             QStringLiteral("1"));
}

void EmbeddedChanges::ddl()
{
    QCOMPARE(one(QStringLiteral("CREATE TABLE T2 (X int)")), QStringLiteral("ERR:2714"));
    QCOMPARE(one(QStringLiteral("CREATE TABLE T3 (X widget)")), QStringLiteral("ERR:2715"));
    QCOMPARE(one(QStringLiteral("DROP TABLE T9")), QStringLiteral("ERR:3701"));
    QCOMPARE(one(QStringLiteral("DROP TABLE IF EXISTS T9")), QStringLiteral("COUNT:-1"));
    QCOMPARE(one(QStringLiteral("CREATE INDEX IX_T2_B ON T2 (B, C)")), QStringLiteral("COUNT:-1"));
    QCOMPARE(one(QStringLiteral("CREATE INDEX IX_T2_Z ON T2 (Z)")), QStringLiteral("ERR:1911"));
    QCOMPARE(one(QStringLiteral("CREATE TABLE [dbo].[T 3] ([a b] nvarchar(max), PRIMARY KEY ([a b]))")), QStringLiteral("COUNT:-1"));
    QCOMPARE(one(QStringLiteral("INSERT [T 3] VALUES (N'x'); SELECT [a b] FROM dbo.[T 3]")), QStringLiteral("x"));
    QCOMPARE(one(QStringLiteral("DROP TABLE T2; SELECT * FROM T2")), QStringLiteral("ERR:208"));
    // Other databases by three-part names.
    QCOMPARE(one(QStringLiteral("CREATE TABLE Vostra.dbo.N1 (X int); INSERT INTO Vostra.dbo.N1 VALUES (5); "
                                "SELECT X FROM Vostra..N1")),
             QStringLiteral("5"));
    QCOMPARE(m_d->currentDatabase(), QStringLiteral("A01"));
    // A transaction may reach a database the session has not opened yet.
    auto fresh = m_folder->open(QStringLiteral("A01"));
    Collect c;
    fresh->execute(QStringLiteral("BEGIN TRAN; INSERT INTO Vostra.dbo.N1 VALUES (6); USE Vostra; SELECT COUNT(*) FROM N1; COMMIT"), 30, c);
    QCOMPARE(c.column(0), QStringList{QStringLiteral("2")});
    // Identity columns number the rows.
    QCOMPARE(one(QStringLiteral("CREATE TABLE I1 (Id int IDENTITY(1,1) PRIMARY KEY, S varchar(5)); INSERT INTO I1 (S) VALUES ('a'); "
                                "INSERT INTO I1 (S) VALUES ('b'); SELECT SCOPE_IDENTITY()")),
             QStringLiteral("2"));
}

void EmbeddedChanges::selectInto()
{
    QCOMPARE(one(QStringLiteral("INSERT INTO T2 (A, B, C, D) VALUES ('a', 'x', 1, 1.5), ('b', NULL, 2, 2.25)")), QStringLiteral("COUNT:2"));
    // The new table takes the columns' names and types, and reports its rows.
    QCOMPARE(one(QStringLiteral("SELECT A, B, C * 2 AS C2, D INTO #copy FROM T2 WHERE C > 0")), QStringLiteral("COUNT:2"));
    QCOMPARE(one(QStringLiteral("SELECT '[' + A + ']', B, C2, D FROM #copy ORDER BY A")),
             QStringLiteral("[a    ],x,2,1.50;[b    ],NULL,4,2.25"));
    QCOMPARE(one(QStringLiteral("INSERT INTO #copy (A, B) VALUES ('c', 'long')")), QStringLiteral("ERR:8152"));
    QCOMPARE(one(QStringLiteral("SELECT A INTO #copy FROM T2")), QStringLiteral("ERR:2714"));
    QCOMPARE(one(QStringLiteral("SELECT A, 1 INTO #unnamed FROM T2")), QStringLiteral("ERR:1038"));
    QCOMPARE(one(QStringLiteral("SELECT A, A INTO #twice FROM T2")), QStringLiteral("ERR:2705"));
    QCOMPARE(one(QStringLiteral("SELECT A FROM T2 UNION SELECT B INTO #late FROM T2")), QStringLiteral("ERR:196"));
    // A row that fails leaves no table behind.
    QCOMPARE(one(QStringLiteral("SELECT A, 10 / (C - 2) AS Q INTO #broken FROM T2")), QStringLiteral("ERR:8134"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM #broken")), QStringLiteral("ERR:208"));
    QCOMPARE(one(QStringLiteral("SELECT A INTO Kept FROM T2 WHERE A = 'b'; SELECT A FROM Kept; DROP TABLE Kept")), QStringLiteral("b    "));
    // A temporary table lives on in the session's later batches until it
    // is dropped; one batch makes it once, even with a DROP between.
    QCOMPARE(one(QStringLiteral("SELECT A INTO #two FROM #copy WHERE A = 'b'; SELECT COUNT(*) FROM #copy, #two")), QStringLiteral("2"));
    QCOMPARE(one(QStringLiteral("DROP TABLE #copy, #two; SELECT COUNT(*) FROM #two")), QStringLiteral("ERR:208"));
    QCOMPARE(one(QStringLiteral("SELECT A INTO #copy FROM T2 WHERE A = 'a'; SELECT A FROM #copy")), QStringLiteral("a    "));
    QCOMPARE(one(QStringLiteral("DROP TABLE #copy; SELECT A INTO #copy FROM T2; SELECT COUNT(*) FROM #copy")), QStringLiteral("2"));
    QCOMPARE(one(QStringLiteral("SELECT A INTO #once FROM T2; DROP TABLE #once; SELECT A INTO #once FROM T2")), QStringLiteral("ERR:2714"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM #once")), QStringLiteral("ERR:208"));
    auto other = m_folder->open(QStringLiteral("A01"));
    Collect elsewhere;
    QVERIFY_THROWS_EXCEPTION(data::DataError, other->execute(QStringLiteral("SELECT COUNT(*) FROM #copy"), 30, elsewhere));
    QCOMPARE(one(QStringLiteral("CREATE TABLE #n (x int); DROP TABLE #n; CREATE TABLE #n (y int)")), QStringLiteral("ERR:2714"));
    // INSERT without a column list must give every column.
    QCOMPARE(one(QStringLiteral("INSERT INTO T2 VALUES ('z', 'y')")), QStringLiteral("ERR:213"));
    QCOMPARE(one(QStringLiteral("INSERT INTO T2 SELECT A FROM T2")), QStringLiteral("ERR:213"));
}

void EmbeddedChanges::tablesStayPlain()
{
    one(QStringLiteral("CREATE INDEX IX_T2_B ON T2 (B)"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2((m_folder->path() + QStringLiteral("/A01.sqlite")).toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT group_concat(sql, ' ') FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    const QString schema = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // No table definition names the engine's collation; only its indexes do.
    QVERIFY2(schema.contains(QLatin1String("T2")) && !schema.contains(QLatin1String("TSQL"), Qt::CaseInsensitive),
             qPrintable(schema));
    // A plain SQLite client reads the table the engine made, and writes
    // one without keys on text.
    QCOMPARE(sqlite3_exec(db, "SELECT A, B FROM T2", nullptr, nullptr, nullptr), SQLITE_OK);
    one(QStringLiteral("CREATE TABLE T4 (N int PRIMARY KEY, S varchar(10))"));
    QCOMPARE(sqlite3_exec(db, "INSERT INTO T4 (N, S) VALUES (1, 'q')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(one(QStringLiteral("SELECT S FROM T4 WHERE N = 1")), QStringLiteral("q"));
}

void EmbeddedChanges::variablesAndRaiserror()
{
    QCOMPARE(one(QStringLiteral("DECLARE @n int = 5; SET @n = @n * 2; SELECT @n + 1")), QStringLiteral("11"));
    QCOMPARE(one(QStringLiteral("DECLARE @s varchar(10); SELECT ISNULL(@s, 'none')")), QStringLiteral("none"));
    QCOMPARE(one(QStringLiteral("SET @undeclared = 1")), QStringLiteral("ERR:137"));
    QCOMPARE(one(QStringLiteral("THROW 50001, 'stop', 1")), QStringLiteral("ERR:50001"));
    QCOMPARE(one(QStringLiteral("RAISERROR('just a note', 10, 1); SELECT 1")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("IF EXISTS (SELECT 1 FROM KVTMF WHERE MF001 = 'hxt-r4415') SELECT 'yes' ELSE SELECT 'no'")),
             QStringLiteral("yes"));
}

// A cross join of a billion rows, stopped by its time limit or by a cancel
// from another thread (as the wait dialog's 取消 does); the session then
// runs the next statement.
void EmbeddedChanges::statementStops_data()
{
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("time limit") << 1 << false << int(data::DataError::Kind::TimedOut)
                                << QStringLiteral("Query timeout expired");
    QTest::newRow("cancel") << 0 << true << int(data::DataError::Kind::Cancelled)
                            << data::DataError::cancelled().message();
}

void EmbeddedChanges::statementStops()
{
    QFETCH(int, timeoutSeconds);
    QFETCH(bool, cancel);
    QFETCH(int, kind);
    QFETCH(QString, message);
    one(QStringLiteral("CREATE TABLE Big (N int)"));
    QStringList values;
    for (int i = 0; i < 1000; ++i)
        values << QStringLiteral("(%1)").arg(i);
    one(QStringLiteral("INSERT INTO Big VALUES ") + values.join(QLatin1Char(',')));

    std::atomic<bool> flag{false};
    std::atomic<qint64> raisedAt{-1};
    QElapsedTimer t;
    t.start();
    m_d->setCancelFlag(&flag);
    std::thread canceller;
    if (cancel)
        canceller = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            raisedAt = t.elapsed();
            flag = true;
        });
    Collect c;
    try {
        m_d->execute(QStringLiteral("SELECT COUNT(*) FROM Big a, Big b, Big c WHERE a.N + b.N + c.N = -1"),
                     timeoutSeconds, c);
        QFAIL("the statement ran to its end");
    } catch (const data::DataError &e) {
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(e.message(), message);
    }
    const qint64 endedAt = t.elapsed();
    if (canceller.joinable())
        canceller.join();
    m_d->setCancelFlag(nullptr);
    QVERIFY2(endedAt < 5000, qPrintable(QString::number(endedAt)));
    if (cancel)
        QVERIFY2(endedAt - raisedAt < 500, qPrintable(QString::number(endedAt - raisedAt)));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM Big")), QStringLiteral("1000"));
}

// An open that a cancel was asked for during leaves no session behind.
void EmbeddedChanges::cancelledOpen()
{
    auto d = data::createEmbeddedDriver();
    std::atomic<bool> flag{true};
    d->setCancelFlag(&flag);
    data::ConnectParams p;
    p.dataSource = m_folder->path();
    p.database = QStringLiteral("A01");
    try {
        d->open(p);
        QFAIL("opened");
    } catch (const data::DataError &e) {
        QCOMPARE(e.kind(), data::DataError::Kind::Cancelled);
    }
    QVERIFY(!d->isOpen());
    flag = false;
    d->open(p);
    QVERIFY(d->isOpen());
    d->setCancelFlag(nullptr);
}

QTEST_GUILESS_MAIN(EmbeddedChanges)
#include "tst_embedded_changes.moc"

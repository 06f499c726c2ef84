// The demo data generator: the files hold exactly the fixed rows, the cases
// other tests rely on are present, the tables stay plain SQLite, and the
// scale option gives the asked-for number of headers, also from the command
// line. Read back with the sqlite3 C API, independent of the embedded engine.

#include "DemoData.h"
#include "DemoRows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <optional>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::optional<std::string>>;

class Db {
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Db() { sqlite3_close(m_db); }
    bool isOpen() const { return m_db != nullptr; }

    // All rows of a statement; a failing statement gives one row holding the error text.
    std::vector<Row> rows(const char *sql) const
    {
        std::vector<Row> out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            out.push_back({std::string("error: ") + sqlite3_errmsg(m_db)});
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    row.emplace_back(std::nullopt);
                else if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT) // quantities, as written
                    row.emplace_back(QByteArray::number(sqlite3_column_double(stmt, i), 'g', 15).toStdString());
                else
                    row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    qint64 number(const char *sql) const
    {
        const std::vector<Row> r = rows(sql);
        if (r.size() != 1 || r[0].empty() || !r[0][0])
            return -1;
        bool ok = false;
        const qint64 n = QByteArray::fromStdString(*r[0][0]).toLongLong(&ok);
        return ok ? n : -1;
    }

private:
    sqlite3 *m_db = nullptr;
};

QString show(const Row &row)
{
    QStringList parts;
    for (const auto &cell : row)
        parts << (cell ? QLatin1Char('[') + QString::fromStdString(*cell) + QLatin1Char(']') : QStringLiteral("null"));
    return parts.join(QLatin1Char(' '));
}

template <typename T, typename Fields>
void compareTable(const Db &db, const char *sql, demo::Table<T> expected, Fields fields)
{
    const std::vector<Row> actual = db.rows(sql);
    QCOMPARE(int(actual.size()), expected.count);
    int i = 0;
    for (const T &r : expected) {
        Row want;
        for (const char *v : fields(r))
            want.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
        QCOMPARE(show(actual[std::size_t(i)]), show(want));
        ++i;
    }
}

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const demo::WriteSummary s = demo::writeDemoData(m_dir.path().toStdString());
        QCOMPARE(s.headers, qint64(demo::table(demo::A01Headers).count));
        // Written twice: existing files are replaced, not appended to.
        demo::writeDemoData(m_dir.path().toStdString());
    }

    void fixedRowsAreStoredExactly()
    {
        using namespace demo;
        Db sys(file(QStringLiteral("RNQSYS"))), a01(file(QStringLiteral("A01"))), vostra(file(QStringLiteral("Vostra")));
        QVERIFY(sys.isOpen() && a01.isOpen() && vostra.isOpen());
        compareTable(sys, "SELECT * FROM RNQMB ORDER BY rowid", table(Companies),
                     [](const CompanyRow &r) { return std::vector{r.MB001, r.MB002, r.MB003}; });
        compareTable(sys, "SELECT * FROM ADMMD ORDER BY rowid", table(FieldDescriptions),
                     [](const FieldDescriptionRow &r) { return std::vector{r.MD001, r.MD002, r.MD003, r.MD004}; });
        auto item = [](const ItemRow &r) { return std::vector{r.MC001, r.MC002, r.MC003, r.MC004, r.MC005, r.MC006}; };
        auto header = [](const HeaderRow &r) {
            return std::vector{r.MF001, r.MF002, r.MF003, r.MF004, r.MF005, r.MF006, r.MF007, r.MF008};
        };
        auto line = [](const LineRow &r) {
            return std::vector{r.MG001, r.MG002, r.MG003, r.MG004, r.MG005, r.MG006, r.MG007, r.MG008, r.MG009};
        };
        compareTable(a01, "SELECT * FROM KVTMC ORDER BY rowid", table(A01Items), item);
        compareTable(a01, "SELECT * FROM KVTMF ORDER BY rowid", table(A01Headers), header);
        compareTable(a01, "SELECT * FROM KVTMG ORDER BY rowid", table(A01Lines), line);
        compareTable(vostra, "SELECT * FROM KVTMC ORDER BY rowid", table(VostraItems), item);
        compareTable(vostra, "SELECT * FROM KVTMF ORDER BY rowid", table(VostraHeaders), header);
        compareTable(vostra, "SELECT * FROM KVTMG ORDER BY rowid", table(VostraLines), line);
        QVERIFY(!QFile::exists(file(QStringLiteral("B02"))));
    }

    // Each case the windows' tests rely on, as a count that must hold. The
    // comparisons here are SQLite's own (binary, blanks significant), so
    // they check the stored bytes, not the engine's rules.
    void casesArePresent_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected"); // the first column of the one row
        auto add = [](const char *name, const char *db, const char *sql, auto expected) {
            QString text;
            if constexpr (std::is_integral_v<decltype(expected)>)
                text = QString::number(expected);
            else
                text = QString::fromUtf8(expected);
            QTest::newRow(name) << QString::fromLatin1(db) << QString::fromUtf8(sql) << text;
        };
        add("A01 code with trailing blanks", "RNQSYS", "SELECT count(*) FROM RNQMB WHERE MB001='A01   '", 1);
        add("no exact A01 code", "RNQSYS", "SELECT count(*) FROM RNQMB WHERE MB001='A01'", 0);
        add("Vostra and B02", "RNQSYS", "SELECT count(*) FROM RNQMB WHERE MB001 IN ('Vostra','B02')", 2);
        add("short name with apostrophe", "RNQSYS", "SELECT count(*) FROM RNQMB WHERE MB002 LIKE '%''%'", 1);
        add("shared short name, A01 first", "RNQSYS",
            "SELECT MB001='A01   ' FROM RNQMB WHERE MB002 IN (SELECT MB002 FROM RNQMB GROUP BY MB002 "
            "HAVING count(*)=2) ORDER BY rowid LIMIT 1", 1);
        add("field descriptions of KVTMF,KVTMC", "RNQSYS", "SELECT count(*) FROM ADMMD WHERE MD001='KVTMF,KVTMC'", 12);
        add("field codes with blanks around", "RNQSYS",
            "SELECT count(*) FROM ADMMD WHERE MD001='KVTMF,KVTMC' AND MD003<>trim(MD003)", 3);
        add("headers of HXT-R4415", "A01", "SELECT count(*) FROM KVTMF WHERE MF001='HXT-R4415'", 2);
        add("header with exactly three lines", "A01",
            "SELECT count(*) FROM KVTMG WHERE MG001='HXT-R4415' AND MG009='20050401'", 3);
        add("header without lines", "A01",
            "SELECT count(*) FROM KVTMF WHERE NOT EXISTS (SELECT 1 FROM KVTMG WHERE rtrim(MG001,' ')=rtrim(MF001,' ') "
            "AND MG009=MF008)", 1);
        add("main item without item row", "A01",
            "SELECT count(*) FROM KVTMF WHERE rtrim(MF001,' ') NOT IN (SELECT rtrim(MC001,' ') FROM KVTMC)", 1);
        add("component without item row", "A01",
            "SELECT count(*) FROM KVTMG WHERE rtrim(MG002,' ') NOT IN (SELECT rtrim(MC001,' ') FROM KVTMC)", 1);
        add("MF007 1, 2, 3 and 4", "A01", "SELECT count(DISTINCT MF007) FROM KVTMF WHERE MF007 IN ('1','2','3','4')", 4);
        add("MC006 Y N y n empty", "A01", "SELECT count(DISTINCT MC006) FROM KVTMC WHERE MC006 IN ('Y','N','y','n','')", 5);
        add("MC006 null", "A01", "SELECT count(*) > 0 FROM KVTMC WHERE MC006 IS NULL", 1);
        add("MD006 of one header: Y N y", "A01",
            "SELECT group_concat(MC006,'') FROM (SELECT MC006 FROM KVTMG, KVTMC WHERE MG002=MC001 AND "
            "MG001='HXT-R4415' AND MG009='20050401' ORDER BY MG002)", "YNy");
        add("item padded with blanks", "A01", "SELECT count(*) FROM KVTMF WHERE MF001='P-100   '", 1);
        add("component padded with blanks", "A01", "SELECT count(*) FROM KVTMG WHERE MG002='M-2001  '", 1);
        add("item padded with a tab", "A01", "SELECT count(*) FROM KVTMF WHERE MF001=char(80,45,49,48,53,9)", 1);
        add("item with apostrophe", "A01", "SELECT count(*) FROM KVTMF WHERE MF001='MX-12''A'", 1);
        add("MF004 as eight digits", "A01", "SELECT MF004 GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]' FROM KVTMF "
            "WHERE MF001='HXT-R4415' AND MF008='20050401'", 1);
        add("items starting with P-1", "A01", "SELECT count(*) FROM KVTMF WHERE MF001 LIKE 'P-1%'", 6);
        add("Vostra's own HXT-R4415", "Vostra", "SELECT count(*) FROM KVTMF WHERE MF001='HXT-R4415' AND MF008='20060110'", 1);
        add("Vostra has no A01 header", "Vostra", "SELECT count(*) FROM KVTMF WHERE MF008='20050401'", 0);
    }
    void casesArePresent()
    {
        QFETCH(QString, database);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Db db(file(database));
        QVERIFY(db.isOpen());
        const std::vector<Row> r = db.rows(sql.toUtf8().constData());
        QCOMPARE(int(r.size()), 1);
        QCOMPARE(show(r[0]), QLatin1Char('[') + expected + QLatin1Char(']'));
    }

    // Other SQLite tools must read the files: no table definition may name a
    // collation or a function of the program's own.
    void tablesArePlain_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("RNQSYS") << QStringLiteral("RNQSYS");
        QTest::newRow("A01") << QStringLiteral("A01");
        QTest::newRow("Vostra") << QStringLiteral("Vostra");
    }
    void tablesArePlain()
    {
        QFETCH(QString, database);
        Db db(file(database));
        QVERIFY(db.isOpen());
        QCOMPARE(db.number("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE%' OR sql LIKE '%(%(%'"), 0);
        QVERIFY(db.number("SELECT count(*) FROM sqlite_master WHERE type='table'") >= 2);
        QCOMPARE(db.number("SELECT count(*) FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type='table' AND p.type NOT IN ('TEXT', 'REAL')"),
                 0);
        QCOMPARE(db.rows("PRAGMA integrity_check").at(0).at(0).value_or(""), std::string("ok"));
    }

    void scaleData()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const qint64 n = 5003;
        QElapsedTimer timer;
        timer.start();
        const demo::WriteSummary s = demo::writeDemoData(dir.path().toStdString(), n);
        QCOMPARE(s.headers, n);
        Db db(dir.filePath(QStringLiteral("A01.sqlite")));
        QCOMPARE(db.number("SELECT count(*) FROM KVTMF"), n);
        QCOMPARE(db.number("SELECT count(*) FROM (SELECT DISTINCT MF001, MF008 FROM KVTMF)"), n);
        const qint64 lines = db.number("SELECT count(*) FROM KVTMG");
        QCOMPARE(lines, s.lines);
        QVERIFY2(lines > n * 27 / 10 && lines < n * 33 / 10, qPrintable(QString::number(lines)));
        // Every line belongs to a header.
        QCOMPARE(db.number("SELECT count(*) FROM KVTMG WHERE NOT EXISTS (SELECT 1 FROM KVTMF WHERE MF001=MG001 "
                           "AND MF008=MG009)"),
                 0);
        // Most headers join their item; a few do not, as in the fixed data.
        const qint64 joined = db.number("SELECT count(*) FROM KVTMF, KVTMC WHERE MF001=MC001");
        QVERIFY2(joined < n && joined > n * 99 / 100, qPrintable(QString::number(joined)));
        QVERIFY(db.number("SELECT count(*) FROM KVTMF WHERE MF001 LIKE 'P-1%'") > 0);
        QCOMPARE(db.number("SELECT count(DISTINCT MF007) FROM KVTMF"), 4);
        // The browse join walks the key indexes instead of sorting.
        const std::vector<Row> plan = db.rows(
            "EXPLAIN QUERY PLAN SELECT MF001 FROM KVTMF, KVTMC WHERE MF001=MC001 ORDER BY MF001");
        for (const Row &r : plan)
            QVERIFY2(r.back().value_or("").find("TEMP B-TREE") == std::string::npos, r.back()->c_str());
        // Company Vostra and the system database keep the demo content.
        Db vostra(dir.filePath(QStringLiteral("Vostra.sqlite")));
        QCOMPARE(vostra.number("SELECT count(*) FROM KVTMF"), qint64(demo::table(demo::VostraHeaders).count));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("RNQSYS.sqlite"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("A01.sqlite.tmp"))));
    }

    // The benchmarks' structure: a BOM of the asked-for depth and breadth whose
    // every header and line is in force from 20000101, and one component in
    // the newest header of the asked-for number of main items.
    void multiLevelScaleData()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        demo::MultiLevel shape;
        shape.levels = 4;
        shape.fanout = 3;
        shape.sharedBy = 25;
        const demo::WriteSummary s = demo::writeDemoData(dir.path().toStdString(), 200, shape);
        QCOMPARE(s.headers, qint64(200 + 1 + 3 + 9 + 27));
        Db db(dir.filePath(QStringLiteral("A01.sqlite")));
        QCOMPARE(db.number("SELECT count(*) FROM KVTMG WHERE MG001 LIKE 'ML-%'"), qint64(3 + 9 + 27 + 81));
        // Each level's sub-assemblies are the lines of the level above, one header each.
        QCOMPARE(db.number("SELECT count(*) FROM KVTMG WHERE MG002 LIKE 'ML-%' AND NOT EXISTS "
                           "(SELECT 1 FROM KVTMF WHERE MF001 = MG002)"),
                 0);
        QCOMPARE(db.number("SELECT count(*) FROM KVTMG WHERE MG001 LIKE 'ML-3-%' AND MG002 LIKE 'C-%'"), qint64(81));
        QCOMPARE(db.number("SELECT count(*) FROM KVTMF WHERE MF001 LIKE 'ML-%' AND MF008 <> '20000101'"), 0);
        // C-SHARED: on the newest header of 25 distinct main items.
        QCOMPARE(db.number("SELECT count(DISTINCT MG001) FROM KVTMG WHERE MG002 = 'C-SHARED' AND MG009 = "
                           "(SELECT max(MF008) FROM KVTMF WHERE MF001 = MG001)"),
                 qint64(25));
        QCOMPARE(db.number("SELECT count(*) FROM KVTMC WHERE MC001 IN ('C-SHARED', 'ML-TOP')"), qint64(2));
    }

    // The generator's command line: the folder, and --headers before or after it.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args"); // "DIR": the folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<qint64>("headers"); // in A01, when written
        const QString dir = QStringLiteral("DIR"), headers = QStringLiteral("--headers");
        QTest::newRow("demo rows") << QStringList{dir} << 0 << qint64(demo::table(demo::A01Headers).count);
        QTest::newRow("headers after") << QStringList{dir, headers, QStringLiteral("7")} << 0 << qint64(7);
        QTest::newRow("headers before") << QStringList{headers, QStringLiteral("7"), dir} << 0 << qint64(7);
        QTest::newRow("no folder") << QStringList{headers, QStringLiteral("7")} << 2 << qint64(-1);
        QTest::newRow("two folders") << QStringList{dir, QStringLiteral("other")} << 2 << qint64(-1);
        QTest::newRow("no header count") << QStringList{dir, headers, QStringLiteral("0")} << 2 << qint64(-1);
        QTest::newRow("unknown option") << QStringList{dir, QStringLiteral("--header"), QStringLiteral("7")} << 2
                                        << qint64(-1);
        const QString levels = QStringLiteral("--levels"), fanout = QStringLiteral("--fanout");
        QTest::newRow("levels and fanout: 1 + 3 + 9 headers more")
            << QStringList{dir, headers, QStringLiteral("20"), levels, QStringLiteral("3"), fanout, QStringLiteral("3")}
            << 0 << qint64(33);
        QTest::newRow("levels without fanout") << QStringList{dir, headers, QStringLiteral("20"), levels, QStringLiteral("3")}
                                               << 2 << qint64(-1);
        QTest::newRow("levels on the demo rows") << QStringList{dir, levels, QStringLiteral("3"), fanout, QStringLiteral("3")}
                                                 << 2 << qint64(-1);
        QTest::newRow("too many nodes")
            << QStringList{dir, headers, QStringLiteral("20"), levels, QStringLiteral("8"), fanout, QStringLiteral("10")}
            << 2 << qint64(-1);
        QTest::newRow("shared by more items than there are")
            << QStringList{dir, headers, QStringLiteral("20"), QStringLiteral("--shared"), QStringLiteral("21")} << 2
            << qint64(-1);
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(qint64, headers);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        args.replaceInStrings(QRegularExpression(QStringLiteral("^DIR$")), folder);
        QProcess p;
        p.start(QStringLiteral(QKV_BINARY_DIR "/bin/qkvtbom-demo-data"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), exitCode);
        if (exitCode != 0) {
            QVERIFY(p.readAllStandardError().contains("usage: qkvtbom-demo-data DIR [--headers N"));
            QVERIFY(!QFile::exists(folder));
            return;
        }
        Db db(folder + QStringLiteral("/A01.sqlite"));
        QCOMPARE(db.number("SELECT count(*) FROM KVTMF"), headers);
    }

private:
    QString file(const QString &database) const { return m_dir.filePath(database + QStringLiteral(".sqlite")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_tools_demodata.moc"

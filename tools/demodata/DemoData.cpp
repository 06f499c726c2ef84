#include "DemoData.h"

#include "DemoRows.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {

namespace {

namespace fs = std::filesystem;

class Database {
public:
    explicit Database(const fs::path &path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw std::runtime_error("cannot create " + path.string() + ": " + message);
        }
        // Nothing to protect while the file is still under its temporary name.
        exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(std::string(sql) + ": " + message);
        }
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// A prepared INSERT; add() binds one row (nullptr binds null) and runs it.
class Inserter {
public:
    Inserter(Database &db, const char *table, int columns) : m_db(db.handle()), m_columns(columns)
    {
        std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
        for (int i = 0; i < columns; ++i)
            sql += i ? ",?" : "?";
        sql += ")";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
    }
    ~Inserter() { sqlite3_finalize(m_stmt); }
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    void add(std::initializer_list<const char *> values)
    {
        int i = 1;
        for (const char *v : values) {
            if (v)
                sqlite3_bind_text(m_stmt, i, v, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(m_stmt, i);
            ++i;
        }
        if (i - 1 != m_columns)
            throw std::logic_error("wrong number of values");
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error(std::string("insert: ") + sqlite3_errmsg(m_db));
        sqlite3_reset(m_stmt);
        ++m_count;
    }

    std::int64_t count() const { return m_count; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    int m_columns;
    std::int64_t m_count = 0;
};

// Plain tables with TEXT columns (REAL for the quantities, which the grids
// align right), readable by any SQLite tool; the key
// indexes are made after the rows are in, which is faster than keeping them
// up to date row by row.
void createCompanyTables(Database &db)
{
    db.exec("CREATE TABLE KVTMF (MF001 TEXT, MF002 REAL, MF003 TEXT, MF004 TEXT, MF005 TEXT,"
            " MF006 TEXT, MF007 TEXT, MF008 TEXT);"
            "CREATE TABLE KVTMC (MC001 TEXT, MC002 TEXT, MC003 TEXT, MC004 TEXT, MC005 TEXT,"
            " MC006 TEXT);"
            "CREATE TABLE KVTMG (MG001 TEXT, MG002 TEXT, MG003 REAL, MG004 REAL, MG005 REAL,"
            " MG006 TEXT, MG007 TEXT, MG008 TEXT, MG009 TEXT);");
}

void indexCompanyTables(Database &db)
{
    db.exec("CREATE UNIQUE INDEX KVTMF_KEY ON KVTMF (MF001, MF008);"
            "CREATE UNIQUE INDEX KVTMC_KEY ON KVTMC (MC001);"
            "CREATE INDEX KVTMG_KEY ON KVTMG (MG001, MG009, MG002);"
            // where-used walks from a component up to the headers using it
            "CREATE INDEX KVTMG_PART ON KVTMG (MG002);");
}

struct CompanyWriter {
    explicit CompanyWriter(Database &db)
        : headers(db, "KVTMF", 8), items(db, "KVTMC", 6), lines(db, "KVTMG", 9)
    {
    }
    void add(const HeaderRow &r)
    {
        headers.add({r.MF001, r.MF002, r.MF003, r.MF004, r.MF005, r.MF006, r.MF007, r.MF008});
    }
    void add(const ItemRow &r) { items.add({r.MC001, r.MC002, r.MC003, r.MC004, r.MC005, r.MC006}); }
    void add(const LineRow &r)
    {
        lines.add({r.MG001, r.MG002, r.MG003, r.MG004, r.MG005, r.MG006, r.MG007, r.MG008, r.MG009});
    }
    Inserter headers, items, lines;
};

void writeFixedCompany(Database &db, Table<ItemRow> items, Table<HeaderRow> headers,
                       Table<LineRow> lines, WriteSummary *summary)
{
    CompanyWriter w(db);
    for (const ItemRow &r : items)
        w.add(r);
    for (const HeaderRow &r : headers)
        w.add(r);
    for (const LineRow &r : lines)
        w.add(r);
    if (summary) {
        summary->headers = w.headers.count();
        summary->items = w.items.count();
        summary->lines = w.lines.count();
    }
}

// Scale data ---------------------------------------------------------------

// Deterministic, so that two runs give the same files.
class Random {
public:
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return std::uint32_t(m_state >> 16);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// yyyymmdd of the day `days` after 2000-03-01.
void formatDate(char *out, int days)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{2000y / March / 1} + std::chrono::days{days}};
    const int value = int(date.year()) * 10000 + int(unsigned(date.month())) * 100 + int(unsigned(date.day()));
    for (int i = 7, v = value; i >= 0; --i, v /= 10)
        out[i] = char('0' + v % 10);
    out[8] = '\0';
}

constexpr const char *MainPrefixes[] = {"HXT-R", "MX-", "P-1", "P-2", "NB-", "SW-", "TV-", "AC-"};
constexpr const char *Adjectives[] = {"工業", "高效", "精密", "無線", "數位", "防水", "節能", "輕量",
                                      "強化", "迷你", "車用", "醫療"};
constexpr const char *Products[] = {"主機板", "路由器", "電源供應器", "散熱模組", "交換器", "顯示器",
                                    "鍵盤", "滑鼠", "充電器", "控制器", "感測器", "馬達", "音響",
                                    "攝影機", "印表機"};
constexpr const char *Parts[] = {"印刷電路板", "電解電容", "晶片電阻", "變壓器", "塑膠外殼", "包裝紙箱",
                                 "銅螺絲", "散熱片", "連接器", "排線", "保險絲", "二極體", "電感",
                                 "石英振盪器", "橡膠墊"};
constexpr const char *Units[] = {"台", "個", "片", "組", "條", "支"};
constexpr const char *PartUnits[] = {"個", "片", "支", "條", "公克", "公尺"};
constexpr const char *Colours[] = {"黑色", "白色", "銀色", "灰色"};
// Mostly Y and N; the rare forms keep every case in large results too.
constexpr const char *Flags[] = {"Y", "Y", "Y", "N", "N", "Y", "N", "y", "Y", "N", "n", "", nullptr, "Y"};
constexpr const char *Remarks[] = {"", "", "", "外銷", "內銷", "變更規格", "客供料", "試產"};

template <typename T, std::size_t N>
constexpr std::uint32_t countOf(const T (&)[N])
{
    return std::uint32_t(N);
}

// Company A01 with n generated headers: about four main items to five
// headers (every fourth item has two effective dates), one component item
// for every five headers (at least 50), two to four lines a header. One main
// item in 997 has no KVTMC row and one line in 1009 names a component
// without one, as in real data.
void writeMultiLevel(CompanyWriter &w, const MultiLevel &shape, std::int64_t components);

void writeScaleCompany(Database &db, std::int64_t n, const MultiLevel &shape, WriteSummary *summary)
{
    CompanyWriter w(db);
    Random rnd;
    const std::int64_t components = std::max<std::int64_t>(50, n / 5);

    char no[32], name[96], grade[96], qty[3][16], d1[12], d2[12], doc[64];
    for (std::int64_t c = 0; c < components; ++c) {
        std::snprintf(no, sizeof no, "C-%07lld", static_cast<long long>(c));
        std::snprintf(name, sizeof name, "%s", Parts[c % countOf(Parts)]);
        std::snprintf(grade, sizeof grade, "%s %u號", Colours[rnd.below(countOf(Colours))], 1 + rnd.below(999));
        w.items.add({no, name, grade, PartUnits[rnd.below(countOf(PartUnits))], "P",
                     Flags[rnd.below(countOf(Flags))]});
    }

    std::int64_t headers = 0;
    for (std::int64_t i = 0; headers < n; ++i) {
        const std::uint32_t prefix = std::uint32_t(i % countOf(MainPrefixes));
        std::snprintf(no, sizeof no, "%s%06lld", MainPrefixes[prefix], static_cast<long long>(i / countOf(MainPrefixes)));
        if (i % 997 != 996) {
            std::snprintf(name, sizeof name, "%s%s", Adjectives[rnd.below(countOf(Adjectives))],
                          Products[rnd.below(countOf(Products))]);
            std::snprintf(grade, sizeof grade, "%uV %uW %s", 5 + rnd.below(220), 1 + rnd.below(500),
                          Colours[rnd.below(countOf(Colours))]);
            w.items.add({no, name, grade, Units[rnd.below(countOf(Units))], "M", Flags[rnd.below(countOf(Flags))]});
        }
        const int dates = (i % 4 == 0 && headers + 1 < n) ? 2 : 1;
        int day = int(rnd.below(3650));
        for (int h = 0; h < dates; ++h, ++headers) {
            day += h * int(30 + rnd.below(300));
            formatDate(d1, day);           // effective date
            formatDate(d2, day - 5 - int(rnd.below(20))); // usage date
            std::snprintf(doc, sizeof doc, "經(%02u)保字第%04u號", 90 + rnd.below(15), 1 + rnd.below(9999));
            char batch[12], version[8];
            std::snprintf(batch, sizeof batch, "%u", (1 + rnd.below(50)) * 10);
            std::snprintf(version, sizeof version, "%02d", h + 1);
            static constexpr const char *Sources[] = {"1", "1", "2", "3", "4", "2", "1", "3"};
            w.headers.add({no, batch, version, d2, doc, Remarks[rnd.below(countOf(Remarks))],
                           Sources[rnd.below(countOf(Sources))], d1});

            const int count = 2 + int(rnd.below(3));
            std::int64_t first = std::int64_t(rnd.below(std::uint32_t(components)));
            for (int l = 0; l < count; ++l) {
                char part[32];
                const std::int64_t lineNo = w.lines.count();
                if (lineNo % 1009 == 1008)
                    std::snprintf(part, sizeof part, "X-%07lld", static_cast<long long>(lineNo));
                else
                    std::snprintf(part, sizeof part, "C-%07lld",
                                  static_cast<long long>((first + l * 7) % components));
                const unsigned use = 1 + rnd.below(24);
                const unsigned loss = rnd.below(5);
                std::snprintf(qty[0], sizeof qty[0], "%u", use);
                std::snprintf(qty[1], sizeof qty[1], "%u.%02u", loss * use / 100, (loss * use) % 100);
                std::snprintf(qty[2], sizeof qty[2], "%u.%02u", use + loss * use / 100, (loss * use) % 100);
                w.lines.add({no, part, qty[0], qty[1], qty[2], d1, "99991231", Remarks[rnd.below(countOf(Remarks))], d1});
            }
            if (h == dates - 1 && i < shape.sharedBy)
                w.lines.add({no, "C-SHARED", "1", "0.01", "1.01", d1, "99991231", "", d1});
        }
    }
    writeMultiLevel(w, shape, components);
    if (summary) {
        summary->headers = w.headers.count();
        summary->items = w.items.count();
        summary->lines = w.lines.count();
    }
}

// ML-TOP and its sub-assemblies, level by level; the last level's lines name
// generated components. Effective from 20000101, so any later date sees all.
void writeMultiLevel(CompanyWriter &w, const MultiLevel &shape, std::int64_t components)
{
    if (shape.sharedBy > 0)
        w.items.add({"C-SHARED", "共用料件", "多主件共用", "個", "P", "Y"});
    if (shape.levels <= 0 || shape.fanout <= 0)
        return;
    w.items.add({"ML-TOP", "多階測試品", "多階展開用", "台", "M", "Y"});
    std::vector<std::string> parents{"ML-TOP"};
    std::int64_t serial = 0;
    for (int level = 1; level <= shape.levels; ++level) {
        std::vector<std::string> next;
        for (const std::string &parent : parents) {
            w.headers.add({parent.c_str(), "10", "01", "19991220", "經(88)保字第0001號", "", "1", "20000101"});
            for (int l = 0; l < shape.fanout; ++l) {
                char no[48];
                ++serial;
                if (level < shape.levels) {
                    std::snprintf(no, sizeof no, "ML-%d-%07lld", level, static_cast<long long>(serial));
                    w.items.add({no, "多階組件", "", "組", "M", (serial % 3) ? "Y" : "N"});
                    next.emplace_back(no);
                } else {
                    std::snprintf(no, sizeof no, "C-%07lld", static_cast<long long>(serial % components));
                }
                const char *qty[] = {"10", "0.1", "10.1"};
                w.lines.add({parent.c_str(), no, qty[0], qty[1], qty[2], "20000101", "99991231", "", "20000101"});
            }
        }
        parents = std::move(next);
    }
}

// Files --------------------------------------------------------------------

template <typename Fill>
void writeFile(const fs::path &dir, const char *database, Fill fill)
{
    const fs::path target = dir / (std::string(database) + ".sqlite");
    const fs::path temp = dir / (std::string(database) + ".sqlite.tmp");
    fs::remove(temp);
    {
        Database db(temp);
        db.exec("BEGIN");
        fill(db);
        db.exec("COMMIT");
    }
    fs::rename(temp, target);
}

} // namespace

WriteSummary writeDemoData(const std::string &dirName, std::int64_t scaleHeaders, const MultiLevel &multiLevel)
{
    const fs::path dir(dirName);
    fs::create_directories(dir);
    WriteSummary summary;

    writeFile(dir, "A01", [&](Database &db) {
        createCompanyTables(db);
        if (scaleHeaders > 0)
            writeScaleCompany(db, scaleHeaders, multiLevel, &summary);
        else
            writeFixedCompany(db, table(A01Items), table(A01Headers), table(A01Lines), &summary);
        indexCompanyTables(db);
    });
    writeFile(dir, "Vostra", [](Database &db) {
        createCompanyTables(db);
        writeFixedCompany(db, table(VostraItems), table(VostraHeaders), table(VostraLines), nullptr);
        indexCompanyTables(db);
    });
    // Last, so that a folder holding RNQSYS.sqlite holds the other two as well.
    writeFile(dir, "RNQSYS", [](Database &db) {
        db.exec("CREATE TABLE RNQMB (MB001 TEXT, MB002 TEXT, MB003 TEXT);"
                "CREATE TABLE ADMMD (MD001 TEXT, MD002 TEXT, MD003 TEXT, MD004 TEXT);");
        Inserter companies(db, "RNQMB", 3);
        for (const CompanyRow &r : Companies)
            companies.add({r.MB001, r.MB002, r.MB003});
        Inserter fields(db, "ADMMD", 4);
        for (const FieldDescriptionRow &r : FieldDescriptions)
            fields.add({r.MD001, r.MD002, r.MD003, r.MD004});
        db.exec("CREATE INDEX RNQMB_KEY ON RNQMB (MB001);"
                "CREATE INDEX ADMMD_KEY ON ADMMD (MD001, MD002);");
    });
    return summary;
}

} // namespace demo

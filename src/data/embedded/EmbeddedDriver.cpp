#include "EmbeddedDriver.h"

#include "CollationIndexes.h"

#include "data/DataError.h"
#include "tsql/Lexer.h"
#include "tsql/Parser.h"
#include "tsql/Runtime.h"
#include "tsql/Translator.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <array>
#include <chrono>
#include <cstring>
#include <map>

namespace data {

namespace {

using namespace tsql;
using Clock = std::chrono::steady_clock;

// Optimisation bits of sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS).
constexpr int kBloomFilter = 0x00080000;
constexpr int kBloomPulldown = 0x00100000;

struct NullSink : ResultSink {
    void beginResult(const std::vector<ColumnInfo> &) override {}
    void addRow(const CellView *, int) override {}
    void endResult() override {}
};

// Database names a batch reaches by USE or by three-part names, so they can
// be attached before a transaction begins (SQLite cannot attach inside one).
void collectDatabases(const Stmt &s, QStringList &out);

void collectDatabases(const QueryExpr &q, QStringList &out);

void collectDatabases(const Expr &root, QStringList &out)
{
    std::vector<const Expr *> stack{&root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->query)
            collectDatabases(*e->query, out);
        for (const ExprPtr &a : e->args)
            if (a)
                stack.push_back(a.get());
    }
}

void collectDatabases(const TableRef &r, QStringList &out)
{
    if (r.kind == TableRef::Kind::Named && r.name.size() >= 3 && !r.name[r.name.size() - 3].isEmpty())
        out << r.name[r.name.size() - 3];
    if (r.query)
        collectDatabases(*r.query, out);
    for (const auto &row : r.rows)
        for (const ExprPtr &e : row)
            collectDatabases(*e, out);
    if (r.left)
        collectDatabases(*r.left, out);
    if (r.right)
        collectDatabases(*r.right, out);
    if (r.on)
        collectDatabases(*r.on, out);
}

void collectDatabases(const QueryExpr &q, QStringList &out)
{
    for (const SelectCore &core : q.terms) {
        for (const TableRefPtr &r : core.from)
            collectDatabases(*r, out);
        for (const SelectItem &i : core.items)
            if (i.expr)
                collectDatabases(*i.expr, out);
        if (core.where)
            collectDatabases(*core.where, out);
        if (core.having)
            collectDatabases(*core.having, out);
    }
}

void collectDatabases(const Stmt &s, QStringList &out)
{
    if (s.kind == Stmt::Kind::Use)
        out << s.name;
    if (s.table.size() >= 3 && !s.table[s.table.size() - 3].isEmpty())
        out << s.table[s.table.size() - 3];
    if (s.query)
        collectDatabases(*s.query, out);
    for (const TableRefPtr &r : s.from)
        collectDatabases(*r, out);
    if (s.where)
        collectDatabases(*s.where, out);
    if (s.condition)
        collectDatabases(*s.condition, out);
    for (const StmtPtr &b : s.body)
        collectDatabases(*b, out);
}

// Owns one prepared statement.
struct Statement {
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

char *formatInt(char *end, sqlite3_int64 v)
{
    // Writes backwards from end; returns the start.
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char *p = end;
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    return p;
}

class EmbeddedDriver final : public Driver, public Catalog {
public:
    ~EmbeddedDriver() override { close(); }

    void open(const ConnectParams &params) override
    {
        close();
        const QString folder = params.dataSource;
        if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
            throw DataError(QStringLiteral("The data folder '%1' does not exist.").arg(folder), 0);
        m_folder = QDir(folder).absolutePath();
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close(db);
            throw DataError(QStringLiteral("The embedded engine could not start: %1").arg(msg), 0);
        }
        m_db = db;
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
        registerRuntime(m_db);
        // SQLite's Bloom filters hash text by its length alone, so a join on
        // a collation that ignores trailing blanks would lose 'A ' = 'A'.
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, m_db, kBloomFilter | kBloomPulldown);
        sqlite3_progress_handler(m_db, 4000, &EmbeddedDriver::progress, this);
        const QString initial = params.database.isEmpty() ? QStringLiteral("master") : params.database;
        const QString file = databaseFile(initial);
        if (file.isEmpty()) {
            close();
            throw DataError(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                                .arg(initial),
                            4060, 11, 1, 1);
        }
        try {
            m_current = attach(initial);
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        m_attached.clear();
        m_current.clear();
        m_tables.clear();
        m_tranCount = 0;
    }

    bool isOpen() const override { return m_db != nullptr; }

    QString currentDatabase() const override { return m_current; }

    void execute(const QString &batch, int timeoutSeconds, ResultSink &sink) override
    {
        if (!m_db)
            throw DataError(QStringLiteral("The connection is closed."), 0);
        LexResult lexed = lex(batch);
        Parser parser(std::move(lexed.tokens));
        Batch parsed = parser.parseBatch();
        m_tokens = &parser.tokens();
        m_tables.clear();
        m_variables.clear();
        m_deadline = timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(timeoutSeconds) : Clock::time_point::max();
        m_timedOut = false;
        struct Reset {
            EmbeddedDriver *d;
            ~Reset()
            {
                d->m_deadline = Clock::time_point::max();
                d->m_tokens = nullptr;
            }
        } reset{this};
        if (sqlite3_get_autocommit(m_db)) {
            QStringList databases;
            for (const StmtPtr &s : parsed.statements)
                collectDatabases(*s, databases);
            databases.removeDuplicates();
            const int limit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
            for (const QString &d : databases)
                if (int(m_attached.size()) < limit && !databaseFile(d).isEmpty())
                    attach(d);
        }
        try {
            for (const StmtPtr &s : parsed.statements)
                run(*s, sink);
        } catch (const DataError &) {
            // With XACT_ABORT on, an error ends the transaction as well.
            if (m_xactAbort && m_db && !sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            syncTransaction();
            throw;
        }
    }

    // ---- Catalog ------------------------------------------------------------------

    std::optional<TableMeta> findTable(const QString &database, const QString &table) override
    {
        QString schema;
        QString dbName;
        if (table.startsWith(QLatin1Char('#'))) {
            schema = QStringLiteral("temp");
            dbName = QStringLiteral("tempdb");
        } else {
            std::optional<QString> s = schemaOf(database);
            if (!s)
                return std::nullopt;
            schema = *s;
            dbName = *s;
        }
        const QString key = schema.toLower() + QLatin1Char('.') + table.toLower();
        auto it = m_tables.find(key);
        if (it != m_tables.end())
            return it->second;
        Statement st;
        const QByteArray sql = QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE")
                                   .arg(quoteName(schema))
                                   .toUtf8();
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.handle, nullptr), 1);
        const QByteArray t8 = table.toUtf8();
        sqlite3_bind_text(st.handle, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st.handle);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                check(rc, 1);
            return std::nullopt;
        }
        TableMeta meta;
        meta.schema = schema;
        meta.database = dbName;
        meta.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.handle, 0)));
        Statement info;
        const QByteArray isql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteName(schema), quoteName(meta.name)).toUtf8();
        check(sqlite3_prepare_v2(m_db, isql.constData(), int(isql.size()), &info.handle, nullptr), 1);
        while (sqlite3_step(info.handle) == SQLITE_ROW) {
            ColumnMeta c;
            c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.handle, 1)));
            const char *decl = reinterpret_cast<const char *>(sqlite3_column_text(info.handle, 2));
            c.type = typeFromDeclared(QString::fromUtf8(decl ? decl : ""));
            meta.columns.push_back(std::move(c));
        }
        m_tables.emplace(key, meta);
        return meta;
    }

    std::optional<QString> schemaOf(const QString &database) override
    {
        if (database.isEmpty())
            return m_current;
        for (const auto &[key, name] : m_attached)
            if (key == database.toLower())
                return name;
        if (databaseFile(database).isEmpty())
            return std::nullopt;
        return attach(database);
    }

private:
    static int progress(void *self)
    {
        auto *d = static_cast<EmbeddedDriver *>(self);
        if (d->m_deadline != Clock::time_point::max() && Clock::now() > d->m_deadline) {
            d->m_timedOut = true;
            return 1;
        }
        return 0;
    }

    // The file of a database, matched without regard to case; empty when there is none.
    QString databaseFile(const QString &name) const
    {
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name.startsWith(QLatin1Char('.')))
            return {};
        const QString exact = m_folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        if (QFileInfo(exact).isFile())
            return exact;
        const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
        for (const QString &f : files)
            if (f.compare(name + QStringLiteral(".sqlite"), Qt::CaseInsensitive) == 0)
                return m_folder + QLatin1Char('/') + f;
        return {};
    }

    // Attaches a database under its own name; returns the schema name.
    QString attach(const QString &name)
    {
        const QString key = name.toLower();
        auto it = m_attached.find(key);
        if (it != m_attached.end())
            return it->second;
        const QString file = databaseFile(name);
        if (file.isEmpty())
            throw DataError(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                                .arg(name), 911);
        const QString schema = QFileInfo(file).completeBaseName();
        if (!sqlite3_get_autocommit(m_db))
            throw DataError(QStringLiteral("Database '%1' cannot be opened inside a transaction; use it before "
                                           "BEGIN TRANSACTION.").arg(name), 0);
        // Keep within SQLite's limit on attached files.
        const int limit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
        while (int(m_attached.size()) >= limit) {
            auto victim = m_attached.begin();
            for (auto i = m_attached.begin(); i != m_attached.end(); ++i)
                if (i->second != m_current) {
                    victim = i;
                    break;
                }
            simple(QStringLiteral("DETACH DATABASE %1").arg(quoteName(victim->second)).toUtf8());
            m_attached.erase(victim);
            m_tables.clear();
        }
        const bool writable = QFileInfo(file).isWritable();
        QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        uri += writable ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=ro");
        Statement st;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(quoteName(schema)).toUtf8();
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.handle, nullptr), 1);
        const QByteArray u8 = uri.toUtf8();
        sqlite3_bind_text(st.handle, 1, u8.constData(), int(u8.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st.handle);
        if (rc != SQLITE_DONE) {
            if ((sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_NOTADB)
                throw DataError(QStringLiteral("Database '%1' cannot be opened: the file %2 is not a SQLite database.")
                                    .arg(name, file), 0);
            throw DataError(QStringLiteral("Database '%1' cannot be opened: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(m_db))), 0);
        }
        // A file that is not SQLite fails on its first read.
        Statement probe;
        const QByteArray psql = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoteName(schema)).toUtf8();
        rc = sqlite3_prepare_v2(m_db, psql.constData(), int(psql.size()), &probe.handle, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(probe.handle);
        if (rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(probe.handle);
            probe.handle = nullptr;
            simple(QStringLiteral("DETACH DATABASE %1").arg(quoteName(schema)).toUtf8());
            throw DataError(QStringLiteral("Database '%1' cannot be opened: the file %2 is not a SQLite database (%3).")
                                .arg(name, file, why), 0);
        }
        simple(QStringLiteral("PRAGMA %1.mmap_size = 1073741824").arg(quoteName(schema)).toUtf8());
        simple(QStringLiteral("PRAGMA %1.cache_size = -65536").arg(quoteName(schema)).toUtf8());
        ensureCollationIndexes(m_db, schema);
        m_attached.emplace(key, schema);
        return schema;
    }

    void simple(const QByteArray &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw DataError(msg, 0);
        }
    }

    [[noreturn]] void raiseSqlite(int rc, int line)
    {
        const char *msg = sqlite3_errmsg(m_db);
        int number = 0;
        QString text;
        syncTransaction();
        if (decodeRuntimeError(msg, &number, &text))
            throw DataError(text, number, 16, 1, line);
        if ((rc & 0xff) == SQLITE_INTERRUPT || m_timedOut) {
            m_timedOut = false;
            throw DataError(QStringLiteral("Query timeout expired"), 0, 16, 1, line);
        }
        const QString m = QString::fromUtf8(msg);
        if (m == QLatin1String("parser stack overflow") || m.startsWith(QLatin1String("Expression tree is too large")))
            throw DataError(QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query "
                                           "or break it up into smaller queries."), 191, 15, 1, line);
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            // "NOT NULL constraint failed: T.c"
            const QString target = m.section(QLatin1Char(':'), 1).trimmed();
            throw DataError(QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not "
                                           "allow nulls. %3 fails.")
                                .arg(target.section(QLatin1Char('.'), 1), m_current + QStringLiteral(".dbo.")
                                     + target.section(QLatin1Char('.'), 0, 0), m_statementVerb),
                            515, 16, 2, line);
        }
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
            // "UNIQUE constraint failed: T.a, T.b": the key is the primary
            // key when its columns are the table's primary key columns.
            const QStringList parts = m.section(QLatin1Char(':'), 1).trimmed().split(QStringLiteral(", "));
            const QString table = parts.value(0).section(QLatin1Char('.'), 0, 0);
            QStringList columns;
            for (const QString &p : parts)
                columns << p.section(QLatin1Char('.'), 1).toLower();
            bool primary = rc == SQLITE_CONSTRAINT_PRIMARYKEY;
            Statement pk;
            const QByteArray sql = QStringLiteral("SELECT lower(name) FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk").toUtf8();
            if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &pk.handle, nullptr) == SQLITE_OK) {
                const QByteArray t8 = table.toUtf8(), s8 = m_current.toUtf8();
                sqlite3_bind_text(pk.handle, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(pk.handle, 2, s8.constData(), int(s8.size()), SQLITE_TRANSIENT);
                QStringList keys;
                while (sqlite3_step(pk.handle) == SQLITE_ROW)
                    keys << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(pk.handle, 0)));
                primary = primary || (!keys.isEmpty() && keys == columns);
            }
            throw DataError(QStringLiteral("Violation of %1 constraint. Cannot insert duplicate key in object 'dbo.%2'.")
                                .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"), table),
                            2627, 14, 1, line);
        }
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw DataError(QStringLiteral("Lock request time out period exceeded."), 1222, 16, 56, line);
        throw DataError(m, 0, 16, 1, line);
    }

    void check(int rc, int line)
    {
        if (rc != SQLITE_OK)
            raiseSqlite(rc, line);
    }

    void syncTransaction()
    {
        if (m_db && sqlite3_get_autocommit(m_db))
            m_tranCount = 0;
    }

    Translator translator()
    {
        SessionValues v;
        v.rowCount = m_rowCount;
        v.tranCount = m_tranCount;
        v.variables = &m_variables;
        return Translator(*this, m_tokens, v);
    }

    // Runs a statement that yields rows into the sink.
    void runQuery(const TranslatedQuery &q, int line, ResultSink &sink)
    {
        Statement st;
        check(sqlite3_prepare_v2(m_db, q.sql.constData(), int(q.sql.size()), &st.handle, nullptr), line);
        const int count = int(q.columns.size());
        int rc = sqlite3_step(st.handle);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raiseSqlite(rc, line);
        std::vector<ColumnInfo> columns(static_cast<std::size_t>(count));
        std::vector<int> scales(static_cast<std::size_t>(count), -1);
        for (int i = 0; i < count; ++i) {
            const ColumnMeta &m = q.columns[std::size_t(i)];
            ColumnInfo &c = columns[std::size_t(i)];
            c.name = m.name;
            c.baseTable = m.baseTable;
            c.baseColumn = m.baseColumn;
            if (m.type.isNumber()) {
                c.kind = FieldKind::Numeric;
            } else if (m.type.base == SqlType::Base::Unknown && rc == SQLITE_ROW) {
                const int t = sqlite3_column_type(st.handle, i);
                c.kind = (t == SQLITE_INTEGER || t == SQLITE_FLOAT) ? FieldKind::Numeric : FieldKind::Text;
            }
            if (m.type.base == SqlType::Base::Numeric)
                scales[std::size_t(i)] = m.type.scale;
            else if (m.type.base == SqlType::Base::Int || m.type.base == SqlType::Base::BigInt || m.type.base == SqlType::Base::Bit)
                scales[std::size_t(i)] = 0;
        }
        sink.beginResult(columns);
        std::vector<CellView> cells(static_cast<std::size_t>(count));
        std::vector<std::array<char, 48>> buffers(static_cast<std::size_t>(count));
        qint64 rows = 0;
        while (rc == SQLITE_ROW) {
            for (int i = 0; i < count; ++i) {
                CellView &cell = cells[std::size_t(i)];
                const int t = sqlite3_column_type(st.handle, i);
                switch (t) {
                case SQLITE_NULL:
                    cell = CellView{};
                    break;
                case SQLITE_INTEGER: {
                    const int scale = scales[std::size_t(i)];
                    char *buf = buffers[std::size_t(i)].data();
                    if (scale > 0) {
                        const std::string s = formatDecimal(double(sqlite3_column_int64(st.handle, i)), scale);
                        const std::size_t n = std::min(s.size(), std::size_t(47));
                        std::memcpy(buf, s.data(), n);
                        cell = CellView{buf, n, false};
                    } else {
                        char *end = buf + 47;
                        char *start = formatInt(end, sqlite3_column_int64(st.handle, i));
                        cell = CellView{start, std::size_t(end - start), false};
                    }
                    break;
                }
                case SQLITE_FLOAT: {
                    const int scale = scales[std::size_t(i)];
                    const double v = sqlite3_column_double(st.handle, i);
                    const std::string s = scale >= 0 ? formatDecimal(v, scale) : formatFloat(v);
                    char *buf = buffers[std::size_t(i)].data();
                    const std::size_t n = std::min(s.size(), std::size_t(47));
                    std::memcpy(buf, s.data(), n);
                    cell = CellView{buf, n, false};
                    break;
                }
                default: {
                    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st.handle, i));
                    cell = CellView{p ? p : "", std::size_t(sqlite3_column_bytes(st.handle, i)), false};
                    break;
                }
                }
            }
            sink.addRow(cells.data(), count);
            ++rows;
            rc = sqlite3_step(st.handle);
        }
        if (rc != SQLITE_DONE)
            raiseSqlite(rc, line);
        sink.endResult();
        m_rowCount = rows;
    }

    void runChange(const QByteArray &sql, int line, ResultSink &sink, bool countRows)
    {
        Statement st;
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.handle, nullptr), line);
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            raiseSqlite(rc, line);
        m_rowCount = countRows ? sqlite3_changes64(m_db) : 0;
        sink.rowsAffected(countRows && !m_noCount ? m_rowCount : -1);
    }

    bool probe(const QByteArray &sql, int line)
    {
        Statement st;
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st.handle, nullptr), line);
        const int rc = sqlite3_step(st.handle);
        if (rc != SQLITE_ROW)
            raiseSqlite(rc, line);
        return sqlite3_column_int(st.handle, 0) != 0;
    }

    Variable evaluate(const Expr &e, const SqlType &declared, int line)
    {
        TranslatedQuery q = translator().scalar(e);
        Statement st;
        check(sqlite3_prepare_v2(m_db, q.sql.constData(), int(q.sql.size()), &st.handle, nullptr), line);
        const int rc = sqlite3_step(st.handle);
        if (rc != SQLITE_ROW)
            raiseSqlite(rc, line);
        Variable v;
        v.type = declared;
        switch (sqlite3_column_type(st.handle, 0)) {
        case SQLITE_NULL: v.literal = "NULL"; break;
        case SQLITE_INTEGER: v.literal = QByteArray::number(sqlite3_column_int64(st.handle, 0)); break;
        case SQLITE_FLOAT: v.literal = QByteArray::number(sqlite3_column_double(st.handle, 0), 'g', 17); break;
        default:
            v.literal = quoteString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.handle, 0)),
                                                      sqlite3_column_bytes(st.handle, 0))).toUtf8();
        }
        return v;
    }

    void run(const Stmt &s, ResultSink &sink)
    {
        switch (s.kind) {
        case Stmt::Kind::Select:
            runQuery(translator().query(*s.query), s.line, sink);
            return;
        case Stmt::Kind::Use: {
            if (databaseFile(s.name).isEmpty())
                throw DataError(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                                    .arg(s.name), 911, 16, 1, s.line);
            m_current = attach(s.name);
            m_rowCount = 0;
            sink.rowsAffected(-1);
            return;
        }
        case Stmt::Kind::Insert:
            m_statementVerb = QStringLiteral("INSERT");
            runChange(translator().insert(s), s.line, sink, true);
            return;
        case Stmt::Kind::Update:
            m_statementVerb = QStringLiteral("UPDATE");
            runChange(translator().update(s), s.line, sink, true);
            return;
        case Stmt::Kind::Delete:
            runChange(translator().remove(s), s.line, sink, true);
            return;
        case Stmt::Kind::Truncate: {
            Stmt d = s;
            d.kind = Stmt::Kind::Delete;
            runChange(translator().remove(d), s.line, sink, false);
            return;
        }
        case Stmt::Kind::CreateTable: {
            Translator t = translator();
            const QByteArray create = t.createTable(s);
            const std::vector<QByteArray> keys = t.keyIndexes(s);
            const bool own = sqlite3_get_autocommit(m_db) != 0;
            if (own && !keys.empty())
                simple("SAVEPOINT tsql_create_table");
            try {
                NullSink quiet;
                runChange(create, s.line, keys.empty() ? sink : quiet, false);
                for (std::size_t i = 0; i < keys.size(); ++i)
                    runChange(keys[i], s.line, i + 1 == keys.size() ? sink : quiet, false);
            } catch (...) {
                if (own && !keys.empty())
                    sqlite3_exec(m_db, "ROLLBACK TO tsql_create_table; RELEASE tsql_create_table", nullptr, nullptr, nullptr);
                m_tables.clear();
                throw;
            }
            if (own && !keys.empty())
                simple("RELEASE tsql_create_table");
            m_tables.clear();
            return;
        }
        case Stmt::Kind::DropTable: {
            bool missing = false;
            const QByteArray sql = translator().dropTable(s, &missing);
            if (!missing)
                runChange(sql, s.line, sink, false);
            else
                sink.rowsAffected(-1);
            m_tables.clear();
            return;
        }
        case Stmt::Kind::CreateIndex:
            runChange(translator().createIndex(s), s.line, sink, false);
            return;
        case Stmt::Kind::DropIndex:
            runChange(translator().dropIndex(s), s.line, sink, false);
            return;
        case Stmt::Kind::Begin:
            if (m_tranCount == 0)
                runChange("BEGIN", s.line, sink, false);
            else
                sink.rowsAffected(-1);
            ++m_tranCount;
            return;
        case Stmt::Kind::Commit:
            syncTransaction();
            if (m_tranCount == 0)
                throw DataError(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                3902, 16, 1, s.line);
            if (--m_tranCount == 0)
                runChange("COMMIT", s.line, sink, false);
            else
                sink.rowsAffected(-1);
            return;
        case Stmt::Kind::Rollback:
            syncTransaction();
            if (m_tranCount == 0)
                throw DataError(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                                3903, 16, 1, s.line);
            m_tranCount = 0;
            runChange("ROLLBACK", s.line, sink, false);
            return;
        case Stmt::Kind::SetOption: {
            const QString &o = s.name;
            auto value = [&]() -> QString {
                if (s.args.empty())
                    return {};
                const Expr &e = *s.args.front();
                if (e.kind == Expr::Kind::Column)
                    return e.names.join(QLatin1Char('.')).toLower();
                if (e.kind == Expr::Kind::Unary && !e.args.empty())
                    return e.text + e.args.front()->text;
                return e.text.toLower();
            };
            auto unsupported = [&]() {
                throw DataError(QStringLiteral("SET %1 %2 is not supported by the embedded engine.")
                                    .arg(o, s.args.empty() ? (s.on ? QStringLiteral("ON") : QStringLiteral("OFF")) : value()),
                                0, 16, 1, s.line);
            };
            if (o == QLatin1String("NOCOUNT")) {
                m_noCount = s.on;
            } else if (o == QLatin1String("XACT_ABORT")) {
                m_xactAbort = s.on;
            } else if (o == QLatin1String("ANSI_NULLS") || o == QLatin1String("ANSI_PADDING")
                       || o == QLatin1String("CONCAT_NULL_YIELDS_NULL") || o == QLatin1String("ANSI_WARNINGS")
                       || o == QLatin1String("QUOTED_IDENTIFIER")) {
                if (!s.on)
                    unsupported();
            } else if (o == QLatin1String("IMPLICIT_TRANSACTIONS")) {
                if (s.on)
                    unsupported();
            } else if (o == QLatin1String("ROWCOUNT")) {
                if (value() != QLatin1String("0"))
                    unsupported();
            } else if (o == QLatin1String("DATEFIRST")) {
                if (value() != QLatin1String("7"))
                    unsupported();
            } else if (o == QLatin1String("DATEFORMAT")) {
                if (value() != QLatin1String("mdy") && value() != QLatin1String("ymd"))
                    unsupported();
            } else if (o == QLatin1String("LANGUAGE")) {
                if (value() != QLatin1String("us_english") && value() != QLatin1String("english"))
                    unsupported();
            } else if (o == QLatin1String("LOCK_TIMEOUT")) {
                bool ok = false;
                const int ms = value().toInt(&ok);
                if (!ok)
                    unsupported();
                sqlite3_busy_timeout(m_db, ms < 0 ? 0x7fffffff : ms);
            } else if (o == QLatin1String("TRANSACTION") || o == QLatin1String("ARITHABORT")
                       || o == QLatin1String("NUMERIC_ROUNDABORT") || o == QLatin1String("ANSI_NULL_DFLT_ON")
                       || o == QLatin1String("CURSOR_CLOSE_ON_COMMIT") || o == QLatin1String("TEXTSIZE")
                       || o == QLatin1String("ANSI_DEFAULTS") || o == QLatin1String("DEADLOCK_PRIORITY")) {
                // no effect on one embedded connection
            } else {
                throw DataError(QStringLiteral("'%1' is not a recognized SET option.").arg(o), 195, 15, 1, s.line);
            }
            m_rowCount = 0;
            sink.rowsAffected(-1);
            return;
        }
        case Stmt::Kind::If: {
            const bool yes = probe(translator().conditionProbe(*s.condition), s.line);
            if (yes)
                run(*s.body[0], sink);
            else if (s.body.size() > 1)
                run(*s.body[1], sink);
            return;
        }
        case Stmt::Kind::Block:
            for (const StmtPtr &b : s.body)
                run(*b, sink);
            return;
        case Stmt::Kind::Raiserror: {
            const bool isThrow = s.name == QLatin1String("THROW");
            Variable msg = evaluate(*s.args[isThrow ? 1 : 0], SqlType::text(), s.line);
            QString text = QString::fromUtf8(msg.literal);
            if (text.startsWith(QLatin1Char('\'')))
                text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            int number = 50000;
            int severity = 16;
            int state = 1;
            if (isThrow) {
                number = evaluate(*s.args[0], SqlType::of(SqlType::Base::Int), s.line).literal.toInt();
                state = evaluate(*s.args[2], SqlType::of(SqlType::Base::Int), s.line).literal.toInt();
            } else {
                if (s.args.size() > 1)
                    severity = evaluate(*s.args[1], SqlType::of(SqlType::Base::Int), s.line).literal.toInt();
                if (s.args.size() > 2)
                    state = evaluate(*s.args[2], SqlType::of(SqlType::Base::Int), s.line).literal.toInt();
                if (severity <= 10) {
                    sink.rowsAffected(-1); // informational: no error
                    return;
                }
            }
            throw DataError(text, number, severity, state, s.line);
        }
        case Stmt::Kind::Print:
            evaluate(*s.args[0], SqlType::text(), s.line);
            sink.rowsAffected(-1);
            return;
        case Stmt::Kind::Declare: {
            SqlType t;
            if (!typeFromName(s.columnDefs.front().type, &t))
                throw DataError(QStringLiteral("Column, parameter, or variable #1: Cannot find data type %1.")
                                    .arg(s.columnDefs.front().type.name), 2715, 16, 1, s.line);
            Variable v;
            v.type = t;
            v.literal = "NULL";
            if (s.columnDefs.front().defaultValue)
                v = evaluate(*s.columnDefs.front().defaultValue, t, s.line);
            m_variables.insert(s.name.toLower(), v);
            sink.rowsAffected(-1);
            return;
        }
        case Stmt::Kind::SetVariable: {
            auto it = m_variables.find(s.name.toLower());
            if (it == m_variables.end())
                throw DataError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(s.name), 137, 15, 2, s.line);
            const SqlType t = it->type;
            *it = evaluate(*s.args[0], t, s.line);
            m_rowCount = 1;
            sink.rowsAffected(-1);
            return;
        }
        }
    }

    sqlite3 *m_db = nullptr;
    QString m_folder;
    QString m_current;
    std::map<QString, QString> m_attached; // lower-case name -> schema
    std::map<QString, TableMeta> m_tables; // schema.table (lower case) -> columns, for one batch
    QHash<QString, Variable> m_variables;
    const std::vector<Token> *m_tokens = nullptr;
    Clock::time_point m_deadline = Clock::time_point::max();
    bool m_timedOut = false;
    qint64 m_rowCount = 0;
    int m_tranCount = 0;
    bool m_noCount = false;
    bool m_xactAbort = false;
    QString m_statementVerb = QStringLiteral("INSERT");
};

} // namespace

std::unique_ptr<Driver> createEmbeddedDriver()
{
    return std::make_unique<EmbeddedDriver>();
}

} // namespace data

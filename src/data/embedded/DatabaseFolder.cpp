#include "DatabaseFolder.h"

#include "CollationIndexes.h"
#include "data/DataError.h"
#include "tsql/Runtime.h"
#include "tsql/Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace data::embedded {

namespace {

// SQLite's optimisations SQLITE_BloomFilter and SQLITE_BloomPulldown. Its
// Bloom filters hash a text key by its length, so a join under a collation
// that ignores trailing blanks ('A ' = 'A') skips rows that match; SQLite
// builds them for automatic indexes, which joins of files without indexes
// rely on. The optimisation switches are reachable only through
// sqlite3_test_control, and only with these values of sqliteInt.h (stable
// since the filters came in 3.38); PRAGMA automatic_index = OFF would also
// drop the automatic indexes themselves. The statement tests join keys with
// trailing blanks and fail without this.
constexpr int kBloomFilter = 0x00080000;
constexpr int kBloomPulldown = 0x00100000;

QString quoteName(const QString &name)
{
    return tsql::quoteName(name);
}

} // namespace

void DatabaseFolder::open(const QString &folder, const QString &initialDatabase)
{
    close();
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        throw DataError(QStringLiteral("The data folder '%1' does not exist.").arg(folder), 0);
    m_folder = QDir(folder).absolutePath();
    const int rc = sqlite3_open_v2(":memory:", m_db.receive(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(m_db.get() ? sqlite3_errmsg(m_db.get()) : "out of memory");
        m_db.close();
        throw DataError(QStringLiteral("The embedded engine could not start: %1").arg(msg), 0);
    }
    sqlite3 *db = m_db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    tsql::registerRuntime(db);
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilter | kBloomPulldown);
    const QString initial = initialDatabase.isEmpty() ? QStringLiteral("master") : initialDatabase;
    if (databaseFile(initial).isEmpty()) {
        close();
        throw DataError(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(initial),
                        4060, 11, 1, 1);
    }
    try {
        m_current = attach(initial);
    } catch (...) {
        close();
        throw;
    }
}

void DatabaseFolder::close()
{
    m_twinBuilds.clear();
    m_db.close();
    m_attached.clear();
    m_current.clear();
    ++m_generation;
}

void DatabaseFolder::use(const QString &database, int line)
{
    if (databaseFile(database).isEmpty())
        throw DataError(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                            .arg(database), 911, 16, 1, line);
    m_current = attach(database);
}

QString DatabaseFolder::databaseFile(const QString &name) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char('.')))
        return {};
    QString exact = m_folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    for (const QString &f : files)
        if (f.compare(name + QStringLiteral(".sqlite"), Qt::CaseInsensitive) == 0)
            return m_folder + QLatin1Char('/') + f;
    return {};
}

std::optional<QString> DatabaseFolder::schemaOf(const QString &database)
{
    if (database.isEmpty())
        return m_current;
    const auto it = m_attached.find(database.toLower());
    if (it != m_attached.end())
        return it->second;
    if (databaseFile(database).isEmpty())
        return std::nullopt;
    return attach(database);
}

void DatabaseFolder::attachAhead(const QStringList &databases)
{
    const int limit = sqlite3_limit(m_db.get(), SQLITE_LIMIT_ATTACHED, -1);
    for (const QString &d : databases)
        if (int(m_attached.size()) < limit && !databaseFile(d).isEmpty())
            attach(d);
}

void DatabaseFolder::exec(const QByteArray &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw DataError(msg, 0);
    }
}

// Detaches a database other than the current one, to stay within SQLite's
// limit on attached files.
void DatabaseFolder::detachOne()
{
    auto victim = m_attached.begin();
    for (auto i = m_attached.begin(); i != m_attached.end(); ++i)
        if (i->second != m_current) {
            victim = i;
            break;
        }
    exec(QStringLiteral("DETACH DATABASE %1").arg(quoteName(victim->second)).toUtf8());
    m_attached.erase(victim);
    ++m_generation;
}

QString DatabaseFolder::attach(const QString &name)
{
    const QString key = name.toLower();
    const auto it = m_attached.find(key);
    if (it != m_attached.end())
        return it->second;
    const QString file = databaseFile(name);
    if (file.isEmpty())
        throw DataError(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                            .arg(name), 911);
    QString schema = QFileInfo(file).completeBaseName();
    sqlite3 *db = m_db.get();
    if (!sqlite3_get_autocommit(db))
        throw DataError(QStringLiteral("Database '%1' cannot be opened inside a transaction; use it before "
                                       "BEGIN TRANSACTION.").arg(name), 0);
    while (int(m_attached.size()) >= sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1))
        detachOne();
    QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    uri += QFileInfo(file).isWritable() ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=ro");
    SqliteStatement st;
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(quoteName(schema)).toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), st.receive(), nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray u8 = uri.toUtf8();
        sqlite3_bind_text(st.get(), 1, u8.constData(), int(u8.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st.get());
    }
    if (rc != SQLITE_DONE) {
        if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_NOTADB)
            throw DataError(QStringLiteral("Database '%1' cannot be opened: the file %2 is not a SQLite database.")
                                .arg(name, file), 0);
        throw DataError(QStringLiteral("Database '%1' cannot be opened: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(db))), 0);
    }
    // A file that is not SQLite fails on its first read.
    SqliteStatement probe;
    const QByteArray psql = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoteName(schema)).toUtf8();
    rc = sqlite3_prepare_v2(db, psql.constData(), int(psql.size()), probe.receive(), nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(probe.get());
    if (rc != SQLITE_ROW) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        probe.reset();
        exec(QStringLiteral("DETACH DATABASE %1").arg(quoteName(schema)).toUtf8());
        throw DataError(QStringLiteral("Database '%1' cannot be opened: the file %2 is not a SQLite database (%3).")
                            .arg(name, file, why), 0);
    }
    exec(QStringLiteral("PRAGMA %1.mmap_size = 1073741824").arg(quoteName(schema)).toUtf8());
    exec(QStringLiteral("PRAGMA %1.cache_size = -65536").arg(quoteName(schema)).toUtf8());
    // A file that lacks twins gets them in the background: opening it never
    // waits for them, its first statement does.
    const qint64 version = schemaVersion(schema);
    if (version < 0 || !CollationIndexBuild::knownComplete(file, version)) {
        std::vector<CollationTwin> twins = missingCollationIndexes(db, schema);
        if (twins.empty() && version >= 0)
            CollationIndexBuild::noteComplete(file, version);
        else if (QFileInfo(file).isWritable())
            m_twinBuilds.push_back(CollationIndexBuild::start(file, std::move(twins)));
    }
    m_attached.emplace(key, schema);
    return schema;
}

qint64 DatabaseFolder::schemaVersion(const QString &schema)
{
    SqliteStatement st;
    const QByteArray sql = QStringLiteral("PRAGMA %1.schema_version").arg(quoteName(schema)).toUtf8();
    if (sqlite3_prepare_v2(m_db.get(), sql.constData(), int(sql.size()), st.receive(), nullptr) != SQLITE_OK
        || sqlite3_step(st.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(st.get(), 0);
}

bool DatabaseFolder::awaitCollationIndexes(const std::function<bool()> &stop)
{
    while (!m_twinBuilds.empty()) {
        if (!m_twinBuilds.back()->awaitFinished(stop))
            return false;
        m_twinBuilds.pop_back();
    }
    return true;
}

} // namespace data::embedded

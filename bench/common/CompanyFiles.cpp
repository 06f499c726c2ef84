#include "CompanyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

const char *const EnginePragmas = "PRAGMA mmap_size=1073741824; PRAGMA cache_size=-65536;";

const char *const NativeBrowse =
    "SELECT MF001,MF008,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,"
    " CASE WHEN MF007='1' THEN '1:系統轉入' ELSE CASE WHEN MF007='2' THEN '2:自行轉入'"
    " ELSE CASE WHEN MF007='3' THEN '3:轉入後修改' END END END AS MF007"
    " FROM KVTMF, KVTMC WHERE KVTMF.MF001=KVTMC.MC001 ORDER BY MF001";

namespace {

const char *const TwinNames = "name LIKE 'tsql\\_ci\\_%' ESCAPE '\\' OR name LIKE 'tsql\\_cc\\_%' ESCAPE '\\'";

// SELECT count(*) FROM `from` on the file; -1 when it cannot be read.
long long countRows(const std::string &file, const std::string &from)
{
    sqlite3 *db = nullptr;
    long long n = -1;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + from).c_str(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

int twinCount(const std::string &file)
{
    return int(countRows(file, std::string("sqlite_master WHERE ") + TwinNames));
}

void dropTwins(const std::string &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<std::string> twins;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT name FROM sqlite_master WHERE ") + TwinNames).c_str(), -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        twins.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &t : twins)
        sqlite3_exec(db, ("DROP INDEX \"" + t + "\"").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DROP TABLE IF EXISTS sqlite_stat1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (twinCount(file) != 0)
        throw std::runtime_error("cannot drop the collated twins of " + file);
}

void copyCompany(const QString &dir, const QString &copy)
{
    QDir().mkpath(copy);
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.sqlite")}, QDir::Files)) {
        const QString from = dir + QLatin1Char('/') + name, to = copy + QLatin1Char('/') + name;
        if (QFileInfo(to).size() != QFileInfo(from).size()) {
            QFile::remove(to);
            if (!QFile::copy(from, to))
                throw std::runtime_error("cannot copy " + from.toStdString());
        }
    }
}

std::string sortTable(const std::string &dir, long long rows)
{
    const std::string file = dir + "-sort.sqlite";
    if (countRows(file, "browse") == rows)
        return file;
    const std::string temporary = file + ".part";
    std::remove(temporary.c_str());
    std::string select = NativeBrowse;
    const std::string from = " FROM KVTMF, KVTMC";
    select.replace(select.find(from), from.size(), " FROM src.KVTMF, src.KVTMC");
    const std::string sql = "ATTACH '" + dir + "/A01.sqlite' AS src; CREATE TABLE browse AS " + select + ";";
    sqlite3 *db = nullptr;
    sqlite3_open(temporary.c_str(), &db);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot make the sort table: " + message);
    std::rename(temporary.c_str(), file.c_str());
    return file;
}

} // namespace bench

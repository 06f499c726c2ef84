// Browse benchmark: the browse statement (empty condition) opened through
// data::Query on the embedded engine, as a whole process
// (qkvtbom-bench-browse-query), against three peers run the same way, each a
// whole process on the same file with the same pragmas:
//   - the sqlite3 shell running the query written natively for SQLite,
//     its output sent to /dev/null (goal: at most 1.10 times its time);
//   - SQLite's floor, a C program that steps the native query and reads
//     every cell, keeping nothing (qkvtbom-bench-browse-floor; goal 1.15);
//   - Qt's QSqlQueryModel on QSQLITE, fetched to the end
//     (qkvtbom-bench-browse-qtmodel; goal 0.55).
// Rounds are interleaved, the side that starts turning each round, after one
// warm-up run each; the figures are medians of CPU time (user + system, from
// wait4), with wall time beside them. Every peer's row count is checked
// against ours. Memory: how much the query program's anonymous memory grew
// while it opened the result, against the result's text plus 8 bytes a cell
// (goal: at most 1.0). Last, on its own line, the first open of a copy of the
// file without the engine's collated twin indexes.
//
//   qkvtbom-bench-browse --data DIR [--runs N] [--sqlite3 PATH] [--no-first-open]
//
// DIR holds A01.sqlite (qkvtbom-demo-data DIR --headers 1000000). Exit code 0
// whatever the figures (a benchmark, not a test); 1 when a run fails or the
// row counts differ.

#include "BenchSupport.h"
#include "CompanyFiles.h"
#include "bom/BomStatements.h"
#include "search/SearchStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Sample;

constexpr double ShellGoal = 1.10;
constexpr double FloorGoal = 1.15;
constexpr double QtGoal = 0.55;
constexpr double MemoryGoal = 1.0;

// The browse statement as the search dialog sends it after the Query
// command, with an empty condition.
std::string browseBatch()
{
    return search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(), QString())
        .join(QStringLiteral("\r\n"))
        .toStdString();
}

struct OursFigures {
    long long rows = -1, columns = 0, text = 0, growth = 0;
};

OursFigures readOurs(const std::string &path)
{
    OursFigures f;
    if (std::sscanf(bench::readFile(path).c_str(), "rows %lld columns %lld text %lld growth %lld", &f.rows,
                    &f.columns, &f.text, &f.growth) != 4)
        throw std::runtime_error("the query program printed no figures");
    return f;
}

long long firstNumber(const std::string &path)
{
    long long n = -1;
    if (std::sscanf(bench::readFile(path).c_str(), "%lld", &n) != 1)
        throw std::runtime_error("no row count in " + path);
    return n;
}

// The file's pages by kind: its own tables and indexes, the narrow twins,
// the covering twins (dbstat).
void printFileSize(const std::string &database)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    double bytes[3] = {0, 0, 0};
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db,
                              "SELECT CASE WHEN name LIKE 'tsql\\_ci\\_%' ESCAPE '\\' THEN 1 "
                              "WHEN name LIKE 'tsql\\_cc\\_%' ESCAPE '\\' THEN 2 ELSE 0 END, sum(pgsize) "
                              "FROM dbstat GROUP BY 1",
                              -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            bytes[sqlite3_column_int(st, 0)] = sqlite3_column_double(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("file size: %.0f MB of tables and their indexes, + %.0f MB narrow collated twins, + %.0f MB covering "
                "twins\n",
                bytes[0] / 1e6, bytes[1] / 1e6, bytes[2] / 1e6);
}

// A copy of the data folder whose A01 has none of the engine's collated
// twin indexes, as a file made by another tool would come. The copy is kept
// beside the data (the start-up benchmark uses the same one); the twins are
// dropped before each use.
QString copyWithoutTwins(const QString &dir, const QString &copy)
{
    bench::copyCompany(dir, copy);
    bench::dropTwins((copy + QStringLiteral("/A01.sqlite")).toStdString());
    return copy;
}

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-browse --data DIR [--runs N] [--sqlite3 PATH] [--no-first-open]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir;
    int runs = 5;
    bool firstOpen = true;
    std::string sqlite3Program = "sqlite3";
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--no-first-open")) {
            firstOpen = false;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        if (a == QLatin1String("--data"))
            dir = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--sqlite3"))
            sqlite3Program = args.at(++i).toStdString();
        else
            return usage();
    }
    if (dir.isEmpty())
        return usage();
    const std::string database = (dir + QStringLiteral("/A01.sqlite")).toStdString();
    if (!QFileInfo::exists(QString::fromStdString(database))) {
        std::fprintf(stderr, "qkvtbom-bench-browse: %s is missing\n", database.c_str());
        return 1;
    }
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    const std::string work = QDir::temp().filePath(QStringLiteral("qkvtbom-bench-browse-%1").arg(getpid())).toStdString();
    QDir().mkpath(QString::fromStdString(work));
    int rc = 0;
    try {
        const std::string batch = work + "/browse.sql";
        bench::writeFile(batch, browseBatch());
        const std::vector<std::string> query = {bin + "/qkvtbom-bench-browse-query", "--data", dir.toStdString(),
                                                "--batch", batch};
        const std::vector<std::string> floor = {bin + "/qkvtbom-bench-browse-floor", database, bench::EnginePragmas,
                                                bench::NativeBrowse};
        const std::vector<std::string> qtModel = {bin + "/qkvtbom-bench-browse-qtmodel", database, bench::EnginePragmas,
                                                  bench::NativeBrowse};
        const bench::ShellStatement shell(sqlite3Program, database, bench::EnginePragmas,
                                          std::string(bench::NativeBrowse) + ";", work + "/shell");
        const std::string oursOut = work + "/ours.out", floorOut = work + "/floor.out", qtOut = work + "/qt.out";

        // Warm-up and row counts: the file into the page cache and, when
        // the file has none yet, the engine's twin indexes made.
        const int twinsBefore = bench::twinCount(database);
        const Sample warm = bench::runProcess(query, "/dev/null", oursOut);
        std::printf("warm-up (twins in the file before: %d)  ours cpu %.3f s wall %.3f s\n", twinsBefore, warm.cpu,
                    warm.wall);
        const OursFigures figures = readOurs(oursOut);
        const long long shellRows = shell.rowCount();
        bench::runProcess(floor, "/dev/null", floorOut);
        bench::runProcess(qtModel, "/dev/null", qtOut);
        const long long floorRows = firstNumber(floorOut), qtRows = firstNumber(qtOut);
        const bool same = figures.rows == shellRows && figures.rows == floorRows && figures.rows == qtRows;
        std::printf("rows                ours %lld, sqlite3 shell %lld, floor %lld, QSqlQueryModel %lld%s\n",
                    figures.rows, shellRows, floorRows, qtRows, same ? "" : "   (DIFFERENT)");
        if (!same)
            throw std::runtime_error("the row counts differ");

        std::vector<double> growth;
        const auto samples = bench::interleave(
            runs,
            {[&] {
                 const Sample s = bench::runProcess(query, "/dev/null", oursOut);
                 growth.push_back(double(readOurs(oursOut).growth));
                 return s;
             },
             [&] { return shell.runWhole(); }, [&] { return bench::runProcess(floor, "/dev/null", floorOut); },
             [&] { return bench::runProcess(qtModel, "/dev/null", qtOut); }},
            [](int round, const std::vector<Sample> &s) {
                std::printf("run %-3d  cpu/wall s  ours %6.3f %6.3f | shell %6.3f %6.3f | floor %6.3f %6.3f | "
                            "QSqlQueryModel %6.3f %6.3f\n",
                            round, s[0].cpu, s[0].wall, s[1].cpu, s[1].wall, s[2].cpu, s[2].wall, s[3].cpu, s[3].wall);
            });
        std::printf("\nbrowse of %lld headers, whole processes, medians of %d interleaved runs:\n", figures.rows, runs);
        bench::printRatio("browse vs the sqlite3 shell", samples[0], samples[1], ShellGoal);
        bench::printRatio("browse vs SQLite's floor", samples[0], samples[2], FloorGoal);
        bench::printRatio("browse vs QSqlQueryModel", samples[0], samples[3], QtGoal);

        const double cells = double(figures.rows) * double(figures.columns);
        const double allowance = double(figures.text) + 8 * cells;
        const double grown = bench::median(growth);
        std::printf("result memory: anonymous memory grew %.1f MB for %.0f cells with %.1f MB of text "
                    "(%.1f bytes a row)\n",
                    grown / 1e6, cells, double(figures.text) / 1e6, figures.rows ? grown / double(figures.rows) : 0);
        bench::printGoal("result memory / (text + 8 B a cell)", grown / allowance, MemoryGoal);
        printFileSize(database);

        if (firstOpen) {
            const QString copy = copyWithoutTwins(dir, dir + QStringLiteral("-no-twins"));
            std::vector<std::string> fresh = query;
            fresh[2] = copy.toStdString();
            const Sample first = bench::runProcess(fresh, "/dev/null", oursOut);
            const int twinsAfter = bench::twinCount((copy + QStringLiteral("/A01.sqlite")).toStdString());
            std::printf("first open of a copy without collated twins: cpu %.3f s wall %.3f s (steady: cpu %.3f s "
                        "wall %.3f s); twins in the file after it: %d\n",
                        first.cpu, first.wall, bench::medianCpu(samples[0]), bench::medianWall(samples[0]),
                        twinsAfter);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bench-browse: %s\n", e.what());
        rc = 1;
    }
    QDir(QString::fromStdString(work)).removeRecursively();
    return rc;
}

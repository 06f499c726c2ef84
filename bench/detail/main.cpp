// Detail and sort benchmark, both sides timed the same way: each run a
// process of its own on each side, the work done once untimed and then
// again timed from inside with the same clocks (getrusage CPU and the
// monotonic wall clock): the program through qkvtbom-bench-detail-query on
// a connection already open, as a window's, the sqlite3 shell by its .timer
// on the statement's second run, with its rows sent to /dev/null. Runs are
// interleaved (ours first, then the shell first, ...) after a warm-up each;
// medians of CPU time are compared with the goal, and every shell's row
// count is checked against ours.
//  - detail of a header with 10,000 and with 100,000 lines: the detail
//    statement through data::Query against the same query written natively
//    for SQLite (goal: at most 1.10 times the shell);
//  - sort of the browse result (about 100,000 rows) by 品名 (MC002) under
//    the collation: Query::sortRows against the shell's ORDER BY MC002
//    COLLATE TSQL_CI on the same rows in a table, with the engine's
//    collation loaded into the shell (goal 1.10).
//
//   qkvtbom-bench-detail --data DIR [--runs N] [--sqlite3 PATH]
//
// DIR holds A01.sqlite (qkvtbom-demo-data DIR --headers 100000); the
// benchmark adds the headers BIG-10000 and BIG-100000 to it once. Exit code
// 0 whatever the figures; 1 when a run fails or the row counts differ.

#include "BenchSupport.h"
#include "BigHeaders.h"
#include "CompanyFiles.h"
#include "bom/BomStatements.h"
#include "search/SearchStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Sample;

constexpr double DetailGoal = 1.10;
constexpr double SortGoal = 1.10;

// Our side: one run of qkvtbom-bench-detail-query, its own timing of the
// second open (or sort) and the rows it holds.
struct OursRun {
    Sample sample;
    long long rows = -1;
};

OursRun runOurs(const std::vector<std::string> &argv, const std::string &out)
{
    bench::runProcess(argv, "/dev/null", out);
    OursRun r;
    if (std::sscanf(bench::readFile(out).c_str(), "rows %lld cpu %lf wall %lf", &r.rows, &r.sample.cpu,
                    &r.sample.wall) != 3)
        throw std::runtime_error(argv[0] + " printed no timing");
    return r;
}

void compare(const char *what, double goal, int runs, const std::function<Sample()> &ours,
             const bench::ShellStatement &shell, long long ourRows)
{
    const long long shellRows = shell.rowCount();
    if (shellRows != ourRows)
        throw std::runtime_error(std::string(what) + ": ours " + std::to_string(ourRows) + " rows, the shell "
                                 + std::to_string(shellRows));
    ours();
    shell.run();
    const auto samples = bench::interleave(runs, {ours, [&] { return shell.run(); }},
                                           [what](int round, const std::vector<Sample> &s) {
                                               std::printf("%-26s run %-2d ours cpu %7.1f ms wall %7.1f ms | "
                                                           "shell cpu %7.1f ms wall %7.1f ms\n",
                                                           what, round, s[0].cpu * 1e3, s[0].wall * 1e3,
                                                           s[1].cpu * 1e3, s[1].wall * 1e3);
                                           });
    std::printf("%s: %lld rows, ours and the shell\n", what, ourRows);
    bench::printRatio(what, samples[0], samples[1], goal);
}

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-detail --data DIR [--runs N] [--sqlite3 PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir;
    int runs = 7;
    std::string sqlite3Program = "sqlite3";
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString &a = args.at(i);
        if (a == QLatin1String("--data"))
            dir = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--sqlite3"))
            sqlite3Program = args.at(++i).toStdString();
        else
            return usage();
    }
    const std::string database = (dir + QStringLiteral("/A01.sqlite")).toStdString();
    if (dir.isEmpty() || !QFileInfo::exists(QString::fromStdString(database)))
        return usage();
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    const std::string work = QDir::temp().filePath(QStringLiteral("qkvtbom-bench-detail-%1").arg(getpid())).toStdString();
    try {
        for (int lines : {10000, 100000})
            bench::addBigHeader(database, lines);
        const std::string program = bin + "/qkvtbom-bench-detail-query", out = work + ".ours", batch = work + ".sql";
        for (int lines : {10000, 100000}) {
            const QString item = QString::fromStdString(bench::bigItem(lines));
            const QString date = QString::fromLatin1(bench::BigDate);
            bench::writeFile(batch, bom::detailStatement(item, date).join(QStringLiteral("\r\n")).toStdString());
            const std::vector<std::string> command = {program, "--data", dir.toStdString(), "--batch", batch};
            const bench::ShellStatement shell(sqlite3Program, database, bench::EnginePragmas,
                                              bench::nativeDetail(item.toStdString(), bench::BigDate),
                                              work + "-detail", {}, true);
            const long long rows = runOurs(command, out).rows; // the twins of a new file are made before the figures
            const std::string what = "detail of " + std::to_string(lines) + " lines";
            compare(what.c_str(), DetailGoal, runs, [&] { return runOurs(command, out).sample; }, shell, rows);
        }

        bench::writeFile(batch, search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(),
                                                        QString())
                                    .join(QStringLiteral("\r\n"))
                                    .toStdString());
        const std::vector<std::string> command = {program, "--data", dir.toStdString(), "--batch", batch, "--sort",
                                               "MC002"};
        const long long rows = runOurs(command, out).rows;
        const std::string table = bench::sortTable(dir.toStdString(), rows);
        const bench::ShellStatement shell(sqlite3Program, table, bench::EnginePragmas,
                                          "SELECT rowid FROM browse ORDER BY MC002 COLLATE TSQL_CI;", work + "-sort",
                                          ".load " + bin + "/libqkvtbom_bench_collation\n", true);
        const std::string what = "sort by MC002 of " + std::to_string(rows) + " rows";
        compare(what.c_str(), SortGoal, runs, [&] { return runOurs(command, out).sample; }, shell, rows);
        std::remove(out.c_str());
        std::remove(batch.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bench-detail: %s\n", e.what());
        return 1;
    }
    return 0;
}

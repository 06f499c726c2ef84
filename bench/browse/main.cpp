// Browse benchmark: opening the browse statement (empty condition) through
// data::Query on the embedded engine, against the sqlite3 shell running the
// same query written natively for SQLite with its output sent to /dev/null.
// Both run on the same files, interleaved (ours/shell, then shell/ours, ...),
// after one warm-up run each; medians of CPU time (user + system) and wall
// time are reported with their ratio. Then the bytes the result set holds
// against its text plus 8 bytes a cell.
//
//   qkvtbom-bench-browse --data DIR [--runs N] [--sqlite3 PATH] [--peer-pragmas SQL]
//
// DIR holds A01.sqlite (qkvtbom-demo-data DIR --headers 500000). Budgets:
// CPU ratio at most 1.5, bytes ratio at most 2. Exit code 0 whatever the
// figures (a benchmark, not a test); 1 when a run fails.

#include "BenchSupport.h"
#include "bom/BomStatements.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "search/SearchStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The browse statement as the search dialog sends it after the Query command,
// with an empty condition: select list, join, order.
QStringList browseLines()
{
    return search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(), QString());
}

// The same query for SQLite itself: plain comparisons, same join and order.
const char *NativeQuery =
    "SELECT MF001,MF008,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,"
    " CASE WHEN MF007='1' THEN '1:系統轉入' ELSE CASE WHEN MF007='2' THEN '2:自行轉入'"
    " ELSE CASE WHEN MF007='3' THEN '3:轉入後修改' END END END AS MF007"
    " FROM KVTMF, KVTMC WHERE KVTMF.MF001=KVTMC.MC001 ORDER BY MF001;\n";

using bench::median;
using bench::Sample;

class Ours {
public:
    explicit Ours(const QString &dir)
    {
        data::ConnectionSettings settings;
        settings.DbServer = dir;
        m_connection.setLoginPrompt(false);
        m_connection.setConnectionString(data::buildConnectionString(settings, QStringLiteral("A01")));
        m_connection.setCommandTimeout(0);
        m_query.setConnection(&m_connection);
    }

    // The connection stays open between runs, as the company connection does.
    Sample run()
    {
        m_query.close(); // the previous result is freed outside the timing
        const QStringList lines = browseLines();
        return bench::timeIt([&] { m_query.openWith(lines); });
    }

    const data::Query &query() const { return m_query; }
    data::Connection &connection() { return m_connection; }

private:
    data::Connection m_connection;
    data::Query m_query;
};

class Shell {
public:
    Shell(std::string program, std::string database, const std::string &pragmas, const std::string &scriptPath)
        : m_program(std::move(program)), m_database(std::move(database)), m_script(scriptPath)
    {
        bench::writeFile(m_script, pragmas + "\n" + NativeQuery);
    }

    // sqlite3 -batch DB < script > /dev/null, in its default list mode.
    Sample run() const { return bench::runPeer({m_program, "-batch", m_database}, m_script); }

private:
    std::string m_program;
    std::string m_database;
    std::string m_script;
};

// Rows of the native query, read with the sqlite3 C API, to check that both
// sides return the same number.
long long nativeRowCount(const std::string &database)
{
    sqlite3 *db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::string sql = "SELECT count(*) FROM (";
        sql.append(NativeQuery, std::strlen(NativeQuery) - 2); // without ";\n"
        sql += ")";
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-browse --data DIR [--runs N] [--sqlite3 PATH] [--peer-pragmas SQL]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir;
    int runs = 5;
    std::string sqlite3Program = "sqlite3";
    // The shell gets the memory-mapped reads and the page cache a tuned
    // reader would use, so the comparison is with SQLite at its best.
    std::string pragmas = "PRAGMA mmap_size=1073741824; PRAGMA cache_size=-262144;";
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (i + 1 >= args.size())
            return usage();
        if (a == QLatin1String("--data"))
            dir = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--sqlite3"))
            sqlite3Program = args.at(++i).toStdString();
        else if (a == QLatin1String("--peer-pragmas"))
            pragmas = args.at(++i).toStdString();
        else
            return usage();
    }
    if (dir.isEmpty())
        return usage();
    const std::string database = QDir(dir).filePath(QStringLiteral("A01.sqlite")).toStdString();
    if (!QFileInfo::exists(QString::fromStdString(database))) {
        std::fprintf(stderr, "qkvtbom-bench-browse: %s is missing\n", database.c_str());
        return 1;
    }

    try {
        Ours ours(dir);
        Shell shell(sqlite3Program, database, pragmas,
                    QDir::temp().filePath(QStringLiteral("qkvtbom-bench-browse-%1.sql").arg(getpid())).toStdString());

        // Warm-up: the file into the page cache, the engine's first-open work done.
        const Sample firstOurs = ours.run();
        const Sample firstShell = shell.run();
        std::printf("warm-up             ours %7.3f s cpu %7.3f s wall   sqlite3 %7.3f s cpu %7.3f s wall\n",
                    firstOurs.cpu, firstOurs.wall, firstShell.cpu, firstShell.wall);

        std::vector<double> oursCpu, oursWall, shellCpu, shellWall;
        for (int r = 0; r < runs; ++r) {
            Sample a, b;
            if (r % 2 == 0) {
                a = ours.run();
                b = shell.run();
            } else {
                b = shell.run();
                a = ours.run();
            }
            oursCpu.push_back(a.cpu);
            oursWall.push_back(a.wall);
            shellCpu.push_back(b.cpu);
            shellWall.push_back(b.wall);
            std::printf("run %-3d             ours %7.3f s cpu %7.3f s wall   sqlite3 %7.3f s cpu %7.3f s wall\n",
                        r + 1, a.cpu, a.wall, b.cpu, b.wall);
        }
        std::remove(QDir::temp().filePath(QStringLiteral("qkvtbom-bench-browse-%1.sql").arg(getpid())).toUtf8().constData());

        const data::ResultSet *result = ours.query().result();
        const long long rows = result ? result->rowCount() : 0;
        const long long nativeRows = nativeRowCount(database);
        const double cpuRatio = median(oursCpu) / std::max(1e-9, median(shellCpu));
        const double wallRatio = median(oursWall) / std::max(1e-9, median(shellWall));
        std::printf("\nrows                ours %lld, native %lld%s\n", rows, nativeRows,
                    rows == nativeRows ? "" : "   (DIFFERENT)");
        std::printf("median of %d runs    ours %7.3f s cpu %7.3f s wall   sqlite3 %7.3f s cpu %7.3f s wall\n", runs,
                    median(oursCpu), median(oursWall), median(shellCpu), median(shellWall));
        std::printf("time ratio          cpu %.2f (budget 1.50: %s)   wall %.2f\n", cpuRatio,
                    cpuRatio <= 1.5 ? "within" : "OVER", wallRatio);

        if (result) {
            const double cells = double(result->rowCount()) * double(result->columnCount());
            const double text = double(result->textBytes());
            const double held = double(result->bytesUsed());
            const double allowance = text + 8 * cells;
            std::printf("memory              %.0f bytes held for %.0f cells with %.0f text bytes (%.1f bytes a row)\n",
                        held, cells, text, rows ? held / double(rows) : 0.0);
            std::printf("memory ratio        held / (text + 8 a cell) = %.2f (budget 2.00: %s)\n", held / allowance,
                        held / allowance <= 2.0 ? "within" : "OVER");
        }
        rusage self {};
        getrusage(RUSAGE_SELF, &self);
        std::printf("peak RSS            %.1f MB (this process)\n", double(self.ru_maxrss) / 1024.0);
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "qkvtbom-bench-browse: Msg %d: %s\n", e.number(), e.message().toUtf8().constData());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bench-browse: %s\n", e.what());
        return 1;
    }
    return 0;
}

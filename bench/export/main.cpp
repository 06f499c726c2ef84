// Export and client-sort benchmark on the browse result of HEADERS headers
// (500,000 by default; bench/export/run.sh makes the data):
//
//  - .xlsx: the grids' exporter writing the loaded browse result as the
//    browse grid lays it out, against qkvtbom-bench-xlsx-c, a minimal C
//    program writing the same cells, widths, fonts and frozen row with
//    libxlsxwriter's constant-memory mode. Both time the writing alone, in
//    their own process, with the same clocks (getrusage CPU, monotonic wall),
//    and report the peak memory the writing added.
//  - CSV: qkvtbom-sql -o out.csv (engine query and the exporter, one process)
//    against the sqlite3 shell's .mode csv of the same query written natively
//    to a file; CPU and peak memory from GNU time for both.
//  - sort: Query::sortRows by 品名 (MC002) on the loaded result against the
//    shell's ORDER BY MC002 COLLATE TSQL_CI on the same rows in a table, with
//    the engine's collation loaded into the shell (qkvtbom_bench_collation);
//    both timed from inside their process (the shell by .timer).
//
// Runs are interleaved (ours first, then the peer first, ...) after a
// warm-up; medians are compared with the budget, 1.5 each, and "missed" is
// printed where a figure is over it. Memory, which must not grow with the
// rows: the exporter's added peak may be at most the C program's plus 16 MB;
// the CSV process's peak over its peak on an empty result at most the
// shell's growth plus 16 MB.
//
//   qkvtbom-bench-export --data DIR [--runs N] [--sqlite3 PATH] [--only xlsx|csv|sort]

#include "BenchSupport.h"
#include "CompanyConnection.h"
#include "CompanyFiles.h"
#include "bom/BomStatements.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "export/ExportError.h"
#include "export/TableExport.h"
#include "search/SearchStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::Sample;

constexpr double Budget = 1.5;
constexpr long MemoryMarginKb = 16 * 1024;

const std::string Pragmas = "PRAGMA mmap_size=1073741824; PRAGMA cache_size=-262144;\n";

long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Measured {
    Sample sample;
    long extraKb = 0; // peak memory added by the work, or a process's peak
};

// A process run as bench::runProcess runs it (stdin from a file, stdout to
// /dev/null), under GNU time for its CPU time and peak memory: wait4's peak
// would hold this process's own size, which a child inherits through the
// spawn.
Measured runMeasured(const std::vector<std::string> &args, const std::string &stdinPath, const std::string &work)
{
    const std::string figures = work + "/time.out";
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%U %S %M", "-o", figures};
    timed.insert(timed.end(), args.begin(), args.end());
    Measured m;
    m.sample = bench::runProcess(timed, stdinPath);
    std::ifstream in(figures);
    double user = 0, system = 0;
    if (!(in >> user >> system >> m.extraKb))
        throw std::runtime_error("no figures from /usr/bin/time for " + args[0]);
    m.sample.cpu = user + system;
    return m;
}

void report(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer)
{
    const double ratio = bench::medianCpu(ours) / std::max(1e-9, bench::medianCpu(peer));
    std::printf("%-8s median  ours cpu %8.3f s wall %8.3f s | peer cpu %8.3f s wall %8.3f s | cpu ratio %.2f "
                "(budget %.2f)%s\n",
                what, bench::medianCpu(ours), bench::medianWall(ours), bench::medianCpu(peer), bench::medianWall(peer),
                ratio, Budget, ratio <= Budget ? "" : "   missed");
}

// The samples and the memory figures of both sides' runs.
struct MeasuredRuns {
    std::vector<Sample> ours, peer;
    std::vector<double> oursKb, peerKb;
};

// Both sides interleaved as bench::interleave runs them; show(round, ours,
// peer) prints a round.
MeasuredRuns interleaveMeasured(int runs, const std::function<Measured()> &ours, const std::function<Measured()> &peer,
                                const std::function<void(int, const Measured &, const Measured &)> &show)
{
    MeasuredRuns m;
    Measured a, b;
    const auto samples = bench::interleave(
        runs,
        {[&] {
             a = ours();
             m.oursKb.push_back(double(a.extraKb));
             return a.sample;
         },
         [&] {
             b = peer();
             m.peerKb.push_back(double(b.extraKb));
             return b.sample;
         }},
        [&](int round, const std::vector<Sample> &) { show(round, a, b); });
    m.ours = samples[0];
    m.peer = samples[1];
    return m;
}

class Browse {
public:
    explicit Browse(const QString &dir)
    {
        bench::useCompany(m_connection, dir, QStringLiteral("A01"));
        m_query.setConnection(&m_connection);
        m_query.openWith(lines());
        m_table.result = m_query.result();
        for (const bom::LayoutColumn &c : bom::browseLayout())
            m_table.columns.push_back({c.title, m_query.fieldIndex(c.field), c.width});
    }

    // The browse statement; with a condition that holds for no row, the
    // same statement for an empty result.
    static QStringList lines(bool empty = false)
    {
        return search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(),
                                       empty ? QStringLiteral("1=0") : QString());
    }
    data::Query &query() { return m_query; }
    const exporting::Table &table() const { return m_table; }

    // The cells as the C program reads them.
    void writeCells(const std::string &path) const
    {
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char *>(&v), sizeof v); };
        out.write("QKVCELLS", 8);
        const int rows = m_table.rowCount(), cols = int(m_table.columns.size());
        u32(std::uint32_t(rows));
        u32(std::uint32_t(cols));
        for (int c = 0; c < cols; ++c) {
            const char numeric = m_table.isNumeric(c) ? 1 : 0;
            out.write(&numeric, 1);
            u32(std::uint32_t(m_table.columns[std::size_t(c)].width));
            const QByteArray title = m_table.columns[std::size_t(c)].title.toUtf8();
            u32(std::uint32_t(title.size()));
            out.write(title.constData(), title.size());
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int field = m_table.columns[std::size_t(c)].field;
                if (field < 0 || m_table.result->isNull(r, field)) {
                    u32(0xFFFFFFFFu);
                    continue;
                }
                const std::string_view v = m_table.result->utf8(r, field);
                u32(std::uint32_t(v.size()));
                out.write(v.data(), std::streamsize(v.size()));
            }
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }

private:
    data::Connection m_connection;
    data::Query m_query;
    exporting::Table m_table;
};

Measured oursXlsx(const Browse &browse, const QString &path)
{
    QFile::remove(path);
    resetPeak();
    const long before = statusKb("VmRSS:");
    Measured m;
    m.sample = bench::timeIt([&] { exporting::exportTable(browse.table(), path, exporting::Format::Xlsx); });
    m.extraKb = statusKb("VmHWM:") - before;
    return m;
}

Measured peerXlsx(const std::string &program, const std::string &cells, const std::string &path)
{
    QProcess p;
    p.start(QString::fromStdString(program), {QString::fromStdString(cells), QString::fromStdString(path)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(program + " failed: " + p.readAllStandardError().toStdString());
    const QStringList figures = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
    if (figures.size() != 3)
        throw std::runtime_error(program + " printed no figures");
    Measured m;
    m.sample.cpu = figures[0].toDouble();
    m.sample.wall = figures[1].toDouble();
    m.extraKb = figures[2].trimmed().toLong();
    return m;
}

void xlsxCase(const Browse &browse, const std::string &bin, const std::string &work, int runs)
{
    const std::string cells = work + "/cells.bin", peerFile = work + "/peer.xlsx";
    const QString oursFile = QString::fromStdString(work + "/ours.xlsx");
    browse.writeCells(cells);
    const std::string program = bin + "/qkvtbom-bench-xlsx-c";
    oursXlsx(browse, oursFile);
    peerXlsx(program, cells, peerFile);
    const MeasuredRuns m = interleaveMeasured(
        runs, [&] { return oursXlsx(browse, oursFile); }, [&] { return peerXlsx(program, cells, peerFile); },
        [](int round, const Measured &a, const Measured &b) {
            std::printf("xlsx run %-2d ours %7.3f s cpu %7.3f s wall +%6ld kB | C %7.3f s cpu %7.3f s wall +%6ld kB\n",
                        round, a.sample.cpu, a.sample.wall, a.extraKb, b.sample.cpu, b.sample.wall, b.extraKb);
        });
    report("xlsx", m.ours, m.peer);
    const long mine = long(median(m.oursKb)), theirs = long(median(m.peerKb));
    std::printf("xlsx     memory added by the writing: ours %ld kB, C %ld kB (budget: C + %ld kB)%s\n", mine, theirs,
                MemoryMarginKb, mine <= theirs + MemoryMarginKb ? "" : "   missed");
    std::printf("xlsx     files: ours %lld bytes, C %lld bytes\n", QFileInfo(oursFile).size(),
                QFileInfo(QString::fromStdString(peerFile)).size());
    std::remove(cells.c_str());
}

// A process's peak memory and CPU time, on the full browse and on an empty
// one: what grows with the rows is the difference.
struct CsvSide {
    std::vector<std::string> full, empty;
    std::string stdinFull, stdinEmpty;
};

void csvCase(const std::string &bin, const std::string &dir, const std::string &sqlite3Program,
             const std::string &work, int runs)
{
    const std::string oursFile = work + "/ours.csv", peerFile = work + "/peer.csv";
    auto batch = [&](bool empty) {
        const std::string path = work + (empty ? "/browse-empty.sql" : "/browse.sql");
        bench::writeFile(path, Browse::lines(empty).join(QStringLiteral("\r\n")).toStdString() + "\r\n");
        return path;
    };
    auto script = [&](bool empty) {
        std::string query = bench::NativeBrowse;
        if (empty)
            query.insert(query.find(" ORDER BY"), " AND 1=0");
        const std::string path = work + (empty ? "/shell-empty.sql" : "/shell.sql");
        bench::writeFile(path, Pragmas + ".headers on\n.mode csv\n.output " + peerFile + "\n" + query + ";\n");
        return path;
    };
    auto tool = [&](const std::string &input) {
        return std::vector<std::string>{bin + "/qkvtbom-sql", "-S", dir, "-d", "A01", "-i", input, "-o", oursFile};
    };
    const std::vector<std::string> shell = {sqlite3Program, "-batch", dir + "/A01.sqlite"};
    const CsvSide ours{tool(batch(false)), tool(batch(true)), "/dev/null", "/dev/null"};
    const CsvSide peer{shell, shell, script(false), script(true)};

    const long oursBase = runMeasured(ours.empty, ours.stdinEmpty, work).extraKb;
    const long peerBase = runMeasured(peer.empty, peer.stdinEmpty, work).extraKb;
    runMeasured(ours.full, ours.stdinFull, work);
    runMeasured(peer.full, peer.stdinFull, work);
    const MeasuredRuns m = interleaveMeasured(
        runs, [&] { return runMeasured(ours.full, ours.stdinFull, work); },
        [&] { return runMeasured(peer.full, peer.stdinFull, work); },
        [](int round, const Measured &a, const Measured &b) {
            std::printf("csv  run %-2d ours %7.3f s cpu %7.3f s wall %7ld kB peak | sqlite3 %7.3f s cpu %7.3f s wall %7ld kB peak\n",
                        round, a.sample.cpu, a.sample.wall, a.extraKb, b.sample.cpu, b.sample.wall, b.extraKb);
        });
    report("csv", m.ours, m.peer);
    const long oursGrowth = long(median(m.oursKb)) - oursBase, peerGrowth = long(median(m.peerKb)) - peerBase;
    std::printf("csv      peak memory over an empty result: ours +%ld kB (of %ld), sqlite3 +%ld kB (of %ld) "
                "(budget: sqlite3's + %ld kB)%s\n",
                oursGrowth, long(median(m.oursKb)), peerGrowth, long(median(m.peerKb)), MemoryMarginKb,
                oursGrowth <= peerGrowth + MemoryMarginKb ? "" : "   missed");
    std::printf("csv      files: ours %lld bytes, sqlite3 %lld bytes\n", QFileInfo(QString::fromStdString(oursFile)).size(),
                QFileInfo(QString::fromStdString(peerFile)).size());
    QDir(QString::fromStdString(work)).removeRecursively();
    QDir().mkpath(QString::fromStdString(work));
}

void sortCase(Browse &browse, const std::string &bin, const std::string &dir, const std::string &sqlite3Program,
              const std::string &work, int runs)
{
    const std::string table = bench::sortTable(dir, browse.table().rowCount());
    // Both sides timed from inside their process: the shell by .timer on
    // the statement alone, its rows sent to /dev/null.
    const bench::ShellStatement shell(sqlite3Program, table, Pragmas, "SELECT rowid FROM browse ORDER BY MC002 COLLATE TSQL_CI;",
                                      work + "/shell-sort", ".load " + bin + "/libqkvtbom_bench_collation\n");
    data::Query &q = browse.query();
    const int key = q.fieldIndex(QStringLiteral("MF001")), name = q.fieldIndex(QStringLiteral("MC002"));
    auto ours = [&] {
        q.sortRows(key, data::SortOrder::Ascending); // the server's order again, untimed
        return bench::timeIt([&] { q.sortRows(name, data::SortOrder::Ascending); });
    };
    ours();
    if (shell.rowCount() != q.recordCount())
        throw std::runtime_error("sort: the shell's row count differs from ours");
    const auto samples = bench::interleave(runs, {ours, [&] { return shell.run(); }},
                                           [](int round, const std::vector<Sample> &s) {
                                               std::printf("sort run %-2d ours %7.3f s cpu %7.3f s wall | sqlite3 "
                                                           "%7.3f s cpu %7.3f s wall\n",
                                                           round, s[0].cpu, s[0].wall, s[1].cpu, s[1].wall);
                                           });
    report("sort", samples[0], samples[1]);
}

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-export --data DIR [--runs N] [--sqlite3 PATH] [--only xlsx|csv|sort]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir, only;
    int runs = 5;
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
        else if (a == QLatin1String("--only"))
            only = args.at(++i);
        else
            return usage();
    }
    if (dir.isEmpty() || !QFileInfo::exists(dir + QStringLiteral("/A01.sqlite")))
        return usage();
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    const std::string work = QDir::temp().filePath(QStringLiteral("qkvtbom-bench-export-%1").arg(getpid())).toStdString();
    QDir().mkpath(QString::fromStdString(work));
    try {
        Browse browse(dir);
        std::printf("browse result: %d rows, %d columns\n", browse.table().rowCount(), int(browse.table().columns.size()));
        if (only.isEmpty() || only == QLatin1String("xlsx"))
            xlsxCase(browse, bin, work, runs);
        if (only.isEmpty() || only == QLatin1String("csv"))
            csvCase(bin, dir.toStdString(), sqlite3Program, work, runs);
        if (only.isEmpty() || only == QLatin1String("sort"))
            sortCase(browse, bin, dir.toStdString(), sqlite3Program, work, runs);
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "Msg %d: %s\n", e.number(), qPrintable(e.message()));
        return 1;
    } catch (const exporting::ExportError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QDir(QString::fromStdString(work)).removeRecursively();
    return 0;
}

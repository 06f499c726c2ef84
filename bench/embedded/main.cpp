// Search-condition benchmark: browse statements with a free condition (LIKE
// and a function, dates held as text) run by the embedded engine, against the same queries
// written natively for SQLite run by the sqlite3 shell with its output sent
// to /dev/null; both timed from inside their process with the same clocks
// (the shell by .timer). Interleaved runs on the same files after one
// warm-up each; medians of CPU time are compared (budget: 2 times the
// shell), and the shell's row count is checked against ours. A second
// figure sorts the whole header table under the engine's collation against
// the binary order, which is what the collation's ASCII fast path watches.
//
//   qkvtbom-bench-engine --data DIR [--runs N] [--sqlite3 PATH]
//
// DIR holds A01.sqlite (qkvtbom-demo-data DIR --headers 500000). Exit code 0
// whatever the figures; 1 when a run fails.

#include "BenchSupport.h"
#include "CompanyFiles.h"
#include "data/DataError.h"
#include "data/Driver.h"
#include "data/ResultSet.h"
#include "data/embedded/EmbeddedDriver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Counter : data::ResultSink {
    long long rows = 0;
    std::size_t bytes = 0;
    void beginResult(const std::vector<data::ColumnInfo> &) override { rows = 0; }
    void addRow(const data::CellView *cells, int count) override
    {
        ++rows;
        for (int i = 0; i < count; ++i)
            bytes += cells[i].size;
    }
    void endResult() override {}
};

const char *const kFields =
    "MF001,MF008,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,"
    "        Case           When MF007='1' Then '1:系統轉入'         Else Case   "
    "          When MF007='2' Then '2:自行轉入'               Else Case  "
    "                  When MF007='3' Then '3:轉入後修改'                    End             End         End AS MF007 ";

const char *const kNativeFields =
    "MF001,MF008,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,"
    " CASE WHEN MF007='1' THEN '1:系統轉入' ELSE CASE WHEN MF007='2' THEN '2:自行轉入'"
    " ELSE CASE WHEN MF007='3' THEN '3:轉入後修改' END END END AS MF007";

struct Case {
    const char *name;
    std::string ours;   // the batch as the search dialog sends it
    std::string native; // the same for the sqlite3 shell
};

std::vector<Case> cases()
{
    auto browse = [](const std::string &condition) {
        return std::string(" SELECT ") + kFields + " FROM KVTMF,KVTMC \r\n WHERE  KVTMF.MF001=KVTMC.MC001 \r\n AND \r\n"
               + condition + "\r\n ORDER BY MF001 ";
    };
    auto native = [](const std::string &condition) {
        return std::string("SELECT ") + kNativeFields + " FROM KVTMF, KVTMC WHERE KVTMF.MF001=KVTMC.MC001 AND "
               + condition + " ORDER BY MF001;\n";
    };
    return {
        {"like and len", browse("MC002 LIKE N'%電源%' AND LEN(MF005) > 13"),
         native("MC002 LIKE '%電源%' AND length(rtrim(MF005, ' ')) > 13")},
        {"prefix like and substring", browse("MF001 LIKE 'hxt-r%' AND SUBSTRING(MF004, 1, 4) >= '2010'"),
         native("MF001 LIKE 'hxt-r%' AND substr(MF004, 1, 4) >= '2010'")},
        // Dates held as text, converted by the engine's rules and by SQLite's own functions.
        {"dates held as text", browse("CONVERT(datetime, MF008, 112) >= '2005-01-01' AND DATEDIFF(day, MF004, MF008) > 20"),
         native("datetime(substr(MF008, 1, 4) || '-' || substr(MF008, 5, 2) || '-' || substr(MF008, 7, 2)) >= '2005-01-01 00:00:00'"
                " AND julianday(substr(MF008, 1, 4) || '-' || substr(MF008, 5, 2) || '-' || substr(MF008, 7, 2))"
                " - julianday(substr(MF004, 1, 4) || '-' || substr(MF004, 5, 2) || '-' || substr(MF004, 7, 2)) > 20")},
        {"sort by collation", "SELECT MF001, MF008 FROM KVTMF ORDER BY MF006, MF001",
         "SELECT MF001, MF008 FROM KVTMF ORDER BY MF006, MF001;\n"},
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dataDir;
    int runs = 5;
    std::string sqlite3Program = "sqlite3";
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args.at(++i);
        else if (a == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--sqlite3") && i + 1 < args.size())
            sqlite3Program = args.at(++i).toStdString();
    }
    const QString file = dataDir + QStringLiteral("/A01.sqlite");
    if (dataDir.isEmpty() || !QFileInfo(file).isFile()) {
        std::fprintf(stderr, "usage: qkvtbom-bench-engine --data DIR [--runs N] [--sqlite3 PATH]\n"
                             "DIR must hold A01.sqlite (qkvtbom-demo-data DIR --headers 500000)\n");
        return 1;
    }
    try {
        auto driver = data::createEmbeddedDriver();
        data::ConnectParams params;
        params.dataSource = QFileInfo(dataDir).absoluteFilePath();
        params.database = QStringLiteral("A01");
        driver->open(params);
        const std::string work = "/tmp/qkvtbom-bench-engine-" + std::to_string(::getpid());
        for (const Case &c : cases()) {
            const bench::ShellStatement shell(sqlite3Program, file.toStdString(), bench::EnginePragmas, c.native, work);
            Counter counter;
            const QString batch = QString::fromStdString(c.ours);
            auto ours = [&]() { return bench::timeIt([&] { driver->execute(batch, 0, counter); }); };
            ours();
            const long long shellRows = shell.rowCount();
            std::printf("%-28s %lld rows, the shell %lld%s\n", c.name, counter.rows, shellRows,
                        counter.rows == shellRows ? "" : "   (DIFFERENT)");
            if (counter.rows != shellRows)
                return 1;
            const auto samples = bench::interleave(runs, {ours, [&] { return shell.run(); }});
            bench::printRatio(c.name, samples[0], samples[1], 2.0);
        }
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "Msg %d: %s\n", e.number(), qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

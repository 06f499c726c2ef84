// BOM analysis benchmark: the explosion of a 6-level BOM of about 20,000
// nodes, and the where-used of a component in 10,000 products, over a
// company of 500,000 headers, as the window and qkvtbom-bom run them (one
// statement, its rows read, the tree or list built and turned into the rows
// they show); against the same recursive queries written natively for
// SQLite (plain comparisons) run by the sqlite3 shell on the same file,
// output to /dev/null; both timed from inside their process with the same
// clocks (the shell by .timer). Interleaved runs after one warm-up each;
// medians of CPU time compared, budget 1.5 times the shell.
//
//   qkvtbom-bench-analysis --data DIR [--runs N] [--sqlite3 PATH]
//
// DIR holds A01.sqlite from qkvtbom-demo-data DIR --headers 500000
// --levels 6 --fanout 5 --shared 10000. Exit code 0 whatever the figures;
// 1 when a run fails.

#include "BenchSupport.h"
#include "CompanyConnection.h"
#include "CompanyFiles.h"
#include "analysis/AnalysisTables.h"
#include "analysis/BomAnalysis.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ResultSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every item has a version in force on this date.
const char *const Date = "20991231";

// The analysis statements' common part, natively: the headers and lines in
// force. NOT MATERIALIZED keeps them views, as the engine's derived tables
// are, so SQLite searches them by index instead of computing them whole.
std::string inForce()
{
    const std::string d = std::string("'") + Date + "'";
    return "WITH RECURSIVE\n"
           "H (MF001, MF002, MF003, MF008) AS NOT MATERIALIZED (\n"
           "  SELECT F.MF001, F.MF002, F.MF003, F.MF008 FROM KVTMF F\n"
           "  WHERE F.MF008 <= " + d + "\n"
           "  AND NOT EXISTS (SELECT 1 FROM KVTMF N WHERE N.MF001 = F.MF001 AND N.MF008 > F.MF008 AND N.MF008 <= " + d + ")),\n"
           "G (MG001, MG002, MG003, MG005, MG006, MG007, MG009) AS NOT MATERIALIZED (\n"
           "  SELECT MG001, MG002, MG003, MG005, MG006, MG007, MG009 FROM KVTMG\n"
           "  WHERE (MG006 IS NULL OR MG006 = '' OR MG006 <= " + d + ")\n"
           "  AND (MG007 IS NULL OR MG007 = '' OR MG007 > " + d + ")),\n";
}

// The header in force under `alias`, as an ON condition.
std::string inForceOn(const std::string &alias)
{
    const std::string d = std::string("'") + Date + "'";
    return " AND " + alias + ".MF008 <= " + d + " AND NOT EXISTS (SELECT 1 FROM KVTMF N WHERE N.MF001 = " + alias
         + ".MF001 AND N.MF008 > " + alias + ".MF008 AND N.MF008 <= " + d + ")";
}

std::string pathKey(const std::string &e)
{
    return "replace(rtrim(" + e + "), '|', '|1')";
}

std::string itemRow(const std::string &item, bool withUse)
{
    const std::string k = "'" + item + "'";
    return "SELECT 'I' AS KIND, I.MF001, I.MF002, I.MF003, I.MF008, NULL AS MG002, NULL AS MG003,\n"
           "  NULL AS MG005, NULL AS MG006, NULL AS MG007, NULL AS SUB_MF001, NULL AS SUB_MF008,\n"
           "  EXISTS (SELECT 1 FROM KVTMF A WHERE A.MF001 = " + k + ") AS ANY_HEADER,\n"
           "  " + (withUse ? "EXISTS (SELECT 1 FROM KVTMG U WHERE U.MG002 = " + k + ")" : std::string("0")) + " AS ANY_USE, 0 AS TARGET,\n"
           "  M.MC001, M.MC002, M.MC003, M.MC004, M.MC006\n"
           "FROM (SELECT " + k + " AS K) X LEFT JOIN KVTMF I ON I.MF001 = X.K" + inForceOn("I") + "\n"
           "LEFT JOIN KVTMC M ON M.MC001 = X.K\n"
           "UNION ALL\n";
}

std::string lineRows(const std::string &target, const std::string &reached, const std::string &itemOf)
{
    return "SELECT 'L', R.MF001, R.MF002, R.MF003, R.MF008, G.MG002, G.MG003, G.MG005, G.MG006, G.MG007,\n"
           "  C.MF001, C.MF008,\n"
           "  " + (target.empty() ? std::string("C.MF001 IS NULL AND EXISTS (SELECT 1 FROM KVTMF A WHERE A.MF001 = G.MG002)")
                                  : std::string("0")) + ", 0,\n"
           "  " + (target.empty() ? std::string("0") : "G.MG002 = '" + target + "'") + ",\n"
           "  M.MC001, M.MC002, M.MC003, M.MC004, M.MC006\n"
           "FROM (" + reached + ") R\n"
           "JOIN G ON G.MG001 = R.MF001 AND G.MG009 = R.MF008\n"
           "LEFT JOIN KVTMF C ON C.MF001 = G.MG002" + inForceOn("C") + "\n"
           "LEFT JOIN KVTMC M ON M.MC001 = " + itemOf + "\n";
}

std::string nativeExplosion(const std::string &item)
{
    return inForce()
         + "T (LVL, MF001, MF002, MF003, MF008, PATH) AS (\n"
           "  SELECT 0, H.MF001, H.MF002, H.MF003, H.MF008, '|0' || " + pathKey("H.MF001") + " || '|0'\n"
           "  FROM H WHERE H.MF001 = '" + item + "'\n"
           "  UNION ALL\n"
           "  SELECT T.LVL + 1, C.MF001, C.MF002, C.MF003, C.MF008, T.PATH || " + pathKey("C.MF001") + " || '|0'\n"
           "  FROM T JOIN G ON G.MG001 = T.MF001 AND G.MG009 = T.MF008 JOIN H C ON C.MF001 = G.MG002\n"
           "  WHERE T.LVL < 32 AND instr(T.PATH, '|0' || " + pathKey("C.MF001") + " || '|0') = 0)\n"
         + itemRow(item, false)
         + lineRows("", "SELECT DISTINCT MF001, MF002, MF003, MF008 FROM T", "G.MG002") + ";\n";
}

std::string nativeWhereUsed(const std::string &component)
{
    const std::string k = "'" + component + "'";
    return inForce()
         + "T (LVL, MF001, MF002, MF003, MF008, PATH) AS (\n"
           "  SELECT 1, P.MF001, P.MF002, P.MF003, P.MF008, '|0' || " + pathKey(k) + " || '|0' || " + pathKey("P.MF001") + " || '|0'\n"
           "  FROM G JOIN H P ON P.MF001 = G.MG001 AND P.MF008 = G.MG009\n"
           "  WHERE G.MG002 = " + k + " AND P.MF001 <> " + k + "\n"
           "  UNION ALL\n"
           "  SELECT T.LVL + 1, P.MF001, P.MF002, P.MF003, P.MF008, T.PATH || " + pathKey("P.MF001") + " || '|0'\n"
           "  FROM T JOIN G ON G.MG002 = T.MF001 JOIN H P ON P.MF001 = G.MG001 AND P.MF008 = G.MG009\n"
           "  WHERE T.LVL < 33 AND instr(T.PATH, '|0' || " + pathKey("P.MF001") + " || '|0') = 0)\n"
         + itemRow(component, true)
         + lineRows(component,
                    "SELECT MF001, MF002, MF003, MF008 FROM T UNION SELECT MF001, MF002, MF003, MF008 FROM H WHERE MF001 = " + k,
                    "R.MF001")
         + "WHERE G.MG002 = " + k + " OR C.MF001 IS NOT NULL;\n";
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
        std::fprintf(stderr, "usage: qkvtbom-bench-analysis --data DIR [--runs N] [--sqlite3 PATH]\n"
                             "DIR must hold A01.sqlite (qkvtbom-demo-data DIR --headers 500000 --levels 6 --fanout 5"
                             " --shared 10000)\n");
        return 1;
    }
    try {
        data::Connection company;
        bench::useCompany(company, QFileInfo(dataDir).absoluteFilePath(), QStringLiteral("A01"));
        company.open();

        const QString date = QLatin1String(Date);
        struct Case {
            const char *name;
            std::function<long long()> ours; // returns the rows made
            std::string native;
        };
        const std::vector<Case> cases = {
            {"explosion of ML-TOP (6 levels, fan-out 5)",
             [&] {
                 const analysis::Explosion e = analysis::explode(company, QStringLiteral("ML-TOP"), date);
                 return (long long)analysis::explosionTable(e, e.topBatchDivisor())->rowCount();
             },
             nativeExplosion("ML-TOP")},
            {"where-used of C-SHARED (10,000 products)",
             [&] {
                 const analysis::WhereUsed w = analysis::whereUsed(company, QStringLiteral("C-SHARED"), date);
                 return (long long)analysis::whereUsedTable(w)->rowCount();
             },
             nativeWhereUsed("C-SHARED")},
        };
        const std::string work = "/tmp/qkvtbom-bench-analysis-" + std::to_string(::getpid());
        for (const Case &c : cases) {
            // Both timed from inside their process: the shell by .timer, its
            // rows sent to /dev/null.
            const bench::ShellStatement shell(sqlite3Program, file.toStdString(), bench::EnginePragmas, c.native, work);
            long long rows = 0;
            auto ours = [&]() { return bench::timeIt([&] { rows = c.ours(); }); };
            ours();
            const long long shellRows = shell.rowCount();
            const auto samples = bench::interleave(runs, {ours, [&] { return shell.run(); }});
            std::printf("%-44s %lld rows shown; the shell's query %lld rows\n", c.name, rows, shellRows);
            bench::printRatio(c.name, samples[0], samples[1], 1.5);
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

// SQL Server path benchmark: the browse statement (empty condition) fetched
// from the TDS test server by our query tool (qkvtbom-sql, the FreeTDS
// driver and the data-access layer) against FreeTDS's bsqldb running the same
// batch file against the same server, output to /dev/null for both.
// Runs are interleaved (ours/bsqldb, then bsqldb/ours, ...) after one
// warm-up each, whose outputs are kept to check that both read the same
// rows. Medians of the client's CPU time (user + system, the server not
// included) and of wall time are reported with their ratios.
//
//   qkvtbom-bench-sqlserver --data DIR [--runs N] [--bsqldb PATH]
//
// DIR holds the databases (qkvtbom-demo-data DIR --headers 500000). Budget:
// ours at most 1.1 times bsqldb. Exit code 0 whatever the figures (a
// benchmark, not a test); 1 when a run fails.

#include "BenchSupport.h"
#include "bom/BomStatements.h"
#include "search/SearchStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A throwaway login for the benchmark's own server.
const char *const kLogin = "sa";
const char *const kPassword = "Bench-Pw1";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dataDir;
    int runs = 5;
    QString bsqldb = QStandardPaths::findExecutable(QStringLiteral("bsqldb"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            dataDir = QDir(args[i + 1]).absolutePath();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--bsqldb"))
            bsqldb = args[i + 1];
    }
    if (dataDir.isEmpty() || !QFileInfo::exists(dataDir + QStringLiteral("/A01.sqlite"))) {
        std::fprintf(stderr, "usage: qkvtbom-bench-sqlserver --data DIR [--runs N] [--bsqldb PATH]\n"
                             "DIR must hold A01.sqlite (qkvtbom-demo-data DIR --headers 500000)\n");
        return 1;
    }
    if (bsqldb.isEmpty()) {
        std::fprintf(stderr, "bsqldb is missing (apt-get install freetds-bin)\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    const QString ours = bin + QStringLiteral("/qkvtbom-sql");
    const QString serverBinary = bin + QStringLiteral("/qkvtbom-tds-testserver");

    QProcess server;
    server.start(serverBinary, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir,
                                QStringLiteral("--login"),
                                QString::fromLatin1(kLogin) + QLatin1Char(':') + QString::fromLatin1(kPassword)});
    while (server.state() != QProcess::NotRunning && !server.canReadLine())
        server.waitForReadyRead(10000);
    const QString first = QString::fromUtf8(server.readLine()).trimmed();
    if (!first.startsWith(QLatin1String("listening on "))) {
        std::fprintf(stderr, "the test server did not start: %s\n", server.readAllStandardError().constData());
        return 1;
    }
    const QString port = first.mid(13);

    QTemporaryDir tmp;
    const QString batchFile = tmp.filePath(QStringLiteral("browse.sql"));
    const QString confFile = tmp.filePath(QStringLiteral("freetds.conf"));
    {
        // The statement exactly as the search dialog builds it; lines end in
        // LF so that bsqldb sees its "go" terminator.
        QFile f(batchFile);
        f.open(QIODevice::WriteOnly);
        const QStringList lines =
            search::browseStatement(bom::queryFields(), bom::queryTables(), bom::queryKeyPrefix(), QString());
        f.write((lines.join(QLatin1Char('\n')) + QStringLiteral("\ngo\n")).toUtf8());
        QFile c(confFile);
        c.open(QIODevice::WriteOnly);
        c.write(QStringLiteral("[qkvbench]\n\thost = 127.0.0.1\n\tport = %1\n\ttds version = 7.4\n")
                    .arg(port)
                    .toUtf8());
    }

    const std::vector<std::string> oursArgs = {ours.toStdString(), "-S", "127.0.0.1," + port.toStdString(),
                                               "-U", kLogin, "-d", "A01", "-i", batchFile.toStdString()};
    const std::vector<std::string> oursEnv = {std::string("SQLCMDPASSWORD=") + kPassword};
    const std::vector<std::string> peerArgs = {bsqldb.toStdString(), "-q", "-t", "\\t", "-S", "qkvbench", "-U", kLogin,
                                               "-P", kPassword, "-D", "A01", "-i", batchFile.toStdString()};
    const std::vector<std::string> peerEnv = {"FREETDSCONF=" + confFile.toStdString(), "TDSVER=7.4"};

    std::vector<std::vector<bench::Sample>> samples;
    try {
        const std::string oursOut = tmp.filePath(QStringLiteral("ours.txt")).toStdString();
        const std::string peerOut = tmp.filePath(QStringLiteral("peer.txt")).toStdString();
        bench::runProcess(oursArgs, "/dev/null", oursOut, oursEnv);
        bench::runProcess(peerArgs, "/dev/null", peerOut, peerEnv);
        // Ours prints a header line and "(N rows affected)" around the rows.
        const long long oursRows = bench::countLines(oursOut) - 2;
        const long long peerRows = bench::countLines(peerOut);
        std::printf("rows read: ours %lld, bsqldb %lld%s\n", oursRows, peerRows,
                    oursRows == peerRows ? "" : "  (MISMATCH)");
        samples = bench::interleave(
            runs, {[&] { return bench::runProcess(oursArgs, "/dev/null", "/dev/null", oursEnv); },
                   [&] { return bench::runProcess(peerArgs, "/dev/null", "/dev/null", peerEnv); }});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark run failed: %s\n", e.what());
        server.kill();
        server.waitForFinished();
        return 1;
    }
    server.kill();
    server.waitForFinished();

    const double oc = bench::medianCpu(samples[0]), pc = bench::medianCpu(samples[1]);
    const double ow = bench::medianWall(samples[0]), pw = bench::medianWall(samples[1]);
    std::printf("runs: %d each, medians\n", runs);
    std::printf("client CPU:  qkvtbom-sql %.3f s   bsqldb %.3f s   ratio %.2f (goal <= 1.10)%s\n", oc, pc, oc / pc,
                oc / pc <= 1.10 ? "" : "   missed");
    std::printf("wall time:   qkvtbom-sql %.3f s   bsqldb %.3f s   ratio %.2f (goal <= 1.10)%s\n", ow, pw, ow / pw,
                ow / pw <= 1.10 ? "" : "   missed");
    return 0;
}

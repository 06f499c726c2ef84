// Start-up benchmark: from starting the program to its first window painted,
// both sides whole processes timed the same way. Each side is built with a
// probe (FirstWindowProbe.cpp) that, once the first top-level window has
// been painted, prints the time and the process's CPU time and ends it:
//  - the program: src/app/main.cpp unchanged, with the demo data
//    (--demo-data DIR): the same start-up as qkvtbom, all four windows made,
//    the BOM window shown;
//  - the peer: a bare Qt Widgets program showing one empty window;
//  - for reference, the bare program with one line of Chinese in the
//    windows' fonts: what the first text of any window costs (no goal).
// Interleaved runs, medians; wall time from the spawn to the paint (goal: at
// most 1.30 times the bare program's), CPU time of the process up to it
// beside it. Under xcb the display's round trips are part of all three.
// Then, on its own line, the first start on a company of a million headers
// whose file has none of the engine's collated twin indexes yet (a copy of
// --large with them dropped before every run): its first window within 1 s
// (goal), the twins being made behind it.
//
//   qkvtbom-bench-startup --demo DIR [--large DIR] [--runs N]
//
// Runs under QT_QPA_PLATFORM (offscreen when unset). Exit code 0 whatever
// the figures; 1 when a run fails.

#include "BenchSupport.h"
#include "CompanyFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Sample;

constexpr double StartupGoal = 1.30;
constexpr double FirstOpenGoalSeconds = 1.0;

struct Shown {
    Sample sample; // CPU and wall up to the first painted window
    std::string window;
};

Shown runToFirstWindow(const std::vector<std::string> &args, const std::string &out)
{
    const auto start = std::chrono::steady_clock::now();
    bench::runProcess(args, "/dev/null", out);
    char window[128] = {}, before[256] = {};
    long long ns = 0;
    double cpu = 0;
    if (std::sscanf(bench::readFile(out).c_str(), "shown %127s %lld %lf %255s", window, &ns, &cpu, before) != 4)
        throw std::runtime_error(args[0] + " showed no window");
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return {{cpu, double(ns - startNs) / 1e9}, window};
}

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-startup --demo DIR [--large DIR] [--runs N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString demo, large;
    int runs = 9;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString &a = args.at(i);
        if (a == QLatin1String("--demo"))
            demo = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--large"))
            large = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else
            return usage();
    }
    if (demo.isEmpty())
        return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // where Qt wants its runtime folder, when the session has none
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    const std::string out = QDir::temp().filePath(QStringLiteral("qkvtbom-bench-startup-%1.out").arg(getpid())).toStdString();
    const std::vector<std::string> bare = {bin + "/qkvtbom-bench-bare-window"};
    const std::vector<std::string> labelled = {bin + "/qkvtbom-bench-labelled-window"};
    const std::vector<std::string> program = {bin + "/qkvtbom-bench-startup-program", "--demo-data", demo.toStdString()};
    int rc = 0;
    try {
        std::printf("platform %s\n", qgetenv("QT_QPA_PLATFORM").constData());
        runToFirstWindow(bare, out); // warm-up: libraries and fonts into the page cache
        const Shown first = runToFirstWindow(program, out);
        std::printf("first window: program %s, bare %s\n", first.window.c_str(),
                    runToFirstWindow(bare, out).window.c_str());
        const auto samples = bench::interleave(
            runs,
            {[&] { return runToFirstWindow(program, out).sample; }, [&] { return runToFirstWindow(bare, out).sample; },
             [&] { return runToFirstWindow(labelled, out).sample; }},
            [](int round, const std::vector<Sample> &s) {
                std::printf("run %-2d program cpu %6.1f ms wall %6.1f ms | bare cpu %6.1f ms wall %6.1f ms"
                            " | one line of text cpu %6.1f ms wall %6.1f ms\n",
                            round, s[0].cpu * 1e3, s[0].wall * 1e3, s[1].cpu * 1e3, s[1].wall * 1e3, s[2].cpu * 1e3,
                            s[2].wall * 1e3);
            });
        bench::printWallRatio("start-up to the first window vs bare Qt", samples[0], samples[1], StartupGoal);
        bench::printWallRatio("first text (one line) vs bare Qt", samples[2], samples[1], 0);
        bench::printWallRatio("start-up to the first window vs first text", samples[0], samples[2], 0);

        if (!large.isEmpty()) {
            const QString copy = large + QStringLiteral("-no-twins"); // the large company's files, copied once beside it
            bench::copyCompany(large, copy);
            const std::string file = (copy + QStringLiteral("/A01.sqlite")).toStdString();
            const std::vector<std::string> fresh = {bin + "/qkvtbom-bench-startup-program", "--demo-data",
                                                    copy.toStdString()};
            std::vector<Sample> firsts;
            std::string window;
            for (int r = 0; r < std::min(runs, 3); ++r) {
                bench::dropTwins(file);
                const Shown s = runToFirstWindow(fresh, out);
                firsts.push_back(s.sample);
                window = s.window;
                std::printf("first open run %d: first window (%s) after cpu %.1f ms wall %.1f ms\n", r + 1,
                            s.window.c_str(), s.sample.cpu * 1e3, s.sample.wall * 1e3);
            }
            const double wall = bench::medianWall(firsts);
            std::printf("first start on a new file of a million headers (no collated twins): first window %s after "
                        "%.3f s wall, %.3f s cpu (goal: within %.1f s)%s\n",
                        window.c_str(), wall, bench::medianCpu(firsts), FirstOpenGoalSeconds,
                        bench::missed(wall, FirstOpenGoalSeconds) || window != "TFQKVTBOM" ? "   missed" : "");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bench-startup: %s\n", e.what());
        rc = 1;
    }
    std::remove(out.c_str());
    return rc;
}

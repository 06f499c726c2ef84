// Window benchmark, on the real BOM window under the offscreen platform:
//  1. a search without a condition followed by the browse grid's first paint,
//     on a small and a large company;
//  2. the paint of one screen of browse rows after scrolling to the end: the
//     large company must cost the same as the small one (within 1.5 times);
//  3. LoadDetail of a header with 10,000 lines, end to end (statement,
//     bindings, layout, count), against the sqlite3 shell running the same
//     query written natively for SQLite, both timed from inside their
//     process with the same clocks (the shell by .timer, its rows to
//     /dev/null), interleaved, medians of CPU time (goal: at most 1.10
//     times); also LoadDetail with the grid's first paint after it (a screen
//     of rows, the same at any count). The statement alone is in
//     bench/detail.
//
//   qkvtbom-bench-ui --small DIR --large DIR [--runs N] [--sqlite3 PATH]
//
// DIRs come from qkvtbom-demo-data (--headers 50 and --headers 500000); the
// benchmark adds the 10,000-line header BIG-10000 to the large one once.
// Exit code 0 whatever the figures; 1 when a run fails.

#include "BenchSupport.h"
#include "BigHeaders.h"
#include "CompanyFiles.h"
#include "app/Startup.h"
#include "app/UnitGlobal.h"
#include "bom/BomStatements.h"
#include "bom/UQKVTBOM.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "search/SearchStatements.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int BigLines = 10000;
constexpr double DetailGoal = 1.10;
constexpr double PaintBudget = 1.50;

// Errors go to stderr instead of blocking on a message box.
class PrintingPresenter : public toolkit::MessagePresenter {
public:
    void showMessage(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void showError(const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        failed = true;
    }
    bool confirm(const QString &) override { return false; }
    bool failed = false;
};

// A control or data component of the BOM window by its object name.
template <class T>
T *control(const char *name)
{
    T *found = FQKVTBOM->findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("the BOM window has no ") + name);
    return found;
}

struct Window {
    explicit Window(const QString &dir)
    {
        UnitGlobal::ConnectionConfig.DbServer = dir;
        UnitGlobal::ConnectionConfig.DbLogin.clear();
        createForms();
        if (!FQKVTBOM)
            throw std::runtime_error("the BOM window was not created");
        FQKVTBOM->show();
        QApplication::processEvents();
        UnitGlobal::QueryTables = bom::queryTables();
        UnitGlobal::QueryFields = bom::queryFields();
        UnitGlobal::QueryKeyPrefix = bom::queryKeyPrefix();
    }
    ~Window() { destroyForms(); }

    // What the search dialog does with an empty condition, then the first paint.
    void searchAndPaint() const
    {
        FQKVTBOM->showBrowseResult(search::browseStatement(UnitGlobal::QueryFields, UnitGlobal::QueryTables,
                                                           UnitGlobal::QueryKeyPrefix, QString()));
        control<QTableView>("DBGrid2")->viewport()->repaint();
    }

    // Mean seconds of one paint of the visible browse rows at the end of the result.
    double screenPaintAtEnd(int paints) const
    {
        QTableView *grid = control<QTableView>("DBGrid2");
        grid->scrollToBottom();
        QApplication::processEvents();
        const bench::Sample s = bench::timeIt([&] {
            for (int i = 0; i < paints; ++i)
                grid->viewport()->repaint();
        });
        return s.wall / paints;
    }
};

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-bench-ui --small DIR --large DIR [--runs N] [--sqlite3 PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString small, large;
    int runs = 5;
    std::string sqlite3Program = "sqlite3";
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--small") && i + 1 < args.size())
            small = QFileInfo(args[++i]).absoluteFilePath(); // a folder path names the embedded engine
        else if (args[i] == QLatin1String("--large") && i + 1 < args.size())
            large = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--sqlite3") && i + 1 < args.size())
            sqlite3Program = args[++i].toStdString();
        else
            return usage();
    }
    if (small.isEmpty() || large.isEmpty() || runs < 1)
        return usage();

    PrintingPresenter presenter;
    toolkit::setMessagePresenter(&presenter);
    data::Connection::setDefaultTimeouts(15, 0);
    try {
        // 1 and 2: search + first paint, and screen paints at the end, small and large.
        double paint[2] = {0, 0};
        const QString dirs[2] = {small, large};
        for (int d = 0; d < 2; ++d) {
            Window window(dirs[d]);
            std::vector<bench::Sample> search;
            for (int r = 0; r < runs; ++r)
                search.push_back(bench::timeIt([&] { window.searchAndPaint(); }));
            std::printf("search + first browse paint, %7d rows:     cpu %8.1f ms wall %8.1f ms\n",
                        control<data::Query>("ADOQuery4")->recordCount(), bench::medianCpu(search) * 1e3,
                        bench::medianWall(search) * 1e3);
            paint[d] = window.screenPaintAtEnd(50);
            std::printf("screen paint at the end,      %7d rows:     %8.3f ms a paint\n",
                        control<data::Query>("ADOQuery4")->recordCount(), paint[d] * 1e3);
        }
        bench::printGoal("screen paint, large / small", paint[0] > 0 ? paint[1] / paint[0] : 0, PaintBudget);

        // 3: LoadDetail of 10,000 lines against the shell.
        const std::string a01 = (large + QStringLiteral("/A01.sqlite")).toStdString();
        bench::addBigHeader(a01, BigLines);
        const QString bigItem = QString::fromStdString(bench::bigItem(BigLines));
        const QString bigDate = QString::fromLatin1(bench::BigDate);
        const bench::ShellStatement shell(sqlite3Program, a01, bench::EnginePragmas,
                                          bench::nativeDetail(bigItem.toStdString(), bench::BigDate),
                                          (large + QStringLiteral("/bench-detail")).toStdString());
        Window window(large);
        control<QTabWidget>("PageControl1")->setCurrentWidget(control<QWidget>("TabSheet1"));
        QTableView *detailGrid = control<QTableView>("DBGrid1");
        auto paintDetail = [detailGrid] { detailGrid->viewport()->repaint(); };
        FQKVTBOM->showDetail(bigItem, bigDate); // warm-up, both sides
        paintDetail();
        shell.run();
        if (const int lines = control<data::Query>("ADOQuery3")->recordCount(); lines != BigLines)
            throw std::runtime_error("LoadDetail returned " + std::to_string(lines) + " lines instead of 10000");
        if (const long long lines = shell.rowCount(); lines != BigLines)
            throw std::runtime_error("the shell returned " + std::to_string(lines) + " lines instead of 10000");
        std::vector<bench::Sample> painted;
        const auto samples = bench::interleave(runs, {[&] {
                                                          const bench::Sample load = bench::timeIt(
                                                              [&] { FQKVTBOM->showDetail(bigItem, bigDate); });
                                                          const bench::Sample first = bench::timeIt(paintDetail);
                                                          painted.push_back({load.cpu + first.cpu, load.wall + first.wall});
                                                          return load;
                                                      },
                                                      [&] { return shell.run(); }});
        bench::printRatio("LoadDetail of 10,000 lines vs sqlite3 shell", samples[0], samples[1], DetailGoal);
        bench::printRatio("... and the grid's first paint", painted, samples[1], 0);
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "qkvtbom-bench-ui: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bench-ui: %s\n", e.what());
        return 1;
    }
    toolkit::setMessagePresenter(nullptr);
    return presenter.failed ? 1 : 0;
}

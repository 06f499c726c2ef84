// What a grid offers beyond showing its result: selecting without moving
// the current row, copying to the clipboard, sorting on the client, the find
// bar, and export and print through the file dialog, with progress and
// cancel for long exports.
#include "Fixture.h"
#include "support/AccessibilityWalk.h"
#include "support/AnsweringFileChooser.h"
#include "support/ReadBack.h"
#include "support/RecordingPresenter.h"
#include "toolkit/DBGrid.h"
#include "toolkit/FindBar.h"
#include "toolkit/GridActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Item rows: key, name, quantity; a row's key tells it apart after a sort.
std::unique_ptr<data::ResultSet> items()
{
    return fixture::result({QStringLiteral("K"), QStringLiteral("Name"), QStringLiteral("#Qty")},
                           {{QStringLiteral("0012"), QStringLiteral("電源"), QStringLiteral("2")},
                            {QStringLiteral("B-7"), QStringLiteral("螺絲"), QStringLiteral("10")},
                            {QStringLiteral("a-3"), QString(), QStringLiteral("1.5")},
                            {QStringLiteral("C-1"), QStringLiteral("電源線"), QString()}});
}

struct Window {
    fixture::EditableQuery q;
    toolkit::DataSource source;
    QWidget window;
    toolkit::DBGrid *grid = new toolkit::DBGrid(&window);
    QLineEdit *other = new QLineEdit(&window);
    QList<QChar> keys; // what the window's key handler got

    // Columns K, Name, Qty and one without a field, for items(); A, N, C for fixture::numbered().
    explicit Window(std::unique_ptr<data::ResultSet> result, bool editable = false, bool numbered = false)
        : q(editable)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        source.setDataSet(&q.query);
        const QStringList fields = numbered ? QStringList{QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("C"),
                                                          QStringLiteral("None")}
                                            : QStringList{QStringLiteral("K"), QStringLiteral("Name"), QStringLiteral("Qty"),
                                                          QStringLiteral("None")};
        const QStringList titles = {QStringLiteral("品號"), QStringLiteral("品名"), QStringLiteral("數量"),
                                    QStringLiteral("空")};
        grid->setColumnCount(int(fields.size()));
        for (int i = 0; i < fields.size(); ++i) {
            grid->column(i).fieldName = fields[i];
            grid->column(i).title = titles[i];
            grid->column(i).width = 70 + 10 * i;
        }
        grid->applyColumns();
        grid->setDataSource(&source);
        grid->setReadOnly(!editable);
        q.query.openWithResult(std::move(result));
        grid->setFixedSize(420, 300);
        QObject::connect(grid, &toolkit::DBGrid::keyPressed, grid, [this](QChar c) { keys << c; });
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        grid->setFocus();
        return grid->hasFocus();
    }

    QPoint centre(int row, int column) const { return grid->visualRect(grid->model()->index(row, column)).center(); }
    QString key(int row) const { return q.query.text(row, 0); }
    QString currentKey() const { return q.query.fieldText(0); }
    QString keys4() const { return key(0) + u' ' + key(1) + u' ' + key(2) + u' ' + key(3); }
};

using Chooser = testsupport::AnsweringFileChooser;

// Typed text, as a key event carrying it (QTest types Latin-1 only).
void type(QWidget *widget, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

} // namespace

class TestGridActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void selectingKeepsTheCurrentRow();
    void copyPutsTextAndHtmlOnTheClipboard();
    void sortKeepsTheRecordAndPostsFirst();
    void findBarMovesTheCurrentCell();
    void exportRemembersItsFolderAndReportsFailures();
    void longExportShowsProgressAndCancels();
    void printAndPdfUseTheDocumentHeading();

private:
    QTemporaryDir m_dir;
};

void TestGridActions::selectingKeepsTheCurrentRow()
{
    Window w(items());
    QVERIFY(w.show());
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.centre(1, 0));
    QCOMPARE(w.q.query.currentRow(), 1);

    // Shift+click, Ctrl+click, Shift+arrows and Ctrl+A select; the row stays.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.centre(3, 2));
    QCOMPARE(w.q.query.currentRow(), 1);
    QCOMPARE(w.grid->selectedRanges().size(), std::size_t(1));
    QCOMPARE(w.grid->selectedRanges()[0].bottom, 3);
    QCOMPARE(w.grid->selectedRanges()[0].right, 2);
    QTest::keyClick(w.grid, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(w.grid->selectedRanges()[0].bottom, 2);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::ControlModifier, w.centre(0, 3));
    QCOMPARE(w.grid->selectedRanges().size(), std::size_t(2));
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QTest::keyClick(w.grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 16);
    QCOMPARE(w.q.query.currentRow(), 1);

    // A drag from the current cell selects without moving it.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.centre(0, 0));
    QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, w.centre(0, 1));
    QTest::mouseMove(w.grid->viewport(), w.centre(1, 1));
    QTest::mouseMove(w.grid->viewport(), w.centre(2, 2));
    QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, w.centre(2, 2));
    QCOMPARE(w.q.query.currentRow(), 0);
    QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 6);
    // A right click inside the selection keeps it; outside, it moves as a click does.
    QTimer::singleShot(0, [] { if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) m->close(); });
    QTest::mousePress(w.grid->viewport(), Qt::RightButton, {}, w.centre(2, 2));
    QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 6);
    QTest::mousePress(w.grid->viewport(), Qt::RightButton, {}, w.centre(3, 0));
    QCOMPARE(w.q.query.currentRow(), 3);
    QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 1);
    // The indicator column selects whole rows: a click moves there, Shift
    // extends from the current row without moving.
    QWidget *indicator = w.grid->verticalHeader()->viewport();
    auto rowPoint = [&](int row) { return QPoint(indicator->width() / 2, w.grid->rowViewportPosition(row) + 3); };
    QTest::mouseClick(indicator, Qt::LeftButton, {}, rowPoint(1));
    QCOMPARE(w.q.query.currentRow(), 1);
    QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 4);
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    QCOMPARE(w.q.query.currentRow(), 1);
    QCOMPARE(w.grid->selectedRanges().size(), std::size_t(1));
    QCOMPARE(w.grid->selectedRanges()[0].top, 1);
    QCOMPARE(w.grid->selectedRanges()[0].bottom, 2);
    QCOMPARE(w.grid->selectedRanges()[0].right, 3);
    QVERIFY(w.keys.isEmpty()); // none of it reached the window's key handler
}

void TestGridActions::copyPutsTextAndHtmlOnTheClipboard()
{
    Window w(items());
    QVERIFY(w.show());
    QApplication::clipboard()->clear();
    w.grid->goToCell(0, 0);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.centre(2, 2));
    QTest::keyClick(w.grid, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), QStringLiteral("品號\t品名\t數量\r\n0012\t電源\t2\r\nB-7\t螺絲\t10\r\na-3\t\t1.5\r\n"));
    QVERIFY(copied->hasHtml());
    QVERIFY(copied->html().contains(QStringLiteral("<td class=\"t\">0012</td><td class=\"t\">電源</td><td>2</td>")));
    QVERIFY(w.keys.isEmpty()); // Ctrl+C is not a character for the window

    // In an open cell editor, Ctrl+C copies the editor's text, as a text box does.
    {
        Window editable(items(), true);
        QVERIFY(editable.show());
        editable.grid->goToCell(1, 1);
        QTest::keyClick(editable.grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(editable.grid->indexWidget(editable.grid->currentIndex()));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("螺絲"));
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    // Nothing beyond the current cell selected: the current cell.
    w.grid->goToCell(3, 1);
    w.grid->actions()->copyAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("品名\r\n電源線\r\n"));

    // The context menu holds the commands; sorting needs a column with a field.
    auto menu = w.grid->actions()->menu(3);
    QStringList texts;
    bool sortEnabled = true;
    for (QAction *a : menu->actions()) {
        texts << a->text();
        if (a->text() == QStringLiteral("遞增排序"))
            sortEnabled = a->isEnabled();
    }
    QVERIFY(!sortEnabled);
    for (const QString &t : {QStringLiteral("複製"), QStringLiteral("全選"), QStringLiteral("遞增排序"),
                             QStringLiteral("遞減排序"), QStringLiteral("尋找…"), QStringLiteral("匯出 Excel…"),
                             QStringLiteral("匯出 CSV…"), QStringLiteral("列印…"), QStringLiteral("匯出 PDF…")})
        QVERIFY2(texts.contains(t), qPrintable(t));
}

void TestGridActions::sortKeepsTheRecordAndPostsFirst()
{
    Window w(items(), true);
    QVERIFY(w.show());
    w.grid->goToCell(1, 0); // B-7
    auto *actions = w.grid->actions();
    auto sortBy = [&](int column, bool ascending) {
        auto menu = actions->menu(column);
        for (QAction *a : menu->actions())
            if (a->text() == (ascending ? QStringLiteral("遞增排序") : QStringLiteral("遞減排序")))
                a->trigger();
    };
    sortBy(0, true); // case ignored: 0012, a-3, B-7, C-1
    QCOMPARE(w.keys4(), QStringLiteral("0012 a-3 B-7 C-1"));
    QCOMPARE(w.currentKey(), QStringLiteral("B-7"));
    QCOMPARE(w.grid->currentIndex().row(), 2);
    QCOMPARE(w.grid->model()->index(2, 0).data().toString(), QStringLiteral("B-7"));
    sortBy(2, false); // numbers by value, the null last
    QCOMPARE(w.keys4(), QStringLiteral("B-7 0012 a-3 C-1"));
    QCOMPARE(w.grid->currentIndex().row(), 0);

    // A pending edit is posted before the rows move.
    w.grid->goToCell(1, 1);
    w.q.query.setValue(1, QStringLiteral("電池"));
    sortBy(1, true); // null, 電池 (0012 now), 電源線, 螺絲
    QCOMPARE(w.q.plan->changes.size(), std::size_t(1));
    QCOMPARE(w.q.query.state(), data::Query::State::Browse);
    QCOMPARE(w.keys4(), QStringLiteral("a-3 0012 C-1 B-7"));
    QCOMPARE(w.currentKey(), QStringLiteral("0012"));
    // A new result shows the order it came in.
    w.q.query.openWithResult(items());
    QCOMPARE(w.keys4(), QStringLiteral("0012 B-7 a-3 C-1"));
}

void TestGridActions::findBarMovesTheCurrentCell()
{
    RecordingPresenter presenter;
    Window w(items());
    QVERIFY(w.show());
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    toolkit::FindBar *bar = w.grid->actions()->findBar();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(bar->editor()->hasFocus());
    QVERIFY(w.grid->geometry().contains(bar->geometry())); // over the grid: the window's layout is as it was
    // Screen readers reach the bar from the window: the box named by its label, the buttons by their roles.
    QStringList reached;
    testsupport::walkAccessible(QAccessible::queryAccessibleInterface(&w.window),
                                [&](QAccessibleInterface *iface, const QString &) {
                                    if (iface->object() && iface->object()->parent() == bar)
                                        reached << iface->object()->objectName() + u'=' + iface->text(QAccessible::Name);
                                });
    reached.sort();
    QCOMPARE(reached, QStringList({QStringLiteral("=尋找："), QStringLiteral("FindClose=關閉尋找"),
                                   QStringLiteral("FindNext=找下一個"), QStringLiteral("FindPrevious=找上一個"),
                                   QStringLiteral("FindText=尋找：")}));

    type(bar->editor(), QStringLiteral("電源")); // as typed: found from the current cell on
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(0, 1));
    QCOMPARE(w.q.query.currentRow(), 0);
    QTest::keyClick(bar->editor(), Qt::Key_F3);
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(3, 1)); // 電源線
    QTest::keyClick(bar->editor(), Qt::Key_F3); // round the end
    QCOMPARE(w.q.query.currentRow(), 0);
    QTest::keyClick(bar->editor(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.q.query.currentRow(), 3);

    bar->editor()->clear();
    QTest::keyClicks(bar->editor(), QStringLiteral("A-")); // case ignored: a-3
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(2, 0));
    QTest::keyClicks(bar->editor(), QStringLiteral("x"));
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(2, 0)); // nothing found: it stays
    QVERIFY(!bar->editor()->toolTip().isEmpty());

    QTest::keyClick(bar->editor(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(w.grid->hasFocus());
    // F3 from the grid looks again with the last text.
    bar->editor()->setText(QStringLiteral("1"));
    w.grid->goToCell(0, 0);
    QTest::keyClick(w.grid, Qt::Key_F3);
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(1, 2)); // after the current cell: 10
    QVERIFY(presenter.shown.isEmpty());
    QVERIFY(w.keys.isEmpty());

    // The bar stands beside the grid, not in it: a grid hidden on its own takes it along.
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    w.grid->hide();
    QVERIFY(!bar->isVisible());
}

void TestGridActions::exportRemembersItsFolderAndReportsFailures()
{
    RecordingPresenter presenter;
    Chooser chooser;
    Window w(items());
    w.grid->setDocumentHeading([] { return exporting::Heading{QStringLiteral("保稅品清單"), QString(), {}}; });
    const QString folder = m_dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    chooser.answer = folder + QStringLiteral("/items"); // no extension: the format's is added
    w.grid->actions()->exportFile(true);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/items.xlsx")));
    QCOMPARE(chooser.suggestions.last().section(u'/', -1), QStringLiteral("保稅品清單.xlsx"));

    chooser.answer.clear(); // cancelled: nothing written
    w.grid->actions()->exportFile(false);
    QCOMPARE(QFileInfo(chooser.suggestions.last()).absolutePath(), folder); // the folder last saved to
    QVERIFY(chooser.filters.last().contains(QStringLiteral("*.csv")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/保稅品清單.csv")));

    chooser.answer = folder + QStringLiteral("/missing/items.csv");
    w.grid->actions()->exportFile(false);
    QCOMPARE(presenter.errors().size(), 1);
    QVERIFY2(presenter.errors()[0].startsWith(QStringLiteral("無法在")), qPrintable(presenter.errors()[0]));
}

void TestGridActions::longExportShowsProgressAndCancels()
{
    RecordingPresenter presenter;
    Chooser chooser;
    Window w(fixture::numbered(toolkit::GridActions::ProgressRows * 3), false, true);
    QVERIFY(w.show());
    const QString path = m_dir.filePath(QStringLiteral("long.csv"));
    chooser.answer = path;
    QString label;
    // Pressing 取消 once the dialog is up.
    QTimer::singleShot(0, [&] {
        auto *dialog = w.window.findChild<QProgressDialog *>(QStringLiteral("ExportProgress"));
        if (!dialog)
            return;
        label = dialog->labelText();
        dialog->cancel();
    });
    w.grid->actions()->exportFile(false);
    QVERIFY2(label.contains(QStringLiteral("30000")), qPrintable(label));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*long*")}, QDir::Files | QDir::Hidden).size(), 0);
    QVERIFY(presenter.shown.isEmpty());

    // Not cancelled: the whole result, and the dialog goes away.
    w.grid->actions()->exportFile(false);
    QVERIFY(QFileInfo(path).size() > 30000 * 12);
    QVERIFY(!w.window.findChild<QProgressDialog *>(QStringLiteral("ExportProgress")));

    // The result closed while the dialog is up: the export stops, the file stays as it was.
    const qint64 size = QFileInfo(path).size();
    QTimer::singleShot(0, [&] { w.q.query.close(); });
    w.grid->actions()->exportFile(false);
    QCOMPARE(QFileInfo(path).size(), size);
    QVERIFY(presenter.shown.isEmpty());
}

void TestGridActions::printAndPdfUseTheDocumentHeading()
{
    RecordingPresenter presenter;
    Chooser chooser;
    Window w(fixture::numbered(150), false, true);
    w.grid->setDocumentHeading([] {
        return exporting::Heading{QStringLiteral("保稅 BOM"), QStringLiteral("鴻翔電子"),
                                  {{QStringLiteral("主件品號"), QStringLiteral("HXT-R4415")}}};
    });
    chooser.answer = m_dir.filePath(QStringLiteral("bom.pdf"));
    w.grid->actions()->exportPdf();
    QVERIFY(presenter.shown.isEmpty());
    QCOMPARE(chooser.suggestions.last().section(u'/', -1), QStringLiteral("保稅 BOM HXT-R4415.pdf"));
    const QString text = testsupport::pdfText(chooser.answer);
    for (const QString &expected : {QStringLiteral("保稅 BOM"), QStringLiteral("鴻翔電子"), QStringLiteral("HXT-R4415"),
                                    QStringLiteral("品號"), QStringLiteral("r150"), QStringLiteral("第 1 頁，共 ")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text.right(2000)));

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    auto dialog = w.grid->actions()->previewDialog(printer);
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    QVERIFY(preview);
    preview->updatePreview();
    QVERIFY(preview->pageCount() >= 3);
}

QTEST_MAIN(TestGridActions)
#include "tst_toolkit_grid_actions.moc"

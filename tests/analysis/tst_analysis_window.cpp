// The BOM analysis window on the demo data, headless: opened from the BOM
// window's detail page, the date changed (typed and picked), a node that is
// a header double-clicked back into the detail page, the other two lists.

#include "AnalysisFixture.h"
#include "analysiswindow/ExplosionModel.h"
#include "analysiswindow/UQKVTBOM_A.h"
#include "data/Query.h"
#include "data/TextUtil.h"
#include "support/AccessibilityEvents.h"
#include "support/AccessibilityWalk.h"
#include "support/AnsweringFileChooser.h"
#include "support/ReadBack.h"
#include "support/WindowFixture.h"
#include "toolkit/GridActions.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTest>

using testsupport::child;

namespace {

using Chooser = testsupport::AnsweringFileChooser;

QAction *actionNamed(const QList<QAction *> &actions, const QString &text)
{
    for (QAction *a : actions)
        if (a->text() == text)
            return a;
    qFatal("no action %s", qPrintable(text));
}

// A double-click as the window system delivers it: press and release, then
// the second press as a double-click.
void doubleClick(QTreeView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// A CSV field; "" past the end of a short row.
QString field(const QJsonArray &rows, int row, int column)
{
    const QJsonArray cells = rows.at(row).toArray();
    return column < cells.size() ? cells.at(column).toString() : QString();
}

QString cell(const QJsonObject &sheet, int row, int column)
{
    const QJsonValue v = sheet[u"rows"].toArray()[row].toArray()[column].toObject()[u"v"];
    return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
}

} // namespace

class AnalysisWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromTheDetailPage_data();
    void opensFromTheDetailPage();
    void dateChangeChoosesOtherVersions();
    void datePickerWritesIntoTheWindow();
    void doubleClickOpensAHeader();
    void usageAndBondedFilter();
    void whereUsedAndBack();
    void problemsAreReported();
    void listsCopyExportAndPrint();
    void readByAScreenReader();
    void enterOpensAHeaderAsADoubleClick();

private:
    TFQKVTBOM_A *window() const { return FQKVTBOM_A; }
    ExplosionModel *tree() const
    {
        return qobject_cast<ExplosionModel *>(child<QTreeView>(window(), "TreeExplosion")->model());
    }
    // The tree as the fixtures render it, from the rows the window shows.
    QString shownTree() const;
    QStringList column(const char *grid, const QString &field) const;
    void openOnNb700();
    void run(const QString &date);

    testsupport::WindowFixture m_windows;
    Chooser m_chooser;
    QTemporaryDir m_dir;
};

void AnalysisWindowTest::initTestCase()
{
    QVERIFY2(m_windows.start(), qPrintable(m_windows.error()));
    // Made when first opened, so the start-up does not pay for it.
    QVERIFY(!window());
    openOnNb700();
    QVERIFY(window());
    QVERIFY(window()->isVisible());
    new QAbstractItemModelTester(tree(), QAbstractItemModelTester::FailureReportingMode::QtTest, this);
}

void AnalysisWindowTest::init()
{
    m_windows.shown().clear();
}

QString AnalysisWindowTest::shownTree() const
{
    QStringList lines;
    ExplosionModel *m = tree();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            const QString marks = m->index(r, m->column(QStringLiteral("MARKS")), parent).data().toString();
            lines << QString(2 * (m->node(i)->level - 1), QLatin1Char(' ')) + i.data().toString() + QLatin1Char(' ')
                         + m->index(r, m->column(QStringLiteral("QTY")), parent).data().toString()
                         + (marks.isEmpty() ? QString() : QStringLiteral(" [") + marks + QLatin1Char(']'));
            walk(i);
        }
    };
    walk({});
    return lines.join(QLatin1Char('\n'));
}

QStringList AnalysisWindowTest::column(const char *grid, const QString &field) const
{
    const data::Query *q = child<toolkit::DBGrid>(window(), grid)->dataSource()->dataSet();
    QStringList texts;
    for (int r = 0; r < q->recordCount(); ++r)
        texts << q->text(r, q->fieldIndex(field));
    return texts;
}

void AnalysisWindowTest::openOnNb700()
{
    m_windows.bom()->openDetail(QStringLiteral("NB-700"), QStringLiteral("20051010"));
    child<QAction>(m_windows.bom(), "ActionAnalysis")->trigger();
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
}

void AnalysisWindowTest::run(const QString &date)
{
    auto *edit = child<QLineEdit>(window(), "EditDate");
    edit->setText(date);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
}

// NB-700 on its own date, for its standard batch of 10 (tests/fixtures/DEMO_DATA.md).
const char *const Nb700Tree = "M-1005 10.2\nM-1006 10\np-150 10\n  M-1006 0.02\nSA-100 10\n  M-1001 10.2\n"
                              "  M-1004 10.1\n  P-100 10.1\n    M-1001 0.51005\n    M-1002 3.0906\n    M-2001   1.01";

void AnalysisWindowTest::opensFromTheDetailPage_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("context menu command") << false;
    QTest::newRow("Ctrl+B") << true;
}

void AnalysisWindowTest::opensFromTheDetailPage()
{
    QFETCH(bool, shortcut);
    window()->closeForm();
    TFQKVTBOM *bom = m_windows.bom();
    bom->openDetail(QStringLiteral("NB-700"), QStringLiteral("20051010"));
    // The command sits in the context menus of the header panel and the
    // line grid (after the grid's own commands); the fixed layout gains no
    // control for it.
    auto *command = child<QAction>(bom, "ActionAnalysis");
    auto *panel = child<QWidget>(bom, "Panel3");
    QCOMPARE(panel->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(panel->actions().contains(command));
    const QList<QAction *> gridMenu = child<toolkit::DBGrid>(bom, "DBGrid1")->actions()->menu(0)->actions();
    QCOMPARE(gridMenu.last(), command);
    QVERIFY(gridMenu.size() > 2 && gridMenu.first()->text() == QStringLiteral("複製"));
    const int batches = bom->companyConnection()->batchCount();
    if (shortcut) {
        QTRY_COMPARE(QGuiApplication::focusWindow(), bom->windowHandle());
        QTest::keyClick(bom, Qt::Key_B, Qt::ControlModifier);
    } else {
        command->trigger();
    }
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    QVERIFY(window()->isVisible());
    QCOMPARE(child<QLineEdit>(window(), "EditItem")->text(), QStringLiteral("NB-700"));
    QCOMPARE(child<QLineEdit>(window(), "EditDate")->text(), QStringLiteral("20051010"));
    QCOMPARE(child<QLineEdit>(window(), "EditQuantity")->text(), QStringLiteral("10"));
    QCOMPARE(child<QTabWidget>(window(), "PageControl1")->currentWidget(), child<QWidget>(window(), "TabExplosion"));
    QCOMPARE(shownTree(), QString::fromUtf8(Nb700Tree));
    QCOMPARE(bom->companyConnection()->batchCount(), batches + 1); // one statement
    QCOMPARE(child<toolkit::StatusBar>(window(), "StatusBar1")->panelText(0), data::RecordCountText(11));
    // Opened whole, the flag column a picture.
    QVERIFY(child<QTreeView>(window(), "TreeExplosion")->isExpanded(tree()->index(3, 0))); // SA-100
    const QModelIndex flag = tree()->index(0, tree()->column(QStringLiteral("BONDED")));
    QCOMPARE(flag.data().toString(), QString());
    QVERIFY(flag.data(Qt::DecorationRole).canConvert<QPixmap>());
}

void AnalysisWindowTest::dateChangeChoosesOtherVersions()
{
    openOnNb700();
    // 20051201: SA-100's second version, batch 0, M-2001 in force since 20051115.
    run(QStringLiteral("20051201"));
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    QCOMPARE(shownTree(), QStringLiteral("M-1005 10.2\nM-1006 10\np-150 10\n  M-1006 0.02\nSA-100 10\n"
                                         "  M-1001 10.2 [批量視為1]\n  M-2001 20 [批量視為1]\n  P-100 10.1 [批量視為1]\n"
                                         "    M-1001 0.51005\n    M-1002 3.0906\n    M-2001   1.01"));
    QVERIFY(child<toolkit::StatusBar>(window(), "StatusBar1")->panelText(1).contains(QStringLiteral("以 1 計")));
    // 20051031: M-1004 is gone on its expiry date.
    run(QStringLiteral("20051031"));
    QVERIFY(!shownTree().contains(QStringLiteral("M-1004")));
    // A typed quantity changes the numbers, not the tree, and runs nothing.
    const int batches = m_windows.bom()->companyConnection()->batchCount();
    auto *quantity = child<QLineEdit>(window(), "EditQuantity");
    quantity->setText(QStringLiteral("1"));
    emit quantity->editingFinished();
    QVERIFY(shownTree().startsWith(QStringLiteral("M-1005 1.02\n")));
    QCOMPARE(m_windows.bom()->companyConnection()->batchCount(), batches);
    // A date before NB-700's first version is reported.
    run(QStringLiteral("20050101"));
    QCOMPARE(m_windows.shown().messages(), QStringList{QStringLiteral("主件品號「NB-700」在 20050101 沒有生效的版本。")});
}

void AnalysisWindowTest::datePickerWritesIntoTheWindow()
{
    openOnNb700();
    child<QToolButton>(window(), "ButtonDate")->click();
    TFQKVTDATE *picker = m_windows.datePicker();
    QVERIFY(picker->isVisible());
    auto *calendar = child<QCalendarWidget>(picker, "MonthCalendar1");
    calendar->setSelectedDate(QDate(2005, 12, 1));
    auto *view = calendar->findChild<QTableView *>();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(child<QLineEdit>(window(), "EditDate")->text(), QStringLiteral("20051201"));
    QVERIFY(shownTree().contains(QStringLiteral("M-2001 20 [批量視為1]")));
    // The BOM window's own date boxes are untouched, and its next pick is its own again.
    QCOMPARE(m_windows.bom()->dateTarget(), QString());
    child<QToolButton>(m_windows.bom(), "SpeedButton11")->click();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(child<QLineEdit>(window(), "EditDate")->text(), QStringLiteral("20051201"));
    QVERIFY(child<QLineEdit>(m_windows.bom(), "DBEdit10")->text().contains(QStringLiteral("2005")));
}

void AnalysisWindowTest::doubleClickOpensAHeader()
{
    openOnNb700();
    auto *view = child<QTreeView>(window(), "TreeExplosion");
    const QModelIndex sa100 = tree()->index(3, 0);
    QCOMPARE(sa100.data().toString(), QStringLiteral("SA-100"));
    const QModelIndex p100 = tree()->index(2, 0, sa100);
    QCOMPARE(p100.data().toString(), QStringLiteral("P-100"));

    // A leaf is no header: nothing happens.
    const QString before = m_windows.bom()->selectedItem();
    const QModelIndex leaf = tree()->index(0, 0);
    doubleClick(view, leaf);
    QCOMPARE(m_windows.bom()->selectedItem(), before);

    // P-100's header is stored with trailing blanks; the detail page opens it by its stored key.
    view->scrollTo(p100);
    doubleClick(view, p100);
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    TFQKVTBOM *bom = m_windows.bom();
    QCOMPARE(bom->selectedItem(), QStringLiteral("P-100   "));
    QCOMPARE(bom->selectedDate(), QStringLiteral("20050701"));
    QCOMPARE(child<QTabWidget>(bom, "PageControl1")->currentWidget(), child<QWidget>(bom, "TabSheet1"));
    QCOMPARE(child<data::Query>(bom, "ADOQuery3")->recordCount(), 3);
    QCOMPARE(toolkit::Form::activeForm(), bom);
}

void AnalysisWindowTest::usageAndBondedFilter()
{
    openOnNb700();
    // Ctrl+Tab turns the pages from the boxes above them too.
    QTRY_COMPARE(QGuiApplication::focusWindow(), window()->windowHandle());
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(child<QLineEdit>(window(), "EditItem"), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(child<QTabWidget>(window(), "PageControl1")->currentWidget(), child<QWidget>(window(), "TabUsage"));
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    QCOMPARE(column("GridUsage", QStringLiteral("ITEM")),
             QStringList({QStringLiteral("M-1001"), QStringLiteral("M-1002"), QStringLiteral("M-1004"),
                          QStringLiteral("M-1005"), QStringLiteral("M-1006"), QStringLiteral("M-2001")}));
    QCOMPARE(column("GridUsage", QStringLiteral("QTY")),
             QStringList({QStringLiteral("10.71005"), QStringLiteral("3.0906"), QStringLiteral("10.1"),
                          QStringLiteral("10.2"), QStringLiteral("10.02"), QStringLiteral("1.01")}));
    const int batches = m_windows.bom()->companyConnection()->batchCount();
    child<QCheckBox>(window(), "CheckBondedOnly")->click();
    QCOMPARE(column("GridUsage", QStringLiteral("ITEM")), QStringList({QStringLiteral("M-1001"), QStringLiteral("M-2001")}));
    QCOMPARE(m_windows.bom()->companyConnection()->batchCount(), batches); // filtered, not asked again
    child<QCheckBox>(window(), "CheckBondedOnly")->click();
    QCOMPARE(column("GridUsage", QStringLiteral("ITEM")).size(), 6);
    child<QTabWidget>(window(), "PageControl1")->setCurrentWidget(child<QWidget>(window(), "TabExplosion"));
}

void AnalysisWindowTest::whereUsedAndBack()
{
    openOnNb700();
    child<QTabWidget>(window(), "PageControl1")->setCurrentWidget(child<QWidget>(window(), "TabWhereUsed"));
    child<QLineEdit>(window(), "EditItem")->setText(QStringLiteral("M-1001"));
    run(QStringLiteral("20051010"));
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    QCOMPARE(column("GridWhereUsed", QStringLiteral("ITEM")),
             QStringList({QStringLiteral("P-100   "), QStringLiteral("Q-900"), QStringLiteral("SA-100"),
                          QStringLiteral("NB-700")}));
    QCOMPARE(column("GridWhereUsed", QStringLiteral("QTY")),
             QStringList({QStringLiteral("0.0505"), QStringLiteral("0.034"), QStringLiteral("1.071005"),
                          QStringLiteral("1.071005")}));
    QCOMPARE(column("GridWhereUsed", QStringLiteral("TOP")),
             QStringList({QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("Y")}));
    // A where-used row is a header: a double-click shows it in the BOM window.
    auto *grid = child<toolkit::DBGrid>(window(), "GridWhereUsed");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, 0));
    emit grid->doubleClicked();
    QCOMPARE(m_windows.bom()->selectedItem(), QStringLiteral("NB-700"));
    QCOMPARE(m_windows.bom()->selectedDate(), QStringLiteral("20051010"));
    child<QTabWidget>(window(), "PageControl1")->setCurrentWidget(child<QWidget>(window(), "TabExplosion"));
}

void AnalysisWindowTest::problemsAreReported()
{
    openOnNb700();
    auto *item = child<QLineEdit>(window(), "EditItem");
    item->setText(QStringLiteral("NOPE"));
    run(QStringLiteral("20051010"));
    QCOMPARE(m_windows.shown().messages(), QStringList{QStringLiteral("主件品號「NOPE」沒有 BOM 表頭。")});
    m_windows.shown().clear();
    item->setText(QStringLiteral("NB-700"));
    run(QStringLiteral("20051310"));
    QCOMPARE(m_windows.shown().messages(),
             QStringList{QStringLiteral("日期「20051310」不是有效的日期（格式 yyyymmdd，例如 20051001）。")});
    m_windows.shown().clear();
    child<QPushButton>(window(), "ButtonHelp")->click();
    QCOMPARE(m_windows.shown().messages(), QStringList{TFQKVTBOM_A::helpText()});
}

// The grids' copy, export and print, on the tree as on the two lists.
void AnalysisWindowTest::listsCopyExportAndPrint()
{
    QVERIFY(m_dir.isValid());
    openOnNb700();
    auto *view = child<QTreeView>(window(), "TreeExplosion");
    const QList<QAction *> menu = view->actions();

    // Copy: the rows chosen, whole, under the column titles.
    view->selectionModel()->select(tree()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    actionNamed(menu, QStringLiteral("複製"))->trigger();
    const QStringList copied = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(copied.size(), 2);
    QVERIFY2(copied[1].startsWith(QStringLiteral("SA-100\t1\t主機板組件")), qPrintable(copied[1]));

    // Export: the whole tree, depth first, quantities as numbers, the inputs above.
    m_chooser.answer = m_dir.filePath(QStringLiteral("tree.xlsx"));
    actionNamed(menu, QStringLiteral("匯出 Excel…"))->trigger();
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    const QJsonObject sheet = testsupport::readBack(QStringLiteral("xlsx"), m_chooser.answer);
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(cell(sheet, 0, 0), QStringLiteral("多階展開"));
    const QJsonArray rows = sheet[u"rows"].toArray();
    int titles = -1;
    for (int r = 0; r < rows.size() && titles < 0; ++r)
        if (cell(sheet, r, 0) == QStringLiteral("元件品號"))
            titles = r;
    QVERIFY(titles > 0);
    QCOMPARE(rows.size() - titles - 1, 11);
    QCOMPARE(cell(sheet, titles + 9, 0), QStringLiteral("M-1001"));
    QCOMPARE(cell(sheet, titles + 9, 1), QStringLiteral("3"));     // its level
    QCOMPARE(cell(sheet, titles + 9, 7), QStringLiteral("0.51005")); // 需求數量
    QCOMPARE(rows[titles + 9].toArray()[7].toObject()[u"t"].toString(), QStringLiteral("n"));

    // The usage list as CSV, and printed.
    child<QTabWidget>(window(), "PageControl1")->setCurrentWidget(child<QWidget>(window(), "TabUsage"));
    auto *usage = child<toolkit::DBGrid>(window(), "GridUsage");
    m_chooser.answer = m_dir.filePath(QStringLiteral("usage.csv"));
    usage->actions()->exportFile(false);
    const QJsonArray csv = testsupport::readBack(QStringLiteral("csv"), m_chooser.answer)[u"rows"].toArray();
    int top = -1; // the column titles, below the inputs
    for (int r = 0; r < csv.size() && top < 0; ++r)
        if (field(csv, r, 0) == QStringLiteral("元件品號"))
            top = r;
    QVERIFY(top > 0);
    QCOMPARE(csv.size() - top - 1, 6);
    QCOMPARE(field(csv, top + 1, 0), QStringLiteral("M-1001"));
    QCOMPARE(field(csv, top + 1, 6), QStringLiteral("10.71005"));
    m_chooser.answer = m_dir.filePath(QStringLiteral("usage.pdf"));
    actionNamed(usage->actions()->documentActions(), QStringLiteral("匯出 PDF…"))->trigger();
    const QString printed = testsupport::pdfText(m_chooser.answer);
    for (const QString &e : {QStringLiteral("保稅料件耗用"), QStringLiteral("主件品號：NB-700"), QStringLiteral("M-2001"),
                             QStringLiteral("10.71005")})
        QVERIFY2(printed.contains(e), qPrintable(e + QStringLiteral(" missing in:\n") + printed));
    child<QTabWidget>(window(), "PageControl1")->setCurrentWidget(child<QWidget>(window(), "TabExplosion"));
}

void AnalysisWindowTest::readByAScreenReader()
{
    // Every control a screen reader reaches is named (the date button by its
    // role, the lists by their pages), and the bonded pictures read 是 or 否
    // for the flag as the window reads it (Y in any case).
    const testsupport::AccessibilityEvents reader; // a screen reader listens, so the lists tell it of new rows
    openOnNb700();
    const QStringList unnamed = testsupport::unnamedFocusableControls(window());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    const QHash<QString, QString> names = testsupport::accessibleNames(window());
    QCOMPARE(names.value(QStringLiteral("ButtonDate")), QStringLiteral("日期"));
    QCOMPARE(names.value(QStringLiteral("TreeExplosion")), QStringLiteral("多階展開"));
    QCOMPARE(names.value(QStringLiteral("GridWhereUsed")), QStringLiteral("反查用途"));
    QCOMPARE(names.value(QStringLiteral("GridUsage")), QStringLiteral("保稅料件耗用"));
    // The date button comes right after its box.
    QCOMPARE(child<QWidget>(window(), "EditDate")->nextInFocusChain(), child<QWidget>(window(), "ButtonDate"));

    ExplosionModel *m = tree();
    const int bonded = m->column(QStringLiteral("BONDED"));
    QStringList read;
    for (int r = 0; r < m->rowCount({}); ++r)
        read << m->index(r, 0).data().toString() + QLatin1Char(' ')
                    + m->index(r, bonded).data(Qt::AccessibleTextRole).toString();
    // NB-700's lines: M-1005 N, M-1006 N, p-150 Y, SA-100 y (tests/fixtures/DEMO_DATA.md).
    QCOMPARE(read, QStringList({QStringLiteral("M-1005 否"), QStringLiteral("M-1006 否"), QStringLiteral("p-150 是"),
                                QStringLiteral("SA-100 是")}));

    auto *pages = child<QTabWidget>(window(), "PageControl1");
    pages->setCurrentWidget(child<QWidget>(window(), "TabUsage"));
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    auto *usage = child<toolkit::DBGrid>(window(), "GridUsage");
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(usage)->tableInterface();
    QVERIFY(table);
    int flagColumn = -1;
    for (int c = 0; c < usage->columnCount(); ++c)
        if (usage->column(c).fieldName == QLatin1String("BONDED"))
            flagColumn = c;
    QVERIFY(flagColumn >= 0);
    const QStringList items = column("GridUsage", QStringLiteral("ITEM"));
    const QStringList flags = column("GridUsage", QStringLiteral("BONDED"));
    QStringList readFlags, expected;
    for (int r = 0; r < items.size(); ++r) {
        readFlags << table->cellAt(r, flagColumn)->text(QAccessible::Name);
        expected << (flags[r] == QLatin1String("Y") ? QStringLiteral("是") : QStringLiteral("否"));
    }
    QCOMPARE(readFlags, expected);
    QVERIFY(readFlags.contains(QStringLiteral("是")) && readFlags.contains(QStringLiteral("否")));
    pages->setCurrentWidget(child<QWidget>(window(), "TabExplosion"));
}

void AnalysisWindowTest::enterOpensAHeaderAsADoubleClick()
{
    // From the keyboard: Enter on a tree node that is a header, or on a
    // where-used row, shows it in the BOM window; on a leaf nothing happens.
    openOnNb700();
    auto *view = child<QTreeView>(window(), "TreeExplosion");
    const QModelIndex sa100 = tree()->index(3, 0);
    QCOMPARE(sa100.data().toString(), QStringLiteral("SA-100"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const QString before = m_windows.bom()->selectedItem();
    view->setCurrentIndex(tree()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(m_windows.bom()->selectedItem(), before);
    view->setCurrentIndex(sa100);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    QCOMPARE(m_windows.bom()->selectedItem(), QStringLiteral("SA-100"));
    QCOMPARE(m_windows.bom()->selectedDate(), QStringLiteral("20050901"));

    window()->showForm();
    auto *pages = child<QTabWidget>(window(), "PageControl1");
    pages->setCurrentWidget(child<QWidget>(window(), "TabWhereUsed"));
    child<QLineEdit>(window(), "EditItem")->setText(QStringLiteral("M-1001"));
    run(QStringLiteral("20051010"));
    auto *grid = child<toolkit::DBGrid>(window(), "GridWhereUsed");
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    grid->setCurrentIndex(grid->model()->index(3, 0));
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_windows.bom()->selectedItem(), QStringLiteral("NB-700"));
    QCOMPARE(m_windows.bom()->selectedDate(), QStringLiteral("20051010"));
    QVERIFY2(m_windows.shown().shown.isEmpty(), qPrintable(m_windows.shown().errors().join(QLatin1Char('\n'))));
    pages->setCurrentWidget(child<QWidget>(window(), "TabExplosion"));
}

QTEST_MAIN(AnalysisWindowTest)
#include "tst_analysis_window.moc"

// The windows from the keyboard alone: where the focus goes when a window
// shows, Esc in the three secondary windows, the date picker's keys, and the
// browse grid after a new search.

#include "support/WindowFixture.h"
#include "toolkit/DBGrid.h"
#include "toolkit/Style.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using testsupport::child;

// Sends simulated keystrokes to the program's windows and checks where the focus lands, which
// window closes and what a box or grid then holds. One fixture, started before the first case,
// serves every case, so the current page, typed text and browse result carry over and several
// cases put the first page back. Qt Test runs the slots in declaration order, and that order
// matters: the case that opens a browse row starts from the result and first-row position the
// new-search case leaves. Each _data slot supplies the rows its namesake runs through, one call
// per row.
class TestAppKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void searchDialogOpensOnItsFirstValueBox();
    void escClosesTheSearchDialogAsItsCloseButton_data();
    void escClosesTheSearchDialogAsItsCloseButton();
    void escClosesTheItemList();
    void datePickerFromTheKeyboard_data();
    void datePickerFromTheKeyboard();
    void newSearchShowsTheBrowseGridFromItsStart();
    void enterOnABrowseRowOpensIt();
    void ctrlEnterSearchesFromEitherPage_data();
    void ctrlEnterSearchesFromEitherPage();
    void altDownPressesTheButtonBesideABox_data();
    void altDownPressesTheButtonBesideABox();
    void ctrlTabLeavesAGrid();

private:
    TFQKVTBOM_Q *dialog() const { return m_windows.searchDialog(); }
    template <class T>
    T *inDialog(const char *name) const
    {
        return child<T>(dialog(), name);
    }
    // Keys go where the user's keys would: to the focused control of the active window.
    static QWidget *focused() { return QApplication::focusWidget(); }
    // Shared by all cases for the whole run; whatever a case changes in a window is there for the
    // next one.
    testsupport::WindowFixture m_windows;
};

void TestAppKeyboard::initTestCase()
{
    // A failure here makes Qt Test skip all the cases, so none of them checks again that the
    // windows exist.
    QVERIFY2(m_windows.start(), qPrintable(m_windows.error()));
}

void TestAppKeyboard::searchDialogOpensOnItsFirstValueBox()
{
    QVERIFY(m_windows.query());
    // QApplication::focusWidget() speaks for the active window, so activation is waited for before
    // the focus is compared or keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    QCOMPARE(focused(), inDialog<QLineEdit>("Edit1"));
    // What the clerk types right after 查詢 lands in the item number box.
    QTest::keyClicks(focused(), QStringLiteral("P-1"));
    QCOMPARE(inDialog<QLineEdit>("Edit1")->text(), QStringLiteral("P-1"));

    // Moving the focus and coming back from the BOM window leaves it where the user put it.
    inDialog<QComboBox>("ComboBox1")->setFocus();
    // The dialog is not closed in between, so this is a return to it and not a new showing; the
    // first value box must not take the focus again.
    m_windows.bom()->showForm();
    dialog()->showForm();
    QTRY_COMPARE(focused(), inDialog<QComboBox>("ComboBox1"));

    // On the advanced page the memo takes the focus at the next showing.
    dialog()->closeForm();
    auto *pages = inDialog<QTabWidget>("PageControl1");
    // The page changes while the dialog is closed, so the next showing has to pick the focus from
    // the page it finds.
    pages->setCurrentIndex(1);
    QVERIFY(m_windows.query());
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    QCOMPARE(focused(), inDialog<QPlainTextEdit>("Memo1"));
    // Later cases use this same dialog and expect its first page, so the page and the typed text
    // are put back.
    dialog()->closeForm();
    pages->setCurrentIndex(0);
    inDialog<QLineEdit>("Edit1")->clear();
}

void TestAppKeyboard::escClosesTheSearchDialogAsItsCloseButton_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("item number box") << QStringLiteral("Edit1");
    QTest::newRow("typed operator box") << QStringLiteral("ComboBox1");
    // Not an object name: the test turns this word into the tab widget's own tab bar.
    QTest::newRow("page tabs") << QStringLiteral("tabs");
    QTest::newRow("memo") << QStringLiteral("Memo1");
}

void TestAppKeyboard::escClosesTheSearchDialogAsItsCloseButton()
{
    QFETCH(QString, control);
    QVERIFY(m_windows.query());
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    auto *pages = inDialog<QTabWidget>("PageControl1");
    QWidget *target = control == QLatin1String("tabs") ? static_cast<QWidget *>(pages->tabBar())
                                                       : inDialog<QWidget>(qPrintable(control));
    // The memo is on the second page, and a control on a page that is not showing cannot take the
    // focus.
    if (control == QLatin1String("Memo1"))
        pages->setCurrentIndex(1);
    target->setFocus();
    // A control may hand the focus to a widget inside it, so a focused descendant counts too.
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(focused()));
    // The third row is hidden while the dialog shows; the close rules show it again.
    QVERIFY(inDialog<QLabel>("Label3")->isHidden());
    // Set directly, whichever control has the focus, so that every row can check that Esc leaves
    // typed text alone.
    inDialog<QLineEdit>("Edit1")->setText(QStringLiteral("A"));

    QTest::keyClick(focused(), Qt::Key_Escape);
    // Checked without waiting: the dialog has to be closed by the time the key press returns.
    QVERIFY(!dialog()->isVisible());
    // isHidden() reports the label's own state. isVisible() would be false for any child of a
    // closed dialog and could not show that the row came back.
    QVERIFY(!inDialog<QLabel>("Label3")->isHidden());
    QCOMPARE(inDialog<QComboBox>("ComboBox4")->count(), 7);
    QCOMPARE(inDialog<QLineEdit>("Edit1")->text(), QStringLiteral("A")); // typed text stays
    QVERIFY(m_windows.shown().shown.isEmpty());
    pages->setCurrentIndex(0);
}

void TestAppKeyboard::escClosesTheItemList()
{
    m_windows.itemList()->showForm();
    QVERIFY(QTest::qWaitForWindowActive(m_windows.itemList()));
    QCOMPARE(focused(), child<QWidget>(m_windows.itemList(), "DBGrid1"));
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(!m_windows.itemList()->isVisible());
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void TestAppKeyboard::datePickerFromTheKeyboard_data()
{
    QTest::addColumn<QString>("button"); // the date button that shows the picker
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("days");   // where the keys before the last one move the date
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("writes"); // the last key writes and closes, or closes only
    using K = QList<int>;
    // Right, Right and Down move 1 + 1 + 7 = 9 days; Return then writes the date.
    QTest::newRow("arrows, Enter") << QStringLiteral("SpeedButton11") << QStringLiteral("DBEdit10")
                                   << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << 9 << 0 << true;
    // Left and Up move -1 - 7 = -8 days.
    QTest::newRow("left and up, keypad Enter") << QStringLiteral("SpeedButton10") << QStringLiteral("DBEdit7")
                                                << K{Qt::Key_Left, Qt::Key_Up, Qt::Key_Enter} << -8 << 0 << true;
    // Two months forward and one back leave one month; Space is the key that writes.
    QTest::newRow("Page Down twice, Page Up, Space") << QStringLiteral("SpeedButton11") << QStringLiteral("DBEdit10")
                                                    << K{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Space}
                                                    << 0 << 1 << true;
    // The calendar's selection still moves one day, so days is 1 although the box must keep its
    // old text.
    QTest::newRow("Esc writes nothing") << QStringLiteral("SpeedButton10") << QStringLiteral("DBEdit7")
                                        << K{Qt::Key_Right, Qt::Key_Escape} << 1 << 0 << false;
}

void TestAppKeyboard::datePickerFromTheKeyboard()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QList<int>, keys);
    QFETCH(int, days);
    QFETCH(int, months);
    QFETCH(bool, writes);
    auto *target = child<QLineEdit>(m_windows.bom(), qPrintable(box));
    // A marker that is no date, so a written box can be told from an untouched one.
    target->setText(QStringLiteral("before"));
    auto *calendar = child<QCalendarWidget>(m_windows.datePicker(), "MonthCalendar1");
    // Read before the keys, because the rows share one picker and its selection is whatever the
    // row before left; the expected date is counted from here, not from a fixed day.
    const QDate start = calendar->selectedDate();

    m_windows.bom()->showForm();
    child<QToolButton>(m_windows.bom(), qPrintable(button))->click();
    QVERIFY(QTest::qWaitForWindowActive(m_windows.datePicker()));
    QVERIFY(calendar->isAncestorOf(focused())); // the day table takes the keys at once
    // Stops before the last key, which closes the picker; the selection is compared while the
    // picker still shows.
    for (int i = 0; i < keys.size() - 1; ++i)
        QTest::keyClick(focused(), Qt::Key(keys[i]));
    const QDate chosen = start.addMonths(months).addDays(days);
    QCOMPARE(calendar->selectedDate(), chosen);
    // A real keypad Enter arrives with the keypad modifier, and QTest sends just the modifiers it
    // is given.
    QTest::keyClick(focused(), Qt::Key(keys.last()), keys.last() == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QTRY_VERIFY(!m_windows.datePicker()->isVisible());
    QCOMPARE(target->text(), writes ? QLocale::system().toString(chosen, toolkit::shortDateFormat()) : QStringLiteral("before"));
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void TestAppKeyboard::newSearchShowsTheBrowseGridFromItsStart()
{
    auto *browse = child<toolkit::DBGrid>(m_windows.bom(), "DBGrid2");
    QVERIFY(m_windows.query());
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    // A wide condition, so that the result has more than ten rows and the grid has somewhere to
    // move.
    inDialog<QComboBox>("ComboBox1")->setEditText(QStringLiteral(">="));
    inDialog<QLineEdit>("Edit1")->setText(QStringLiteral("A"));
    QTest::keyClick(focused(), Qt::Key_Return); // Enter in the item number box searches
    QVERIFY(!dialog()->isVisible());
    QTRY_COMPARE(focused(), browse);
    QVERIFY(child<data::Query>(m_windows.bom(), "ADOQuery4")->recordCount() > 10);
    // The user goes to the last column and row of the result.
    QTest::keyClick(browse, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(browse, Qt::Key_End);
    // Without these two checks a grid that had never left its first column would pass the
    // comparisons with zero below.
    QVERIFY(browse->currentIndex().column() > 0);
    QVERIFY(browse->horizontalScrollBar()->value() > 0);

    // Nothing is typed this time; the second search has to bring the grid back to its first cell
    // by itself.
    QVERIFY(m_windows.query());
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_COMPARE(focused(), browse);
    QCOMPARE(browse->currentIndex(), browse->model()->index(0, 0));
    QCOMPARE(browse->horizontalScrollBar()->value(), 0);
    QCOMPARE(browse->verticalScrollBar()->value(), 0);
}

void TestAppKeyboard::enterOnABrowseRowOpensIt()
{
    auto *browse = child<toolkit::DBGrid>(m_windows.bom(), "DBGrid2");
    auto *pages = child<QTabWidget>(m_windows.bom(), "PageControl1");
    pages->setCurrentIndex(1);
    browse->setFocus();
    QTRY_COMPARE(focused(), browse);
    // The new-search case left the grid on row 0, so three steps down reach row 3; another
    // starting row would fail the check below.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(browse, Qt::Key_Down);
    const auto *result = child<data::Query>(m_windows.bom(), "ADOQuery4");
    QCOMPARE(result->currentRow(), 3);
    const QString item = result->fieldText(result->fieldIndex(QStringLiteral("MF001"))).trimmed();
    // An empty item number would let the comparisons below match on two empty texts.
    QVERIFY(!item.isEmpty());
    QTest::keyClick(browse, Qt::Key_Return);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(m_windows.bom()->selectedItem(), item);
    QCOMPARE(child<QLineEdit>(m_windows.bom(), "DBEdit1")->text().trimmed(), item);
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void TestAppKeyboard::ctrlEnterSearchesFromEitherPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::newRow("item number box") << 0 << QStringLiteral("Edit1") << int(Qt::Key_Return);
    QTest::newRow("memo") << 1 << QStringLiteral("Memo1") << int(Qt::Key_Return);
    QTest::newRow("memo, keypad Enter") << 1 << QStringLiteral("Memo1") << int(Qt::Key_Enter);
}

void TestAppKeyboard::ctrlEnterSearchesFromEitherPage()
{
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(int, key);
    auto *result = child<data::Query>(m_windows.bom(), "ADOQuery4");
    // With the old result closed, an active query at the end can come from this search alone.
    result->close();
    // Chosen while the dialog is hidden, so that the showing puts the focus in this page's own
    // box.
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(page);
    QVERIFY(m_windows.query());
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    QCOMPARE(focused(), inDialog<QWidget>(qPrintable(box)));
    QTest::keyClick(focused(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::ControlModifier | Qt::KeypadModifier : Qt::ControlModifier);
    QTRY_VERIFY(!dialog()->isVisible());
    QVERIFY(result->isActive());
    QVERIFY(m_windows.shown().shown.isEmpty());
    if (box == QLatin1String("Memo1"))
        QCOMPARE(inDialog<QPlainTextEdit>("Memo1")->toPlainText(), QString()); // no line was started
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(0);
}

void TestAppKeyboard::altDownPressesTheButtonBesideABox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opens"); // the window that shows
    // Empty where no date picker opens; the test then skips the check of the date target.
    QTest::addColumn<QString>("dateTarget");
    QTest::newRow("使用日期, Alt+Down") << QStringLiteral("DBEdit7") << int(Qt::Key_Down) << QStringLiteral("FQKVTDATE")
                                    << QStringLiteral("DBEdit7");
    QTest::newRow("生效日期, F4") << QStringLiteral("DBEdit10") << int(Qt::Key_F4) << QStringLiteral("FQKVTDATE")
                                << QStringLiteral("DBEdit10");
    QTest::newRow("主件品號, Alt+Down") << QStringLiteral("DBEdit1") << int(Qt::Key_Down) << QStringLiteral("FQKVBOM_MQ")
                                    << QString();
}

void TestAppKeyboard::altDownPressesTheButtonBesideABox()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QString, opens);
    QFETCH(QString, dateTarget);
    m_windows.bom()->showForm();
    QVERIFY(QTest::qWaitForWindowActive(m_windows.bom()));
    child<QTabWidget>(m_windows.bom(), "PageControl1")->setCurrentIndex(0);
    auto *target = child<QLineEdit>(m_windows.bom(), qPrintable(box));
    target->setFocus();
    QTRY_COMPARE(focused(), target);
    // Down needs Alt to press the button, while F4 does it alone.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Down ? Qt::AltModifier : Qt::NoModifier);
    // Any name other than FQKVTDATE stands for the item list.
    QWidget *shown = opens == QLatin1String("FQKVTDATE") ? static_cast<QWidget *>(m_windows.datePicker())
                                                        : m_windows.itemList();
    QTRY_VERIFY(shown->isVisible());
    // The picker must be set to write into the box the key was pressed in, not one left from an
    // earlier row.
    if (!dateTarget.isEmpty())
        QCOMPARE(m_windows.bom()->dateTarget(), dateTarget);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    // Esc closes either window, so the next row starts from the BOM window again.
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void TestAppKeyboard::ctrlTabLeavesAGrid()
{
    // Tab and Shift+Tab move from cell to cell and never leave a grid; with
    // Ctrl they lead out of it to the window's next and previous controls.
    m_windows.bom()->showDetail(QStringLiteral("HXT-R4415"), QStringLiteral("20050401"));
    m_windows.bom()->showForm();
    QVERIFY(QTest::qWaitForWindowActive(m_windows.bom()));
    auto *pages = child<QTabWidget>(m_windows.bom(), "PageControl1");
    auto *lines = child<toolkit::DBGrid>(m_windows.bom(), "DBGrid1");
    pages->setCurrentIndex(0);
    // Used twice, because the first Ctrl press takes the focus out of the grid; the result says
    // whether the focus arrived.
    const auto enterGrid = [&] {
        lines->setFocus();
        return QTest::qWaitFor([&] { return focused() == lines; });
    };
    QVERIFY(enterGrid());
    const QModelIndex cell = lines->currentIndex();
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), lines);
    QVERIFY(lines->currentIndex() != cell);

    // Qt reports Shift+Tab as Key_Backtab with Shift held, so Ctrl+Shift+Tab is sent in that form.
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(focused(), child<QWidget>(m_windows.bom(), "DBCheckBox1"));
    QVERIFY(enterGrid());
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    // The next control is not named; it has to be outside the grid but still in this window.
    QVERIFY(focused() != lines);
    QVERIFY(m_windows.bom()->isAncestorOf(focused()));
    // QTabWidget itself switches pages on Ctrl+Tab, so an unchanged page shows that the key moved
    // the focus instead.
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(m_windows.shown().shown.isEmpty());
}

// The class is declared in a .cpp file, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(TestAppKeyboard)
#include "tst_app_keyboard.moc"

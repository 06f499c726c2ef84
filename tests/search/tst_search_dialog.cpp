// The search dialog on the real windows over the demo databases: the whole
// lookup, the simple page's like handling, Condition's life, the memo, the
// failure rule, and the check that keeps a pasted condition one condition.

#include "app/UnitGlobal.h"
#include "bom/BomStatements.h"
#include "data/TextUtil.h"
#include "support/WindowFixture.h"
#include "toolkit/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using testsupport::child;

namespace {

template <class T>
T *inDialog(const char *name)
{
    return child<T>(FQKVTBOM_Q, name);
}

template <class T>
T *inBom(const char *name)
{
    return child<T>(FQKVTBOM, name);
}

// The browse statement as the search dialog must send it for a condition:
// the select list of the BOM window's Query command, the join, " AND " and
// the condition in parentheses, the closing one on a line of its own.
QStringList expectedBrowse(const QString &condition)
{
    QStringList lines{QStringLiteral(" SELECT ") + bom::queryFields() + QStringLiteral(" FROM KVTMF,KVTMC "),
                      QStringLiteral(" WHERE  KVTMF.MF001=KVTMC.MC001 ")};
    if (!condition.isEmpty())
        lines << QStringLiteral(" AND ") << QLatin1Char('(') + condition << QStringLiteral(")");
    lines << QStringLiteral(" ORDER BY MF001 ");
    return lines;
}

} // namespace

class SearchDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void activationAndFieldList();
    void lookupEndToEnd();
    void simplePage_data();
    void simplePage();
    void conditionKeptUntilCleared();
    void memoOnlyWhileConditionEmpty();
    void failingCondition();
    void refusedConditions_data();
    void refusedConditions();
    void legitimateConditions_data();
    void legitimateConditions();
    void enterOnlyInValueBoxes();
    void tabOrder();
    void closeResetsSimplePage();
    void ownConnectionFailsAtCreation();

private:
    // The BOM window's Query command: sets the search context and shows the dialog.
    void query() { QVERIFY(m_windows.query()); }
    void searchSimple(const QString &op, const QString &value);
    QStringList browseItems() const { return m_windows.browseColumn(QStringLiteral("MF001")); }

    testsupport::WindowFixture m_windows;
    RecordingPresenter *m_shown = &m_windows.shown();
    TFQKVTBOM *m_bom = nullptr;
    TFQKVTBOM_Q *m_dialog = nullptr;
};

void SearchDialogTest::initTestCase()
{
    QVERIFY2(m_windows.start(), qPrintable(m_windows.error()));
    m_bom = m_windows.bom();
    m_dialog = m_windows.searchDialog();
    QVERIFY(inDialog<data::Connection>("ADOConnection2")->isConnected());
}

void SearchDialogTest::init()
{
    // Each case starts from an empty Condition on the simple page, the dialog closed.
    m_dialog->closeForm();
    inDialog<QToolButton>("SpeedButton2")->click();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(0);
    inDialog<QComboBox>("ComboBox1")->setEditText(QStringLiteral("="));
    inDialog<QLineEdit>("Edit1")->clear();
    m_bom->showForm();
    m_shown->clear();
}

void SearchDialogTest::searchSimple(const QString &op, const QString &value)
{
    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(0);
    inDialog<QComboBox>("ComboBox1")->setEditText(op);
    inDialog<QLineEdit>("Edit1")->setText(value);
    inDialog<QLineEdit>("Edit1")->setFocus();
    QTest::keyClick(inDialog<QLineEdit>("Edit1"), Qt::Key_Return);
}

void SearchDialogTest::activationAndFieldList()
{
    query();
    QCOMPARE(inDialog<QTabWidget>("PageControl1")->tabText(0), QStringLiteral("    一般選項"));
    QCOMPARE(inDialog<QTabWidget>("PageControl1")->tabText(1), QStringLiteral("    進階選項"));
    QCOMPARE(inDialog<QLabel>("Label1")->text(), QStringLiteral("主件品號"));
    QCOMPARE(inDialog<QLabel>("Label2")->text(), QStringLiteral("生效日期"));
    QCOMPARE(inDialog<QLabel>("Label1")->font().pointSize(), 10);
    // Outer size 406 by 503: the page control fills 398 by 364 between the panels.
    QCOMPARE(inDialog<QTabWidget>("PageControl1")->size(), QSize(398, 364));
    QVERIFY(!inDialog<QLineEdit>("Edit4")->isVisibleTo(inDialog<QWidget>("TabSheet1")));
    QVERIFY(!inDialog<QComboBox>("ComboBox4")->isVisibleTo(inDialog<QWidget>("TabSheet1")));
    QVERIFY(!inDialog<QLabel>("Label3")->isVisibleTo(inDialog<QWidget>("TabSheet1")));

    // The set keyed "KVTMF,KVTMC" only, codes trimmed by the statement.
    QStringList items;
    for (int i = 0; i < inDialog<toolkit::DBLookupComboBox>("DBLookupComboBox1")->count(); ++i)
        items << inDialog<toolkit::DBLookupComboBox>("DBLookupComboBox1")->itemText(i);
    QCOMPARE(items.size(), 12);
    QVERIFY(items.contains(QStringLiteral("MF008 生效日期")));
    QVERIFY(items.contains(QStringLiteral("MC003 規格")));
    QVERIFY(items.contains(QStringLiteral("MF002 標準批量")));
    QVERIFY(!items.contains(QStringLiteral("MG002 元件品號")));

    // A choice in the field list clears the value box beside it.
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    inDialog<QLineEdit>("Edit2")->setText(QStringLiteral("abc"));
    inDialog<toolkit::DBLookupComboBox>("DBLookupComboBox1")->setFocus();
    QTest::keyClick(inDialog<toolkit::DBLookupComboBox>("DBLookupComboBox1"), Qt::Key_Down);
    QCOMPARE(inDialog<QLineEdit>("Edit2")->text(), QString());
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::lookupEndToEnd()
{
    const int batches = m_bom->companyConnection()->batchCount();
    searchSimple(QStringLiteral("like"), QStringLiteral("P-1"));
    QVERIFY2(m_shown->shown.isEmpty(), qPrintable(m_shown->errors().join(QLatin1Char('\n'))));

    QCOMPARE(m_dialog->condition(), QStringLiteral(" MF001 like 'P-1%'"));
    QCOMPARE(inDialog<QLineEdit>("Edit1")->text(), QStringLiteral("P-1"));
    QVERIFY(!m_dialog->isVisible());

    // One batch on the company connection: the browse statement with the condition.
    auto *browse = inBom<data::Query>("ADOQuery4");
    QCOMPARE(browse->connection(), m_bom->companyConnection());
    QCOMPARE(m_bom->companyConnection()->batchCount(), batches + 1);
    QCOMPARE(browse->sql(), expectedBrowse(QStringLiteral(" MF001 like 'P-1%'")));
    QCOMPARE(browseItems(), QStringList({QStringLiteral("P-100"), QStringLiteral("P-105"),
                                         QStringLiteral("P-110"), QStringLiteral("P-120"),
                                         QStringLiteral("P-130"), QStringLiteral("p-150")}));
    QCOMPARE(inBom<toolkit::StatusBar>("StatusBar1")->panelText(1), QStringLiteral("總筆數為﹕6 筆"));
    QCOMPARE(inBom<toolkit::DBGrid>("DBGrid2")->column(0).fieldName, QStringLiteral("MF001"));
    QCOMPARE(inBom<toolkit::DBGrid>("DBGrid2")->column(0).title, QStringLiteral("元件品號"));
    QCOMPARE(inBom<toolkit::DBGrid>("DBGrid2")->column(11).fieldName, QStringLiteral("MF007"));
    QCOMPARE(inBom<QTabWidget>("PageControl1")->currentWidget(), inBom<QWidget>("TabSheet2"));
    QCOMPARE(toolkit::Form::activeForm(), m_bom);
    QTRY_COMPARE(QApplication::focusWidget(), inBom<toolkit::DBGrid>("DBGrid2"));

    // A double-click on the third row opens that header on the detail page.
    QAbstractItemModel *model = inBom<toolkit::DBGrid>("DBGrid2")->model();
    QCOMPARE(model->rowCount(), 6);
    const QRect cell = inBom<toolkit::DBGrid>("DBGrid2")->visualRect(model->index(2, 0));
    QTest::mouseClick(inBom<toolkit::DBGrid>("DBGrid2")->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(inBom<toolkit::DBGrid>("DBGrid2")->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_bom->selectedItem(), QStringLiteral("P-110"));
    QCOMPARE(m_bom->selectedDate(), QStringLiteral("20050801"));
    QCOMPARE(inBom<QTabWidget>("PageControl1")->currentWidget(), inBom<QWidget>("TabSheet1"));
    QCOMPARE(inBom<data::Query>("ADOQuery3")->recordCount(), 2); // its third line has no item row
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::simplePage_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("condition"); // as it goes into the browse statement; "": none
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("valueAfter");

    QTest::newRow("like P-1") << "like" << "P-1" << " MF001 like 'P-1%'" << 6 << "P-100" << "P-1";
    QTest::newRow("like, blanks before: % stays") << "like" << "  P-1" << " MF001 like 'P-1%'" << 6 << "P-100"
                                                  << "P-1%";
    QTest::newRow("like, blanks after stay in the pattern") << "like" << "P-1  " << " MF001 like 'P-1  %'" << 0
                                                            << "" << "P-1  ";
    QTest::newRow("LIKE gets no %") << "LIKE" << "P-1" << " MF001 LIKE 'P-1'" << 0 << "" << "P-1";
    QTest::newRow("like, blanks only: no condition") << "like" << "   " << "" << 15 << "8800-01" << "";
    QTest::newRow(">= A") << ">=" << "A" << " MF001 >= 'A'" << 14 << "A-200" << "A";
    QTest::newRow("apostrophe") << "=" << "MX-12'A" << " MF001 = 'MX-12''A'" << 1 << "MX-12'A" << "MX-12'A";
    QTest::newRow("value trimmed, padding ignored") << "=" << " P-100 " << " MF001 = 'P-100'" << 1 << "P-100"
                                                    << " P-100 ";
    QTest::newRow("typed operator") << "not like" << "P-%" << " MF001 not like 'P-%'" << 8 << "8800-01" << "P-%";
}

void SearchDialogTest::simplePage()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, condition);
    QFETCH(int, rows);
    QFETCH(QString, first);
    QFETCH(QString, valueAfter);

    const int batches = m_bom->companyConnection()->batchCount();
    searchSimple(op, value);
    QVERIFY2(m_shown->shown.isEmpty(), qPrintable(m_shown->errors().join(QLatin1Char('\n'))));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->condition(), condition);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->sql(), expectedBrowse(condition));
    QCOMPARE(m_bom->companyConnection()->batchCount(), batches + 1);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->recordCount(), rows);
    if (rows > 0)
        QCOMPARE(browseItems().first(), first);
    QCOMPARE(inDialog<QLineEdit>("Edit1")->text(), valueAfter);
    QCOMPARE(inBom<toolkit::StatusBar>("StatusBar1")->panelText(1), data::RecordCountText(rows));
}

void SearchDialogTest::conditionKeptUntilCleared()
{
    searchSimple(QStringLiteral("="), QStringLiteral("P-110"));
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-110")});

    // No value: Condition keeps its text, across the closing and showing.
    searchSimple(QStringLiteral("="), QString());
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-110")});
    QCOMPARE(m_dialog->condition(), QStringLiteral(" MF001 = 'P-110'"));

    query();
    inDialog<QToolButton>("SpeedButton2")->click();
    QCOMPARE(m_dialog->condition(), QString());
    QTest::keyClick(inDialog<QLineEdit>("Edit1"), Qt::Key_Return);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->recordCount(), 15);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->sql().size(), 3);
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::memoOnlyWhileConditionEmpty()
{
    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("MF003 = '02'"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(browseItems(), QStringList({QStringLiteral("HXT-R4415"), QStringLiteral("P-120"), QStringLiteral("SA-100")}));
    QCOMPARE(m_dialog->condition(), QStringLiteral("MF003 = '02'"));

    // The dialog reopens on the page last used; the simple page replaces Condition.
    query();
    QCOMPARE(inDialog<QTabWidget>("PageControl1")->currentIndex(), 1);
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(0);
    inDialog<QComboBox>("ComboBox1")->setEditText(QStringLiteral("="));
    inDialog<QLineEdit>("Edit1")->setText(QStringLiteral("P-110"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-110")});

    // Now the memo is ignored, until 清除, which empties it as well.
    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("MF003 = '03'"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-110")});

    query();
    inDialog<QToolButton>("SpeedButton2")->click();
    QCOMPARE(inDialog<QPlainTextEdit>("Memo1")->toPlainText(), QString());
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("MF003 = '03'"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-100")});
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::failingCondition()
{
    searchSimple(QStringLiteral("="), QString());
    QCOMPARE(inBom<data::Query>("ADOQuery4")->recordCount(), 15);
    const QString count = inBom<toolkit::StatusBar>("StatusBar1")->panelText(1);
    inBom<QTabWidget>("PageControl1")->setCurrentWidget(inBom<QWidget>("TabSheet1"));
    inBom<toolkit::DBGrid>("DBGrid2")->column(0).width = 33; // a layout that a search would set again

    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const QString failing = QStringLiteral("MF999 = 1");
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(failing);
    inDialog<QToolButton>("SpeedButton1")->click();

    QCOMPARE(m_shown->errors().size(), 1);
    QVERIFY2(m_shown->errors().first().contains(QStringLiteral("MF999")), qPrintable(m_shown->errors().first()));
    QVERIFY(!inBom<data::Query>("ADOQuery4")->isActive());
    QCOMPARE(inBom<toolkit::StatusBar>("StatusBar1")->panelText(1), count);
    QCOMPARE(inBom<toolkit::DBGrid>("DBGrid2")->column(0).width, 33);
    QCOMPARE(inBom<QTabWidget>("PageControl1")->currentWidget(), inBom<QWidget>("TabSheet1"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(toolkit::Form::activeForm(), m_dialog);
    QCOMPARE(m_dialog->condition(), failing);

    // Correcting the memo alone does not help: Condition is not empty.
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("MF003 = '02'"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(m_shown->errors().size(), 2);
    QCOMPARE(m_dialog->condition(), failing);

    // A function the check does not know passes it and fails at the database.
    inDialog<QToolButton>("SpeedButton2")->click();
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("dbo.NoSuchFunction(MF001) = 1"));
    inDialog<QToolButton>("SpeedButton1")->click();
    QCOMPARE(m_shown->errors().size(), 3);
    QVERIFY(!m_shown->errors().last().startsWith(QStringLiteral("搜尋條件")));
    QCOMPARE(m_dialog->condition(), QStringLiteral("dbo.NoSuchFunction(MF001) = 1"));
}

void SearchDialogTest::refusedConditions_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");

    QTest::newRow("separator and statement") << 1 << "" << "1=1; DELETE FROM KVTMF";
    QTest::newRow("second statement") << 1 << "" << "1=1 DELETE FROM KVTMF";
    QTest::newRow("statement after a line break") << 1 << "" << "MF003 = '02'\nDROP TABLE KVTMC";
    QTest::newRow("open block comment") << 1 << "" << "MF003 = '02' /* and the rest";
    QTest::newRow("closing parenthesis too many") << 1 << "" << "MF001 = 'A') OR (1=1";
    QTest::newRow("parenthesis left open") << 1 << "" << "(MF003 = '02'";
    QTest::newRow("order by after the condition") << 1 << "" << "MF003 = '02' ORDER BY MF002";
    QTest::newRow("not a condition") << 1 << "" << "MF003";
    QTest::newRow("operator with a statement") << 0 << "= '' DROP TABLE KVTMC --" << "x";
    QTest::newRow("operator with a second condition") << 0 << "= 'a' OR 1=1 OR MF001 =" << "x";
    QTest::newRow("separator as operator") << 0 << ";" << "x";
}

void SearchDialogTest::refusedConditions()
{
    QFETCH(int, page);
    QFETCH(QString, op);
    QFETCH(QString, text);

    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(page);
    if (page == 0) {
        inDialog<QComboBox>("ComboBox1")->setEditText(op);
        inDialog<QLineEdit>("Edit1")->setText(text);
    } else {
        inDialog<QPlainTextEdit>("Memo1")->setPlainText(text);
    }
    const int batches = m_bom->companyConnection()->batchCount();
    const QStringList lines = inBom<data::Query>("ADOQuery4")->sql();
    const bool wasActive = inBom<data::Query>("ADOQuery4")->isActive();

    inDialog<QToolButton>("SpeedButton1")->click();

    QCOMPARE(m_shown->errors().size(), 1);
    const QString error = m_shown->errors().first();
    QVERIFY2(error.startsWith(page == 0 ? QStringLiteral("比較運算子不正確：")
                                        : QStringLiteral("搜尋條件不是單一的條件式：")),
             qPrintable(error));
    QCOMPARE(m_bom->companyConnection()->batchCount(), batches);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->sql(), lines);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->isActive(), wasActive);
    QCOMPARE(m_dialog->condition(), QString());
    QCOMPARE(page == 0 ? inDialog<QLineEdit>("Edit1")->text() : inDialog<QPlainTextEdit>("Memo1")->toPlainText(), text);
    QVERIFY(m_dialog->isVisible());
}

void SearchDialogTest::legitimateConditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");

    QTest::newRow("and, or, parentheses") << "(MF003 = '02' OR (MF003 = '03' AND MF001 LIKE 'P-1%'))" << 4;
    QTest::newRow("over two lines") << "(MF003 = '02'\nOR MF003 = '03')" << 4;
    // In the parentheses the statement puts around it, an OR keeps to the joined rows.
    QTest::newRow("or outside parentheses") << "MF003 = '02' OR MF003 = '03'" << 4;
    QTest::newRow("in") << "MF001 IN ('P-110', 'P-120')" << 2;
    QTest::newRow("between") << "MF001 BETWEEN 'A' AND 'B'" << 1;
    QTest::newRow("function") << "UPPER(MF001) = 'P-150'" << 1;
    QTest::newRow("is null") << "MF007 IS NULL" << 1;
    QTest::newRow("chinese literal") << "MF006 = '初版'" << 1;
    // The statement's closing parenthesis stands on a line of its own.
    QTest::newRow("line comment") << "MF003 = '02' -- 版次" << 3;
    QTest::newRow("comment marks inside literals") << "MF001 = 'a--b' OR MF001 = 'x;y' OR MF001 = '/*'" << 0;
    QTest::newRow("subquery")
        << "EXISTS (SELECT 1 FROM KVTMG WHERE MG001 = KVTMF.MF001 AND MG009 = KVTMF.MF008)" << 14;
}

void SearchDialogTest::legitimateConditions()
{
    QFETCH(QString, text);
    QFETCH(int, rows);

    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    inDialog<QPlainTextEdit>("Memo1")->setPlainText(text);
    inDialog<QToolButton>("SpeedButton1")->click();
    QVERIFY2(m_shown->shown.isEmpty(), qPrintable(m_shown->errors().join(QLatin1Char('\n'))));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->condition(), text);
    QCOMPARE(inBom<data::Query>("ADOQuery4")->recordCount(), rows);
}

void SearchDialogTest::enterOnlyInValueBoxes()
{
    // Enter in row 2's value box searches with row 1's boxes only.
    query();
    inDialog<QComboBox>("ComboBox1")->setEditText(QStringLiteral("="));
    inDialog<QLineEdit>("Edit1")->setText(QStringLiteral("P-110"));
    inDialog<QComboBox>("ComboBox3")->setEditText(QStringLiteral(">"));
    inDialog<QLineEdit>("Edit3")->setText(QStringLiteral("20990101"));
    inDialog<QLineEdit>("Edit3")->setFocus();
    QTest::keyClick(inDialog<QLineEdit>("Edit3"), Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(browseItems(), QStringList{QStringLiteral("P-110")});

    // Enter in Edit2 and in the memo does not search; the memo takes a new line.
    query();
    inDialog<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const int batches = m_bom->companyConnection()->batchCount();
    inDialog<QLineEdit>("Edit2")->setFocus();
    QTest::keyClick(inDialog<QLineEdit>("Edit2"), Qt::Key_Return);
    inDialog<QPlainTextEdit>("Memo1")->setFocus();
    QTest::keyClicks(inDialog<QPlainTextEdit>("Memo1"), QStringLiteral("MF003 = '02'"));
    QTest::keyClick(inDialog<QPlainTextEdit>("Memo1"), Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_bom->companyConnection()->batchCount(), batches);
    QCOMPARE(inDialog<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("MF003 = '02'\n"));
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::tabOrder()
{
    query();
    const auto walk = [this](const QList<const char *> &expected) {
        inDialog<QWidget>(expected.first())->setFocus();
        for (const char *name : expected.mid(1)) {
            QTest::keyClick(m_dialog->focusWidget(), Qt::Key_Tab);
            QWidget *next = inDialog<QWidget>(name);
            QWidget *focus = m_dialog->focusWidget();
            QVERIFY2(focus == next || next->isAncestorOf(focus),
                     qPrintable(QLatin1String(name) + QStringLiteral(" expected, focus on ")
                                + (focus ? focus->objectName() : QStringLiteral("nothing"))));
        }
    };
    // Each value box before its operator box, the third row before the second;
    // the hidden third row is passed over.
    walk({"Edit1", "ComboBox1", "Edit3", "ComboBox3"});
    for (const char *third : {"Label3", "ComboBox4", "Edit4"})
        inDialog<QWidget>(third)->setVisible(true);
    walk({"Edit1", "ComboBox1", "Edit4", "ComboBox4", "Edit3", "ComboBox3"});
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::closeResetsSimplePage()
{
    query();
    inDialog<QComboBox>("ComboBox1")->setEditText(QStringLiteral("<>"));
    inDialog<QComboBox>("ComboBox4")->setEditText(QStringLiteral("<"));
    inDialog<QLineEdit>("Edit4")->setText(QStringLiteral("kept"));
    inDialog<QToolButton>("SpeedButton4")->click();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(toolkit::Form::activeForm(), m_bom);

    for (const char *name : {"ComboBox1", "ComboBox3", "ComboBox4"}) {
        auto *box = inDialog<QComboBox>(name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, QStringList({QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="),
                                     QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<>"),
                                     QStringLiteral("like")}));
        QCOMPARE(box->width(), 70);
    }
    QCOMPARE(inDialog<QComboBox>("ComboBox1")->currentText(), QStringLiteral("<>"));
    QCOMPARE(inDialog<QComboBox>("ComboBox4")->currentText(), QStringLiteral("<"));
    QCOMPARE(inDialog<QLineEdit>("Edit4")->text(), QStringLiteral("kept"));
    QVERIFY(inDialog<QLineEdit>("Edit4")->isVisibleTo(inDialog<QWidget>("TabSheet1")));

    // The next showing hides the third row again; the window's close box resets as well.
    query();
    QVERIFY(!inDialog<QLineEdit>("Edit4")->isVisibleTo(inDialog<QWidget>("TabSheet1")));
    m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(inDialog<QLabel>("Label3")->isVisibleTo(inDialog<QWidget>("TabSheet1")));
    QVERIFY(m_shown->shown.isEmpty());
}

void SearchDialogTest::ownConnectionFailsAtCreation()
{
    TFQKVTBOM_Q *const shared = FQKVTBOM_Q;
    testsupport::DemoFixture::useMissingFolder();
    auto dialog = std::make_unique<TFQKVTBOM_Q>(nullptr);
    FQKVTBOM_Q = shared;
    m_windows.demo().use();

    QCOMPARE(m_shown->errors().size(), 1);
    QVERIFY(!child<data::Connection>(dialog.get(), "ADOConnection2")->isConnected());

    // Still a dialog: its activation reports the failing field list and it shows.
    dialog->showForm();
    QCOMPARE(m_shown->errors().size(), 2);
    QVERIFY(dialog->isVisible());
    QCOMPARE(child<QLabel>(dialog.get(), "Label1")->text(), QStringLiteral("主件品號"));
    dialog->closeForm();
}

QTEST_MAIN(SearchDialogTest)
#include "tst_search_dialog.moc"

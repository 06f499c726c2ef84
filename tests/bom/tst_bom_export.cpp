// The BOM window's grids and the item list on the demo data, beyond what
// they show: the detail page exported and printed as one BOM, the browse
// page sorted on the client with the double-click still reading the current
// record, and the lists exported whole.

#include "app/UnitGlobal.h"
#include "bom/BomStatements.h"
#include "pickers/ItemListStatements.h"
#include "search/SearchStatements.h"
#include "support/AnsweringFileChooser.h"
#include "support/ReadBack.h"
#include "support/WindowFixture.h"
#include "toolkit/GridActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using testsupport::child;
using testsupport::readBack;

namespace {

TFQKVTBOM *w()
{
    return FQKVTBOM;
}

template <class T>
T *control(const char *name)
{
    return child<T>(w(), name);
}
data::Query *detail() { return control<data::Query>("ADOQuery3"); }
data::Query *browse() { return control<data::Query>("ADOQuery4"); }
toolkit::DBGrid *detailGrid() { return control<toolkit::DBGrid>("DBGrid1"); }
toolkit::DBGrid *browseGrid() { return control<toolkit::DBGrid>("DBGrid2"); }

using Chooser = testsupport::AnsweringFileChooser;

QAction *documentAction(const QList<QAction *> &actions, const QString &text)
{
    for (QAction *a : actions)
        if (a->text() == text)
            return a;
    return nullptr;
}

QString cell(const QJsonObject &sheet, int row, int column)
{
    const QJsonValue v = sheet[u"rows"].toArray()[row].toArray()[column].toObject()[u"v"];
    return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
}

QString cellType(const QJsonObject &sheet, int row, int column)
{
    return sheet[u"rows"].toArray()[row].toArray()[column].toObject()[u"t"].toString();
}

// A search with an empty condition, as the search dialog runs it.
void searchAll()
{
    w()->showBrowseResult(search::browseStatement(UnitGlobal::QueryFields, UnitGlobal::QueryTables,
                                                  UnitGlobal::QueryKeyPrefix, QString()));
}

} // namespace

class BomExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void detailPageExportsAsOneSheet();
    void detailPagePrintsAsABom();
    void browseSortKeepsTheDoubleClickOnTheRecord();
    void listsExportEveryRow();

private:
    testsupport::WindowFixture m_windows;
    Chooser m_chooser;
    QTemporaryDir m_dir;
};

void BomExportTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_windows.start(), qPrintable(m_windows.error()));
    QVERIFY(m_windows.query()); // the query context a search needs
    m_windows.searchDialog()->close();
    w()->showDetail(QStringLiteral("HXT-R4415"), QStringLiteral("20050401"));
    QCOMPARE(detail()->recordCount(), 3);
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void BomExportTest::detailPageExportsAsOneSheet()
{
    // From the header panel's menu: the page as a whole.
    m_chooser.answer = m_dir.filePath(QStringLiteral("bom.xlsx"));
    QAction *toExcel = documentAction(control<QFrame>("Panel3")->actions(), QStringLiteral("匯出 Excel…"));
    QVERIFY(toExcel);
    toExcel->trigger();
    QVERIFY(m_windows.shown().shown.isEmpty());
    const QJsonObject sheet = readBack(QStringLiteral("xlsx"), m_chooser.answer);
    QVERIFY(!sheet.isEmpty());

    // Title, company, then the header fields in pairs of caption and value,
    // three pairs a row (the sheet has eleven columns).
    QCOMPARE(cell(sheet, 0, 0), QStringLiteral("保稅 BOM"));
    QStringList pairs;
    for (int row = 1; row <= 4; ++row)
        for (int slot = 0; slot < 3; ++slot)
            if (!cell(sheet, row, slot * 4).isEmpty())
                pairs << cell(sheet, row, slot * 4) + u'=' + cell(sheet, row, slot * 4 + 1);
    QCOMPARE(pairs, (QStringList{QStringLiteral("公司別=鴻翔電子"), QStringLiteral("主件品號=HXT-R4415"),
                                 QStringLiteral("品名=無線寬頻路由器"), QStringLiteral("規格=AC1200 雙頻 4埠"),
                                 QStringLiteral("單位=台"), QStringLiteral("標準批量=100"), QStringLiteral("版次=01"),
                                 QStringLiteral("使用日期=2005"), QStringLiteral("核準文號=經(94)保字第0012號"),
                                 QStringLiteral("生效日期=20050401"), QStringLiteral("保稅品=Y"),
                                 QStringLiteral("備註=初版")}));
    // The lines under their eleven titles, frozen below them.
    for (int c = 0; c < 11; ++c)
        QCOMPARE(cell(sheet, 6, c), bom::detailLayout()[c].title);
    QCOMPARE(sheet[u"freeze"].toString(), QStringLiteral("A8"));
    QCOMPARE(cell(sheet, 7, 0), QStringLiteral("M-1001"));
    QCOMPARE(cell(sheet, 7, 1), QStringLiteral("印刷電路板"));
    QCOMPARE(cell(sheet, 7, 4), QStringLiteral("1"));
    QCOMPARE(cellType(sheet, 7, 4), QStringLiteral("n")); // quantities are numbers
    QCOMPARE(cell(sheet, 7, 5), QStringLiteral("0.02"));
    QCOMPARE(cell(sheet, 7, 7), QStringLiteral("Y")); // the flag as stored
    QCOMPARE(cellType(sheet, 7, 10), QStringLiteral("s")); // dates are text
    QCOMPARE(sheet[u"rows"].toArray().size(), 10);
}

void BomExportTest::detailPagePrintsAsABom()
{
    m_chooser.answer = m_dir.filePath(QStringLiteral("bom.pdf"));
    QAction *toPdf = documentAction(detailGrid()->actions()->documentActions(), QStringLiteral("匯出 PDF…"));
    QVERIFY(toPdf);
    toPdf->trigger();
    QVERIFY(m_windows.shown().shown.isEmpty());
    const QString text = testsupport::pdfText(m_chooser.answer);
    QStringList expected = {QStringLiteral("保稅 BOM"), QStringLiteral("公司別：鴻翔電子"), QStringLiteral("列印日期："),
                            QStringLiteral("第 1 頁，共 1 頁"), QStringLiteral("經(94)保字第0012號"),
                            QStringLiteral("無線寬頻路由器"), QStringLiteral("印刷電路板"), QStringLiteral("12.24")};
    for (const char *caption : {"主件品號", "品名", "規格", "單位", "標準批量", "版次", "使用日期", "核準文號",
                                   "生效日期", "保稅品", "備註"})
        expected << QString::fromUtf8(caption) + QStringLiteral("：");
    for (const bom::LayoutColumn &c : bom::detailLayout())
        expected << c.title;
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" missing in:\n") + text));
}

void BomExportTest::browseSortKeepsTheDoubleClickOnTheRecord()
{
    searchAll();
    QCOMPARE(browse()->recordCount(), 15);
    QVERIFY(browse()->moveTo(4)); // MX-12'A
    const QString item = browse()->fieldText(QStringLiteral("MF001"));
    QCOMPARE(item, QStringLiteral("MX-12'A"));

    browseGrid()->sortByColumn(0, data::SortOrder::Descending);
    QCOMPARE(browse()->fieldText(QStringLiteral("MF001")), item); // the same record stays current
    QCOMPARE(browse()->text(2, 0), QStringLiteral("P-200"));
    QCOMPARE(browse()->text(3, 0), QStringLiteral("p-150")); // case ignored
    QCOMPARE(browse()->text(14, 0), QStringLiteral("8800-01"));
    // A double-click on the current record's row loads that record.
    const QRect row = browseGrid()->visualRect(browseGrid()->currentIndex());
    QTest::mouseDClick(browseGrid()->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(w()->selectedItem(), item);
    QCOMPARE(detail()->recordCount(), 2);

    // Sorting the detail lines keeps the header boxes on the current line's header.
    detailGrid()->sortByColumn(0, data::SortOrder::Descending);
    QCOMPARE(detail()->text(0, detail()->fieldIndex(QStringLiteral("MG002"))), QStringLiteral("O'RING-08"));
    QCOMPARE(control<toolkit::DBEdit>("DBEdit1")->text(), item);
    // The next search comes in the server's order.
    searchAll();
    QCOMPARE(browse()->text(0, 0), QStringLiteral("8800-01"));
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void BomExportTest::listsExportEveryRow()
{
    // The browse page: all twelve columns with their titles and every row.
    searchAll();
    m_chooser.answer = m_dir.filePath(QStringLiteral("browse.csv"));
    browseGrid()->actions()->exportFile(false);
    QJsonObject csv = readBack(QStringLiteral("csv"), m_chooser.answer);
    QJsonArray rows = csv[u"rows"].toArray();
    QCOMPARE(rows.size(), browse()->recordCount() + 1);
    for (int c = 0; c < 12; ++c)
        QCOMPARE(rows[0].toArray()[c].toString(), bom::browseLayout()[c].title);
    for (int r = 0; r < browse()->recordCount(); ++r) // as stored, as shown: "P-100   ", "P-105\t"
        QCOMPARE(rows[r + 1].toArray()[0].toString(), browse()->text(r, 0));
    QCOMPARE(rows[1].toArray()[0].toString(), QStringLiteral("8800-01"));

    // The item list, whatever part of it is on screen.
    m_windows.itemList()->showForm();
    QVERIFY(QTest::qWaitForWindowActive(m_windows.itemList()));
    m_chooser.answer = m_dir.filePath(QStringLiteral("items.xlsx"));
    child<toolkit::DBGrid>(m_windows.itemList(), "DBGrid1")->actions()->exportFile(true);
    const QJsonObject sheet = readBack(QStringLiteral("xlsx"), m_chooser.answer);
    QCOMPARE(sheet[u"rows"].toArray().size(), child<data::Query>(m_windows.itemList(), "ADOQuery1")->recordCount() + 1);
    QVERIFY(sheet[u"rows"].toArray().size() > 20);
    QCOMPARE(sheet[u"sheet"].toString(), QStringLiteral("保稅品清單"));
    for (int c = 0; c < 6; ++c)
        QCOMPARE(cell(sheet, 0, c), pickers::itemListLayout()[c].title);
    m_windows.itemList()->close();

    // The toolbar's 複製 goes on doing nothing.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    control<QToolButton>("SpeedButton9")->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(m_windows.shown().shown.isEmpty());
}

QTEST_MAIN(BomExportTest)
#include "tst_bom_export.moc"

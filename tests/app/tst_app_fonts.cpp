// The four windows in the program's fonts: every fixed caption and title
// fits the control it stands in, and so do the texts of the demo data that
// the fixed widths were made for. Measured with the fonts' metrics, so a
// missing font package or a wider substitute shows here.

#include "bom/UQKVTBOM.h"
#include "support/WindowFixture.h"
#include "toolkit/DBGrid.h"
#include "toolkit/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

using testsupport::child;

namespace {

QString strippedMnemonic(QString text)
{
    // "&a新增" shows as "a新增" with the a underlined; "&&" as "&".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString where(const QWidget *w, const QString &text, int needed, int room)
{
    return QStringLiteral("%1/%2 \"%3\": needs %4, has %5")
        .arg(w->window()->objectName(), w->objectName(), text)
        .arg(needed)
        .arg(room);
}

// The room a line edit gives its text: inside the frame, less the edit's
// own margin of 2 pixels a side.
int lineEditRoom(const QLineEdit *e)
{
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    const QMargins margins = e->textMargins();
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width() - margins.left()
         - margins.right() - 4;
}

// The room a combo box gives the text it shows: its edit field, less the
// pixel a side the label keeps.
int comboRoom(const QComboBox *c)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.rect = c->rect();
    option.editable = c->isEditable();
    option.frame = c->hasFrame();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width() - 2;
}

// What every fixed text of a window needs beyond the room it has.
QStringList tooWide(QWidget *window)
{
    QStringList faults;
    const auto check = [&](const QWidget *w, const QString &text, int needed, int room) {
        if (needed > room)
            faults << where(w, text, needed, room);
    };
    for (const QLabel *l : window->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || l->wordWrap())
            continue;
        const QString text = strippedMnemonic(l->text());
        check(l, text, l->fontMetrics().horizontalAdvance(text), l->contentsRect().width() - 2 * l->margin());
    }
    for (const QCheckBox *b : window->findChildren<QCheckBox *>()) {
        if (b->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(b);
        option.rect = b->rect();
        const QString text = strippedMnemonic(b->text());
        check(b, text, b->fontMetrics().horizontalAdvance(text),
              b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b).width());
    }
    for (const QToolButton *b : window->findChildren<QToolButton *>()) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        // Inside the button's bevel (3 pixels a side); beside the picture
        // when it stands beside it, 4 pixels apart.
        const QString text = strippedMnemonic(b->text());
        int needed = b->fontMetrics().horizontalAdvance(text) + 6;
        if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            needed += b->iconSize().width() + 4;
        check(b, text, needed, b->width());
    }
    for (const QGroupBox *g : window->findChildren<QGroupBox *>()) {
        const QString text = strippedMnemonic(g->title());
        check(g, text, g->fontMetrics().horizontalAdvance(text) + 8, g->width());
    }
    // The lists too: operators, field descriptions, the companies (沃斯特's 國際).
    for (const QComboBox *c : window->findChildren<QComboBox *>()) {
        for (int i = 0; i < c->count(); ++i)
            check(c, c->itemText(i), c->fontMetrics().horizontalAdvance(c->itemText(i)), comboRoom(c));
    }
    for (const toolkit::DBGrid *g : window->findChildren<toolkit::DBGrid *>()) {
        // Titles are drawn 2 pixels in from the left and 3 from the right.
        const QFontMetrics fm = g->horizontalHeader()->fontMetrics();
        for (int i = 0; i < g->columnCount(); ++i) {
            const QString title = g->column(i).title;
            if (!title.isEmpty())
                check(g, title, fm.horizontalAdvance(title), g->column(i).width - 5);
        }
    }
    return faults;
}

} // namespace

class TestAppFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void substitutesAreInstalled();
    void fixedTextsFit();
    void demoTextsFitTheirBoxes();
    void flagLetterStaysUnderItsPicture();

private:
    testsupport::WindowFixture m_windows;
};

void TestAppFonts::initTestCase()
{
    QVERIFY2(m_windows.start(), qPrintable(m_windows.error()));
    // Every layout the windows set by code: the browse grid after a search,
    // the detail grid after a load, the item list after it showed.
    QVERIFY(m_windows.query());
    child<QToolButton>(m_windows.searchDialog(), "SpeedButton1")->click();
    QVERIFY(m_windows.shown().shown.isEmpty());
    m_windows.bom()->showDetail(QStringLiteral("P-110"), QStringLiteral("20050801"));
    m_windows.itemList()->showForm();
    m_windows.itemList()->hide();
    QVERIFY(m_windows.shown().shown.isEmpty());
}

void TestAppFonts::substitutesAreInstalled()
{
    // Measured in another face, the checks below would say nothing of the program.
    for (const QString &name : {QStringLiteral("MS Sans Serif"), QStringLiteral("細明體")})
        QCOMPARE(QFontInfo(toolkit::windowFont(name, -16)).family(), toolkit::substituteFaces(name).constFirst());
}

void TestAppFonts::fixedTextsFit()
{
    QStringList faults;
    for (QWidget *window : QList<QWidget *>{m_windows.bom(), m_windows.searchDialog(), m_windows.datePicker(),
                                            m_windows.itemList()})
        faults << tooWide(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // The walk saw the layouts it is about.
    QCOMPARE(child<toolkit::DBGrid>(m_windows.bom(), "DBGrid2")->column(5).title, QStringLiteral("標準批量"));
    QCOMPARE(child<toolkit::DBGrid>(m_windows.bom(), "DBGrid1")->column(4).title, QStringLiteral("實用數量"));
    QCOMPARE(child<toolkit::DBGrid>(m_windows.itemList(), "DBGrid1")->column(4).title, QStringLiteral("品號型態"));
}

void TestAppFonts::demoTextsFitTheirBoxes()
{
    auto *approval = child<QLineEdit>(m_windows.bom(), "DBEdit8");
    QCOMPARE(approval->text(), QStringLiteral("經(94)保字第0121號"));
    const int approvalWidth = approval->fontMetrics().horizontalAdvance(approval->text());
    QVERIFY2(approvalWidth <= lineEditRoom(approval),
             qPrintable(where(approval, approval->text(), approvalWidth, lineEditRoom(approval))));

    // Browse cells start 2 pixels in and are clipped at the column's line.
    auto *browse = child<toolkit::DBGrid>(m_windows.bom(), "DBGrid2");
    const QString source = QStringLiteral("3:轉入後修改");
    QVERIFY(m_windows.browseColumn(QStringLiteral("MF007")).contains(source));
    QCOMPARE(browse->column(11).fieldName, QStringLiteral("MF007"));
    const int sourceWidth = 2 + browse->fontMetrics().horizontalAdvance(source);
    QVERIFY2(sourceWidth <= browse->column(11).width - 1,
             qPrintable(where(browse, source, sourceWidth, browse->column(11).width - 1)));
}

void TestAppFonts::flagLetterStaysUnderItsPicture()
{
    // The flag column draws the letter, then the 16-pixel picture at the
    // cell's top-left over it: below the picture the cell shows its colour
    // only, also under a lower-case y, whose tail reaches lowest.
    auto *browse = child<toolkit::DBGrid>(m_windows.bom(), "DBGrid2");
    m_windows.bom()->showForm();
    QCOMPARE(browse->column(9).fieldName, QStringLiteral("MC006"));
    browse->scrollTo(browse->model()->index(0, 9));
    const QImage image = browse->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int x0 = browse->columnViewportPosition(9);
    int rowsChecked = 0;
    int lowerCaseY = 0;
    for (int row = 0; row < browse->model()->rowCount() && browse->rowViewportPosition(row) >= 0; ++row) {
        const int top = browse->rowViewportPosition(row);
        const int height = browse->rowHeight(row) - 1; // less the row line
        if (top + height > image.height())
            break;
        lowerCaseY += browse->model()->index(row, 9).data().toString() == QLatin1String("y");
        QVERIFY2(height > 16, "rows lower than the picture leave nothing to check");
        const QColor background = image.pixelColor(x0 + 8, top + height - 1);
        for (int y = top + 16; y < top + height; ++y)
            for (int x = x0; x < x0 + 16; ++x)
                QVERIFY2(image.pixelColor(x, y) == background,
                         qPrintable(QStringLiteral("row %1: (%2, %3)").arg(row).arg(x - x0).arg(y - top)));
        ++rowsChecked;
    }
    QVERIFY(rowsChecked >= 10);
    QVERIFY(lowerCaseY >= 1);
}

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"

#include "UQKVTBOM_Q.h"

#include "SearchPictures.h"
#include "SearchStatements.h"

#include "app/UnitGlobal.h"
#include "bom/UQKVTBOM.h"
#include "data/Companies.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/SearchCondition.h"
#include "data/TextUtil.h"
#include "toolkit/DBGrid.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Pictures.h"
#include "toolkit/Guard.h"
#include "toolkit/Style.h"

#include <QAbstractItemView>
#include <QShortcut>
#include <QShowEvent>
#include <QStyledItemDelegate>

TFQKVTBOM_Q *FQKVTBOM_Q = nullptr;

namespace {

using toolkit::SystemColor::hotLight;
using toolkit::SystemColor::windowText;

constexpr int OperatorWidth = 70;
constexpr int ComboItemHeight = 20;

QFont boxFont() { return toolkit::windowFont(QStringLiteral("MS Sans Serif"), -16); }

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

// The drop-down lists of the dialog's combo boxes show items 20 high.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ComboItemHeight};
    }
};

void setItemHeight(QComboBox *box) { box->setItemDelegate(new ItemHeightDelegate(box)); }

// Fills a combo box's list, keeping the text typed into its edit part.
void fillItems(QComboBox *box, const QStringList &items)
{
    const QString typed = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(typed);
}

// An editable box of the dialog: the user may pick from the list or type any
// text, which then enters the condition exactly as typed (no completion; the
// layout file rules out insertion).
void setUpTypedBox(QComboBox *box, const QStringList &items, const QString &initialText)
{
    box->setCompleter(nullptr);
    box->setFont(boxFont());
    setItemHeight(box);
    fillItems(box, items);
    box->setEditText(initialText);
}

// Drawn when the dialog is first painted: the words need a font of their own.
void setPicture(QToolButton *button, QSize size, QPixmap (*picture)())
{
    button->setIcon(toolkit::drawnIcon(size, picture));
    button->setIconSize(size);
}

} // namespace

TFQKVTBOM_Q::TFQKVTBOM_Q(QWidget *parent) : toolkit::Form(parent)
{
    FQKVTBOM_Q = this;

    ADOConnection2 = new data::Connection(this);
    ADOConnection2->setObjectName(QStringLiteral("ADOConnection2"));
    ADOQuery1 = new data::Query(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setConnection(ADOConnection2);
    DataSource1 = new toolkit::DataSource(this);
    DataSource1->setDataSet(ADOQuery1);

    createControls();
    connectHandlers();

    setOuterSize(406, 503);
    centreOnScreen();

    // The connection is stored as connected: it opens while the dialog is
    // created. A failure is reported and the dialog is still created, with
    // the connection closed; the field list's statement opens it again.
    toolkit::runGuarded([this] { reopenConnection(); });
}

void TFQKVTBOM_Q::reopenConnection()
{
    ADOConnection2->close();
    ADOConnection2->setLoginPrompt(false);
    ADOConnection2->setConnectionString(
        data::buildConnectionString(UnitGlobal::ConnectionConfig, data::SystemDatabase));
    ADOConnection2->open();
}

TFQKVTBOM_Q::~TFQKVTBOM_Q()
{
    if (FQKVTBOM_Q == this)
        FQKVTBOM_Q = nullptr;
}

void TFQKVTBOM_Q::createControls()
{
    setupUi(this); // UQKVTBOM_Q.ui: the controls, their places, captions and tab order

    // The toolkit's fonts and colours, the pictures and the operator lists.
    const QFont font = boxFont();
    PageControl1->tabBar()->setFont(font);
    for (QLabel *l : {Label1, Label2, Label3}) {
        l->setFont(font);
        setTextColour(l, hotLight());
    }
    for (QComboBox *c : {ComboBox1, ComboBox3, ComboBox4}) {
        setUpTypedBox(c, search::simpleOperators(), c == ComboBox4 ? QString() : QStringLiteral("="));
        setTextColour(c, windowText());
    }
    for (QLineEdit *e : {Edit1, Edit3, Edit4}) {
        e->setFont(font);
        setTextColour(e, hotLight());
    }

    DBLookupComboBox1->setFont(font);
    setItemHeight(DBLookupComboBox1);
    setTextColour(DBLookupComboBox1, hotLight());
    DBLookupComboBox1->setListSource(DataSource1);
    DBLookupComboBox1->setListField(QStringLiteral("ITEM"));
    DBLookupComboBox1->setKeyField(QStringLiteral("ITEM"));
    setUpTypedBox(ComboBox2, search::advancedOperators(), QString());
    setTextColour(ComboBox2, hotLight());
    for (QWidget *w : std::initializer_list<QWidget *>{Edit2, GroupBox1, Memo1}) {
        w->setFont(font);
        setTextColour(w, hotLight());
    }
    const QFont buttonFont = toolkit::windowFont(QStringLiteral("MS Sans Serif"), -13);
    for (QToolButton *b : {SpeedButton2, SpeedButton3}) {
        b->setFont(buttonFont);
        setTextColour(b, windowText());
    }
    setPicture(SpeedButton2, search::SmallPictureSize, search::binPicture);
    setPicture(SpeedButton3, search::SmallPictureSize, search::downArrowPicture);
    setPicture(SpeedButton1, search::WordPictureSize, search::okPicture);
    setPicture(SpeedButton4, search::WordPictureSize, search::cancelPicture);

    StatusBar1->setPanelWidths({});

    // Screen readers read the pages' names without the blanks that place the captions.
    PageControl1->tabBar()->setAccessibleTabName(PageControl1->indexOf(TabSheet1), QStringLiteral("一般選項"));
    PageControl1->tabBar()->setAccessibleTabName(PageControl1->indexOf(TabSheet2), QStringLiteral("進階選項"));
}

void TFQKVTBOM_Q::connectHandlers()
{
    using toolkit::guarded;
    connect(this, &toolkit::Form::activated, this, guarded([this] { FormActivate(); }));
    connect(this, &toolkit::Form::closing, this, guarded([this] { FormClose(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded([this] { SpeedButton4Click(); }));
    connect(DBLookupComboBox1, &toolkit::DBLookupComboBox::clicked, this,
            guarded([this] { DBLookupComboBox1Click(); }));
    // Enter in the three value boxes of the simple page searches; in Edit2
    // and in the memo it does not.
    connect(Edit1, &QLineEdit::returnPressed, this, guarded([this] { Edit1KeyPress(u'\r'); }));
    connect(Edit3, &QLineEdit::returnPressed, this, guarded([this] { Edit3KeyPress(u'\r'); }));
    connect(Edit4, &QLineEdit::returnPressed, this, guarded([this] { Edit4KeyPress(u'\r'); }));
    // Esc closes the dialog as its close button does.
    setEscapeCommand([this] { SpeedButton4Click(); });
    // The search button has no caption to carry an accelerator: Ctrl+Enter
    // presses it from any box, the memo's too (where Enter starts a line).
    SpeedButton1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    auto *keypadEnter = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)), this);
    connect(keypadEnter, &QShortcut::activated, SpeedButton1, &QToolButton::click);
}

void TFQKVTBOM_Q::showEvent(QShowEvent *event)
{
    toolkit::Form::showEvent(event);
    if (event->spontaneous())
        return;
    QWidget *first = PageControl1->currentWidget() == TabSheet2 ? static_cast<QWidget *>(Memo1) : Edit1;
    first->setFocus(Qt::OtherFocusReason);
}

void TFQKVTBOM_Q::FormActivate()
{
    PageControl1->setTabText(0, QStringLiteral("    一般選項"));
    PageControl1->setTabText(1, QStringLiteral("    進階選項"));

    for (QLabel *l : {Label1, Label2}) {
        QFont f = l->font();
        f.setPointSize(10);
        l->setFont(f);
    }
    Label1->setText(QStringLiteral("主件品號"));
    Label2->setText(QStringLiteral("生效日期"));

    ComboBox4->setVisible(false);
    Edit4->setVisible(false);
    Label3->setVisible(false);

    ADOQuery1->openWith(search::fieldDescriptionStatement(UnitGlobal::QueryTables));
}

void TFQKVTBOM_Q::FormClose()
{
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Label2, Label3, ComboBox1, ComboBox3,
                                                       ComboBox4, Edit1, Edit3, Edit4})
        w->setVisible(true);
    for (QComboBox *c : {ComboBox1, ComboBox3, ComboBox4}) {
        c->resize(OperatorWidth, c->height());
        fillItems(c, search::simpleOperators());
    }
}

void TFQKVTBOM_Q::SpeedButton1Click()
{
    // The free condition and a typed operator are pasted into the statement
    // as SQL text. They are checked first so that the statement stays one
    // query: anything but a single search condition is refused before a
    // byte reaches the server, and Condition and the memo stay as they were.
    if (PageControl1->currentIndex() == 0) {
        const QString op = data::trimmed(ComboBox1->currentText());
        const QString value = data::trimmed(Edit1->text());
        if (!op.isEmpty() && !value.isEmpty() && !data::isComparisonOperator(op)) {
            toolkit::ShowErrorReport(QStringLiteral("比較運算子不正確：") + op);
            return;
        }
        const search::SimpleSearch s = search::simpleSearch(
            ComboBox1->currentText(), Edit1->text(), UnitGlobal::QueryKeyPrefix, Condition);
        Condition = s.condition;
        if (Edit1->text() != s.valueText)
            Edit1->setText(s.valueText);
    } else if (PageControl1->currentIndex() == 1) {
        const QString memo = Memo1->toPlainText();
        if (!memo.isEmpty() && Condition.isEmpty()) {
            QString why;
            if (!data::isSingleSearchCondition(memo, &why)) {
                toolkit::ShowErrorReport(QStringLiteral("搜尋條件不是單一的條件式：") + why);
                return;
            }
            Condition = memo;
        }
    }
    if (!Condition.isEmpty()) {
        QString why;
        if (!data::isSingleSearchCondition(Condition, &why)) {
            toolkit::ShowErrorReport(QStringLiteral("搜尋條件不是單一的條件式：") + why);
            return;
        }
    }

    TFQKVTBOM *bom = FQKVTBOM;
    if (!bom)
        throw data::DataError(QStringLiteral("找不到 BOM 視窗"));
    bom->showBrowseResult(search::browseStatement(UnitGlobal::QueryFields, UnitGlobal::QueryTables,
                                                  UnitGlobal::QueryKeyPrefix, Condition));

    closeForm();
}

void TFQKVTBOM_Q::Edit1KeyPress(QChar key)
{
    if (key == u'\r')
        SpeedButton1Click();
}

void TFQKVTBOM_Q::Edit3KeyPress(QChar key) { Edit1KeyPress(key); }

void TFQKVTBOM_Q::Edit4KeyPress(QChar key) { Edit1KeyPress(key); }

void TFQKVTBOM_Q::SpeedButton2Click()
{
    Condition.clear();
    Memo1->clear();
}

void TFQKVTBOM_Q::SpeedButton3Click() {}

void TFQKVTBOM_Q::SpeedButton4Click() { closeForm(); }

void TFQKVTBOM_Q::DBLookupComboBox1Click() { Edit2->clear(); }

#include "UQKVTBOM_A.h"

#include "ExplosionModel.h"
#include "analysis/AnalysisError.h"
#include "analysis/AnalysisStatements.h"
#include "analysis/AnalysisTables.h"
#include "analysis/BomAnalysis.h"
#include "analysis/BomDate.h"
#include "analysis/Quantity.h"
#include "bom/BomPictures.h"
#include "bom/UQKVTBOM.h"
#include "data/Query.h"
#include "data/ResultSet.h"
#include "data/TextUtil.h"
#include "export/CellText.h"
#include "export/ExportTable.h"
#include "pickers/Unit1.h"
#include "toolkit/DataSource.h"
#include "toolkit/Dialogs.h"
#include "toolkit/GridActions.h"
#include "toolkit/Guard.h"

#include <QAction>
#include <QHeaderView>
#include <QPainter>
#include <QShortcut>

namespace {

// A request the analysis cannot answer (an unknown item, a bad date) is told
// as a message; any other failure goes to the error report, as everywhere.
template <class F>
auto handler(F &&f)
{
    return toolkit::guarded([f = std::forward<F>(f)] {
        try {
            f();
        } catch (const analysis::AnalysisError &e) {
            toolkit::ShowMessage(e.message());
        }
    });
}

} // namespace

TFQKVTBOM_A *FQKVTBOM_A = nullptr;

namespace {

// Trees this large open one level deep; smaller ones open whole.
constexpr std::size_t ExpandAllLimit = 5000;

QString withoutSpacesAround(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TFQKVTBOM_A::TFQKVTBOM_A(QWidget *parent) : toolkit::Form(parent)
{
    FQKVTBOM_A = this;
    setupUi(this); // UQKVTBOM_A.ui: the input panel, the three pages, the status bar
    setObjectName(QStringLiteral("FQKVTBOM_A"));
    ButtonDate->setIcon(bom::toolIcon(bom::ToolIcon::Calendar));

    m_tree = new ExplosionModel(this);
    TreeExplosion->setModel(m_tree);
    const QList<analysis::ListColumn> &layout = analysis::explosionLayout();
    for (int i = 0; i < layout.size(); ++i)
        TreeExplosion->header()->resizeSection(i, layout[i].width);

    m_whereUsedResult = new data::Query(this);
    m_whereUsedSource = new toolkit::DataSource(this);
    m_whereUsedSource->setDataSet(m_whereUsedResult);
    GridWhereUsed->setDataSource(m_whereUsedSource);
    setupGrid(GridWhereUsed, analysis::whereUsedLayout());
    m_usageResult = new data::Query(this);
    m_usageSource = new toolkit::DataSource(this);
    m_usageSource->setDataSet(m_usageResult);
    GridUsage->setDataSource(m_usageSource);
    setupGrid(GridUsage, analysis::usageLayout());

    m_explosionResult = new data::Query(this);
    m_explosionSource = new toolkit::DataSource(this);
    m_explosionSource->setDataSet(m_explosionResult);
    GridExplosion = new toolkit::DBGrid(TabExplosion);
    GridExplosion->setObjectName(QStringLiteral("GridExplosion"));
    GridExplosion->setAccessibleName(QStringLiteral("多階展開"));
    GridExplosion->hide();
    GridExplosion->setDataSource(m_explosionSource);
    setupGrid(GridExplosion, analysis::explosionLayout());
    setupDocuments();

    StatusBar1->setPanelWidths({160, 100}); // the count; notes to the right end

    connect(ButtonRun, &QPushButton::clicked, this, handler([this] { ButtonRunClick(); }));
    for (QLineEdit *edit : {EditItem, EditDate, EditQuantity})
        connect(edit, &QLineEdit::returnPressed, this, handler([this] { ButtonRunClick(); }));
    connect(EditQuantity, &QLineEdit::editingFinished, this, handler([this] { EditQuantityExit(); }));
    connect(ButtonDate, &QToolButton::clicked, this, handler([this] { ButtonDateClick(); }));
    connect(ButtonHelp, &QPushButton::clicked, this, handler([this] { ButtonHelpClick(); }));
    connect(ButtonExpand, &QPushButton::clicked, TreeExplosion, &QTreeView::expandAll);
    connect(ButtonCollapse, &QPushButton::clicked, TreeExplosion, &QTreeView::collapseAll);
    connect(CheckBondedOnly, &QCheckBox::clicked, this, handler([this] { CheckBondedOnlyClick(); }));
    connect(PageControl1, &QTabWidget::currentChanged, this, handler([this] { PageControl1Change(); }));
    connect(TreeExplosion, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { handler([&] { TreeExplosionDblClick(index); })(); });
    connect(GridWhereUsed, &toolkit::DBGrid::doubleClicked, this, handler([this] { GridWhereUsedDblClick(); }));
    // Enter on a node or a row does what a double-click does.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        connect(new QShortcut(key, TreeExplosion, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated, this,
                [this] { handler([&] { TreeExplosionDblClick(TreeExplosion->currentIndex()); })(); });
        connect(new QShortcut(key, GridWhereUsed, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated, this,
                handler([this] { GridWhereUsedDblClick(); }));
    }
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            handler([this] { ButtonRunClick(); }));
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            handler([this] { ButtonHelpClick(); }));
    // The pages turn from anywhere in the window, the boxes above them too.
    const int pages = PageControl1->count();
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this,
            [this, pages] { PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) % pages); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated, this,
            [this, pages] { PageControl1->setCurrentIndex((PageControl1->currentIndex() + pages - 1) % pages); });

    PageControl1->setCurrentWidget(TabExplosion);
    PageControl1Change();
    resize(1000, 640);
    centreOnScreen();
}

TFQKVTBOM_A::~TFQKVTBOM_A()
{
    if (FQKVTDATE)
        FQKVTDATE->forget(this);
    if (FQKVTBOM_A == this)
        FQKVTBOM_A = nullptr;
}

void TFQKVTBOM_A::setupGrid(toolkit::DBGrid *grid, const QList<analysis::ListColumn> &layout)
{
    grid->setReadOnly(true);
    grid->setColumnCount(int(layout.size()));
    for (int i = 0; i < layout.size(); ++i) {
        toolkit::GridColumn &c = grid->column(i);
        c.fieldName = layout[i].field;
        c.title = layout[i].title;
        c.alignment = layout[i].alignment;
        c.width = layout[i].width;
    }
    grid->applyColumns();
    // The bonded flag as the BOM window's pictures: ticked for Y in any case.
    grid->setDrawColumnCellHandler([grid](const toolkit::DrawCellContext &cell) {
        if (!cell.hasField || grid->column(cell.dataCol).fieldName != QLatin1String("BONDED"))
            return;
        QPainter &canvas = *cell.canvas;
        canvas.save();
        canvas.fillRect(cell.rect, cell.selected ? grid->palette().highlight() : grid->palette().base());
        const QPixmap picture = cell.text == QLatin1String("Y") ? bom::tickedBoxPicture() : bom::emptyBoxPicture();
        canvas.drawPixmap(cell.rect.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
        canvas.restore();
    });
    // A screen reader reads the picture, not the letter under it.
    grid->setAccessibleTextHandler([grid](int position, const QString &text) {
        return grid->column(position).fieldName == QLatin1String("BONDED") ? bom::flagPictureReading(text) : text;
    });
}

void TFQKVTBOM_A::setupDocuments()
{
    GridExplosion->setDocumentHeading([this] { return heading(QStringLiteral("多階展開")); });
    GridWhereUsed->setDocumentHeading([this] { return heading(QStringLiteral("反查用途")); });
    GridUsage->setDocumentHeading([this] { return heading(QStringLiteral("保稅料件耗用")); });

    // The tree's context menu: copy of the rows chosen, export and print of
    // the whole tree, opening and closing its levels.
    auto *copy = new QAction(QStringLiteral("複製"), TreeExplosion);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, handler([this] { copyTreeRows(); }));
    auto *separator = new QAction(TreeExplosion);
    separator->setSeparator(true);
    auto *separator2 = new QAction(TreeExplosion);
    separator2->setSeparator(true);
    auto *expand = new QAction(QStringLiteral("全部展開"), TreeExplosion);
    connect(expand, &QAction::triggered, TreeExplosion, &QTreeView::expandAll);
    auto *collapse = new QAction(QStringLiteral("全部收合"), TreeExplosion);
    connect(collapse, &QAction::triggered, TreeExplosion, &QTreeView::collapseAll);
    TreeExplosion->addAction(copy);
    TreeExplosion->addAction(separator);
    TreeExplosion->addActions(GridExplosion->actions()->documentActions());
    TreeExplosion->addAction(separator2);
    TreeExplosion->addActions({expand, collapse});
    TreeExplosion->setContextMenuPolicy(Qt::ActionsContextMenu);
    TreeExplosion->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

exporting::Heading TFQKVTBOM_A::heading(const QString &title) const
{
    exporting::Heading h;
    h.title = title;
    h.company = FQKVTBOM ? FQKVTBOM->companyName() : QString();
    const Inputs in = inputs();
    const bool whereUsed = title == QLatin1String("反查用途");
    h.fields.push_back({whereUsed ? QStringLiteral("元件品號") : QStringLiteral("主件品號"), in.item});
    h.fields.push_back({QStringLiteral("日期"), in.date});
    if (!whereUsed)
        h.fields.push_back({QStringLiteral("生產數量"), EditQuantity->text()});
    return h;
}

void TFQKVTBOM_A::copyTreeRows()
{
    std::vector<exporting::CellRange> ranges;
    const int last = int(analysis::explosionLayout().size()) - 1;
    for (const QModelIndex &index : TreeExplosion->selectionModel()->selectedRows()) {
        const int row = int(index.internalId()); // a node is the table's row of the same number
        ranges.push_back({row, 0, row, last});
    }
    std::sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.top < b.top; });
    toolkit::copyCellsToClipboard(GridExplosion->table(), ranges);
}

void TFQKVTBOM_A::showExplosionTable()
{
    // The same rows the tree shows, for the quantity it shows them for.
    m_explosionResult->openWithResult(analysis::explosionTable(m_tree->explosion(), m_tree->quantity()));
}

void TFQKVTBOM_A::showFor(const QString &item, const QString &date)
{
    EditItem->setText(item);
    EditDate->setText(date);
    EditQuantity->clear();
    showForm();
    PageControl1->setCurrentWidget(TabExplosion);
    if (!item.isEmpty())
        handler([this] { runPage(ExplosionPage); })();
}

void TFQKVTBOM_A::showPickedDate(const QDate &date)
{
    EditDate->setText(analysis::fromDate(date));
    showForm();
    if (!EditItem->text().isEmpty())
        handler([this] { runPage(Page(PageControl1->currentIndex())); })();
}

TFQKVTBOM_A::Inputs TFQKVTBOM_A::inputs() const
{
    return {withoutSpacesAround(EditItem->text()), data::trimmed(EditDate->text())};
}

void TFQKVTBOM_A::ButtonRunClick()
{
    runPage(Page(PageControl1->currentIndex()));
}

void TFQKVTBOM_A::runPage(Page page)
{
    const Inputs in = inputs();
    if (in.item.isEmpty()) {
        EditItem->setFocus();
        throw analysis::AnalysisError(QStringLiteral("請輸入品號。"));
    }
    analysis::checkDate(in.date);
    switch (page) {
    case ExplosionPage:
        runExplosion(in);
        break;
    case WhereUsedPage:
        runWhereUsed(in);
        break;
    case UsagePage:
        if (m_explosionFor != in)
            runExplosion(in);
        showUsage();
        break;
    }
}

void TFQKVTBOM_A::runExplosion(const Inputs &in)
{
    data::Connection *company = FQKVTBOM ? FQKVTBOM->companyConnection() : nullptr;
    if (!company)
        throw analysis::AnalysisError(QStringLiteral("沒有公司資料庫的連線。"));
    analysis::Explosion explosion = analysis::explode(*company, in.item, in.date);
    // A new item starts from its own standard batch.
    if (!m_explosionFor || m_explosionFor->item != in.item)
        EditQuantity->clear();
    const double batch = explosion.topBatchDivisor();
    const QString typed = data::trimmed(EditQuantity->text());
    const double q = typed.isEmpty() ? batch : analysis::parseAmount(typed);
    m_tree->setExplosion(std::move(explosion), q);
    showExplosionTable();
    if (typed.isEmpty())
        EditQuantity->setText(analysis::formatQuantity(batch));
    m_explosionFor = in;
    m_usage.reset();
    m_usageFor.reset();
    expandSensibly();
    if (PageControl1->currentIndex() == ExplosionPage) {
        showHeaderLine();
        showCount(int(m_tree->explosion().nodes.size()), m_tree->explosion().marks);
    }
}

void TFQKVTBOM_A::runWhereUsed(const Inputs &in)
{
    data::Connection *company = FQKVTBOM ? FQKVTBOM->companyConnection() : nullptr;
    if (!company)
        throw analysis::AnalysisError(QStringLiteral("沒有公司資料庫的連線。"));
    const analysis::WhereUsed used = analysis::whereUsed(*company, in.item, in.date);
    m_whereUsedResult->openWithResult(analysis::whereUsedTable(used));
    m_whereUsedFor = in;
    m_whereUsedMarks = used.marks;
    LabelHeader->setText(QStringLiteral("元件 %1 %2：在 %3 有 %4 個主件用到")
                             .arg(in.item, used.componentData().name, in.date)
                             .arg(used.entries.size()));
    showCount(m_whereUsedResult->recordCount(), used.marks);
}

void TFQKVTBOM_A::showUsage()
{
    if (!m_explosionFor)
        return;
    if (!m_usage)
        m_usage = analysis::buildUsage(m_tree->explosion());
    m_usageResult->openWithResult(analysis::usageTable(*m_usage, quantity(), CheckBondedOnly->isChecked()));
    m_usageFor = m_explosionFor;
    showHeaderLine();
    showCount(m_usageResult->recordCount(), m_usage->incomplete);
}

double TFQKVTBOM_A::quantity() const
{
    const QString typed = data::trimmed(EditQuantity->text());
    return typed.isEmpty() ? m_tree->explosion().topBatchDivisor() : analysis::parseAmount(typed);
}

void TFQKVTBOM_A::EditQuantityExit()
{
    if (!m_explosionFor)
        return;
    const double q = quantity();
    if (q != m_tree->quantity()) {
        m_tree->setQuantity(q);
        showExplosionTable();
    }
    if (m_usageFor)
        m_usageResult->openWithResult(analysis::usageTable(*m_usage, q, CheckBondedOnly->isChecked()));
}

void TFQKVTBOM_A::CheckBondedOnlyClick()
{
    if (m_usageFor && m_usage) {
        m_usageResult->openWithResult(analysis::usageTable(*m_usage, quantity(), CheckBondedOnly->isChecked()));
        showCount(m_usageResult->recordCount(), m_usage->incomplete);
    }
}

void TFQKVTBOM_A::PageControl1Change()
{
    const Page page = Page(PageControl1->currentIndex());
    ButtonExpand->setEnabled(page == ExplosionPage);
    ButtonCollapse->setEnabled(page == ExplosionPage);
    CheckBondedOnly->setEnabled(page == UsagePage);
    LabelItem->setText(page == WhereUsedPage ? QStringLiteral("元件品號(&I)") : QStringLiteral("主件品號(&I)"));
    LabelQuantity->setEnabled(page != WhereUsedPage);
    EditQuantity->setEnabled(page != WhereUsedPage);

    const Inputs in = inputs();
    const std::optional<Inputs> &shown =
        page == ExplosionPage ? m_explosionFor : page == WhereUsedPage ? m_whereUsedFor : m_usageFor;
    // A page follows the boxes when it is shown; a half-typed box waits for 查詢.
    if (shown != in && !in.item.isEmpty() && analysis::isBomDate(in.date)) {
        runPage(page);
        return;
    }
    switch (page) {
    case ExplosionPage:
        showHeaderLine();
        showCount(int(m_tree->explosion().nodes.size()), m_tree->explosion().marks);
        break;
    case WhereUsedPage:
        showCount(m_whereUsedResult->recordCount(), m_whereUsedMarks);
        break;
    case UsagePage:
        showHeaderLine();
        showCount(m_usageResult->recordCount(), m_usage ? m_usage->incomplete : 0);
        break;
    }
}

void TFQKVTBOM_A::showHeaderLine()
{
    if (!m_explosionFor) {
        LabelHeader->clear();
        return;
    }
    const analysis::Explosion &e = m_tree->explosion();
    QString text = QStringLiteral("主件 %1 %2　版次 %3　生效日期 %4　標準批量 %5")
                       .arg(e.topItem().trimmed(), e.topItemData().name, e.topVersion(), e.topDate(), e.topBatch());
    if (e.topBatchAsOne())
        text += QStringLiteral("（視為 1）");
    LabelHeader->setText(text);
}

void TFQKVTBOM_A::showCount(int rows, analysis::Marks marks)
{
    StatusBar1->setPanelText(0, data::RecordCountText(rows));
    QStringList notes;
    if (marks & analysis::Cycle)
        notes << QStringLiteral("有循環：在重複的品號處停止");
    if (marks & analysis::DepthLimit)
        notes << QStringLiteral("超過 %1 階的部分未展開").arg(analysis::MaxLevels);
    if (marks & analysis::BatchAsOne)
        notes << QStringLiteral("標準批量為零或非數字者以 1 計");
    if (marks & analysis::MissingItem)
        notes << QStringLiteral("有無品號資料的料件");
    StatusBar1->setPanelText(1, notes.join(QStringLiteral("；")));
}

void TFQKVTBOM_A::expandSensibly()
{
    if (m_tree->explosion().nodes.size() <= ExpandAllLimit)
        TreeExplosion->expandAll();
    else
        TreeExplosion->expandToDepth(0);
}

void TFQKVTBOM_A::TreeExplosionDblClick(const QModelIndex &index)
{
    const analysis::ExplosionNode *node = m_tree->node(index);
    if (node && node->isHeader())
        openHeader(m_tree->explosion().subItem(*node), m_tree->explosion().subDate(*node));
}

void TFQKVTBOM_A::GridWhereUsedDblClick()
{
    if (m_whereUsedResult->isEmpty())
        return;
    openHeader(m_whereUsedResult->fieldText(QStringLiteral("ITEM")), m_whereUsedResult->fieldText(QStringLiteral("DATE")));
}

void TFQKVTBOM_A::openHeader(const QString &item, const QString &date)
{
    if (FQKVTBOM)
        FQKVTBOM->openDetail(item, date);
}

void TFQKVTBOM_A::ButtonDateClick()
{
    if (FQKVTDATE)
        FQKVTDATE->pickFor(this);
}

void TFQKVTBOM_A::ButtonHelpClick()
{
    toolkit::ShowMessage(helpText());
}

QString TFQKVTBOM_A::helpText()
{
    return QStringLiteral(
        "BOM 分析依下列規則，以日期 D 計算：\n"
        "・子件：在 KVTMF 有表頭的品號（比對方式與資料庫相同：不分大小寫，忽略尾端空白）。\n"
        "・版本：採用生效日期（MF008）不晚於 D 的最新一版表頭。\n"
        "・元件行：生效日期（MG006）空白或不晚於 D，且失效日期（MG007）空白或晚於 D，才計入；"
        "到失效日期當天即不再計入。\n"
        "・單位用量＝應用數量（MG005，實用＋損耗）÷ 表頭的標準批量（MF002）；標準批量為零、空白或不是數字時以 1 計，"
        "該列註記「批量視為1」。沿路徑逐階相乘，即每一單位主件的用量；實用數量同樣逐階相乘，"
        "損耗數量＝應用－實用，為沿路各階損耗的合計。需求數量＝生產數量 × 單位用量，生產數量預設為主件的標準批量。\n"
        "・循環（品號在自己的下階又出現）：於重複的品號處停止並註記「循環」，不會無限展開。\n"
        "・最多展開 %1 階；更深的部分不展開，該列註記「超過%1階」，狀態列也會說明。\n"
        "・元件在 KVTMC 沒有資料時照樣列出並註記「無品號資料」，以免少算耗用。\n"
        "・有表頭但在 D 沒有生效版本的品號當作末階料件，註記「無生效版本」。\n"
        "・保稅料件耗用：沒有生效表頭的末階料件，依所有路徑加總；保稅品以「Y」判定（不分大小寫），"
        "與保稅品核取方塊相同。\n"
        "・反查用途：在 D 生效的 BOM 中用到該元件的所有上階主件（各階），以及每一單位該主件所需的元件數量；"
        "「最上階」表示沒有其他生效的 BOM 再用到它。\n"
        "在身為表頭的列上按兩下，會在 BOM 視窗的詳細欄位頁開啟該表頭。所有查詢都只讀取資料。")
        .arg(analysis::MaxLevels);
}

#include "DBGrid.h"

#include "Dialogs.h"
#include "GridActions.h"
#include "GridModel.h"
#include "Guard.h"
#include "Style.h"
#include "data/DataError.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <stdexcept>

namespace toolkit {

namespace {

const QColor BevelShadow(0xAC, 0xA8, 0x99);
const QColor SelectionTint(0x31, 0x6A, 0xC5, 0x60);

// Title and indicator cells: button face with a raised edge.
void paintFixedCell(QPainter *p, const QRect &r, const QColor &face)
{
    p->fillRect(r, face);
    p->setPen(SystemColor::window());
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(BevelShadow);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

// The titles row, painted from the grid's column objects.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

    // The table reads only the height. QHeaderView's own width (the widest
    // title) lays out every title's text again after each change of the
    // columns, dozens of times while the windows are made; the titles'
    // length serves as the width instead.
    QSize sizeHint() const override { return {length(), fontMetrics().height() + 4}; }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        const QAbstractItemModel *m = model();
        const QVariant background = m->headerData(logical, Qt::Horizontal, Qt::BackgroundRole);
        const QVariant foreground = m->headerData(logical, Qt::Horizontal, Qt::ForegroundRole);
        const auto alignment =
            m->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        p->save();
        paintFixedCell(p, rect, background.isValid() ? background.value<QColor>() : SystemColor::buttonFace());
        p->setPen(foreground.isValid() ? foreground.value<QColor>() : SystemColor::windowText());
        p->setFont(font());
        const QRect text = rect.adjusted(2, 0, -3, 0);
        p->setClipRect(text);
        p->drawText(text, int(alignment) | Qt::TextSingleLine,
                    m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        p->restore();
    }
};

// The row indicator column: the current row carries a triangle while
// browsing, an I-beam while edited and a star while inserted.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(DBGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

    static constexpr int Width = 12;

    QSize sizeHint() const override { return {Width, 0}; }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        p->save();
        paintFixedCell(p, rect, SystemColor::buttonFace());
        const DataSource *source = m_grid->dataSource();
        if (source && source->isActive() && logical == m_grid->currentIndex().row()) {
            const QPoint c = rect.center();
            p->setPen(Qt::black);
            p->setBrush(Qt::black);
            switch (source->dataSet()->state()) {
            case data::Query::State::Edit:
                p->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
                p->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
                p->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
                break;
            case data::Query::State::Insert:
                p->drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
                p->drawLine(c.x() - 2, c.y() - 3, c.x() + 2, c.y() + 3);
                p->drawLine(c.x() - 2, c.y() + 3, c.x() + 2, c.y() - 3);
                break;
            default: {
                const QPoint triangle[3] = {{c.x() - 2, c.y() - 4}, {c.x() - 2, c.y() + 4}, {c.x() + 2, c.y()}};
                p->drawPolygon(triangle, 3);
            }
            }
        }
        p->restore();
    }

private:
    DBGrid *m_grid;
};

} // namespace

// Draws each data cell the grid's way, then hands it to the window's paint
// handler; edits cells through the query.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The open cell editor covers its cell: neither the grid nor the handler paints it.
        if (m_grid->indexWidget(index))
            return;
        QStyledItemDelegate::paint(painter, option, index);
        if (!m_grid->m_draw)
            return;
        const GridModel &model = *m_grid->m_model;
        const int position = index.column();
        if (position >= m_grid->columnCount())
            return;
        DrawCellContext cell;
        cell.canvas = painter;
        cell.rect = option.rect;
        cell.dataCol = position;
        cell.column = &m_grid->m_columns[std::size_t(position)];
        cell.selected = option.state & QStyle::State_Selected;
        cell.focused = index == m_grid->currentIndex() && m_grid->focusInside();
        const data::Query *q = m_grid->query();
        const bool rows = model.hasRows();
        cell.row = rows ? index.row() : -1;
        cell.recNo = rows && q->state() != data::Query::State::Insert ? index.row() + 1 : -1;
        const int field = model.fieldAt(position);
        cell.hasField = field >= 0;
        if (cell.hasField) {
            cell.kind = q->fieldKind(field);
            cell.text = model.cellText(index.row(), position);
        }
        painter->save();
        painter->setClipRect(option.rect);
        paintGuarded(cell);
        // The handler paints over the grid's highlight; cells selected
        // beyond the current one still show as selected.
        if (cell.selected && m_grid->m_multiSelection)
            painter->fillRect(option.rect, SelectionTint);
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); // the cell editor is always left-aligned
        editor->setFont(m_grid->font());
        // The row follows the editor as it changes, so whatever posts or
        // closes the result (a row move, a new load, a closing connection)
        // has the typed text.
        const QPersistentModelIndex cell(index);
        connect(editor, &QLineEdit::textChanged, editor, [cell](const QString &text) {
            if (cell.isValid())
                const_cast<QAbstractItemModel *>(cell.model())->setData(cell, text, Qt::EditRole);
        });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() != text)
            line->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The handler runs before the editor takes the character.
            if (!m_grid->m_keyFromGrid && !m_grid->typed(key))
                return true;
            if (key->key() == Qt::Key_Escape) {
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                m_grid->cancelEdit();
                return true;
            }
            // Record keys the line editor would otherwise keep for itself.
            const bool recordKey = (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) ||
                                   (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier);
            if (recordKey && m_grid->dataKey(key))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // An error in a paint handler is reported after the paint, once for the
    // paints that fail until the report is shown: a message box inside a
    // paint event would paint again and fail again.
    void paintGuarded(const DrawCellContext &cell) const
    {
        static bool pending = false;
        QString text;
        try {
            m_grid->m_draw(cell);
            return;
        } catch (const data::DataError &e) {
            text = e.message();
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("Unknown error");
        }
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, [text] {
            pending = false;
            ShowErrorReport(text);
        });
    }

    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    // Headers and row height are set up before the model exists, so that no
    // setting walks the rows; rows keep one fixed height.
    setHorizontalHeader(new TitleHeader(this));
    auto *indicator = new IndicatorHeader(this);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setMinimumSectionSize(1);
    indicator->setDefaultSectionSize(fontMetrics().height() + 4);
    indicator->setSectionsClickable(false);
    setVerticalHeader(indicator);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setMinimumSectionSize(1);
    titles->setDefaultSectionSize(64);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setStretchLastSection(false);
    // A double-click on a title border does not size the column to its contents.
    disconnect(titles, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));

    m_model = new GridModel(this);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));

    // The cells and the area beyond the last row and column are the
    // window colour; the selected cell is the scheme's highlight.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, SystemColor::window());
    colours.setColor(QPalette::Window, SystemColor::window());
    colours.setColor(QPalette::Text, SystemColor::windowText());
    colours.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    colours.setColor(QPalette::HighlightedText, SystemColor::window());
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        QPalette empty = header->palette(); // beyond the last title or row: window colour
        empty.setColor(QPalette::Button, SystemColor::window());
        empty.setColor(QPalette::Window, SystemColor::window());
        header->setPalette(empty);
    }

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(AnyKeyPressed | EditKeyPressed | SelectedClicked);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(true);

    connect(titles, &QHeaderView::sectionMoved, this, &DBGrid::sectionMoved);
    connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_applying && !m_restoring && logical >= 0 && logical < columnCount()) {
            m_columns[std::size_t(logical)].width = size;
            m_columns[std::size_t(logical)].widthFollowsContent = false;
        }
    });
    titles->viewport()->installEventFilter(this);
    indicator->viewport()->installEventFilter(this);

    m_actions = new GridActions(this);
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QHeaderView::customContextMenuRequested, this, [this, titles](const QPoint &pos) {
        m_actions->showMenu(titles->viewport()->mapToGlobal(pos), titles->logicalIndexAt(pos));
    });
    syncCurrentFromQuery();
}

DBGrid::~DBGrid() = default;

data::Query *DBGrid::query() const
{
    if (!m_source)
        return nullptr;
    data::Query *q = m_source->dataSet();
    return q && q->isActive() ? q : nullptr;
}

void DBGrid::setDataSource(DataSource *source)
{
    if (source == m_source && (source || m_links.isEmpty()))
        return; // bound already: nothing moves
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &DataSource::dataSetChanged, this, &DBGrid::dataSetChanged)
                << connect(source, &DataSource::rowsChanged, this, &DBGrid::rowsChanged)
                << connect(source, &DataSource::currentRowChanged, this, &DBGrid::syncCurrentFromQuery)
                << connect(source, &DataSource::valueChanged, this,
                           [this](int row, int) {
                               m_insertModified = true;
                               m_model->rowChanged(row);
                           })
                << connect(source, &DataSource::stateChanged, this,
                           [this] {
                               const data::Query *q = query();
                               if (q && q->state() == data::Query::State::Insert)
                                   m_insertModified = false;
                               // Row numbers read -1 while inserting: every row repaints.
                               viewport()->update();
                               verticalHeader()->viewport()->update();
                           })
                << connect(source, &QObject::destroyed, this, &DBGrid::dataSetChanged);
    }
    dataSetChanged();
}

void DBGrid::dataSetChanged()
{
    if (m_defaultColumns)
        makeDefaultColumns();
    m_model->reset();
    applyWidths();
    // A new result starts at its first column and row, wherever the last one was left.
    const bool opened = query() != nullptr;
    if (opened)
        m_lastColumn = 0;
    syncCurrentFromQuery();
    if (opened) {
        scrollToTop();
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    }
}

void DBGrid::rowsChanged()
{
    m_model->refreshRows();
    syncCurrentFromQuery();
    verticalHeader()->viewport()->update();
}

void DBGrid::makeDefaultColumns()
{
    const data::Query *q = query();
    if (!q)
        return;
    m_columns.clear();
    for (int field = 0; field < q->fieldCount(); ++field) {
        GridColumn column;
        column.fieldName = q->fieldName(field);
        column.alignment = q->fieldKind(field) == data::FieldKind::Numeric ? Qt::AlignRight : Qt::AlignLeft;
        column.widthFollowsContent = true;
        column.width = contentWidth(column);
        m_columns.push_back(column);
    }
}

int DBGrid::contentWidth(const GridColumn &column) const
{
    // The title and the first rows, so it costs the same at any size.
    const QString &title = column.title.isEmpty() ? column.fieldName : column.title;
    int width = horizontalHeader()->fontMetrics().horizontalAdvance(title);
    const data::Query *q = query();
    const int field = q && !column.fieldName.isEmpty() ? q->fieldIndex(column.fieldName) : -1;
    if (field >= 0) {
        const QFontMetrics fm = fontMetrics();
        const int sample = std::min(q->recordCount(), 32);
        for (int row = 0; row < sample; ++row)
            width = std::max(width, fm.horizontalAdvance(q->text(row, field)));
    }
    return std::clamp(width + 8, 32, 320);
}

void DBGrid::setColumnCount(int count)
{
    m_defaultColumns = false;
    m_columns.resize(std::size_t(std::max(count, 0)));
    m_model->reset();
    applyWidths();
    syncCurrentFromQuery();
}

GridColumn &DBGrid::column(int position)
{
    if (position < 0 || position >= columnCount())
        throw std::out_of_range("Grid index out of range");
    return m_columns[std::size_t(position)];
}

const GridColumn &DBGrid::column(int position) const
{
    if (position < 0 || position >= columnCount())
        throw std::out_of_range("Grid index out of range");
    return m_columns[std::size_t(position)];
}

void DBGrid::applyColumns()
{
    m_defaultColumns = false;
    for (GridColumn &column : m_columns)
        if (column.widthFollowsContent)
            column.width = contentWidth(column);
    m_model->layoutChanged();
    applyWidths();
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

void DBGrid::applyWidths()
{
    const QScopedValueRollback applying(m_applying, true);
    for (int i = 0; i < columnCount() && i < m_model->columnCount(); ++i)
        setColumnWidth(i, m_columns[std::size_t(i)].width);
}

void DBGrid::setReadOnly(bool on)
{
    m_readOnly = on;
    setEditTriggers(on ? NoEditTriggers : AnyKeyPressed | EditKeyPressed | SelectedClicked);
}

QString DBGrid::selectedField() const
{
    const int field = m_model->fieldAt(selectedColumn());
    return field < 0 ? QString() : query()->fieldName(field);
}

int DBGrid::selectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

QRect DBGrid::currentCellRect(int position) const
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    return toGridRect(visualRect(m_model->index(row, position)));
}

QRect DBGrid::toGridRect(const QRect &viewportRect) const { return viewportRect.translated(viewport()->pos()); }

void DBGrid::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
    updateGeometries();
}

qint64 DBGrid::cellReads() const { return m_model->cellReads(); }

void DBGrid::defaultDrawDataCell(QPainter &canvas, const QRect &rect, const QString &text,
                                 Qt::Alignment alignment)
{
    // As the toolkit writes a cell: the rectangle filled with the brush, the
    // text in the pen's colour, 2 pixels in on the left and top, 3 on the right.
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    if (canvas.brush().style() != Qt::NoBrush)
        canvas.fillRect(rect, canvas.brush());
    const QFontMetrics fm(canvas.font());
    const int width = fm.horizontalAdvance(text);
    int x = rect.left() + 2;
    if (alignment & Qt::AlignRight)
        x = rect.left() + rect.width() - 3 - width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    canvas.drawText(QPoint(x, rect.top() + 2 + fm.ascent()), text);
    canvas.restore();
}

bool DBGrid::focusInside() const
{
    // The window's own focus widget, which it keeps while another window is
    // active: the grid stays its window's active control.
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool DBGrid::typed(const QKeyEvent *event)
{
    // Characters only: no Alt combinations (menu keys), no Delete.
    const QString text = event->text();
    if (text.isEmpty() || text.front() == QChar(0x7F) || (event->modifiers() & Qt::AltModifier))
        return true;
    const QChar key = text.front();
    runGuarded([&] { emit keyPressed(key); });
    return focusInside();
}

bool DBGrid::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Keys that reach the grid from its open editor were reported there.
        const QWidget *focus = QApplication::focusWidget();
        const bool fromEditor = focus && focus != this && isAncestorOf(focus);
        if (!fromEditor) {
            if (!typed(static_cast<QKeyEvent *>(event)))
                return true;
            const QScopedValueRollback fromGrid(m_keyFromGrid, true);
            return QTableView::event(event);
        }
    }
    return QTableView::event(event);
}

void DBGrid::cancelEdit()
{
    runGuarded([this] {
        if (data::Query *q = query())
            q->cancel();
    });
}

bool DBGrid::dataKey(QKeyEvent *event)
{
    data::Query *q = query();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool editable = !m_readOnly && q && q->canModify();
    const bool inserting = q && q->state() == data::Query::State::Insert;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier || !editable)
            return false;
        commitEditor();
        runGuarded([q] { q->insert(); });
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::ControlModifier)
            return false;
        if (editable && q->recordCount() > 0) {
            commitEditor();
            runGuarded([q] {
                if (messagePresenter().confirm(QStringLiteral("刪除此筆資料？")))
                    q->deleteRow();
            });
        }
        return true;
    case Qt::Key_Escape:
        if (!q || (q->state() != data::Query::State::Edit && !inserting))
            return false;
        cancelEdit();
        return true;
    case Qt::Key_Down:
        if (mods != Qt::NoModifier || !q || currentIndex().row() != m_model->rowCount() - 1)
            return false;
        // Down on the last row appends, unless that row is a new one still untouched.
        if (editable && !(inserting && !m_insertModified)) {
            commitEditor();
            runGuarded([q] { q->append(); });
        }
        return true;
    case Qt::Key_Up:
        if (mods != Qt::NoModifier || !inserting)
            return false;
        commitEditor();
        if (m_insertModified)
            return false; // an ordinary move, which posts the new row
        cancelEdit();     // leaving an untouched new row drops it
        return true;
    default:
        return false;
    }
}

bool DBGrid::extendKey(QKeyEvent *event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ShiftModifier) || (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) || !currentIndex().isValid())
        return false;
    const bool ctrl = mods & Qt::ControlModifier;
    const QModelIndex from = m_corner.isValid() ? QModelIndex(m_corner) : currentIndex();
    const int lastRow = m_model->rowCount() - 1, lastColumn = m_model->columnCount() - 1;
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    int row = from.row(), column = from.column();
    switch (event->key()) {
    case Qt::Key_Up: row = ctrl ? 0 : row - 1; break;
    case Qt::Key_Down: row = ctrl ? lastRow : row + 1; break;
    case Qt::Key_Left: column = ctrl ? 0 : column - 1; break;
    case Qt::Key_Right: column = ctrl ? lastColumn : column + 1; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home: (ctrl ? row : column) = 0; break;
    case Qt::Key_End: ctrl ? (row = lastRow) : (column = lastColumn); break;
    default: return false;
    }
    const QModelIndex corner = m_model->index(std::clamp(row, 0, lastRow), std::clamp(column, 0, lastColumn));
    selectFromCurrentTo(corner);
    scrollTo(corner);
    return true;
}

void DBGrid::selectFromCurrentTo(const QModelIndex &corner)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !corner.isValid())
        return;
    m_corner = corner;
    const QItemSelection range(m_model->index(std::min(current.row(), corner.row()), std::min(current.column(), corner.column())),
                               m_model->index(std::max(current.row(), corner.row()), std::max(current.column(), corner.column())));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const auto mods = event->modifiers();
    m_dragSelecting = false;
    // A right click inside the selection keeps it for the context menu.
    if (event->button() == Qt::RightButton && index.isValid() && selectionModel()->isSelected(index)) {
        event->accept();
        return;
    }
    // Shift extends the selection to the cell, Ctrl adds or removes the
    // cell; neither moves the current cell.
    if (event->button() == Qt::LeftButton && index.isValid() && (mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        setFocus(Qt::MouseFocusReason);
        if (mods & Qt::ShiftModifier) {
            selectFromCurrentTo(index);
        } else {
            selectionModel()->select(index, QItemSelectionModel::Toggle);
            m_corner = index;
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    m_dragSelecting = event->button() == Qt::LeftButton && index.isValid() && index == currentIndex()
                      && state() != EditingState;
}

void DBGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragSelecting || !(event->buttons() & Qt::LeftButton)) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // The drag selects from the current cell to the cell under the mouse,
    // scrolling when the mouse leaves the cells.
    const QPoint pos = event->position().toPoint();
    const QRect cells = viewport()->rect();
    if (pos.y() > cells.bottom())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (pos.y() < cells.top())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    const QPoint inside(std::clamp(pos.x(), cells.left(), cells.right()), std::clamp(pos.y(), cells.top(), cells.bottom()));
    QModelIndex corner = indexAt(inside);
    if (!corner.isValid()) {
        const int row = rowAt(inside.y()) < 0 ? m_model->rowCount() - 1 : rowAt(inside.y());
        const int column = columnAt(inside.x()) < 0 ? m_model->columnCount() - 1 : columnAt(inside.x());
        corner = m_model->index(row, column);
    }
    if (corner.isValid() && corner != m_corner)
        selectFromCurrentTo(corner);
    event->accept();
}

void DBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragSelecting = false;
    QTableView::mouseReleaseEvent(event);
}

void DBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    const int column = event->reason() == QContextMenuEvent::Mouse ? columnAt(event->pos().x()) : selectedColumn();
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(currentIndex()).center());
    m_actions->showMenu(at, column);
    event->accept();
}

void DBGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    const QItemSelection all = selectionModel()->selection();
    const bool multi = all.size() > 1 || (all.size() == 1 && (all.first().width() > 1 || all.first().height() > 1));
    if (multi != m_multiSelection) {
        m_multiSelection = multi;
        viewport()->update();
    }
}

exporting::Table DBGrid::table() const
{
    exporting::Table t;
    const data::Query *q = query();
    t.result = q ? q->result() : nullptr;
    for (int i = 0; i < columnCount(); ++i) {
        exporting::Column c;
        c.title = m_model->headerData(i, Qt::Horizontal).toString();
        c.field = m_model->fieldAt(i);
        c.width = i < m_model->columnCount() ? columnWidth(i) : m_columns[std::size_t(i)].width;
        t.columns.push_back(c);
    }
    if (m_heading)
        t.heading = m_heading();
    return t;
}

std::vector<exporting::CellRange> DBGrid::selectedRanges() const
{
    std::vector<exporting::CellRange> ranges;
    if (!m_model->hasRows())
        return ranges;
    for (const QItemSelectionRange &r : selectionModel()->selection())
        ranges.push_back({r.top(), r.left(), r.bottom(), r.right()});
    if (ranges.empty() && currentIndex().isValid())
        ranges.push_back({currentIndex().row(), currentIndex().column(), currentIndex().row(), currentIndex().column()});
    return ranges;
}

void DBGrid::sortByColumn(int position, data::SortOrder order)
{
    data::Query *q = query();
    const int field = m_model->fieldAt(position);
    if (!q || field < 0)
        return;
    commitEditor();
    runGuarded([&] {
        if (q->state() == data::Query::State::Insert && !m_insertModified)
            q->cancel(); // an untouched new row is dropped, as leaving it does
        q->sortRows(field, order);
    });
}

void DBGrid::goToCell(int row, int position)
{
    if (row < 0 || row >= m_model->rowCount() || position < 0 || position >= m_model->columnCount())
        return;
    // Only the cell: the keyboard's modifiers of the moment do not extend it.
    selectionModel()->setCurrentIndex(m_model->index(row, position), QItemSelectionModel::ClearAndSelect);
    scrollTo(currentIndex());
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // Tab and Shift+Tab move from cell to cell; with Ctrl they move the focus
    // out of the grid to the window's next or previous control, as the
    // desktop's controls that take Tab for themselves do.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // QWidget's own: the item view's moves between cells.
        QWidget::focusNextPrevChild(!back); // NOLINT(bugprone-parent-virtual-call)
        event->accept();
        return;
    }
    if (extendKey(event)) {
        event->accept();
        return;
    }
    if (dataKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Before an editor opens on a user's action, the row goes into editing;
    // if it cannot (no update plan), the error is reported and no editor
    // opens. A click on the current cell opens its editor only after the
    // double-click time, through another call, so it waits for that one.
    if (index.isValid() && trigger != SelectedClicked && (trigger & editTriggers()) &&
        state() != EditingState && !m_readOnly && (m_model->flags(index) & Qt::ItemIsEditable)) {
        data::Query *q = query();
        bool ready = false;
        runGuarded([&] {
            editCurrentRow(*q);
            ready = true;
        });
        if (!ready)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void DBGrid::commitEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        runGuarded([this] { emit doubleClicked(); });
}

bool DBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A press in the indicator column moves to that row (a double-click's
    // first press too, which may come as part of the double-click event) and
    // selects the whole row. With Shift the rows from the current one to it
    // are selected, with Ctrl the row is added or removed; neither moves.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched == verticalHeader()->viewport() &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = verticalHeader()->logicalIndexAt(mouse->position().toPoint());
        const int last = m_model->columnCount() - 1;
        if (row >= 0 && last >= 0) {
            setFocus(Qt::MouseFocusReason);
            const int current = currentIndex().isValid() ? currentIndex().row() : row;
            auto rows = [&](int from, int to) {
                return QItemSelection(m_model->index(std::min(from, to), 0), m_model->index(std::max(from, to), last));
            };
            if (mouse->modifiers() & Qt::ShiftModifier) {
                selectionModel()->select(rows(current, row), QItemSelectionModel::ClearAndSelect);
            } else if (mouse->modifiers() & Qt::ControlModifier) {
                selectionModel()->select(rows(row, row), QItemSelectionModel::Toggle);
            } else {
                selectionModel()->setCurrentIndex(m_model->index(row, std::clamp(m_lastColumn, 0, last)),
                                                  QItemSelectionModel::ClearAndSelect);
                selectionModel()->select(rows(row, row), QItemSelectionModel::Select);
            }
        }
    }
    // Titles and the indicator column are part of the grid for a double-click.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport()))
        runGuarded([this] { emit doubleClicked(); });
    return QTableView::eventFilter(watched, event);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void DBGrid::updateRowHeight()
{
    const int height = fontMetrics().height() + 4;
    if (verticalHeader()->defaultSectionSize() != height)
        verticalHeader()->setDefaultSectionSize(height);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base commits an open editor first, so its text is in the row before it moves.
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_lastColumn = current.column();
    m_corner = QPersistentModelIndex();
    data::Query *q = query();
    if (!m_syncing && q && current.isValid() && q->recordCount() > 0 && current.row() != q->currentRow()) {
        bool moved = false;
        runGuarded([&] {
            int target = current.row();
            if (q->state() == data::Query::State::Insert && !m_insertModified) {
                const int inserted = q->currentRow();
                q->cancel(); // leaving an untouched new row drops it
                if (target > inserted)
                    --target;
            }
            moved = q->moveTo(target);
        });
        if (!moved || current.row() != q->currentRow())
            syncCurrentFromQuery(); // a failed post keeps the row (still in editing)
    }
    verticalHeader()->viewport()->update();
    emit currentCellChanged();
}

void DBGrid::syncCurrentFromQuery()
{
    if (m_model->columnCount() == 0)
        return;
    const data::Query *q = query();
    const int row = q && q->currentRow() >= 0 ? std::min(q->currentRow(), m_model->rowCount() - 1) : 0;
    const int column = std::clamp(m_lastColumn, 0, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, column);
    if (target == currentIndex())
        return;
    const QScopedValueRollback syncing(m_syncing, true);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void DBGrid::sectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (m_restoring || oldVisual == newVisual || oldVisual < 0 || newVisual < 0 || oldVisual >= columnCount() ||
        newVisual >= columnCount())
        return;
    // The column object moves to the place it was dragged to, and the title
    // header goes back to showing section i at place i: positions stay the
    // order on screen.
    GridColumn moved = m_columns[std::size_t(oldVisual)];
    m_columns.erase(m_columns.begin() + oldVisual);
    m_columns.insert(m_columns.begin() + newVisual, moved);
    {
        const QScopedValueRollback restoring(m_restoring, true);
        horizontalHeader()->moveSection(newVisual, oldVisual);
    }
    m_defaultColumns = false;

    // The current cell stays on the column it was on.
    int current = m_lastColumn;
    if (current == oldVisual)
        current = newVisual;
    else if (oldVisual < current && current <= newVisual)
        --current;
    else if (newVisual <= current && current < oldVisual)
        ++current;
    m_model->layoutChanged();
    applyWidths();
    m_lastColumn = current;
    if (currentIndex().isValid() && currentIndex().column() != current) {
        const QScopedValueRollback syncing(m_syncing, true);
        selectionModel()->setCurrentIndex(m_model->index(currentIndex().row(), current),
                                          QItemSelectionModel::ClearAndSelect);
    }
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

} // namespace toolkit

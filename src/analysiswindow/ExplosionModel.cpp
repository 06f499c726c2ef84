#include "ExplosionModel.h"

#include "analysis/AnalysisTables.h"
#include "bom/BomPictures.h"
#include "data/ResultSet.h"

#include <QBrush>
#include <QColor>

ExplosionModel::ExplosionModel(QObject *parent)
    : QAbstractItemModel(parent), m_ticked(bom::tickedBoxPicture()), m_empty(bom::emptyBoxPicture())
{
}

ExplosionModel::~ExplosionModel() = default;

void ExplosionModel::setExplosion(analysis::Explosion explosion, double quantity)
{
    beginResetModel();
    m_explosion = std::move(explosion);
    m_quantity = quantity;
    m_table = analysis::explosionTable(m_explosion, quantity);
    m_rowInParent.assign(m_explosion.nodes.size(), 0);
    for (std::size_t i = 0; i < m_explosion.roots.size(); ++i)
        m_rowInParent[std::size_t(m_explosion.roots[i])] = int(i);
    for (const analysis::ExplosionNode &n : m_explosion.nodes)
        for (std::size_t i = 0; i < n.children.size(); ++i)
            m_rowInParent[std::size_t(n.children[i])] = int(i);
    const QList<analysis::ListColumn> &layout = analysis::explosionLayout();
    m_fields.clear();
    for (const analysis::ListColumn &c : layout)
        m_fields.push_back(m_table->columnIndex(c.field));
    m_bondedColumn = column(QStringLiteral("BONDED"));
    endResetModel();
}

void ExplosionModel::setQuantity(double quantity)
{
    if (!m_table)
        return;
    m_quantity = quantity;
    m_table = analysis::explosionTable(m_explosion, quantity);
    // Every row's quantities change; the tree and what is expanded stay.
    const int last = columnCount() - 1;
    auto changed = [&](const QModelIndex &parent, int rows) {
        if (rows > 0)
            emit dataChanged(index(0, 0, parent), index(rows - 1, last, parent));
    };
    changed({}, int(m_explosion.roots.size()));
    for (std::size_t i = 0; i < m_explosion.nodes.size(); ++i) {
        const analysis::ExplosionNode &n = m_explosion.nodes[i];
        if (!n.children.empty())
            changed(createIndex(m_rowInParent[i], 0, quintptr(i)), int(n.children.size()));
    }
}

void ExplosionModel::clear()
{
    beginResetModel();
    m_explosion = {};
    m_table.reset();
    m_rowInParent.clear();
    endResetModel();
}

const analysis::ExplosionNode *ExplosionModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return &m_explosion.nodes[std::size_t(index.internalId())];
}

int ExplosionModel::column(const QString &field) const
{
    const QList<analysis::ListColumn> &layout = analysis::explosionLayout();
    for (int i = 0; i < layout.size(); ++i)
        if (layout[i].field == field)
            return i;
    return -1;
}

const std::vector<int> &ExplosionModel::childrenOf(int node) const
{
    return node < 0 ? m_explosion.roots : m_explosion.nodes[std::size_t(node)].children;
}

QModelIndex ExplosionModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    const int p = parent.isValid() ? int(parent.internalId()) : -1;
    if (parent.isValid() && parent.column() != 0)
        return {};
    const std::vector<int> &children = childrenOf(p);
    if (row >= int(children.size()))
        return {};
    return createIndex(row, column, quintptr(children[std::size_t(row)]));
}

QModelIndex ExplosionModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int p = m_explosion.nodes[std::size_t(child.internalId())].parent;
    if (p < 0)
        return {};
    return createIndex(m_rowInParent[std::size_t(p)], 0, quintptr(p));
}

int ExplosionModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent.isValid() ? int(parent.internalId()) : -1).size());
}

int ExplosionModel::columnCount(const QModelIndex &) const
{
    return int(analysis::explosionLayout().size());
}

bool ExplosionModel::bonded(const analysis::ExplosionNode &n) const
{
    return analysis::isBondedFlag(
        m_explosion.rows->bytes(m_explosion.rows->lines()[std::size_t(n.line)].row, analysis::BomRows::MC006));
}

QVariant ExplosionModel::data(const QModelIndex &index, int role) const
{
    const analysis::ExplosionNode *n = node(index);
    if (!n || !m_table)
        return {};
    const int row = int(index.internalId());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (c == m_bondedColumn)
            return {};
        return m_table->text(row, m_fields[std::size_t(c)]);
    case Qt::DecorationRole:
        if (c == m_bondedColumn)
            return bonded(*n) ? m_ticked : m_empty;
        return {};
    case Qt::AccessibleTextRole:
        // A screen reader reads the picture.
        if (c == m_bondedColumn)
            return bonded(*n) ? QStringLiteral("是") : QStringLiteral("否");
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(analysis::explosionLayout()[c].alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Rows whose sums are not the whole story stand out.
        if (n->marks & (analysis::Cycle | analysis::DepthLimit | analysis::MissingItem))
            return QBrush(QColor(0xB0, 0x00, 0x00));
        return {};
    case Qt::ToolTipRole:
        if (n->isHeader())
            return QStringLiteral("%1 的 BOM：生效日期 %2（按兩下在 BOM 視窗開啟）")
                .arg(m_explosion.subItem(*n).trimmed(), m_explosion.subDate(*n));
        return analysis::marksText(n->marks);
    default:
        return {};
    }
}

QVariant ExplosionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return analysis::explosionLayout()[section].title;
    return {};
}

Qt::ItemFlags ExplosionModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

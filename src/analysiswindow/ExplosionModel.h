#pragma once

#include "analysis/Explosion.h"

#include <QAbstractItemModel>
#include <QPixmap>

#include <memory>

namespace data {
class ResultSet;
}

// The multi-level tree as an item model, read-only. Each node shows the row
// of the explosion table the command line prints and the export writes, so
// the three agree to the digit; the columns are the window's explosion
// layout. The 保稅品 column shows a picture (ticked: "Y" without regard to
// case) instead of text.
class ExplosionModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ExplosionModel(QObject *parent = nullptr);
    ~ExplosionModel() override;

    // Replaces the tree; quantities for `quantity` units of the top item.
    void setExplosion(analysis::Explosion explosion, double quantity);
    // The same tree for another quantity.
    void setQuantity(double quantity);
    void clear();

    const analysis::Explosion &explosion() const { return m_explosion; }
    double quantity() const { return m_quantity; }
    // The rows as the table of the explosion (depth first); nullptr while empty.
    const data::ResultSet *table() const { return m_table.get(); }
    // The node an index shows; nullptr for an invalid index.
    const analysis::ExplosionNode *node(const QModelIndex &index) const;
    // The column of a field of the layout; -1 when it has none.
    int column(const QString &field) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const std::vector<int> &childrenOf(int node) const;
    // The node's component is bonded: its MC006 is Y in any case.
    bool bonded(const analysis::ExplosionNode &n) const;

    analysis::Explosion m_explosion;
    double m_quantity = 1;
    std::unique_ptr<data::ResultSet> m_table;
    std::vector<int> m_rowInParent; // a node's row among its parent's children
    std::vector<int> m_fields;      // the table field of each layout column
    int m_bondedColumn = -1;
    QPixmap m_ticked, m_empty;
};

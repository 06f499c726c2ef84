#pragma once

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "data/UpdatePlan.h"

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

// A result with the given columns ("#" before a name makes it numeric) and
// rows; a null QString in a row is a null cell.
inline std::unique_ptr<data::ResultSet> result(const QStringList &columns, const QList<QStringList> &rows)
{
    std::vector<data::ColumnInfo> infos;
    for (const QString &c : columns) {
        data::ColumnInfo info;
        info.kind = c.startsWith(u'#') ? data::FieldKind::Numeric : data::FieldKind::Text;
        info.name = c.startsWith(u'#') ? c.mid(1) : c;
        infos.push_back(info);
    }
    auto set = std::make_unique<data::ResultSet>(infos);
    for (const QStringList &row : rows) {
        std::vector<std::string> bytes;
        for (const QString &cell : row)
            bytes.push_back(cell.toStdString());
        std::vector<data::CellView> cells;
        for (int i = 0; i < row.size(); ++i)
            cells.push_back({bytes[std::size_t(i)].data(), bytes[std::size_t(i)].size(), row[i].isNull()});
        set->appendRow(cells.data(), int(cells.size()));
    }
    return set;
}

// Rows "r1", "r2", … in column A and their numbers in column N.
inline std::unique_ptr<data::ResultSet> numbered(int rows)
{
    auto set = result({QStringLiteral("A"), QStringLiteral("#N"), QStringLiteral("C")}, {});
    set->reserveRows(std::size_t(rows), std::size_t(rows) * 16);
    for (int r = 1; r <= rows; ++r) {
        const std::string a = "r" + std::to_string(r), n = std::to_string(r), c = "c";
        const data::CellView cells[3] = {{a.data(), a.size(), false}, {n.data(), n.size(), false},
                                         {c.data(), c.size(), false}};
        set->appendRow(cells, 3);
    }
    return set;
}

// An update plan that records each change and fails while told to.
class RecordingPlan : public data::UpdatePlan {
public:
    void apply(data::Connection &, const std::vector<data::ColumnInfo> &,
               const data::RowChange &change) override
    {
        if (!failWith.isEmpty())
            throw data::DataError(failWith);
        changes.push_back(change);
    }
    std::vector<data::RowChange> changes;
    QString failWith;
};

// A query on an unopened connection (posting needs one; the plan never uses it).
struct EditableQuery {
    data::Connection connection;
    data::Query query;
    std::shared_ptr<RecordingPlan> plan = std::make_shared<RecordingPlan>();
    explicit EditableQuery(bool editable = true)
    {
        query.setConnection(&connection);
        if (editable)
            query.setUpdatePlan(plan);
    }
};

} // namespace fixture

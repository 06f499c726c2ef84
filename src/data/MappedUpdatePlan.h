#pragma once

#include "UpdatePlan.h"

#include <QString>
#include <functional>
#include <vector>

namespace data {

// One base table row that a result row shows, and how the result's columns
// map onto it.
struct BaseRowMapping {
    struct Column {
        QString baseColumn;
        QString resultColumn;
    };
    QString table;
    // Columns that identify the base row (compared with their values as read).
    std::vector<Column> keys;
    // Editable columns; as read they also take part in identifying the row, so
    // a row changed by someone else since it was read is not overwritten.
    std::vector<Column> columns;
    bool insertable = false; // a new result row becomes a row of this table
    bool deletable = false;  // deleting a result row deletes this row
};

// Posts the changes of a result whose rows join several base rows. Every
// statement is optimistic: it names the row by its values as read, and must
// change exactly one row. All statements of one post run in one transaction;
// on any failure it is rolled back and a DataError says why.
class MappedUpdatePlan : public UpdatePlan {
public:
    // Values a new row takes that the result does not hold (e.g. the owning
    // header's key), base column -> value; asked for at each insert. It may
    // throw DataError to refuse the insert.
    using InsertDefaults = std::function<std::vector<std::pair<QString, QString>>(
        const std::vector<ColumnInfo> &columns, const RowChange &change)>;

    explicit MappedUpdatePlan(std::vector<BaseRowMapping> mappings, InsertDefaults defaults = {});

    void apply(Connection &connection, const std::vector<ColumnInfo> &columns,
               const RowChange &change) override;
    void propagate(ResultSet &result, int row, const RowChange &change) override;

    // The statements a change needs, in order (exposed for tests).
    QStringList statements(const std::vector<ColumnInfo> &columns, const RowChange &change) const;

    static QString conflictMessage();

private:
    std::vector<BaseRowMapping> m_mappings;
    InsertDefaults m_defaults;
};

} // namespace data

#pragma once

#include "ResultSet.h"

#include <optional>
#include <vector>

namespace data {

class Connection;

// One row's change, as an editable result hands it to its update plan.
struct RowChange {
    enum class Kind { Update, Insert, Delete };
    Kind kind = Kind::Update;
    std::vector<std::optional<QString>> original; // as read (empty for an insert)
    std::vector<std::optional<QString>> current;  // as edited (empty for a delete)
    std::vector<bool> changed;                    // per column
};

// Writes the changes of an editable result to its base tables. An
// implementation runs its statements in one transaction and throws
// DataError, having rolled back, when any of them fails or does not change
// exactly the one row it means.
class UpdatePlan {
public:
    virtual ~UpdatePlan() = default;
    virtual void apply(Connection &connection, const std::vector<ColumnInfo> &columns,
                       const RowChange &change) = 0;
    // After a successful update of `row`, other rows that show the same base
    // rows take the new values.
    virtual void propagate(ResultSet &result, int row, const RowChange &change) { (void)result; (void)row; (void)change; }
};

} // namespace data

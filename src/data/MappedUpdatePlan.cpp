#include "MappedUpdatePlan.h"

#include "Connection.h"
#include "DataError.h"
#include "TextUtil.h"

#include <QScopeGuard>
#include <QStringList>

namespace data {

namespace {

int indexOf(const std::vector<ColumnInfo> &columns, const QString &name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    throw DataError(QStringLiteral("Field '%1' not found").arg(name));
}

QString literal(const std::optional<QString> &value)
{
    return value ? sqlLiteral(*value) : QStringLiteral("NULL");
}

// The condition that a base column still holds a value as read. A null is
// "IS NULL" and a number compares as a number. Text must compare exactly:
// `=` under the column's collation ignores case, width and trailing blanks,
// so another writer's change of those alone would go unseen and be
// overwritten. It compares in binary, and since `=` ignores trailing blanks
// under a binary collation as well, the lengths up to one character more
// (LEN ignores trailing blanks; a final '.' makes it count them) must agree.
// A key compares plainly as well, so that the server can seek its index.
QString matches(const QString &column, const std::optional<QString> &value, const ColumnInfo &read, bool key)
{
    if (!value)
        return column + QStringLiteral(" IS NULL");
    const QString v = sqlLiteral(*value);
    if (read.kind == FieldKind::Numeric)
        return column + QStringLiteral(" = ") + v;
    QString exact = column + QStringLiteral(" = ") + v + QStringLiteral(" COLLATE Chinese_Taiwan_Stroke_BIN2 AND LEN(")
                    + column + QStringLiteral(" + '.') = LEN(") + v + QStringLiteral(" + '.')");
    return key ? column + QStringLiteral(" = ") + v + QStringLiteral(" AND ") + exact : exact;
}

// The row of a base table as it was read: its keys and its columns each
// holding the value read, as an UPDATE or DELETE names it.
QString rowAsRead(const BaseRowMapping &m, const std::vector<ColumnInfo> &columns, const RowChange &change)
{
    QStringList where;
    for (const auto &k : m.keys) {
        const auto i = std::size_t(indexOf(columns, k.resultColumn));
        where << matches(k.baseColumn, change.original[i], columns[i], true);
    }
    for (const auto &c : m.columns) {
        const auto i = std::size_t(indexOf(columns, c.resultColumn));
        where << matches(c.baseColumn, change.original[i], columns[i], false);
    }
    return where.join(QStringLiteral(" AND "));
}

// Counts the rows a statement changed.
class CountSink : public ResultSink {
public:
    void beginResult(const std::vector<ColumnInfo> &) override {}
    void addRow(const CellView *, int) override {}
    void endResult() override {}
    void rowsAffected(qint64 count) override { last = count; }
    qint64 last = -1;
};

} // namespace

MappedUpdatePlan::MappedUpdatePlan(std::vector<BaseRowMapping> mappings, InsertDefaults defaults)
    : m_mappings(std::move(mappings)), m_defaults(std::move(defaults))
{
}

QString MappedUpdatePlan::conflictMessage()
{
    return QStringLiteral("此筆資料自讀取後已被其他使用者修改或刪除，未能存檔");
}

QStringList MappedUpdatePlan::statements(const std::vector<ColumnInfo> &columns,
                                         const RowChange &change) const
{
    QStringList out;
    if (change.kind == RowChange::Kind::Update) {
        std::vector<bool> covered(columns.size(), false);
        for (const BaseRowMapping &m : m_mappings) {
            const QString where = rowAsRead(m, columns, change);
            QStringList sets;
            for (const auto &c : m.columns) {
                const auto i = std::size_t(indexOf(columns, c.resultColumn));
                covered[i] = true;
                if (change.changed[i])
                    sets << c.baseColumn + QStringLiteral(" = ") + literal(change.current[i]);
            }
            if (!sets.isEmpty())
                out << QStringLiteral("UPDATE ") + m.table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                           + QStringLiteral(" WHERE ") + where;
        }
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (change.changed[i] && !covered[i])
                throw DataError(QStringLiteral("欄位 %1 不能修改").arg(columns[i].name));
    } else if (change.kind == RowChange::Kind::Insert) {
        for (const BaseRowMapping &m : m_mappings) {
            if (!m.insertable)
                continue;
            QStringList names;
            QStringList values;
            if (m_defaults)
                for (const auto &[name, value] : m_defaults(columns, change)) {
                    names << name;
                    values << sqlLiteral(value);
                }
            for (const auto &c : m.columns) {
                const auto i = std::size_t(indexOf(columns, c.resultColumn));
                if (!change.current[i])
                    continue;
                names << c.baseColumn;
                values << sqlLiteral(*change.current[i]);
            }
            out << QStringLiteral("INSERT INTO ") + m.table + QStringLiteral(" (") + names.join(QLatin1Char(','))
                       + QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    } else {
        for (const BaseRowMapping &m : m_mappings) {
            if (!m.deletable)
                continue;
            out << QStringLiteral("DELETE FROM ") + m.table + QStringLiteral(" WHERE ") + rowAsRead(m, columns, change);
        }
    }
    return out;
}

void MappedUpdatePlan::apply(Connection &connection, const std::vector<ColumnInfo> &columns,
                             const RowChange &change)
{
    const QStringList todo = statements(columns, change);
    if (todo.isEmpty())
        return;
    CountSink sink;
    connection.execute(QStringLiteral("BEGIN TRANSACTION"), sink);
    // Until the commit, leaving this function rolls the transaction back.
    auto rollback = qScopeGuard([&connection] {
        // A lost session took its transaction with it; rolling back would
        // only open a new session behind the user's back.
        if (!connection.isConnected())
            return;
        try {
            CountSink ignore;
            connection.execute(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), ignore);
        } catch (...) {
            // The failure that got here is the one to report.
        }
    });
    for (const QString &statement : todo) {
        sink.last = -1;
        connection.execute(statement, sink);
        if (sink.last != 1)
            throw DataError(conflictMessage());
    }
    connection.execute(QStringLiteral("COMMIT TRANSACTION"), sink);
    rollback.dismiss();
}

void MappedUpdatePlan::propagate(ResultSet &result, int row, const RowChange &change)
{
    if (change.kind != RowChange::Kind::Update)
        return;
    const std::vector<ColumnInfo> &columns = result.columns();
    for (const BaseRowMapping &m : m_mappings) {
        // Rows that showed the same base row as read: same keys and same editable values.
        std::vector<int> identity;
        identity.reserve(m.keys.size() + m.columns.size());
        std::vector<int> changed;
        for (const auto &k : m.keys)
            identity.push_back(indexOf(columns, k.resultColumn));
        for (const auto &c : m.columns) {
            const int i = indexOf(columns, c.resultColumn);
            identity.push_back(i);
            if (change.changed[std::size_t(i)])
                changed.push_back(i);
        }
        if (changed.empty())
            continue;
        for (int r = 0; r < result.rowCount(); ++r) {
            if (r == row)
                continue;
            bool same = true;
            for (int i : identity)
                if (result.value(r, i) != change.original[std::size_t(i)]) {
                    same = false;
                    break;
                }
            if (same)
                for (int i : changed)
                    result.setValue(r, i, change.current[std::size_t(i)]);
        }
    }
}

} // namespace data

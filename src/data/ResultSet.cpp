#include "ResultSet.h"

#include "DataError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace data {

ResultSet::ResultSet(std::vector<ColumnInfo> columns) : m_columns(std::move(columns)) {}

int ResultSet::rowCount() const
{
    return m_mapped ? int(m_rowMap.size()) : m_storedRows;
}

int ResultSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ResultSet::reserveRows(std::size_t rows, std::size_t textBytes)
{
    m_ends.reserve(rows * m_columns.size() * sizeof(std::uint32_t));
    m_nulls.reserve((rows * m_columns.size() + 63) / 64);
    m_arena.reserve(textBytes);
}

void ResultSet::appendRow(const CellView *cells, int count)
{
    appendStored(cells, count);
    if (m_mapped)
        m_rowMap.push_back(m_storedRows - 1);
}

void ResultSet::appendStored(const CellView *cells, int count)
{
    const std::size_t width = m_columns.size();
    const std::size_t given = std::min(width, std::size_t(std::max(count, 0)));
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < given; ++c)
        if (!cells[c].isNull)
            bytes += cells[c].size;
    if (m_arena.size() + bytes > std::numeric_limits<std::uint32_t>::max())
        throw DataError(QStringLiteral("The result is too large to be held in memory."));
    const std::size_t first = m_ends.size() / sizeof(std::uint32_t);
    std::uint32_t end = std::uint32_t(m_arena.size());
    char *text = nullptr;
    std::uint32_t *ends = nullptr;
    try {
        // All the room first: a failure leaves the stored rows as they were.
        m_nulls.resize((first + width + 63) / 64, 0);
        text = m_arena.extend(bytes);
        ends = reinterpret_cast<std::uint32_t *>(m_ends.extend(width * sizeof(std::uint32_t)));
    } catch (...) {
        m_arena.truncate(end);
        throw DataError(QStringLiteral("The result is too large to be held in memory."));
    }
    for (std::size_t c = 0; c < width; ++c) {
        if (c < given && !cells[c].isNull) {
            if (cells[c].size)
                std::memcpy(text, cells[c].data, cells[c].size);
            text += cells[c].size;
            end += std::uint32_t(cells[c].size);
        } else {
            const std::size_t cell = first + c;
            m_nulls[cell >> 6] |= std::uint64_t(1) << (cell & 63);
        }
        ends[c] = end;
    }
    ++m_storedRows;
}

bool ResultSet::isNull(int row, int column) const
{
    const std::size_t cell = cellIndex(storageRow(row), column);
    if (!m_edits.empty()) {
        auto it = m_edits.find(cell);
        if (it != m_edits.end())
            return !it->second.has_value();
    }
    return storedNull(cell);
}

std::string_view ResultSet::utf8(int row, int column) const
{
    const std::size_t cell = cellIndex(storageRow(row), column);
    if (!m_edits.empty()) {
        auto it = m_edits.find(cell);
        if (it != m_edits.end())
            return it->second ? std::string_view(*it->second) : std::string_view();
    }
    const std::uint32_t *e = ends();
    const std::uint32_t begin = cell == 0 ? 0 : e[cell - 1];
    return {m_arena.data() + begin, e[cell] - begin};
}

QString ResultSet::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const std::string_view bytes = utf8(row, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QString> ResultSet::value(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return text(row, column);
}

void ResultSet::setValue(int row, int column, const std::optional<QString> &value)
{
    const std::size_t cell = cellIndex(storageRow(row), column);
    if (value)
        m_edits[cell] = value->toStdString();
    else
        m_edits[cell] = std::nullopt;
}

void ResultSet::mapRows()
{
    if (m_mapped)
        return;
    m_rowMap.resize(std::size_t(m_storedRows));
    for (int i = 0; i < m_storedRows; ++i)
        m_rowMap[std::size_t(i)] = i;
    m_mapped = true;
}

void ResultSet::insertRow(int before)
{
    mapRows();
    const std::vector<CellView> nulls(m_columns.size());
    appendStored(nulls.data(), int(nulls.size()));
    m_rowMap.insert(m_rowMap.begin() + before, m_storedRows - 1);
}

void ResultSet::removeRow(int row)
{
    mapRows();
    m_rowMap.erase(m_rowMap.begin() + row);
}

void ResultSet::reorderRows(const std::vector<int> &rows)
{
    if (rows.size() != std::size_t(rowCount()))
        throw DataError(QStringLiteral("A new row order must name every row once."));
    mapRows();
    std::vector<int> reordered;
    reordered.reserve(rows.size());
    std::vector<bool> seen(rows.size(), false);
    for (int row : rows) {
        if (row < 0 || std::size_t(row) >= rows.size() || seen[std::size_t(row)])
            throw DataError(QStringLiteral("A new row order must name every row once."));
        seen[std::size_t(row)] = true;
        reordered.push_back(m_rowMap[std::size_t(row)]);
    }
    m_rowMap = std::move(reordered);
}

std::size_t ResultSet::bytesUsed() const
{
    std::size_t edits = 0;
    for (const auto &[cell, value] : m_edits)
        edits += sizeof(cell) + sizeof(value) + (value ? value->capacity() : 0);
    return m_arena.capacity() + m_ends.capacity() + m_nulls.capacity() * sizeof(std::uint64_t) + m_rowMap.capacity() * sizeof(int) + edits;
}

void ResultSetBuilder::beginResult(const std::vector<ColumnInfo> &columns)
{
    m_current = std::make_unique<ResultSet>(columns);
    m_bytes = 0;
}

DataError resultMemoryLimitError(qint64 limitBytes)
{
    return DataError(QStringLiteral("查詢結果超過每筆結果 %1 MB 的記憶體上限，已中止查詢；請縮小查詢條件。")
                         .arg(limitBytes >> 20));
}

void ResultSetBuilder::addRow(const CellView *cells, int count)
{
    if (!m_current)
        return;
    if (m_limit > 0) {
        qint64 row = qint64(m_current->columnCount()) * qint64(sizeof(std::uint32_t) + 1);
        for (int i = 0; i < count; ++i)
            row += qint64(cells[i].size);
        m_bytes += row;
        if (m_bytes > m_limit) {
            m_current.reset();
            throw resultMemoryLimitError(m_limit);
        }
    }
    m_current->appendRow(cells, count);
}

void ResultSetBuilder::endResult()
{
    if (m_current)
        m_result = std::move(m_current);
}

} // namespace data

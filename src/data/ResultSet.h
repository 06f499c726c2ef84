#pragma once

#include "DataError.h"
#include "GrowingBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace data {

enum class FieldKind { Text, Numeric };

struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::Text;
    // Where a driver knows it, the table and column the value was read from.
    QString baseTable;
    QString baseColumn;
};

// One cell as a driver hands it over: UTF-8 bytes, or null.
struct CellView {
    const char *data = nullptr;
    std::size_t size = 0;
    bool isNull = true;
    std::string_view text() const { return {data, size}; }
};

// Receives what a batch produces, statement by statement, as the driver
// reads it. A statement that yields rows calls beginResult, addRow for each
// row, then endResult; one that yields none reports rowsAffected (-1 when the
// server gives no count).
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void beginResult(const std::vector<ColumnInfo> &columns) = 0;
    virtual void addRow(const CellView *cells, int count) = 0;
    virtual void endResult() = 0;
    virtual void rowsAffected(qint64 count) { (void)count; }
};

// A static, client-side result: all rows in one UTF-8 arena with one 32-bit
// offset a cell and one null bit a cell; arena and offsets grow in place
// (GrowingBuffer), never copied as a result gets large. QString is made only when a cell is
// read. Edits (for the editable detail result) live in a small overlay, and
// inserted or removed rows go through a row map made on first use, so a plain
// read-only result pays for neither.
class ResultSet {
public:
    explicit ResultSet(std::vector<ColumnInfo> columns = {});

    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const;
    int columnIndex(const QString &name) const; // -1 when absent; case-insensitive

    // Appending while the driver reads (rows are in storage order).
    void appendRow(const CellView *cells, int count);
    void reserveRows(std::size_t rows, std::size_t textBytes);

    bool isNull(int row, int column) const;
    std::string_view utf8(int row, int column) const; // empty for null
    QString text(int row, int column) const;           // null QString for null
    std::optional<QString> value(int row, int column) const;

    // Editing: cells set here replace the stored ones; rows can be inserted
    // (all cells null) and removed.
    void setValue(int row, int column, const std::optional<QString> &value);
    void insertRow(int before);
    void removeRow(int row);
    // Puts the rows in a new order: rows[i] is the row (as numbered now) that
    // becomes row i. rows must name every row once. Edits move with their rows.
    void reorderRows(const std::vector<int> &rows);

    // Bytes held for the rows (arena, offsets, null bits, edits).
    std::size_t bytesUsed() const;
    std::size_t textBytes() const { return m_arena.size(); }
    ResultSet(const ResultSet &) = delete;
    ResultSet &operator=(const ResultSet &) = delete;

private:
    void appendStored(const CellView *cells, int count);
    void mapRows();
    int storageRow(int row) const { return m_mapped ? m_rowMap[std::size_t(row)] : row; }
    std::size_t cellIndex(int storage, int column) const
    {
        return std::size_t(storage) * m_columns.size() + std::size_t(column);
    }
    bool storedNull(std::size_t cell) const { return (m_nulls[cell >> 6] >> (cell & 63)) & 1u; }
    const std::uint32_t *ends() const { return reinterpret_cast<const std::uint32_t *>(m_ends.data()); }

    std::vector<ColumnInfo> m_columns;
    GrowingBuffer m_arena;
    GrowingBuffer m_ends; // end offset of each stored cell, as std::uint32_t
    std::vector<std::uint64_t> m_nulls;
    int m_storedRows = 0;

    bool m_mapped = false;
    std::vector<int> m_rowMap; // visible row -> storage row, once rows were inserted or removed
    std::unordered_map<std::uint64_t, std::optional<std::string>> m_edits; // storage cell -> value
};

// The error of a result that grew past `limitBytes`.
DataError resultMemoryLimitError(qint64 limitBytes);

// A sink that keeps the last result of a batch that had columns as a
// ResultSet (so "USE x" then a SELECT keeps the SELECT's rows).
class ResultSetBuilder : public ResultSink {
public:
    // A result whose cells would hold more than this many bytes of text and
    // offsets fails with DataError instead of exhausting memory (0: no limit).
    void setMemoryLimit(qint64 bytes) { m_limit = bytes; }

    void beginResult(const std::vector<ColumnInfo> &columns) override;
    void addRow(const CellView *cells, int count) override;
    void endResult() override;
    void rowsAffected(qint64 count) override { m_rowsAffected = count; }

    bool hasResult() const { return m_result != nullptr; }
    std::unique_ptr<ResultSet> take() { return std::move(m_result); }
    qint64 lastRowsAffected() const { return m_rowsAffected; }

private:
    std::unique_ptr<ResultSet> m_result;
    std::unique_ptr<ResultSet> m_current;
    qint64 m_rowsAffected = -1;
    qint64 m_limit = 0;
    qint64 m_bytes = 0; // held by m_current
};

} // namespace data

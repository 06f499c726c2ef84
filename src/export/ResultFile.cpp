#include "ResultFile.h"

#include "ExportError.h"
#include "PendingFile.h"
#include "SheetWriter.h"
#include "XlsxWriter.h"
#include "data/TextUtil.h"

#include <QFileInfo>

namespace exporting {

namespace {

constexpr int MinWidth = 40;
constexpr int MaxWidth = 400;
// Widths are measured on the first rows only: enough to see the data's
// shape, and no cost a row after that.
constexpr qint64 MeasuredRows = 1000;

} // namespace

int textWidth(std::string_view utf8)
{
    int units = 0;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0xE0) // three or four bytes: Chinese and the like
            units += 2;
        else if (c < 0x80 || c >= 0xC0) // one byte, or the lead of two
            units += 1;
    }
    return std::clamp(units * 8 + 10, MinWidth, MaxWidth);
}

ResultFile::ResultFile(const QString &path, Format format) : m_path(path), m_format(format) {}

ResultFile::~ResultFile() = default;

void ResultFile::beginResult(const std::vector<data::ColumnInfo> &columns)
{
    m_writer.reset();
    m_file = std::make_unique<PendingFile>(m_path);
    m_writer = makeWriter(m_format, m_file->path(), QFileInfo(m_path).completeBaseName());
    m_kinds.clear();
    m_widths.clear();
    m_cells.assign(columns.size(), Cell());
    std::vector<QByteArray> titles;
    titles.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        m_kinds.push_back(columns[c].kind);
        titles.push_back(columns[c].name.toUtf8());
        const std::string_view title(titles.back().constData(), std::size_t(titles.back().size()));
        m_widths.push_back(textWidth(title));
        m_cells[c].kind = title.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
        m_cells[c].bold = true;
        m_cells[c].text = title;
    }
    m_writer->writeRow(m_cells.data(), int(m_cells.size()));
    m_writer->freezeRows(1);
    for (Cell &c : m_cells)
        c.bold = false;
    m_rows = 0;
}

void ResultFile::addRow(const data::CellView *cells, int count)
{
    if (!m_writer)
        return;
    if (m_format == Format::Xlsx && m_rows + 1 >= XlsxWriter::MaxRows)
        throw ExportError(QStringLiteral("結果超過 Excel 工作表的 %1 列上限，請改用 CSV").arg(XlsxWriter::MaxRows));
    const std::size_t n = std::min(std::size_t(std::max(count, 0)), m_cells.size());
    const bool measure = m_rows < MeasuredRows;
    for (std::size_t c = 0; c < n; ++c) {
        Cell &cell = m_cells[c];
        cell.text = cells[c].isNull ? std::string_view() : cells[c].text();
        if (cell.text.empty())
            cell.kind = Cell::Kind::Empty;
        else if (m_kinds[c] == data::FieldKind::Numeric && data::parseNumber(cell.text, &cell.number))
            cell.kind = Cell::Kind::Number;
        else
            cell.kind = Cell::Kind::Text;
        if (measure)
            m_widths[c] = std::max(m_widths[c], textWidth(cell.text));
    }
    for (std::size_t c = n; c < m_cells.size(); ++c)
        m_cells[c] = Cell();
    m_writer->writeRow(m_cells.data(), int(m_cells.size()));
    ++m_rows;
}

void ResultFile::endResult()
{
    if (!m_writer)
        return;
    m_writer->setColumnWidths(m_widths);
    m_writer->finish();
    m_writer.reset();
    m_finished = std::move(m_file);
    m_finishedRows = m_rows;
}

void ResultFile::commit()
{
    if (!m_finished)
        throw ExportError(QStringLiteral("批次沒有傳回結果集，沒有寫入 %1").arg(m_path));
    m_finished->commit();
    m_finished.reset();
}

} // namespace exporting

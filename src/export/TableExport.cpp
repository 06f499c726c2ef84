#include "TableExport.h"

#include "CsvWriter.h"
#include "ExportError.h"
#include "PendingFile.h"
#include "XlsxWriter.h"

#include <QFileInfo>

namespace exporting {

namespace {

// The heading's block: caption and value pairs side by side, each pair four
// columns from the last, as many as the table is wide enough for.
struct HeadingBlock {
    std::vector<QByteArray> texts; // owns what the cells point at
    std::vector<std::vector<Cell>> rows;
};

HeadingBlock headingBlock(const Heading &heading, int columns)
{
    HeadingBlock block;
    if (heading.fields.empty())
        return block;
    std::vector<HeaderField> pairs;
    if (!heading.company.isEmpty())
        pairs.push_back({QStringLiteral("公司別"), heading.company});
    pairs.insert(pairs.end(), heading.fields.begin(), heading.fields.end());
    const int perRow = std::max(1, (columns + 1) / 4);
    block.texts.reserve(pairs.size() * 2 + 1);
    auto text = [&](const QString &s, bool bold) {
        block.texts.push_back(s.toUtf8());
        Cell c;
        c.kind = s.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
        c.bold = bold;
        c.text = std::string_view(block.texts.back().constData(), std::size_t(block.texts.back().size()));
        return c;
    };
    if (!heading.title.isEmpty())
        block.rows.push_back({text(heading.title, true)});
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const int slot = int(i) % perRow;
        if (slot == 0)
            block.rows.emplace_back();
        std::vector<Cell> &row = block.rows.back();
        row.resize(std::size_t(slot * 4 + 2));
        row[std::size_t(slot * 4)] = text(pairs[i].caption, true);
        row[std::size_t(slot * 4 + 1)] = text(pairs[i].value, false);
    }
    block.rows.emplace_back(); // a blank row before the lines
    return block;
}

} // namespace

std::optional<Format> formatForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    return std::nullopt;
}

std::unique_ptr<SheetWriter> makeWriter(Format format, const QString &path, const QString &sheetName)
{
    if (format == Format::Xlsx)
        return std::make_unique<XlsxWriter>(path, sheetName);
    return std::make_unique<CsvWriter>(path);
}

bool exportTable(const Table &table, const QString &path, Format format, const Progress &progress)
{
    const int columns = int(table.columns.size());
    const int rows = table.rowCount();
    const HeadingBlock block = headingBlock(table.heading, columns);
    if (format == Format::Xlsx && std::int64_t(block.rows.size()) + 1 + rows > XlsxWriter::MaxRows)
        throw ExportError(QStringLiteral("共 %1 筆，超過 Excel 工作表的 %2 列上限，請改用 CSV").arg(rows).arg(XlsxWriter::MaxRows));

    PendingFile file(path);
    const QString sheet = table.heading.title.isEmpty() ? QFileInfo(path).completeBaseName() : table.heading.title;
    std::unique_ptr<SheetWriter> writer = makeWriter(format, file.path(), sheet);

    std::vector<int> widths;
    widths.reserve(table.columns.size());
    for (const Column &c : table.columns)
        widths.push_back(c.width);
    writer->setColumnWidths(widths);
    for (const std::vector<Cell> &row : block.rows)
        writer->writeRow(row.data(), int(row.size()));

    std::vector<QByteArray> titleTexts;
    titleTexts.reserve(std::size_t(columns));
    std::vector<Cell> cells(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        titleTexts.push_back(shownTitle(table, c).toUtf8());
        cells[std::size_t(c)].kind = titleTexts.back().isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
        cells[std::size_t(c)].bold = true;
        cells[std::size_t(c)].text = std::string_view(titleTexts.back().constData(), std::size_t(titleTexts.back().size()));
    }
    writer->writeRow(cells.data(), columns);
    writer->freezeRows(int(block.rows.size()) + 1);

    for (int r = 0; r < rows; ++r) {
        if (progress && r % ProgressStep == 0 && !progress(r, rows))
            return false;
        for (int c = 0; c < columns; ++c)
            cells[std::size_t(c)] = table.cell(r, c);
        writer->writeRow(cells.data(), columns);
    }
    writer->finish();
    file.commit();
    if (progress)
        progress(rows, rows);
    return true;
}

} // namespace exporting

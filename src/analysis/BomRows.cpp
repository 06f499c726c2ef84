#include "BomRows.h"

#include "Quantity.h"
#include "data/ResultSet.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>

namespace analysis {

bool isBondedFlag(std::string_view flag)
{
    return flag == "Y" || flag == "y";
}

bool isBonded(const std::optional<QString> &flag)
{
    return flag && flag->compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

namespace {

struct KeyView {
    std::string_view item, date;
    bool operator==(const KeyView &) const = default;
};
struct KeyHash {
    std::size_t operator()(const KeyView &k) const noexcept
    {
        const std::size_t a = std::hash<std::string_view>()(k.item);
        return a ^ (std::hash<std::string_view>()(k.date) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

} // namespace

BomRows::BomRows(std::unique_ptr<data::ResultSet> result) : m_result(std::move(result))
{
    const data::ResultSet &r = *m_result;
    auto col = [&](const char *name) {
        const int c = r.columnIndex(QLatin1String(name));
        if (c < 0)
            throw std::runtime_error(std::string("BOM analysis result without column ") + name);
        return c;
    };
    const char *const names[ColumnCount] = {"MF001", "MF002", "MF003", "MF008", "MG002", "MG006",
                                            "MG007", "MC001", "MC002", "MC003", "MC004", "MC006"};
    for (int i = 0; i < ColumnCount; ++i)
        m_columns[i] = col(names[i]);
    const int kind = col("KIND"), mg003 = col("MG003"), mg005 = col("MG005"), sub001 = col("SUB_MF001"),
              sub008 = col("SUB_MF008"), anyHeader = col("ANY_HEADER"), anyUse = col("ANY_USE"),
              target = col("TARGET");

    auto flag = [&](int row, int c) {
        std::string_view v = r.utf8(row, c);
        while (!v.empty() && v.back() == ' ')
            v.remove_suffix(1);
        return v == "1";
    };
    std::unordered_map<KeyView, int, KeyHash> ids;
    auto header = [&](int row, int itemColumn, int dateColumn) {
        const KeyView key{r.utf8(row, itemColumn), r.utf8(row, dateColumn)};
        const auto [it, added] = ids.try_emplace(key, int(m_headers.size()));
        if (added) {
            Header h;
            h.row = row;
            h.owner = true;
            h.itemColumn = itemColumn;
            h.dateColumn = dateColumn;
            h.batch = batchDivisor(r.utf8(row, m_columns[MF002]), &h.batchAsOne);
            m_headers.push_back(h);
            m_linesOf.emplace_back();
            m_usesOf.emplace_back();
        }
        return it->second;
    };

    // The item's own header first, so that a line whose component it is finds it.
    for (int row = 0; row < r.rowCount(); ++row) {
        if (r.utf8(row, kind) != "I")
            continue;
        m_itemRow = row;
        if (!r.isNull(row, m_columns[MF001]))
            m_itemHeader = header(row, m_columns[MF001], m_columns[MF008]);
        m_itemHasHeader = flag(row, anyHeader);
        m_itemIsUsed = flag(row, anyUse);
    }
    m_lines.reserve(std::size_t(r.rowCount()));
    for (int row = 0; row < r.rowCount(); ++row) {
        if (row == m_itemRow)
            continue;
        Line line;
        line.row = row;
        line.owner = header(row, m_columns[MF001], m_columns[MF008]);
        line.actual = parseQuantity(r.utf8(row, mg003));
        line.applied = parseQuantity(r.utf8(row, mg005));
        line.componentHasHeader = flag(row, anyHeader);
        line.target = flag(row, target);
        line.itemFound = !r.isNull(row, m_columns[MC001]);
        m_lines.push_back(line);
    }
    // Components' headers: known once every owner is. One that owns no line
    // in force is known by the component's header columns alone.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        if (r.isNull(line.row, sub001))
            continue;
        const KeyView key{r.utf8(line.row, sub001), r.utf8(line.row, sub008)};
        auto it = ids.find(key);
        if (it == ids.end()) {
            it = ids.emplace(key, int(m_headers.size())).first;
            Header h;
            h.row = line.row;
            h.itemColumn = sub001;
            h.dateColumn = sub008;
            m_headers.push_back(h);
            m_linesOf.emplace_back();
            m_usesOf.emplace_back();
        }
        line.sub = it->second;
        m_usesOf[std::size_t(line.sub)].push_back(int(i));
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_linesOf[std::size_t(m_lines[i].owner)].push_back(int(i));
        if (m_lines[i].target)
            m_targetLines.push_back(int(i));
    }
    const int mg002 = m_columns[MG002];
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    auto before = [&](int a, int b) {
        const std::string_view x = r.utf8(m_lines[std::size_t(a)].row, mg002);
        const std::string_view y = r.utf8(m_lines[std::size_t(b)].row, mg002);
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            const int cx = lower(static_cast<unsigned char>(x[i])), cy = lower(static_cast<unsigned char>(y[i]));
            if (cx != cy)
                return cx < cy;
        }
        if (x.size() != y.size())
            return x.size() < y.size();
        return x < y;
    };
    for (std::vector<int> &lines : m_linesOf)
        if (lines.size() > 1)
            std::stable_sort(lines.begin(), lines.end(), before);
}

BomRows::~BomRows() = default;

std::string_view BomRows::bytes(int row, Column column) const
{
    return row < 0 ? std::string_view() : m_result->utf8(row, m_columns[column]);
}

bool BomRows::isNull(int row, Column column) const
{
    return row < 0 || m_result->isNull(row, m_columns[column]);
}

QString BomRows::text(int row, Column column) const
{
    return row < 0 ? QString() : m_result->text(row, m_columns[column]);
}

ItemData BomRows::itemAt(int row) const
{
    ItemData d;
    d.found = !isNull(row, MC001);
    d.number = text(row, MC001);
    d.name = text(row, MC002);
    d.size = text(row, MC003);
    d.unit = text(row, MC004);
    if (!isNull(row, MC006))
        d.bonded = text(row, MC006);
    return d;
}

ItemData BomRows::item() const
{
    return itemAt(m_itemRow);
}

QString BomRows::headerItem(int header) const
{
    const Header &h = m_headers[std::size_t(header)];
    return m_result->text(h.row, h.itemColumn);
}

QString BomRows::headerDate(int header) const
{
    const Header &h = m_headers[std::size_t(header)];
    return m_result->text(h.row, h.dateColumn);
}

QString BomRows::headerVersion(int header) const
{
    const Header &h = m_headers[std::size_t(header)];
    return h.owner ? text(h.row, MF003) : QString();
}

QString BomRows::headerBatch(int header) const
{
    const Header &h = m_headers[std::size_t(header)];
    return h.owner ? text(h.row, MF002) : QString();
}

QString BomRows::component(int line) const
{
    return text(m_lines[std::size_t(line)].row, MG002);
}

QString BomRows::from(int line) const
{
    return text(m_lines[std::size_t(line)].row, MG006);
}

QString BomRows::until(int line) const
{
    return text(m_lines[std::size_t(line)].row, MG007);
}

ItemData BomRows::lineItem(int line) const
{
    return itemAt(m_lines[std::size_t(line)].row);
}

} // namespace analysis

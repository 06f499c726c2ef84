#include "AnalysisTables.h"

#include "Quantity.h"
#include "data/ResultSet.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace analysis {

namespace {

using data::FieldKind;
constexpr auto Text = FieldKind::Text;
constexpr auto Numeric = FieldKind::Numeric;

std::unique_ptr<data::ResultSet> makeTable(std::initializer_list<std::pair<const char *, FieldKind>> columns)
{
    std::vector<data::ColumnInfo> info;
    for (const auto &[name, kind] : columns) {
        data::ColumnInfo c;
        c.name = QLatin1String(name);
        c.kind = kind;
        info.push_back(std::move(c));
    }
    return std::make_unique<data::ResultSet>(std::move(info));
}

// One row of cells, written as bytes: texts straight from the statement's
// result, numbers formatted into a buffer of the row's own. Lists of tens of
// thousands of rows are made without a QString.
class RowWriter {
public:
    explicit RowWriter(data::ResultSet &table) : m_table(table) { m_cells.reserve(16); }

    RowWriter &text(std::string_view bytes)
    {
        m_cells.push_back({bytes.data(), bytes.size(), false});
        return *this;
    }
    RowWriter &number(double value)
    {
        char *at = m_numbers[m_used++];
        return text(std::string_view(at, std::size_t(formatQuantity(value, at))));
    }
    RowWriter &integer(int value)
    {
        char *at = m_numbers[m_used++];
        return text(std::string_view(at, std::size_t(std::snprintf(at, QuantityChars, "%d", value))));
    }
    RowWriter &yesNo(bool on) { return text(on ? std::string_view("Y") : std::string_view("N")); }
    RowWriter &marks(Marks m)
    {
        auto it = m_marks.find(m);
        if (it == m_marks.end())
            it = m_marks.emplace(m, marksText(m).toStdString()).first;
        return text(it->second);
    }
    void end()
    {
        m_table.appendRow(m_cells.data(), int(m_cells.size()));
        m_cells.clear();
        m_used = 0;
    }

private:
    data::ResultSet &m_table;
    std::vector<data::CellView> m_cells;
    char m_numbers[8][QuantityChars];
    int m_used = 0;
    std::map<Marks, std::string> m_marks;
};

} // namespace

std::unique_ptr<data::ResultSet> explosionTable(const Explosion &explosion, double quantity)
{
    auto table = makeTable({{"LEVEL", Numeric}, {"ITEM", Text}, {"NAME", Text}, {"SIZE", Text}, {"UNIT", Text},
                            {"BONDED", Text}, {"PER_UNIT", Numeric}, {"ACTUAL", Numeric}, {"LOSS", Numeric},
                            {"VERSION", Text}, {"FROM", Text}, {"UNTIL", Text}, {"MARKS", Text}, {"QTY", Numeric}});
    const BomRows &rows = *explosion.rows;
    table->reserveRows(explosion.nodes.size(), explosion.nodes.size() * 64);
    RowWriter w(*table);
    for (const ExplosionNode &n : explosion.nodes) {
        const BomRows::Line &line = rows.lines()[std::size_t(n.line)];
        const int owner = rows.headers()[std::size_t(line.owner)].row;
        w.integer(n.level)
            .text(rows.bytes(line.row, BomRows::MG002))
            .text(rows.bytes(line.row, BomRows::MC002))
            .text(rows.bytes(line.row, BomRows::MC003))
            .text(rows.bytes(line.row, BomRows::MC004))
            .yesNo(isBondedFlag(rows.bytes(line.row, BomRows::MC006)))
            .number(n.perUnit)
            .number(quantity * n.actualPerUnit)
            .number(quantity * n.lossPerUnit())
            .text(rows.bytes(owner, BomRows::MF003))
            .text(rows.bytes(line.row, BomRows::MG006))
            .text(rows.bytes(line.row, BomRows::MG007))
            .marks(n.marks)
            .number(quantity * n.perUnit)
            .end();
    }
    return table;
}

std::unique_ptr<data::ResultSet> whereUsedTable(const WhereUsed &whereUsed)
{
    auto table = makeTable({{"ITEM", Text}, {"NAME", Text}, {"SIZE", Text}, {"UNIT", Text}, {"LEVEL", Numeric},
                            {"TOP", Text}, {"VERSION", Text}, {"DATE", Text}, {"MARKS", Text}, {"QTY", Numeric}});
    const BomRows &rows = *whereUsed.rows;
    RowWriter w(*table);
    for (const WhereUsedEntry &e : whereUsed.entries) {
        const int header = rows.headers()[std::size_t(e.header)].row;
        const int line = rows.lines()[std::size_t(e.someLine)].row;
        w.text(rows.bytes(header, BomRows::MF001))
            .text(rows.bytes(line, BomRows::MC002))
            .text(rows.bytes(line, BomRows::MC003))
            .text(rows.bytes(line, BomRows::MC004))
            .integer(e.level)
            .yesNo(e.top)
            .text(rows.bytes(header, BomRows::MF003))
            .text(rows.bytes(header, BomRows::MF008))
            .marks(e.marks)
            .number(e.perUnit)
            .end();
    }
    return table;
}

std::unique_ptr<data::ResultSet> usageTable(const Usage &usage, double quantity, bool bondedOnly)
{
    auto table = makeTable({{"ITEM", Text}, {"NAME", Text}, {"SIZE", Text}, {"UNIT", Text}, {"BONDED", Text},
                            {"PER_UNIT", Numeric}, {"ACTUAL", Numeric}, {"LOSS", Numeric}, {"MARKS", Text},
                            {"QTY", Numeric}});
    const BomRows &rows = *usage.rows;
    RowWriter w(*table);
    for (const UsageEntry &e : usage.entries) {
        if (bondedOnly && !e.bonded)
            continue;
        const int line = rows.lines()[std::size_t(e.line)].row;
        w.text(rows.bytes(line, e.found ? BomRows::MC001 : BomRows::MG002))
            .text(rows.bytes(line, BomRows::MC002))
            .text(rows.bytes(line, BomRows::MC003))
            .text(rows.bytes(line, BomRows::MC004))
            .yesNo(e.bonded)
            .number(e.perUnit)
            .number(quantity * e.actualPerUnit)
            .number(quantity * e.lossPerUnit())
            .marks(e.marks)
            .number(quantity * e.perUnit)
            .end();
    }
    return table;
}

const QList<ListColumn> &explosionLayout()
{
    static const QList<ListColumn> layout = {
        {QStringLiteral("ITEM"), QStringLiteral("元件品號"), Qt::AlignLeft, 180},
        {QStringLiteral("LEVEL"), QStringLiteral("階層"), Qt::AlignRight, 40},
        {QStringLiteral("NAME"), QStringLiteral("品名"), Qt::AlignLeft, 120},
        {QStringLiteral("SIZE"), QStringLiteral("規格"), Qt::AlignLeft, 130},
        {QStringLiteral("UNIT"), QStringLiteral("單位"), Qt::AlignLeft, 40},
        {QStringLiteral("BONDED"), QStringLiteral("保稅品"), Qt::AlignCenter, 50},
        {QStringLiteral("PER_UNIT"), QStringLiteral("單位用量"), Qt::AlignRight, 80},
        {QStringLiteral("QTY"), QStringLiteral("需求數量"), Qt::AlignRight, 80},
        {QStringLiteral("ACTUAL"), QStringLiteral("實用數量"), Qt::AlignRight, 80},
        {QStringLiteral("LOSS"), QStringLiteral("損耗數量"), Qt::AlignRight, 80},
        {QStringLiteral("VERSION"), QStringLiteral("版次"), Qt::AlignCenter, 40},
        {QStringLiteral("FROM"), QStringLiteral("生效日期"), Qt::AlignCenter, 80},
        {QStringLiteral("UNTIL"), QStringLiteral("失效日期"), Qt::AlignCenter, 80},
        {QStringLiteral("MARKS"), QStringLiteral("註記"), Qt::AlignLeft, 140},
    };
    return layout;
}

const QList<ListColumn> &whereUsedLayout()
{
    static const QList<ListColumn> layout = {
        {QStringLiteral("ITEM"), QStringLiteral("主件品號"), Qt::AlignLeft, 120},
        {QStringLiteral("NAME"), QStringLiteral("品名"), Qt::AlignLeft, 130},
        {QStringLiteral("SIZE"), QStringLiteral("規格"), Qt::AlignLeft, 150},
        {QStringLiteral("UNIT"), QStringLiteral("單位"), Qt::AlignLeft, 40},
        {QStringLiteral("LEVEL"), QStringLiteral("階層"), Qt::AlignRight, 40},
        {QStringLiteral("TOP"), QStringLiteral("最上階"), Qt::AlignCenter, 50},
        {QStringLiteral("VERSION"), QStringLiteral("版次"), Qt::AlignCenter, 40},
        {QStringLiteral("DATE"), QStringLiteral("生效日期"), Qt::AlignCenter, 80},
        {QStringLiteral("QTY"), QStringLiteral("單位用量"), Qt::AlignRight, 90},
        {QStringLiteral("MARKS"), QStringLiteral("註記"), Qt::AlignLeft, 150},
    };
    return layout;
}

const QList<ListColumn> &usageLayout()
{
    static const QList<ListColumn> layout = {
        {QStringLiteral("ITEM"), QStringLiteral("元件品號"), Qt::AlignLeft, 120},
        {QStringLiteral("NAME"), QStringLiteral("品名"), Qt::AlignLeft, 130},
        {QStringLiteral("SIZE"), QStringLiteral("規格"), Qt::AlignLeft, 150},
        {QStringLiteral("UNIT"), QStringLiteral("單位"), Qt::AlignLeft, 40},
        {QStringLiteral("BONDED"), QStringLiteral("保稅品"), Qt::AlignCenter, 50},
        {QStringLiteral("PER_UNIT"), QStringLiteral("單位用量"), Qt::AlignRight, 80},
        {QStringLiteral("QTY"), QStringLiteral("耗用總量"), Qt::AlignRight, 90},
        {QStringLiteral("ACTUAL"), QStringLiteral("實用數量"), Qt::AlignRight, 80},
        {QStringLiteral("LOSS"), QStringLiteral("損耗數量"), Qt::AlignRight, 80},
        {QStringLiteral("MARKS"), QStringLiteral("註記"), Qt::AlignLeft, 150},
    };
    return layout;
}

} // namespace analysis

#pragma once

#include "data/ResultSet.h"

#include <QStringList>

// Writes what a batch produced as lines of text: "columns: a:N b:T" for
// each result (N numeric, T text), one line a row with cells joined by "|"
// (NULL for null), and "count: N" for a statement without rows.
class Recorder : public data::ResultSink {
public:
    void beginResult(const std::vector<data::ColumnInfo> &columns) override
    {
        QStringList parts;
        for (const data::ColumnInfo &c : columns)
            parts << c.name + (c.kind == data::FieldKind::Numeric ? QLatin1String(":N") : QLatin1String(":T"));
        lines << QStringLiteral("columns: ") + parts.join(QLatin1Char(' '));
    }
    void addRow(const data::CellView *cells, int count) override
    {
        ++rows;
        if (!keepRows)
            return;
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << (cells[i].isNull ? QStringLiteral("NULL")
                                      : QString::fromUtf8(cells[i].data, qsizetype(cells[i].size)));
        lines << parts.join(QLatin1Char('|'));
    }
    void endResult() override {}
    void rowsAffected(qint64 count) override { lines << QStringLiteral("count: %1").arg(count); }

    QStringList lines;
    qint64 rows = 0;
    bool keepRows = true;
};

#pragma once

#include "Explosion.h"
#include "Usage.h"
#include "WhereUsed.h"

#include <QList>
#include <QString>
#include <Qt>

#include <memory>

namespace data {
class ResultSet;
}

namespace analysis {

// The three lists as results: one row a line, quantities as numbers, the
// quantity last. The command line prints them, the window shows them and
// its copy, export and print take them as they take any grid's result.
//
//   explosion  LEVEL ITEM NAME SIZE UNIT BONDED PER_UNIT ACTUAL LOSS VERSION FROM UNTIL MARKS QTY
//              (depth first; ACTUAL, LOSS and QTY for `quantity` units of the top item)
//   where-used ITEM NAME SIZE UNIT LEVEL TOP VERSION DATE MARKS QTY
//              (QTY: the component per unit of that item)
//   usage      ITEM NAME SIZE UNIT BONDED PER_UNIT ACTUAL LOSS MARKS QTY
//              (ACTUAL, LOSS and QTY for `quantity` units)
// BONDED and TOP are "Y" or "N".
std::unique_ptr<data::ResultSet> explosionTable(const Explosion &explosion, double quantity);
std::unique_ptr<data::ResultSet> whereUsedTable(const WhereUsed &whereUsed);
std::unique_ptr<data::ResultSet> usageTable(const Usage &usage, double quantity, bool bondedOnly = false);

// How the window shows a list: its columns in screen order, by field name.
struct ListColumn {
    QString field;
    QString title;
    Qt::Alignment alignment;
    int width;
};
const QList<ListColumn> &explosionLayout();
const QList<ListColumn> &whereUsedLayout();
const QList<ListColumn> &usageLayout();

} // namespace analysis

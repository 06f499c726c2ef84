#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The statements and column layouts of the BOM window, as pure functions so
// that they can be checked line by line. Every value that comes from the user
// or from stored data enters a statement only as a SQL string literal.
namespace bom {

// Company list of the system database, one line.
QStringList companyListStatement();
// The company list restricted to one company code.
QStringList currentCompanyStatement(const QString &companyCode);
// The company list restricted to one short name (MB002).
QStringList companyByShortNameStatement(const QString &shortName);

// The search context the Query command hands to the search dialog.
QString queryTables();
QString queryFields(); // the browse select list: eleven columns and the source text
QString queryKeyPrefix();

// The Add command's fixed header query.
QStringList addStatement();

// The BOM detail of one header; the two restriction lines only when both
// keys are non-empty.
QStringList detailStatement(const QString &selectedItem, const QString &selectedDate);

// One grid column of a layout table.
struct LayoutColumn {
    QString field;
    QString title;
    Qt::Alignment alignment;
    int width;
};

// The detail grid's eleven columns and the browse grid's twelve, left to right.
const QList<LayoutColumn> &detailLayout();
const QList<LayoutColumn> &browseLayout();

// Positions the painting addresses: the bonded flag in each grid.
inline constexpr int DetailFlagColumn = 7; // MD006
inline constexpr int BrowseFlagColumn = 9; // MC006

} // namespace bom

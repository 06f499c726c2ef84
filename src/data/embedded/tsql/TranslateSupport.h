#pragma once

// Shared by the translator's files; not part of its interface.

#include "Collations.h"
#include "Translator.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <vector>

namespace data::tsql {

// The tables a query's names resolve against, with the scope of the query
// around it for correlated references.
struct Scope {
    struct Table {
        QString exposed;     // the name columns are qualified with
        QStringList names;   // database, schema, name when it is a named table without alias
        QString sqlAlias;
        std::vector<ColumnMeta> columns;
    };
    std::vector<Table> tables;
    Scope *parent = nullptr;
};

// The collation clause the translator puts on text comparisons and sorts.
inline const QString kCollate = QStringLiteral(" COLLATE \"TSQL_CI\"");

// Arguments of one multi-argument QString::arg call. Chained arg() calls
// would scan text already substituted (user literals holding "%1") again.
inline QString S(const QString &s) { return s; }
template <class T>
inline std::enable_if_t<std::is_integral_v<T>, QString> S(T v) { return QString::number(v); }

// " COLLATE ..." for a collation of Collations.h.
inline QString collateClause(int collation, bool codePage)
{
    if (collation == kDefaultCollation)
        return kCollate;
    return QStringLiteral(" COLLATE \"") + QString::fromLatin1(sqliteCollation(collation, codePage)) + QLatin1Char('"');
}

// The collation a value of this type sorts under.
inline QString collateClause(const SqlType &t)
{
    return collateClause(t.label == SqlType::Label::None ? kDefaultCollation : t.collation, !t.unicode);
}

// "(sql) COLLATE ..." for a value the collation orders.
inline QString collated(const TypedSql &t)
{
    return collatable(t.type) ? QLatin1Char('(') + t.sql + QLatin1Char(')') + collateClause(t.type) : t.sql;
}

// A second table of the same exposed name in one FROM is the server's error 1013.
void checkExposedName(const Scope &scope, const QString &exposed, int line);

// Whether a query, a select core or an expression names the table
// (one-part name) anywhere, subqueries included (TranslateCommonTables.cpp).
bool queryReferences(const QueryExpr &q, const QString &name);
bool coreReferences(const SelectCore &core, const QString &name);

// The text of a string literal as the translator writes it ('...', and the
// values of variables), or nothing for any other SQL (TranslateConvert.cpp).
std::optional<QString> literalText(const QString &sql);

// Error 8133: CASE (or IIF) whose every result is the NULL constant. The
// server's text names the CASE by another word; callers go by the number.
inline const QString kAllResultsNull = QStringLiteral(
    "At least one of the result expressions in a CASE expression must be an expression other than the NULL constant.");

// Whether an expression holds a subquery (TranslateQuery.cpp).
bool containsSubquery(const Expr &e);
// An aggregate of this query (not of a subquery's) somewhere in e.
bool containsAggregate(const Expr &e);

// COUNT, SUM and the other aggregates (TranslateFunctions.cpp).
bool isAggregateFunction(const QString &name);

} // namespace data::tsql

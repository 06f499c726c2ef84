#pragma once

#include "Ast.h"
#include "DepthGuard.h"
#include "SqlType.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace data::tsql {

struct Token;

struct ColumnMeta {
    QString name;
    SqlType type;
    QString baseTable;
    QString baseColumn;
    QString sqlName; // how the emitted SQL refers to it
};

struct TableMeta {
    QString schema; // SQLite schema name the table lives in
    QString name;   // as stored
    QString database;
    std::vector<ColumnMeta> columns;
};

// Name resolution against the databases of a session.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Empty database: the current one. Returns nothing when the table (or
    // its database) does not exist.
    virtual std::optional<TableMeta> findTable(const QString &database, const QString &table) = 0;
    // The SQLite schema that holds a database (attaching it); nothing when
    // there is no such database.
    virtual std::optional<QString> schemaOf(const QString &database) = 0;
};

struct Variable {
    QByteArray literal; // SQL for its current value
    SqlType type;
};

struct SessionValues {
    qint64 rowCount = 0;
    int tranCount = 0;
    QHash<QString, Variable> *variables = nullptr; // keyed by lower-case name
    int dateOrder = 0; // SET DATEFORMAT (runtime::DateOrder), mdy
    int dateFirst = 7; // SET DATEFIRST, Sunday
};

struct TranslatedQuery {
    QByteArray sql;
    std::vector<ColumnMeta> columns;
};

// One translated value: its SQLite SQL and what the translator knows of it.
struct TypedSql {
    QString sql;
    SqlType type;
    QString baseTable, baseColumn;
    bool column = false; // a plain column reference
    // Emitted as "(a op b)" by a left-associative operator of this group
    // (1: + -, 2: * /, 3: ||): a chain continues without nesting.
    int chain = 0;
    QString chainSql; // the chain's "(a op b)" before any range check
};

struct Scope; // the tables a query's names resolve against (TranslateSupport.h)

// Turns statements of the dialect into SQLite SQL with the server's
// meaning. Throws DataError for unknown names and unsupported forms.
// Queries and FROM lists are translated in TranslateQuery.cpp, expressions
// and conditions in TranslateExpr.cpp, built-in functions in
// TranslateFunctions.cpp, statements that change data or tables in
// TranslateChanges.cpp.
class Translator {
public:
    Translator(Catalog &catalog, const std::vector<Token> *tokens, SessionValues values);

    TranslatedQuery query(const QueryExpr &q);
    // SELECT ... INTO table: the table made from the query's columns, and
    // the statement that fills it.
    struct SelectInto {
        QByteArray create;
        QByteArray insert;
    };
    SelectInto selectInto(const QueryExpr &q);
    // SELECT CASE WHEN cond THEN 1 ELSE 0 END
    QByteArray conditionProbe(const Expr &condition);
    // SELECT expr, for variables; converted to the declared type when given.
    TranslatedQuery scalar(const Expr &e, const SqlType *declared = nullptr);
    QByteArray insert(const InsertStmt &s);
    QByteArray update(const UpdateStmt &s);
    QByteArray remove(const DeleteStmt &s);
    // TRUNCATE TABLE: every row, not counted.
    QByteArray truncate(const TruncateStmt &s);
    QByteArray createTable(const CreateTableStmt &s);
    // Keys on text columns are unique under the collation, as on the
    // server: one unique index for each, run after the table exists.
    std::vector<QByteArray> keyIndexes(const CreateTableStmt &s);
    QByteArray dropTable(const DropTableStmt &s, bool *missing);
    QByteArray createIndex(const CreateIndexStmt &s);
    QByteArray dropIndex(const DropIndexStmt &s);

    // Resolves a table name as written; throws 208 when it does not exist.
    TableMeta table(const QStringList &parts, int line);

private:
    friend class FunctionCall;

    struct CoreOut {
        QString sql;
        std::vector<ColumnMeta> columns;
        QStringList outSql; // select-list expressions, for ORDER BY
    };
    // Columns used outside aggregates, for the check of grouped queries.
    struct GroupRef {
        QString sql;
        QString display; // table.column as the server names it
    };

    TranslatedQuery queryIn(const QueryExpr &q, Scope *outer);
    TranslatedQuery queryBody(const QueryExpr &q, Scope *outer);
    QString commonTableReference(std::size_t index, const TableRef &ref, Scope &scope);
    QString recursiveReference(std::size_t index, const QString &alias, int line, Scope &scope);
    void translateRecursive(std::size_t index, int line);
    // compound: a term of UNION, EXCEPT or INTERSECT, whose columns the
    // operator compares.
    CoreOut core(const SelectCore &s, Scope *outer, const std::vector<OrderItem> *orderBy, bool compound = false);
    QString fromItem(const TableRef &ref, Scope &scope);
    // STRING_SPLIT in a FROM list (TranslateTextFunctions.cpp).
    QString tableFunction(const TableRef &ref, Scope &scope);
    QString derivedTable(const QueryExpr &query, const QString &alias, const QStringList &columnAliases, int line,
                         Scope &scope);
    QString deleteFrom(const QStringList &table, const Expr *where, int line);
    TypedSql expr(const Expr &e, Scope &scope);
    TypedSql literal(const Expr &e);
    TypedSql variable(const Expr &e);
    QString condition(const Expr &e, Scope &scope);
    QString compare(const QString &op, const TypedSql &l, const TypedSql &r);
    // The collation two texts compare under; the server's error 468 where they conflict.
    SqlType comparisonCollation(const SqlType &a, const SqlType &b, const QString &operation);
    TypedSql collate(const Expr &e, Scope &scope);
    TypedSql arith(const QString &op, const TypedSql &l, const TypedSql &r, const Expr &at);
    TypedSql column(const Expr &e, Scope &scope);
    TypedSql function(const Expr &e, Scope &scope);
    TypedSql cast(const Expr &e, Scope &scope);
    // CAST of a translated value: style of CONVERT or -1; explicit for CAST
    // and CONVERT (the errors differ), quiet for TRY_CAST and TRY_CONVERT.
    TypedSql castValue(const TypedSql &v, const SqlType &target, int style, bool explicitCast, bool quiet, int line);
    // A value given to a variable or taking another's type (ISNULL): cut
    // to its length, rounded to its scale, checked against its range.
    TypedSql assign(const TypedSql &v, const SqlType &target, int line);
    // The implicit conversion of a value to a type: comparisons, CASE,
    // COALESCE and the other places data type precedence decides.
    TypedSql convertTo(const TypedSql &v, const SqlType &target, int line);
    // To a date type: style of CONVERT or -1; explicit for CAST and CONVERT,
    // quiet for TRY_CAST and TRY_CONVERT.
    TypedSql toDateType(const TypedSql &v, const SqlType &target, int style, bool explicitCast, bool quiet, int line);
    // + and - with datetime and smalldatetime; the errors of the other date types.
    TypedSql dateArith(int code, const TypedSql &l, const TypedSql &r, const Expr &at);
    TypedSql caseExpr(const Expr &e, Scope &scope);
    TypedSql subqueryValue(const Expr &e, Scope &scope);
    // A query inside an expression (IN, ANY, EXISTS, a value): ORDER BY
    // only with TOP or OFFSET (1033).
    TranslatedQuery subquery(const QueryExpr &q, Scope *outer, int line);
    // The subquery of e taken as a value or compared with one: one column
    // only (116).
    TranslatedQuery oneColumnSubquery(const Expr &e, Scope &scope);
    QString asText(const TypedSql &t);
    QString asNumber(const TypedSql &t, const SqlType &target);
    // The row count of TOP, OFFSET or FETCH: a whole number (1060, 10743),
    // and one out of its range fails when the statement runs (1014, 10742,
    // 10744) rather than meaning all rows.
    enum class RowCount { Top, Offset, Fetch };
    QString rowCount(const Expr &e, RowCount use);
    QString storeValue(const TypedSql &value, const SqlType &column);
    QString tableSql(const TableMeta &t) const;
    // GETDATE() of the statement: one value however often it is called.
    QDateTime now();

    [[noreturn]] void fail(int number, const QString &message, int line) const;
    // WHERE takes no aggregate of its own query (147).
    void refuseAggregateInWhere(const Expr &where) const;
    // One more level of expression nesting; refused past the server's limit.
    [[nodiscard]] DepthGuard enter(const Expr &e);
    int lineOfToken(int token) const;

    const Scope *m_groupScope = nullptr;
    std::vector<GroupRef> *m_groupRefs = nullptr;
    int m_aggregateDepth = 0;
    int m_exprDepth = 0; // recursion guard for deep expression trees
    int m_line = 1;      // of the expression being translated, for errors found below it
    int m_caseDepth = 0; // CASE within CASE: the server takes ten levels
    int m_notDepth = 0;  // conditions under a NOT, where unknown and false differ
    QDateTime m_now;

    // A common table of the statement. A recursive one becomes a table of
    // the emitted SQL's WITH RECURSIVE; the others are inlined where used.
    struct CommonEntry {
        const CommonTable *table = nullptr;
        bool recursive = false;
        bool expanding = false;  // its own definition is being translated
        int emitted = -1;        // recursive: its index in m_recursive
    };
    struct RecursiveTable {
        QString sqlName;
        std::vector<ColumnMeta> columns; // as the anchor members give them
        QString definition;              // "name"("c1", ..., "lvl") AS (...)
        QString selfAlias;               // the reference of the member being translated
    };
    std::vector<CommonEntry> m_with;
    std::size_t m_withVisible = 0;       // a common table sees itself and those before it
    std::vector<RecursiveTable> m_recursive;
    std::vector<int> m_recursiveOrder;   // definitions in the order they were completed
    int m_maxRecursion = 100;
    // An extra last column for the select core about to be translated: the
    // recursion level of a recursive common table's member.
    std::function<QString()> m_extraColumn;

    Catalog &m_catalog;
    const std::vector<Token> *m_tokens;
    SessionValues m_values;
    int m_aliasCounter = 0;
    bool m_intoAllowed = false; // the first select core of SELECT ... INTO
};

QString quoteName(const QString &name);
QString quoteString(const QString &value);

} // namespace data::tsql

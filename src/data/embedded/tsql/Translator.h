#pragma once

#include "Ast.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace data::tsql {

// A value's type as the translator knows it before running. Unknown is a
// column declared without a usable type (data written by other tools):
// such values are dispatched by their stored type at run time.
struct SqlType {
    enum class Base { Unknown, Null, Text, Int, BigInt, Numeric, Float, Date, DateTime, Bit };
    Base base = Base::Unknown;
    bool unicode = false;
    bool fixed = false;   // char / nchar
    int length = -1;      // characters (or bytes for varchar); -1 unlimited
    int precision = 18;
    int scale = -1;       // Numeric: places; -1 when unknown

    bool isText() const { return base == Base::Text; }
    bool isNumber() const
    {
        return base == Base::Int || base == Base::BigInt || base == Base::Numeric || base == Base::Float
               || base == Base::Bit;
    }
    bool isDate() const { return base == Base::Date || base == Base::DateTime; }
    static SqlType text(bool unicode = false, int length = -1)
    {
        SqlType t;
        t.base = Base::Text;
        t.unicode = unicode;
        t.length = length;
        return t;
    }
    static SqlType of(Base b)
    {
        SqlType t;
        t.base = b;
        if (b == Base::Int) {
            t.precision = 10;
            t.scale = 0;
        } else if (b == Base::BigInt) {
            t.precision = 19;
            t.scale = 0;
        }
        return t;
    }
};

// From a declared column type as any SQLite tool may have written it.
SqlType typeFromDeclared(const QString &declared);
// From a type written in the dialect (CAST, CREATE TABLE). Returns false for
// a type the engine does not know.
bool typeFromName(const TypeName &name, SqlType *out);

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
};

struct TranslatedQuery {
    QByteArray sql;
    std::vector<ColumnMeta> columns;
};

// Turns statements of the dialect into SQLite SQL with the server's
// meaning. Throws DataError for unknown names and unsupported forms.
class Translator {
public:
    Translator(Catalog &catalog, const std::vector<struct Token> *tokens, SessionValues values);

    TranslatedQuery query(const QueryExpr &q);
    // SELECT CASE WHEN cond THEN 1 ELSE 0 END
    QByteArray conditionProbe(const Expr &condition);
    // SELECT expr, for variables
    TranslatedQuery scalar(const Expr &e);
    QByteArray insert(const Stmt &s);
    QByteArray update(const Stmt &s);
    QByteArray remove(const Stmt &s);
    QByteArray createTable(const Stmt &s);
    // Keys on text columns are unique under the collation, as on the
    // server: one unique index for each, run after the table exists.
    std::vector<QByteArray> keyIndexes(const Stmt &s);
    QByteArray dropTable(const Stmt &s, bool *missing);
    QByteArray createIndex(const Stmt &s);
    QByteArray dropIndex(const Stmt &s);

    // Resolves a table name as written; throws 208 when it does not exist.
    TableMeta table(const QStringList &parts, int line);

private:
    struct Scope;
    struct Tx {
        QString sql;
        SqlType type;
        QString baseTable, baseColumn;
        bool column = false; // a plain column reference
        // Emitted as "(a op b)" by a left-associative operator of this
        // group (1: + -, 2: * /, 3: ||): a chain continues without nesting.
        int chain = 0;
        QString chainSql; // the chain's "(a op b)" before any range check
    };

    struct CoreOut {
        QString sql;
        std::vector<ColumnMeta> columns;
        QStringList outSql; // select-list expressions, for ORDER BY
    };

    TranslatedQuery queryIn(const QueryExpr &q, Scope *outer);
    CoreOut core(const SelectCore &s, Scope *outer, const std::vector<OrderItem> *orderBy);
    QString fromItem(const TableRef &ref, Scope &scope);
    Tx expr(const Expr &e, Scope &scope);
    QString condition(const Expr &e, Scope &scope);
    QString compare(const QString &op, const Tx &l, const Tx &r);
    Tx arith(const QString &op, const Tx &l, const Tx &r, const Expr &at);
    Tx column(const Expr &e, Scope &scope);
    Tx function(const Expr &e, Scope &scope);
    Tx cast(const Expr &e, Scope &scope);
    Tx caseExpr(const Expr &e, Scope &scope);
    Tx subqueryValue(const Expr &e, Scope &scope);
    QString asText(const Tx &t);
    QString asNumber(const Tx &t, const SqlType &target);
    QString storeValue(const QString &valueSql, const SqlType &column);
    QString tableSql(const TableMeta &t) const;

    [[noreturn]] void fail(int number, const QString &message, int line) const;

    // Columns used outside aggregates, for the check of grouped queries.
    struct GroupRef {
        QString sql;
        QString display; // table.column as the server names it
    };
    const Scope *m_groupScope = nullptr;
    std::vector<GroupRef> *m_groupRefs = nullptr;
    int m_aggregateDepth = 0;
    int m_exprDepth = 0; // recursion guard for deep expression trees
    struct DepthGuard {
        int &depth;
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        DepthGuard(const DepthGuard &) = delete;
        ~DepthGuard() { --depth; }
    };
    DepthGuard enter(const Expr &e);
    QString m_now;       // GETDATE() of the statement
    // Common tables in force, innermost last; the flag marks one being expanded.
    std::vector<std::pair<const CommonTable *, bool>> m_with;

    Catalog &m_catalog;
    const std::vector<struct Token> *m_tokens;
    SessionValues m_values;
    int m_aliasCounter = 0;
};

QString quoteName(const QString &name);
QString quoteString(const QString &value);

} // namespace data::tsql

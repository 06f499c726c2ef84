#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace data::tsql {

struct Expr;
struct QueryExpr;
struct Stmt;
using ExprPtr = std::shared_ptr<Expr>;
using QueryPtr = std::shared_ptr<QueryExpr>;
using StmtPtr = std::shared_ptr<Stmt>;

// A type as written in CAST, CONVERT and column definitions.
struct TypeName {
    QString name;        // lower case: varchar, int, decimal ...
    int length = -1;     // -1: not given; -2: max
    int precision = -1;
    int scale = -1;
    bool given = false;
};

struct Expr {
    enum class Kind {
        // values
        Null, Integer, Decimal, Float, String, Column, Variable, Star,
        Unary,     // text: "-", "+", "~"
        Binary,    // text: + - * / % & | ^
        Function,  // text: name as written; args; distinct
        Cast,      // CAST / CONVERT: type, args[0] value, args[1] style (CONVERT)
        Case,      // args: [operand?] (when, then)* [else]; see hasOperand / hasElse
        Subquery,  // scalar subquery
        DatePart,  // the unit keyword of DATEADD and friends, text holds it
        // search conditions
        Compare,   // text: = <> != < > <= >= !< !>
        And, Or, Not,
        Like,      // args: value, pattern [, escape]; negated
        Between,   // args: value, low, high; negated
        IsNull,    // negated
        InList,    // args[0] value, rest the list; negated
        InQuery,   // args[0] value, query; negated
        Exists,    // query
    };
    Kind kind = Kind::Null;
    QString text;
    QStringList names;   // Column: the parts as written (1 to 4)
    std::vector<ExprPtr> args;
    QueryPtr query;
    TypeName type;
    bool negated = false;
    bool distinct = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool unicode = false; // N'...'
    int token = 0;        // index of the first token, for messages
    int line = 1;

    Expr() = default;
    Expr(const Expr &) = delete;
    Expr &operator=(const Expr &) = delete;
    // Long chains (a + b + c ...) make deep trees: release them without
    // recursing once per level.
    ~Expr()
    {
        std::vector<ExprPtr> stack;
        auto take = [&stack](std::vector<ExprPtr> &from) {
            for (ExprPtr &a : from)
                if (a && a.use_count() == 1)
                    stack.push_back(std::move(a));
        };
        take(args);
        while (!stack.empty()) {
            ExprPtr e = std::move(stack.back());
            stack.pop_back();
            take(e->args);
        }
    }
};

struct SelectItem {
    ExprPtr expr;          // null for a star
    bool star = false;
    QStringList starQualifier; // t.* : the qualifier parts
    QString alias;
    bool hasAlias = false;
};

struct TableRef;
using TableRefPtr = std::shared_ptr<TableRef>;

struct TableRef {
    enum class Kind { Named, Derived, Values, Join };
    Kind kind = Kind::Named;
    QStringList name;      // Named: parts as written (1 to 3, or 4)
    QString alias;
    bool hasAlias = false;
    QStringList columnAliases;
    QueryPtr query;        // Derived
    std::vector<std::vector<ExprPtr>> rows; // Values
    // Join
    QString joinType;      // INNER, LEFT, RIGHT, FULL, CROSS
    TableRefPtr left, right;
    ExprPtr on;
    int token = 0;
    int line = 1;
};

struct SelectCore {
    bool distinct = false;
    ExprPtr top;
    bool topPercent = false;
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    QStringList into; // SELECT ... INTO table
    int token = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct CommonTable {
    QString name;
    QStringList columns;
    QueryPtr query;
};

struct QueryExpr {
    std::vector<CommonTable> with; // WITH name AS (...) before the query
    std::vector<SelectCore> terms;
    std::vector<QString> ops; // between terms: UNION, UNION ALL, EXCEPT, INTERSECT
    std::vector<OrderItem> orderBy;
    ExprPtr offset; // ORDER BY ... OFFSET n ROWS
    ExprPtr fetch;  // FETCH NEXT m ROWS ONLY
    int token = 0;
    int line = 1;
};

struct ColumnDef {
    QString name;
    TypeName type;
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    bool identity = false;
    ExprPtr defaultValue;
};

struct Assignment {
    QStringList column;
    ExprPtr value;
};

struct Stmt {
    enum class Kind {
        Select, Use, Insert, Update, Delete, CreateTable, DropTable, CreateIndex, DropIndex,
        Begin, Commit, Rollback, SetOption, If, Block, Raiserror, Print, Declare, SetVariable,
        Truncate,
    };
    Kind kind = Kind::Select;
    int line = 1;
    int token = 0;
    QueryPtr query;                 // Select; Insert ... SELECT
    QString name;                   // Use: database; SetOption: option; index name
    QStringList table;              // target table parts
    QString tableAlias;
    QStringList columns;            // Insert column list; CreateIndex columns
    std::vector<std::vector<ExprPtr>> rows; // Insert VALUES
    bool defaultValues = false;
    std::vector<Assignment> assignments; // Update SET
    std::vector<TableRefPtr> from;  // Update / Delete FROM
    ExprPtr where;
    ExprPtr condition;              // If
    std::vector<StmtPtr> body;      // If: [then, else?]; Block
    std::vector<ColumnDef> columnDefs;
    QStringList primaryKey;         // table constraint
    std::vector<QStringList> uniqueKeys;
    bool ifExists = false;
    bool unique = false;            // CreateIndex
    bool on = false;                // SetOption value
    std::vector<ExprPtr> args;      // Raiserror, Print
    ExprPtr top;
};

struct Batch {
    std::vector<StmtPtr> statements;
};

} // namespace data::tsql

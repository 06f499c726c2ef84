#include "Translator.h"

#include "Lexer.h"
#include "Runtime.h"
#include "data/DataError.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace data::tsql {

using Base = SqlType::Base;

namespace {

// Arguments of one multi-argument QString::arg call. Chained arg() calls
// would scan text already substituted (user literals holding "%1") again.
inline QString S(const QString &s) { return s; }
template <class T>
inline std::enable_if_t<std::is_integral_v<T>, QString> S(T v) { return QString::number(v); }

// Text, and values of undeclared type (text or numbers): the collation
// orders the text among them and leaves numbers alone.
bool collatable(const SqlType &t)
{
    return t.isText() || t.base == SqlType::Base::Unknown;
}

const QString kCollate = QStringLiteral(" COLLATE \"TSQL_CI\"");

bool isTextType(const QString &n)
{
    static const char *const names[] = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname",
                                        "character", "clob", "string", "varchar2", "nvarchar2"};
    for (const char *x : names)
        if (n == QLatin1String(x))
            return true;
    return false;
}

int targetCode(const SqlType &t)
{
    switch (t.base) {
    case Base::Int:
    case Base::Bit: return 0;
    case Base::BigInt: return 1;
    case Base::Numeric: return 2;
    default: return 3;
    }
}

SqlType numericType(int p, int s)
{
    SqlType t;
    t.base = Base::Numeric;
    if (p > 38) {
        const int d = p - 38;
        s = std::max(s - d, std::min(s, 6));
        p = 38;
    }
    t.precision = p;
    t.scale = s;
    return t;
}

// Precision and scale of an exact number for decimal arithmetic.
void exactShape(const SqlType &t, int *p, int *s)
{
    switch (t.base) {
    case Base::Int: *p = t.precision > 0 && t.precision < 10 ? t.precision : 10; *s = 0; break;
    case Base::Bit: *p = 1; *s = 0; break;
    case Base::BigInt: *p = 19; *s = 0; break;
    default: *p = t.precision > 0 ? t.precision : 18; *s = std::max(t.scale, 0); break;
    }
}

int rank(const SqlType &t)
{
    // data type precedence, higher wins
    switch (t.base) {
    case Base::DateTime: return 9;
    case Base::Date: return 8;
    case Base::Float: return 7;
    case Base::Numeric: return 6;
    case Base::BigInt: return 5;
    case Base::Int: return 4;
    case Base::Bit: return 3;
    case Base::Text: return 2;
    case Base::Unknown: return 1;
    case Base::Null: return 0;
    }
    return 0;
}

// The type of CASE, COALESCE and UNION columns: the highest precedence wins.
SqlType merge(const SqlType &a, const SqlType &b)
{
    if (a.base == Base::Null)
        return b;
    if (b.base == Base::Null)
        return a;
    if (a.base == Base::Unknown || b.base == Base::Unknown)
        return SqlType{};
    if (a.isText() && b.isText()) {
        SqlType t = SqlType::text(a.unicode || b.unicode,
                                  (a.length < 0 || b.length < 0) ? -1 : std::max(a.length, b.length));
        return t;
    }
    if (a.base == Base::Numeric && b.base == Base::Numeric) {
        int p1, s1, p2, s2;
        exactShape(a, &p1, &s1);
        exactShape(b, &p2, &s2);
        const int s = std::max(s1, s2);
        return numericType(std::max(p1 - s1, p2 - s2) + s, s);
    }
    return rank(a) >= rank(b) ? a : b;
}

} // namespace

QString quoteName(const QString &name)
{
    QString n = name;
    n.replace(QChar(0), QChar(0xFFFD)); // SQLite names cannot hold NUL
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString quoteString(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    // SQLite's tokenizer ends a literal at NUL: spell it as char(0).
    if (v.contains(QChar(0))) {
        v.replace(QChar(0), QStringLiteral("' || char(0) || '"));
        return QStringLiteral("('") + v + QStringLiteral("')");
    }
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

SqlType typeFromDeclared(const QString &declared)
{
    const QString d = declared.trimmed().toLower();
    static const QRegularExpression re(QStringLiteral("^([a-z_ 0-9]*?)\\s*(\\(\\s*(\\w+)\\s*(,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = re.match(d);
    TypeName tn;
    if (m.hasMatch()) {
        tn.name = m.captured(1).trimmed();
        if (m.capturedLength(3) > 0) {
            const QString a = m.captured(3);
            bool ok = false;
            const int v = a.toInt(&ok);
            tn.length = ok ? v : (a == QLatin1String("max") ? -2 : -1);
            tn.precision = ok ? v : -1;
        }
        if (m.capturedLength(5) > 0)
            tn.scale = m.captured(5).toInt();
        SqlType t;
        if (typeFromName(tn, &t)) {
            // A plain TEXT or INTEGER column written by other tools has no length.
            return t;
        }
    }
    // SQLite's own affinity rules.
    const QString u = d.toUpper();
    if (u.contains(QLatin1String("INT")))
        return SqlType::of(Base::BigInt);
    if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("CLOB")) || u.contains(QLatin1String("TEXT")))
        return SqlType::text();
    if (u.isEmpty() || u.contains(QLatin1String("BLOB")))
        return SqlType{};
    if (u.contains(QLatin1String("REAL")) || u.contains(QLatin1String("FLOA")) || u.contains(QLatin1String("DOUB")))
        return SqlType::of(Base::Float);
    SqlType t;
    t.base = Base::Numeric;
    t.scale = -1;
    return t;
}

bool typeFromName(const TypeName &name, SqlType *out)
{
    const QString n = name.name.toLower();
    SqlType t;
    if (isTextType(n)) {
        t.base = Base::Text;
        t.unicode = n.startsWith(QLatin1Char('n'));
        t.fixed = n == QLatin1String("char") || n == QLatin1String("nchar") || n == QLatin1String("character");
        if (n == QLatin1String("text") || n == QLatin1String("ntext") || n == QLatin1String("clob")
            || n == QLatin1String("string"))
            t.length = -1;
        else if (n == QLatin1String("sysname"))
            t.length = 128, t.unicode = true;
        else
            t.length = name.length == -2 ? -1 : name.length;
    } else if (n == QLatin1String("int") || n == QLatin1String("integer") || n == QLatin1String("smallint")
               || n == QLatin1String("tinyint") || n == QLatin1String("mediumint")) {
        t = SqlType::of(n == QLatin1String("integer") ? Base::BigInt : Base::Int);
    } else if (n == QLatin1String("bigint")) {
        t = SqlType::of(Base::BigInt);
    } else if (n == QLatin1String("bit") || n == QLatin1String("boolean")) {
        t = SqlType::of(Base::Bit);
    } else if (n == QLatin1String("decimal") || n == QLatin1String("numeric") || n == QLatin1String("dec")) {
        const int p = name.precision > 0 ? name.precision : 18;
        const int s = name.scale >= 0 ? name.scale : 0;
        t = numericType(p, s);
    } else if (n == QLatin1String("money") || n == QLatin1String("smallmoney")) {
        t = numericType(19, 4);
    } else if (n == QLatin1String("float") || n == QLatin1String("real") || n == QLatin1String("double")) {
        t = SqlType::of(Base::Float);
    } else if (n == QLatin1String("date")) {
        t = SqlType::of(Base::Date);
    } else if (n == QLatin1String("datetime") || n == QLatin1String("datetime2") || n == QLatin1String("smalldatetime")) {
        t = SqlType::of(Base::DateTime);
    } else {
        return false;
    }
    *out = t;
    return true;
}

// ---- scopes ---------------------------------------------------------------------

struct Translator::Scope {
    struct Table {
        QString exposed;     // the name columns are qualified with
        QStringList names;   // database, schema, name when it is a named table without alias
        QString sqlAlias;
        std::vector<ColumnMeta> columns;
    };
    std::vector<Table> tables;
    Scope *parent = nullptr;
    // Output of the select list, visible to ORDER BY.
    const std::vector<ColumnMeta> *output = nullptr;
    bool inAggregateArgument = false;
};

Translator::Translator(Catalog &catalog, const std::vector<Token> *tokens, SessionValues values)
    : m_catalog(catalog), m_tokens(tokens), m_values(values)
{
}

void Translator::fail(int number, const QString &message, int line) const
{
    // The server reports errors of the statement's text at level 15.
    static const int level15[] = {102, 137, 147, 155, 156, 174, 189, 191, 195, 1033, 4145};
    const bool fifteen = std::find(std::begin(level15), std::end(level15), number) != std::end(level15);
    throw DataError(message, number, fifteen ? 15 : 16, 1, line);
}

QString Translator::tableSql(const TableMeta &t) const
{
    return quoteName(t.schema) + QLatin1Char('.') + quoteName(t.name);
}

TableMeta Translator::table(const QStringList &parts, int line)
{
    const QString written = parts.join(QLatin1Char('.'));
    QString database;
    QString schema;
    QString name = parts.last();
    if (parts.size() >= 2)
        schema = parts[parts.size() - 2];
    if (parts.size() >= 3)
        database = parts[parts.size() - 3];
    if (parts.size() == 4 && !parts[0].isEmpty())
        fail(7202, QStringLiteral("Could not find server '%1' in sys.servers.").arg(parts[0]), line);
    if (!schema.isEmpty() && schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        fail(208, QStringLiteral("Invalid object name '%1'.").arg(written), line);
    std::optional<TableMeta> t = m_catalog.findTable(database, name);
    if (!t)
        fail(208, QStringLiteral("Invalid object name '%1'.").arg(written), line);
    return *t;
}

// ---- queries ------------------------------------------------------------------------

TranslatedQuery Translator::query(const QueryExpr &q)
{
    return queryIn(q, nullptr);
}

TranslatedQuery Translator::queryIn(const QueryExpr &q, Scope *outer)
{
    for (const CommonTable &c : q.with)
        m_with.emplace_back(&c, false);
    struct PopWith {
        std::vector<std::pair<const CommonTable *, bool>> &with;
        std::size_t count;
        ~PopWith() { with.resize(with.size() - count); }
    } popWith{m_with, q.with.size()};
    TranslatedQuery out;
    auto paging = [&](QString &sql) {
        if (!q.offset)
            return;
        if (q.terms.size() == 1 && q.terms.front().top)
            fail(10741, QStringLiteral("A TOP can not be used in the same query or sub-query as a OFFSET."), q.line);
        Scope empty;
        const QString offset = asNumber(expr(*q.offset, empty), SqlType::of(Base::BigInt));
        const QString fetch = q.fetch ? asNumber(expr(*q.fetch, empty), SqlType::of(Base::BigInt)) : QStringLiteral("-1");
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(fetch, offset);
    };
    if (q.terms.size() == 1) {
        CoreOut s = core(q.terms.front(), outer, &q.orderBy);
        paging(s.sql);
        out.sql = s.sql.toUtf8();
        out.columns = std::move(s.columns);
        return out;
    }
    QString sql;
    std::vector<ColumnMeta> columns;
    for (std::size_t i = 0; i < q.terms.size(); ++i) {
        CoreOut s = core(q.terms[i], outer, nullptr);
        if (i == 0) {
            columns = s.columns;
        } else {
            if (s.columns.size() != columns.size())
                fail(205, QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must "
                                         "have an equal number of expressions in their target lists."),
                     q.line);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                columns[c].type = merge(columns[c].type, s.columns[c].type);
                columns[c].baseTable.clear();
                columns[c].baseColumn.clear();
            }
            sql += QLatin1Char(' ') + q.ops[i - 1] + QLatin1Char(' ');
        }
        if (q.terms[i].top)
            sql += QStringLiteral("SELECT * FROM (") + s.sql + QLatin1Char(')');
        else
            sql += s.sql;
    }
    if (!q.orderBy.empty()) {
        QStringList items;
        for (const OrderItem &o : q.orderBy) {
            int index = -1;
            const Expr &e = *o.expr;
            if (e.kind == Expr::Kind::Integer) {
                index = e.text.toInt() - 1;
                if (index < 0 || index >= int(columns.size()))
                    fail(108, QStringLiteral("The ORDER BY position number %1 is out of range of the number of "
                                             "items in the select list.").arg(e.text), e.line);
            } else if (e.kind == Expr::Kind::Column) {
                for (std::size_t c = 0; c < columns.size(); ++c)
                    if (columns[c].name.compare(e.names.last(), Qt::CaseInsensitive) == 0) {
                        index = int(c);
                        break;
                    }
            }
            if (index < 0)
                fail(104, QStringLiteral("ORDER BY items must appear in the select list if the statement "
                                         "contains a UNION, INTERSECT or EXCEPT operator."), e.line);
            QString item = QString::number(index + 1);
            if (collatable(columns[std::size_t(index)].type))
                item += kCollate;
            if (o.descending)
                item += QStringLiteral(" DESC");
            items << item;
        }
        sql += QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
    }
    paging(sql);
    out.sql = sql.toUtf8();
    out.columns = std::move(columns);
    return out;
}

QString Translator::fromItem(const TableRef &ref, Scope &scope)
{
    switch (ref.kind) {
    case TableRef::Kind::Named: {
        // A common table of the statement hides a table of the same name.
        if (ref.name.size() == 1) {
            for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
                if (it->first->name.compare(ref.name.front(), Qt::CaseInsensitive) != 0)
                    continue;
                if (it->second)
                    fail(0, QStringLiteral("Recursive common table expressions are not supported by the embedded engine."),
                         ref.line);
                TableRef derived;
                derived.kind = TableRef::Kind::Derived;
                derived.query = it->first->query;
                derived.alias = ref.hasAlias ? ref.alias : it->first->name;
                derived.hasAlias = true;
                derived.columnAliases = it->first->columns;
                derived.line = ref.line;
                it->second = true;
                struct Done {
                    bool &flag;
                    ~Done() { flag = false; }
                } done{it->second};
                return fromItem(derived, scope);
            }
        }
        TableMeta t = table(ref.name, ref.line);
        Scope::Table st;
        st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
        st.exposed = ref.hasAlias ? ref.alias : t.name;
        if (!ref.hasAlias) {
            st.names = ref.name;
            if (st.names.size() == 1)
                st.names.prepend(QStringLiteral("dbo"));
            if (st.names.size() == 2)
                st.names.prepend(t.database);
        }
        for (ColumnMeta c : t.columns) {
            c.baseTable = t.name;
            c.baseColumn = c.name;
            c.sqlName = quoteName(st.sqlAlias) + QLatin1Char('.') + quoteName(c.name);
            st.columns.push_back(std::move(c));
        }
        for (const Scope::Table &other : scope.tables)
            if (other.exposed.compare(st.exposed, Qt::CaseInsensitive) == 0)
                fail(1013, QStringLiteral("The objects \"%1\" and \"%2\" in the FROM clause have the same exposed "
                                          "names. Use correlation names to distinguish them.")
                               .arg(other.exposed, st.exposed),
                     ref.line);
        const QString sql = tableSql(t) + QStringLiteral(" AS ") + quoteName(st.sqlAlias);
        scope.tables.push_back(std::move(st));
        return sql;
    }
    case TableRef::Kind::Derived: {
        if (!ref.query->orderBy.empty() && !ref.query->terms.front().top && !ref.query->offset)
            fail(1033, QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived tables, "
                                      "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML "
                                      "is also specified."),
                 ref.line);
        TranslatedQuery inner = queryIn(*ref.query, scope.parent);
        Scope::Table st;
        st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
        st.exposed = ref.alias;
        if (!ref.columnAliases.isEmpty() && ref.columnAliases.size() != qsizetype(inner.columns.size()))
            fail(8158, QStringLiteral("'%1' has more columns than were specified in the column list.").arg(ref.alias),
                 ref.line);
        for (std::size_t i = 0; i < inner.columns.size(); ++i) {
            ColumnMeta c = inner.columns[i];
            if (!ref.columnAliases.isEmpty())
                c.name = ref.columnAliases[qsizetype(i)];
            if (c.name.isEmpty())
                fail(8155, QStringLiteral("No column name was specified for column %1 of '%2'.")
                               .arg(S(i + 1), S(ref.alias)), ref.line);
            for (const ColumnMeta &prev : st.columns)
                if (prev.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    fail(8156, QStringLiteral("The column '%1' was specified multiple times for '%2'.")
                                   .arg(c.name, ref.alias), ref.line);
            c.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c%1\"").arg(i + 1);
            st.columns.push_back(std::move(c));
        }
        const QString sql = QLatin1Char('(') + QString::fromUtf8(inner.sql) + QStringLiteral(") AS ")
                            + quoteName(st.sqlAlias);
        scope.tables.push_back(std::move(st));
        return sql;
    }
    case TableRef::Kind::Values: {
        Scope::Table st;
        st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
        st.exposed = ref.alias;
        const std::size_t width = ref.rows.front().size();
        std::vector<SqlType> types(width, SqlType{Base::Null});
        QStringList rows;
        Scope empty;
        empty.parent = scope.parent;
        for (const auto &row : ref.rows) {
            if (row.size() != width)
                fail(10709, QStringLiteral("The number of columns for each row in a table value constructor must be the same."),
                     ref.line);
            QStringList cells;
            for (std::size_t i = 0; i < width; ++i) {
                Tx v = expr(*row[i], empty);
                types[i] = merge(types[i], v.type);
                cells << v.sql;
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (ref.columnAliases.size() != qsizetype(width))
            fail(8155, QStringLiteral("No column name was specified for column %1 of '%2'.")
                           .arg(S(std::min<qsizetype>(ref.columnAliases.size(), qsizetype(width)) + 1), S(ref.alias)),
                 ref.line);
        QStringList cols;
        for (std::size_t i = 0; i < width; ++i) {
            ColumnMeta c;
            c.name = ref.columnAliases[qsizetype(i)];
            c.type = types[i];
            c.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c%1\"").arg(i + 1);
            cols << QStringLiteral("column%1 AS \"c%1\"").arg(i + 1);
            st.columns.push_back(std::move(c));
        }
        const QString sql = QStringLiteral("(SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (VALUES ")
                            + rows.join(QStringLiteral(", ")) + QStringLiteral(")) AS ") + quoteName(st.sqlAlias);
        scope.tables.push_back(std::move(st));
        return sql;
    }
    case TableRef::Kind::Join: {
        QString left = fromItem(*ref.left, scope);
        QString right = fromItem(*ref.right, scope);
        QString sql = left + QLatin1Char(' ');
        if (ref.joinType == QLatin1String("CROSS"))
            return sql + QStringLiteral("CROSS JOIN ") + right;
        sql += ref.joinType == QLatin1String("INNER") ? QStringLiteral("JOIN ")
                                                      : ref.joinType + QStringLiteral(" JOIN ");
        sql += right + QStringLiteral(" ON ") + condition(*ref.on, scope);
        return sql;
    }
    }
    return {};
}

namespace {

bool containsAggregate(const Expr &root)
{
    // Iterative: trees of long chains are deep.
    std::vector<const Expr *> stack{&root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->kind == Expr::Kind::Function) {
            const QString n = e->text.toUpper();
            if (n == QLatin1String("COUNT") || n == QLatin1String("SUM") || n == QLatin1String("MIN")
                || n == QLatin1String("MAX") || n == QLatin1String("AVG") || n == QLatin1String("COUNT_BIG"))
                return true;
        }
        if (e->kind == Expr::Kind::Subquery || e->kind == Expr::Kind::Exists)
            continue;
        if (e->kind == Expr::Kind::InQuery) {
            if (e->args.front())
                stack.push_back(e->args.front().get());
            continue;
        }
        for (const ExprPtr &a : e->args)
            if (a)
                stack.push_back(a.get());
    }
    return false;
}

} // namespace

Translator::CoreOut Translator::core(const SelectCore &s, Scope *outer, const std::vector<OrderItem> *orderBy)
{
    if (!s.into.isEmpty())
        fail(0, QStringLiteral("SELECT ... INTO is not supported by the embedded engine; use CREATE TABLE and INSERT ... SELECT."),
             1);
    Scope scope;
    scope.parent = outer;
    QStringList from;
    for (const TableRefPtr &ref : s.from)
        from << fromItem(*ref, scope);

    // Grouped queries: columns outside aggregates must be grouped.
    struct SaveGroup {
        Translator *t;
        const Scope *scope;
        std::vector<GroupRef> *refs;
        int depth;
        ~SaveGroup()
        {
            t->m_groupScope = scope;
            t->m_groupRefs = refs;
            t->m_aggregateDepth = depth;
        }
    } saveGroup{this, m_groupScope, m_groupRefs, m_aggregateDepth};
    m_groupScope = &scope;
    m_groupRefs = nullptr;
    m_aggregateDepth = 0;
    struct Checked {
        QString sql;
        std::vector<GroupRef> refs;
        const char *clause;
    };
    std::vector<Checked> checked;

    CoreOut out;
    QStringList items;
    int n = 0;
    auto addColumn = [&](const Tx &t, const QString &name) {
        ++n;
        QString sql = t.sql;
        if (collatable(t.type))
            sql = QLatin1Char('(') + sql + QLatin1Char(')') + kCollate;
        items << sql + QStringLiteral(" AS \"c%1\"").arg(n);
        ColumnMeta c;
        c.name = name;
        c.type = t.type;
        c.baseTable = t.baseTable;
        c.baseColumn = t.baseColumn;
        c.sqlName = QStringLiteral("\"c%1\"").arg(n);
        out.columns.push_back(std::move(c));
        out.outSql << t.sql;
    };
    bool aggregate = !s.groupBy.empty() || s.having;
    for (const SelectItem &item : s.items)
        if (!item.star && containsAggregate(*item.expr))
            aggregate = true;
    for (const SelectItem &item : s.items) {
        if (item.star) {
            bool any = false;
            for (const Scope::Table &t : scope.tables) {
                if (!item.starQualifier.isEmpty()) {
                    const QString q = item.starQualifier.last();
                    if (t.exposed.compare(q, Qt::CaseInsensitive) != 0)
                        continue;
                }
                any = true;
                for (const ColumnMeta &c : t.columns) {
                    checked.push_back({c.sqlName, {{c.sqlName, t.exposed + QLatin1Char('.') + c.name}}, "select list"});
                    Tx tx;
                    tx.sql = c.sqlName;
                    tx.type = c.type;
                    tx.baseTable = c.baseTable;
                    tx.baseColumn = c.baseColumn;
                    addColumn(tx, c.name);
                }
            }
            if (!any) {
                if (item.starQualifier.isEmpty())
                    fail(263, QStringLiteral("Must specify table to select from."), 1);
                fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                               .arg(item.starQualifier.join(QLatin1Char('.'))), 1);
            }
            continue;
        }
        std::vector<GroupRef> refs;
        m_groupRefs = &refs;
        Tx t = expr(*item.expr, scope);
        m_groupRefs = nullptr;
        checked.push_back({t.sql, std::move(refs), "select list"});
        QString name;
        if (item.hasAlias)
            name = item.alias;
        else if (item.expr->kind == Expr::Kind::Column)
            name = item.expr->names.last();
        addColumn(t, name);
    }

    QStringList groupSqls;
    QString sql = QStringLiteral("SELECT ");
    if (s.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QStringLiteral(", "));
    if (!from.isEmpty())
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    if (s.where) {
        if (containsAggregate(*s.where))
            fail(147, QStringLiteral("An aggregate may not appear in the WHERE clause unless it is in a subquery "
                                     "contained in a HAVING clause or a select list, and the column being "
                                     "aggregated is an outer reference."),
                 s.where->line);
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    }
    if (!s.groupBy.empty()) {
        QStringList g;
        for (const ExprPtr &e : s.groupBy) {
            Tx t = expr(*e, scope);
            groupSqls << t.sql;
            g << (collatable(t.type) ? QLatin1Char('(') + t.sql + QLatin1Char(')') + kCollate : t.sql);
        }
        sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (s.having) {
        std::vector<GroupRef> refs;
        m_groupRefs = &refs;
        const QString h = condition(*s.having, scope);
        m_groupRefs = nullptr;
        checked.push_back({h, std::move(refs), "HAVING clause"});
        sql += QStringLiteral(" HAVING ") + h;
    }

    if (orderBy && !orderBy->empty()) {
        QStringList items2;
        for (const OrderItem &o : *orderBy) {
            const Expr &e = *o.expr;
            QString item;
            bool text = false;
            if (e.kind == Expr::Kind::Integer) {
                const int index = e.text.toInt() - 1;
                if (index < 0 || index >= int(out.columns.size()))
                    fail(108, QStringLiteral("The ORDER BY position number %1 is out of range of the number of "
                                             "items in the select list.").arg(e.text), e.line);
                item = out.columns[std::size_t(index)].sqlName;
                text = collatable(out.columns[std::size_t(index)].type);
            } else {
                int match = -1;
                if (e.kind == Expr::Kind::Column && e.names.size() == 1) {
                    for (std::size_t c = 0; c < out.columns.size(); ++c)
                        if (out.columns[c].name.compare(e.names.last(), Qt::CaseInsensitive) == 0) {
                            match = int(c);
                            break;
                        }
                }
                if (match >= 0) {
                    item = out.columns[std::size_t(match)].sqlName;
                    text = collatable(out.columns[std::size_t(match)].type);
                } else {
                    std::vector<GroupRef> refs;
                    m_groupRefs = &refs;
                    Tx t = expr(e, scope);
                    m_groupRefs = nullptr;
                    checked.push_back({t.sql, std::move(refs), "ORDER BY clause"});
                    item = QLatin1Char('(') + t.sql + QLatin1Char(')');
                    text = collatable(t.type);
                    if (s.distinct) {
                        if (!out.outSql.contains(t.sql))
                            fail(145, QStringLiteral("ORDER BY items must appear in the select list if SELECT DISTINCT is specified."),
                                 e.line);
                    }
                }
            }
            if (text)
                item += kCollate;
            if (o.descending)
                item += QStringLiteral(" DESC");
            items2 << item;
        }
        sql += QStringLiteral(" ORDER BY ") + items2.join(QStringLiteral(", "));
    }
    if (aggregate) {
        for (const Checked &c : checked) {
            if (groupSqls.contains(c.sql))
                continue;
            for (const GroupRef &r : c.refs)
                if (!groupSqls.contains(r.sql))
                    fail(8120, QStringLiteral("Column '%1' is invalid in the %2 because it is not contained in "
                                              "either an aggregate function or the GROUP BY clause.")
                                   .arg(r.display, QLatin1String(c.clause)),
                         s.token < int(m_tokens ? m_tokens->size() : 0) ? (*m_tokens)[std::size_t(s.token)].line : 1);
        }
    }
    if (s.top) {
        if (s.topPercent)
            fail(0, QStringLiteral("TOP ... PERCENT is not supported by the embedded engine."), s.top->line);
        Scope empty;
        Tx t = expr(*s.top, empty);
        sql += QStringLiteral(" LIMIT ") + asNumber(t, SqlType::of(Base::BigInt));
    }
    out.sql = sql;
    return out;
}

// ---- expressions ---------------------------------------------------------------------

QString Translator::asText(const Tx &t)
{
    if (t.type.isText() || t.type.base == Base::Null)
        return t.sql;
    return QStringLiteral("tsql_text(%1, -1, 0, %2, 0)").arg(S(t.sql), S(t.type.base == Base::Numeric ? t.type.scale : -1));
}

QString Translator::asNumber(const Tx &t, const SqlType &target)
{
    if (t.type.isNumber() || t.type.base == Base::Null)
        return t.sql;
    return QStringLiteral("tsql_num(%1, %2, %3)").arg(S(t.sql), S(targetCode(target)), S(t.type.unicode ? 1 : 0));
}

QString Translator::compare(const QString &opIn, const Tx &l, const Tx &r)
{
    QString op = opIn;
    if (op == QLatin1String("!="))
        op = QStringLiteral("<>");
    else if (op == QLatin1String("!<"))
        op = QStringLiteral(">=");
    else if (op == QLatin1String("!>"))
        op = QStringLiteral("<=");
    const SqlType &a = l.type, &b = r.type;
    auto wrap = [](const QString &s) { return QLatin1Char('(') + s + QLatin1Char(')'); };
    if (a.base == Base::Null || b.base == Base::Null)
        return QStringLiteral("(NULL)");
    if (a.isText() && b.isText())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql) + kCollate);
    if (a.isNumber() && b.isNumber())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql));
    if (a.isDate() || b.isDate()) {
        if (a.base == Base::Unknown || b.base == Base::Unknown)
            return wrap(QStringLiteral("tsql_cmp(%1, %2) %3 0").arg(l.sql, r.sql, op));
        const int withTime = (a.base == Base::DateTime || b.base == Base::DateTime) ? 1 : 0;
        const QString x = a.isDate() && !(withTime && a.base == Base::Date) ? l.sql
                          : QStringLiteral("tsql_datetime(%1, %2)").arg(S(l.sql), S(withTime));
        const QString y = b.isDate() && !(withTime && b.base == Base::Date) ? r.sql
                          : QStringLiteral("tsql_datetime(%1, %2)").arg(S(r.sql), S(withTime));
        return wrap(wrap(x) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(y));
    }
    if (a.isText() && b.isNumber())
        return wrap(wrap(asNumber(l, b)) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql));
    if (a.isNumber() && b.isText())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(asNumber(r, a)));
    // Joins on columns of undeclared type: values of one storage class
    // compare alike, and the plain form lets SQLite index the join.
    if (op == QLatin1String("=") && l.column && r.column && !a.isNumber() && !b.isNumber())
        return wrap(wrap(l.sql) + QStringLiteral(" = ") + wrap(r.sql) + kCollate);
    return wrap(QStringLiteral("tsql_cmp(%1, %2) %3 0").arg(l.sql, r.sql, op));
}

Translator::Tx Translator::arith(const QString &op, const Tx &l, const Tx &r, const Expr &at)
{
    Tx out;
    const SqlType &a = l.type, &b = r.type;
    const int code = op == QLatin1String("+") ? 0 : op == QLatin1String("-") ? 1 : op == QLatin1String("*") ? 2
                     : op == QLatin1String("/") ? 3 : op == QLatin1String("%") ? 4 : -1;
    if (code < 0) {
        // bitwise & | ^ on integers
        out.sql = op == QLatin1String("^")
                      ? QStringLiteral("((%1 | %2) - (%1 & %2))").arg(asNumber(l, SqlType::of(Base::BigInt)), asNumber(r, SqlType::of(Base::BigInt)))
                      : QStringLiteral("(%1 %2 %3)").arg(asNumber(l, SqlType::of(Base::BigInt)), op, asNumber(r, SqlType::of(Base::BigInt)));
        out.type = merge(a.isNumber() ? a : SqlType::of(Base::Int), b.isNumber() ? b : SqlType::of(Base::Int));
        return out;
    }
    if (a.base == Base::Null || b.base == Base::Null) {
        out.sql = QStringLiteral("NULL");
        out.type = a.base == Base::Null ? b : a;
        if (out.type.base == Base::Null)
            out.type = SqlType::of(Base::Int);
        return out;
    }
    if (a.isText() && b.isText()) {
        if (code != 0)
            fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                           .arg(a.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar"), code == 1 ? QStringLiteral("subtract") : code == 2 ? QStringLiteral("multiply")
                                : code == 3 ? QStringLiteral("divide") : QStringLiteral("modulo")),
                 at.line);
        out.sql = QStringLiteral("(%1 || %2)").arg(l.chain == 3 ? l.sql.mid(1, l.sql.size() - 2) : l.sql, r.sql);
        out.chain = 3;
        out.chainSql = out.sql;
        out.type = SqlType::text(a.unicode || b.unicode,
                                 a.length < 0 || b.length < 0 ? -1 : a.length + b.length);
        return out;
    }
    if (a.isDate() || b.isDate()) {
        // datetime + n days
        const Tx &d = a.isDate() ? l : r;
        const Tx &n = a.isDate() ? r : l;
        if (code != 0 && !(code == 1 && a.isDate()))
            fail(8117, QStringLiteral("Operand data type datetime is invalid for this operator."), at.line);
        out.sql = QStringLiteral("tsql_dateadd('day', %1%2, %3, 1)").arg(code == 1 ? QStringLiteral("-") : QString(), asNumber(n, SqlType::of(Base::Float)), d.sql);
        out.type = SqlType::of(Base::DateTime);
        return out;
    }
    if (a.base == Base::Unknown || b.base == Base::Unknown) {
        out.sql = QStringLiteral("tsql_arith(%1, %2, %3)").arg(S(code), S(l.sql), S(r.sql));
        out.type = SqlType{};
        return out;
    }
    // at least one number: the other converts to it
    const SqlType na = a.isNumber() ? a : b;
    const SqlType nb = b.isNumber() ? b : a;
    SqlType result;
    if (na.base == Base::Float || nb.base == Base::Float) {
        result = SqlType::of(Base::Float);
    } else if (na.base == Base::Numeric || nb.base == Base::Numeric) {
        int p1, s1, p2, s2;
        exactShape(a.isNumber() ? a : nb, &p1, &s1);
        exactShape(b.isNumber() ? b : na, &p2, &s2);
        if (a.base == Base::Numeric && a.scale < 0)
            s1 = 0;
        if (b.base == Base::Numeric && b.scale < 0)
            s2 = 0;
        const bool unknownScale = (a.base == Base::Numeric && a.scale < 0) || (b.base == Base::Numeric && b.scale < 0);
        switch (code) {
        case 0:
        case 1: {
            const int s = std::max(s1, s2);
            result = numericType(std::max(p1 - s1, p2 - s2) + s + 1, s);
            break;
        }
        case 2: result = numericType(p1 + p2 + 1, s1 + s2); break;
        case 3: {
            const int s = std::max(6, s1 + p2 + 1);
            result = numericType(p1 - s1 + s2 + s, s);
            break;
        }
        default: {
            const int s = std::max(s1, s2);
            result = numericType(std::min(p1 - s1, p2 - s2) + s, s);
            break;
        }
        }
        if (unknownScale)
            result.scale = -1;
    } else if (na.base == Base::BigInt || nb.base == Base::BigInt) {
        result = SqlType::of(Base::BigInt);
    } else {
        result = SqlType::of(Base::Int);
    }
    const QString x = asNumber(l, result.base == Base::Numeric ? SqlType::of(Base::Int) : result);
    const QString y = asNumber(r, result.base == Base::Numeric ? SqlType::of(Base::Int) : result);
    if (code == 3 || code == 4)
        out.sql = QStringLiteral("tsql_arith(%1, %2, %3)").arg(S(code), S(x), S(y));
    else
    {
        // SQLite's parser has a small stack: continue a chain instead of nesting.
        const int group = code <= 1 ? 1 : 2;
        const QString left = l.chain == group && x == l.sql ? l.chainSql.mid(1, l.chainSql.size() - 2) : x;
        out.chainSql = QStringLiteral("(%1 %2 %3)").arg(left, op, y);
        out.chain = group;
        // int is 32 bits on the server: leaving its range is error 8115
        // (checked on the chain's result).
        out.sql = result.base == Base::Int ? QStringLiteral("tsql_int32(%1)").arg(out.chainSql) : out.chainSql;
    }
    out.type = result;
    return out;
}

// Counts one level of expression nesting while it lives; past 1000 levels
// the statement is refused as the server refuses it.
Translator::DepthGuard Translator::enter(const Expr &e)
{
    if (m_exprDepth >= 1000)
        fail(191, QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                 "break it up into smaller queries."), e.line);
    return DepthGuard(m_exprDepth);
}

QString Translator::condition(const Expr &e, Scope &scope)
{
    const DepthGuard guard = enter(e);
    switch (e.kind) {
    case Expr::Kind::And:
    {
        // Chains of AND stay flat for SQLite's parser.
        QString left = condition(*e.args[0], scope);
        if (e.args[0]->kind == Expr::Kind::And)
            left = left.mid(1, left.size() - 2);
        return QStringLiteral("(%1 AND %2)").arg(left, condition(*e.args[1], scope));
    }
    case Expr::Kind::Or:
    {
        QString left = condition(*e.args[0], scope);
        if (e.args[0]->kind == Expr::Kind::Or)
            left = left.mid(1, left.size() - 2);
        return QStringLiteral("(%1 OR %2)").arg(left, condition(*e.args[1], scope));
    }
    case Expr::Kind::Not:
        return QStringLiteral("(NOT %1)").arg(condition(*e.args[0], scope));
    case Expr::Kind::Compare:
        return compare(e.text, expr(*e.args[0], scope), expr(*e.args[1], scope));
    case Expr::Kind::Like: {
        Tx v = expr(*e.args[0], scope);
        Tx p = expr(*e.args[1], scope);
        QString esc = QStringLiteral("NULL");
        bool unicode = v.type.unicode || p.type.unicode;
        if (e.args.size() > 2) {
            Tx x = expr(*e.args[2], scope);
            esc = asText(x);
            unicode = unicode || x.type.unicode;
        }
        // Non-Unicode values ignore their trailing blanks; a fixed-length
        // Unicode value keeps its padding.
        const QString call = QStringLiteral("tsql_like(%1, %2, %3, %4)")
                                 .arg(S(asText(v)), S(asText(p)), S(esc), S(unicode ? 1 : 0));
        return e.negated ? QStringLiteral("(NOT %1)").arg(call) : QStringLiteral("(%1)").arg(call);
    }
    case Expr::Kind::Between: {
        Tx v = expr(*e.args[0], scope);
        Tx lo = expr(*e.args[1], scope);
        Tx hi = expr(*e.args[2], scope);
        const QString c = QStringLiteral("(%1 AND %2)").arg(compare(QStringLiteral(">="), v, lo), compare(QStringLiteral("<="), v, hi));
        return e.negated ? QStringLiteral("(NOT %1)").arg(c) : c;
    }
    case Expr::Kind::IsNull: {
        Tx v = expr(*e.args[0], scope);
        return QStringLiteral("(%1 IS %2NULL)").arg(v.sql, e.negated ? QStringLiteral("NOT ") : QString());
    }
    case Expr::Kind::InList: {
        Tx v = expr(*e.args[0], scope);
        QStringList parts;
        for (std::size_t i = 1; i < e.args.size(); ++i)
            parts << compare(QStringLiteral("="), v, expr(*e.args[i], scope));
        const QString c = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return e.negated ? QStringLiteral("(NOT %1)").arg(c) : c;
    }
    case Expr::Kind::InQuery: {
        Tx v = expr(*e.args[0], scope);
        TranslatedQuery q = queryIn(*e.query, &scope);
        if (q.columns.size() != 1)
            fail(116, QStringLiteral("Only one expression can be specified in the select list when the subquery "
                                     "is not introduced with EXISTS."), e.line);
        Tx inner;
        inner.sql = QStringLiteral("\"q\".\"c1\"");
        inner.type = q.columns.front().type;
        const QString c = QStringLiteral("EXISTS (SELECT 1 FROM (%1) AS \"q\" WHERE %2)")
                              .arg(QString::fromUtf8(q.sql), compare(QStringLiteral("="), v, inner));
        if (!e.negated)
            return QLatin1Char('(') + c + QLatin1Char(')');
        // NOT IN is unknown when the list holds a null and nothing matches.
        return QStringLiteral("(CASE WHEN %1 THEN 0 WHEN %2 IS NULL AND EXISTS (SELECT 1 FROM (%3)) THEN NULL "
                              "WHEN EXISTS (SELECT 1 FROM (%3) AS \"q\" WHERE \"q\".\"c1\" IS NULL) THEN NULL ELSE 1 END)")
            .arg(c, v.sql, QString::fromUtf8(q.sql));
    }
    case Expr::Kind::Exists: {
        TranslatedQuery q = queryIn(*e.query, &scope);
        return QStringLiteral("(EXISTS (%1))").arg(QString::fromUtf8(q.sql));
    }
    default:
        break;
    }
    // An expression where a condition belongs.
    const int next = e.token + 1;
    QString near;
    if (m_tokens && next < int(m_tokens->size()))
        near = (*m_tokens)[std::size_t(next)].text;
    fail(4145, QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                              "expected, near '%1'.").arg(near),
         e.line);
}

Translator::Tx Translator::column(const Expr &e, Scope &scope)
{
    const QStringList &parts = e.names;
    const QString colName = parts.last();
    for (Scope *s = &scope; s; s = s->parent) {
        if (parts.size() == 1) {
            const ColumnMeta *found = nullptr;
            for (const Scope::Table &t : s->tables) {
                for (const ColumnMeta &c : t.columns) {
                    if (c.name.compare(colName, Qt::CaseInsensitive) == 0) {
                        if (found)
                            fail(209, QStringLiteral("Ambiguous column name '%1'.").arg(colName), e.line);
                        found = &c;
                        break;
                    }
                }
            }
            if (found) {
                if (s == m_groupScope && m_groupRefs && m_aggregateDepth == 0) {
                    QString table;
                    for (const Scope::Table &t : s->tables)
                        for (const ColumnMeta &c : t.columns)
                            if (&c == found)
                                table = t.exposed;
                    m_groupRefs->push_back({found->sqlName, table + QLatin1Char('.') + found->name});
                }
                Tx t;
                t.sql = found->sqlName;
                t.type = found->type;
                t.baseTable = found->baseTable;
                t.baseColumn = found->baseColumn;
                t.column = true;
                return t;
            }
            continue;
        }
        // qualified: match the table
        const QStringList qualifier = parts.mid(0, parts.size() - 1);
        for (const Scope::Table &t : s->tables) {
            bool match = false;
            if (qualifier.size() == 1) {
                match = t.exposed.compare(qualifier.last(), Qt::CaseInsensitive) == 0;
            } else if (!t.names.isEmpty()) {
                match = true;
                for (qsizetype i = 1; i <= qualifier.size(); ++i) {
                    const QString want = qualifier[qualifier.size() - i];
                    const QString have = t.names.size() >= i ? t.names[t.names.size() - i] : QString();
                    if (i == 1)
                        match = match && t.exposed.compare(want, Qt::CaseInsensitive) == 0;
                    else if (!want.isEmpty() && have.compare(want, Qt::CaseInsensitive) != 0)
                        match = false;
                }
            }
            if (!match)
                continue;
            for (const ColumnMeta &c : t.columns) {
                if (c.name.compare(colName, Qt::CaseInsensitive) == 0) {
                    if (s == m_groupScope && m_groupRefs && m_aggregateDepth == 0)
                        m_groupRefs->push_back({c.sqlName, t.exposed + QLatin1Char('.') + c.name});
                    Tx tx;
                    tx.sql = c.sqlName;
                    tx.type = c.type;
                    tx.baseTable = c.baseTable;
                    tx.baseColumn = c.baseColumn;
                    tx.column = true;
                    return tx;
                }
            }
            fail(207, QStringLiteral("Invalid column name '%1'.").arg(colName), e.line);
        }
    }
    if (parts.size() == 1)
        fail(207, QStringLiteral("Invalid column name '%1'.").arg(colName), e.line);
    fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(parts.join(QLatin1Char('.'))),
         e.line);
}

Translator::Tx Translator::subqueryValue(const Expr &e, Scope &scope)
{
    if (!e.query->orderBy.empty() && !e.query->terms.front().top && !e.query->offset)
        fail(1033, QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived tables, "
                                  "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is "
                                  "also specified."),
             e.line);
    TranslatedQuery q = queryIn(*e.query, &scope);
    if (q.columns.size() != 1)
        fail(116, QStringLiteral("Only one expression can be specified in the select list when the subquery is "
                                 "not introduced with EXISTS."), e.line);
    Tx t;
    // More than one row is the server's error 512.
    t.sql = QStringLiteral("(SELECT CASE WHEN count(*) > 1 THEN tsql_error(512, '') ELSE min(\"c1\") END FROM (%1 LIMIT 2))")
                .arg(QString::fromUtf8(q.sql));
    t.type = q.columns.front().type;
    return t;
}

Translator::Tx Translator::caseExpr(const Expr &e, Scope &scope)
{
    std::size_t i = 0;
    Tx operand;
    if (e.hasOperand)
        operand = expr(*e.args[i++], scope);
    const std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    QStringList whens;
    std::vector<Tx> results;
    for (; i < end; i += 2) { // (when, then) pairs up to the ELSE
        QString cond = e.hasOperand ? compare(QStringLiteral("="), operand, expr(*e.args[i], scope))
                                    : condition(*e.args[i], scope);
        whens << cond;
        results.push_back(expr(*e.args[i + 1], scope));
    }
    if (e.hasElse)
        results.push_back(expr(*e.args.back(), scope));
    SqlType type{Base::Null};
    for (const Tx &r : results)
        type = merge(type, r.type);
    auto value = [&](const Tx &r) {
        if (type.isNumber() && r.type.isText())
            return asNumber(r, type);
        return r.sql;
    };
    QString sql = QStringLiteral("CASE");
    for (qsizetype k = 0; k < whens.size(); ++k)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(whens[k], value(results[std::size_t(k)]));
    if (e.hasElse)
        sql += QStringLiteral(" ELSE ") + value(results.back());
    sql += QStringLiteral(" END");
    Tx t;
    t.sql = QLatin1Char('(') + sql + QLatin1Char(')');
    t.type = type.base == Base::Null ? SqlType::of(Base::Int) : type;
    return t;
}

Translator::Tx Translator::cast(const Expr &e, Scope &scope)
{
    Tx v = expr(*e.args[0], scope);
    SqlType target;
    if (!typeFromName(e.type, &target))
        fail(243, QStringLiteral("Type %1 is not a defined system type.").arg(e.type.name), e.line);
    int style = -1;
    if (e.args.size() > 1) {
        if (e.args[1]->kind != Expr::Kind::Integer)
            fail(0, QStringLiteral("The style of CONVERT must be a number."), e.line);
        style = e.args[1]->text.toInt();
    }
    Tx out;
    out.type = target;
    const QString u = v.type.unicode ? QStringLiteral("1") : QStringLiteral("0");
    if (target.isText()) {
        int length = target.length;
        if (!e.type.given || (e.type.length == -1 && e.type.name != QLatin1String("text")
                              && e.type.name != QLatin1String("ntext")))
            length = e.type.length == -2 ? -1 : (e.type.length > 0 ? e.type.length : 30);
        if (e.type.length == -2)
            length = -1;
        out.type.length = length;
        if (v.type.isDate()) {
            const int s = style >= 0 ? style : (v.type.base == Base::Date ? 23 : 0);
            out.sql = QStringLiteral("tsql_datestyle(%1, %2, %3)").arg(S(v.sql), S(s), S(length));
            if (target.fixed)
                out.sql = QStringLiteral("tsql_text(%1, %2, 1, -1, %3)").arg(S(out.sql), S(length), S(target.unicode ? 1 : 0));
        } else {
            const int scale = v.type.base == Base::Numeric ? v.type.scale : (v.type.isNumber() && v.type.base != Base::Float ? 0 : -1);
            out.sql = QStringLiteral("tsql_text(%1, %2, %3, %4, %5)")
                          .arg(S(v.sql), S(length), S(target.fixed ? 1 : 0), S(v.type.base == Base::Numeric ? scale : -1),
                               S(target.unicode ? 1 : 0));
        }
        return out;
    }
    switch (target.base) {
    case Base::Int:
    case Base::Bit:
    case Base::BigInt:
        out.sql = QStringLiteral("tsql_int(%1, %2, %3)").arg(S(v.sql), S(target.base == Base::BigInt ? 1 : 0), S(u));
        if (target.base == Base::Bit)
            out.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN %1 <> 0 THEN 1 ELSE 0 END)").arg(out.sql);
        break;
    case Base::Numeric:
        out.sql = QStringLiteral("tsql_dec(%1, %2, %3, %4)").arg(S(v.sql), S(target.precision), S(target.scale), S(u));
        break;
    case Base::Float:
        out.sql = QStringLiteral("tsql_float(%1, %2)").arg(v.sql, u);
        break;
    case Base::Date:
    case Base::DateTime:
        if (v.type.base == Base::Int && target.base == Base::Date)
            fail(529, QStringLiteral("Explicit conversion from data type int to date is not allowed."), e.line);
        out.sql = QStringLiteral("tsql_datetime(%1, %2)").arg(S(v.sql), S(target.base == Base::DateTime ? 1 : 0));
        break;
    default:
        fail(243, QStringLiteral("Type %1 is not a defined system type.").arg(e.type.name), e.line);
    }
    return out;
}

Translator::Tx Translator::function(const Expr &e, Scope &scope)
{
    const QString name = e.text.toUpper();
    const int argc = int(e.args.size());
    auto needArgs = [&](int lo, int hi) {
        if (argc < lo || argc > hi)
            fail(174, QStringLiteral("The %1 function requires %2 argument(s).")
                          .arg(e.text.toLower(), lo == hi ? QString::number(lo) : QStringLiteral("%1 to %2").arg(lo).arg(hi)),
                 e.line);
    };
    auto arg = [&](int i) { return expr(*e.args[std::size_t(i)], scope); };
    const bool isAggregate = name == QLatin1String("COUNT") || name == QLatin1String("COUNT_BIG")
                             || name == QLatin1String("SUM") || name == QLatin1String("AVG")
                             || name == QLatin1String("MIN") || name == QLatin1String("MAX");
    struct Depth {
        int &d;
        bool on;
        Depth(int &depth, bool enter) : d(depth), on(enter) { d += on ? 1 : 0; }
        ~Depth() { d -= on ? 1 : 0; }
    } depth(m_aggregateDepth, isAggregate);
    Tx out;
    auto textFn = [&](const char *fn, int n) {
        needArgs(n, n);
        QStringList a;
        Tx first = arg(0);
        a << asText(first);
        for (int i = 1; i < n; ++i)
            a << arg(i).sql;
        out.sql = QStringLiteral("%1(%2)").arg(QLatin1String(fn), a.join(QStringLiteral(", ")));
        out.type = SqlType::text(first.type.unicode, first.type.length);
        return out;
    };
    if (name == QLatin1String("COUNT") || name == QLatin1String("COUNT_BIG")) {
        needArgs(1, 1);
        if (e.args[0]->kind == Expr::Kind::Star) {
            out.sql = QStringLiteral("count(*)");
        } else {
            Tx a = arg(0);
            QString inner = collatable(a.type) ? QLatin1Char('(') + a.sql + QLatin1Char(')') + kCollate : a.sql;
            out.sql = QStringLiteral("count(%1%2)").arg(e.distinct ? QStringLiteral("DISTINCT ") : QString(), inner);
        }
        out.type = SqlType::of(name == QLatin1String("COUNT") ? Base::Int : Base::BigInt);
        return out;
    }
    if (name == QLatin1String("SUM") || name == QLatin1String("AVG") || name == QLatin1String("MIN")
        || name == QLatin1String("MAX")) {
        needArgs(1, 1);
        if (e.args[0]->kind == Expr::Kind::Star)
            fail(102, QStringLiteral("Incorrect syntax near '*'."), e.line);
        Tx a = arg(0);
        const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
        if (name == QLatin1String("MIN") || name == QLatin1String("MAX")) {
            QString inner = collatable(a.type) ? QLatin1Char('(') + a.sql + QLatin1Char(')') + kCollate : a.sql;
            out.sql = QStringLiteral("%1(%2%3)").arg(name.toLower(), distinct, inner);
            out.type = a.type;
        } else {
            if (a.type.isText() || a.type.isDate())
                fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                               .arg(a.type.isDate() ? QStringLiteral("datetime")
                                    : a.type.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar"), name.toLower()),
                     e.line);
            QString v = a.type.base == Base::Unknown ? QStringLiteral("tsql_num(%1, 3, 0)").arg(a.sql) : a.sql;
            if (name == QLatin1String("SUM")) {
                out.sql = QStringLiteral("sum(%1%2)").arg(distinct, v);
                out.type = a.type.base == Base::Int || a.type.base == Base::Bit ? SqlType::of(Base::Int) : a.type;
                if (a.type.base == Base::Numeric) {
                    out.type = numericType(38, std::max(a.type.scale, 0));
                    out.type.scale = a.type.scale; // unknown stays unknown
                }
            } else {
                if (a.type.base == Base::Int || a.type.base == Base::BigInt || a.type.base == Base::Bit) {
                    out.sql = QStringLiteral("CAST(avg(%1%2) AS INTEGER)").arg(distinct, v);
                    out.type = a.type;
                } else if (a.type.base == Base::Numeric) {
                    out.sql = QStringLiteral("avg(%1%2)").arg(distinct, v);
                    out.type = numericType(38, std::max(6, std::max(a.type.scale, 0)));
                } else {
                    out.sql = QStringLiteral("avg(%1%2)").arg(distinct, v);
                    out.type = a.type.base == Base::Unknown ? SqlType{} : SqlType::of(Base::Float);
                }
            }
        }
        return out;
    }
    if (name == QLatin1String("LEN")) {
        needArgs(1, 1);
        out.sql = QStringLiteral("tsql_len(%1)").arg(asText(arg(0)));
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("DATALENGTH")) {
        needArgs(1, 1);
        Tx a = arg(0);
        int mode = a.type.unicode ? 1 : 0;
        switch (a.type.base) {
        case Base::Int: mode = 4; break;
        case Base::BigInt:
        case Base::Float:
        case Base::DateTime: mode = 8; break;
        case Base::Date: mode = 3; break;
        case Base::Bit: mode = 1; break;
        case Base::Numeric: mode = a.type.precision <= 9 ? 5 : a.type.precision <= 19 ? 9 : a.type.precision <= 28 ? 13 : 17; break;
        default: break;
        }
        out.sql = QStringLiteral("tsql_datalength(%1, %2)").arg(S(a.sql), S(mode));
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("LEFT"))
        return textFn("tsql_left", 2);
    if (name == QLatin1String("RIGHT"))
        return textFn("tsql_right", 2);
    if (name == QLatin1String("SUBSTRING"))
        return textFn("tsql_substring", 3);
    if (name == QLatin1String("UPPER"))
        return textFn("tsql_upper", 1);
    if (name == QLatin1String("LOWER"))
        return textFn("tsql_lower", 1);
    if (name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM") || name == QLatin1String("TRIM")) {
        needArgs(1, 2);
        Tx a = arg(0);
        const QString chars = argc > 1 ? asText(arg(1)) : QStringLiteral("' '");
        out.sql = QStringLiteral("%1(%2, %3)").arg(name.toLower(), asText(a), chars);
        out.type = SqlType::text(a.type.unicode, a.type.length);
        return out;
    }
    if (name == QLatin1String("REPLACE")) {
        needArgs(3, 3);
        Tx a = arg(0);
        out.sql = QStringLiteral("tsql_replace(%1, %2, %3)").arg(asText(a), asText(arg(1)), asText(arg(2)));
        out.type = SqlType::text(a.type.unicode);
        return out;
    }
    if (name == QLatin1String("CHARINDEX")) {
        needArgs(2, 3);
        out.sql = argc == 2 ? QStringLiteral("tsql_charindex(%1, %2)").arg(asText(arg(0)), asText(arg(1)))
                            : QStringLiteral("tsql_charindex(%1, %2, %3)").arg(asText(arg(0)), asText(arg(1)), asNumber(arg(2), SqlType::of(Base::Int)));
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("PATINDEX")) {
        needArgs(2, 2);
        out.sql = QStringLiteral("tsql_patindex(%1, %2)").arg(asText(arg(0)), asText(arg(1)));
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("ISNULL")) {
        needArgs(2, 2);
        Tx a = arg(0), b = arg(1);
        out.type = a.type.base == Base::Null ? b.type : a.type;
        QString second = b.sql;
        if (out.type.isText() && b.type.isNumber())
            second = asText(b);
        else if (out.type.isNumber() && b.type.isText())
            second = asNumber(b, out.type);
        out.sql = QStringLiteral("ifnull(%1, %2)").arg(a.sql, second);
        out.baseTable = a.baseTable;
        return out;
    }
    if (name == QLatin1String("COALESCE")) {
        if (argc < 2)
            fail(189, QStringLiteral("The coalesce function requires 2 to 254 arguments."), e.line);
        std::vector<Tx> a;
        SqlType type{Base::Null};
        for (int i = 0; i < argc; ++i) {
            a.push_back(arg(i));
            type = merge(type, a.back().type);
        }
        QStringList parts;
        for (const Tx &x : a)
            parts << (type.isNumber() && x.type.isText() ? asNumber(x, type) : x.sql);
        out.sql = QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", ")));
        out.type = type;
        return out;
    }
    if (name == QLatin1String("NULLIF")) {
        needArgs(2, 2);
        Tx a = arg(0), b = arg(1);
        out.sql = QStringLiteral("(CASE WHEN %1 THEN NULL ELSE %2 END)").arg(compare(QStringLiteral("="), a, b), a.sql);
        out.type = a.type;
        return out;
    }
    if (name == QLatin1String("IIF")) {
        needArgs(3, 3);
        const QString c = condition(*e.args[0], scope);
        Tx a = arg(1), b = arg(2);
        out.type = merge(a.type, b.type);
        auto v = [&](const Tx &x) { return out.type.isNumber() && x.type.isText() ? asNumber(x, out.type) : x.sql; };
        out.sql = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(c, v(a), v(b));
        return out;
    }
    if (name == QLatin1String("CONCAT")) {
        if (argc < 2)
            fail(189, QStringLiteral("The concat function requires 2 to 254 arguments."), e.line);
        QStringList parts;
        bool unicode = false;
        for (int i = 0; i < argc; ++i) {
            Tx x = arg(i);
            unicode = unicode || x.type.unicode;
            parts << asText(x);
        }
        out.sql = QStringLiteral("tsql_concat(%1)").arg(parts.join(QStringLiteral(", ")));
        out.type = SqlType::text(unicode);
        return out;
    }
    if (name == QLatin1String("GETDATE") || name == QLatin1String("SYSDATETIME") || name == QLatin1String("CURRENT_TIMESTAMP")) {
        needArgs(0, 0);
        // One value for the whole statement, as the server evaluates it once.
        if (m_now.isEmpty())
            m_now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        out.sql = quoteString(m_now);
        out.type = SqlType::of(Base::DateTime);
        return out;
    }
    auto datePartName = [&](const Expr &p) -> QString {
        static const QStringList parts = {
            QStringLiteral("year"), QStringLiteral("yy"), QStringLiteral("yyyy"), QStringLiteral("quarter"),
            QStringLiteral("qq"), QStringLiteral("q"), QStringLiteral("month"), QStringLiteral("mm"),
            QStringLiteral("m"), QStringLiteral("dayofyear"), QStringLiteral("dy"), QStringLiteral("y"),
            QStringLiteral("day"), QStringLiteral("dd"), QStringLiteral("d"), QStringLiteral("week"),
            QStringLiteral("wk"), QStringLiteral("ww"), QStringLiteral("weekday"), QStringLiteral("dw"),
            QStringLiteral("w"), QStringLiteral("hour"), QStringLiteral("hh"), QStringLiteral("minute"),
            QStringLiteral("mi"), QStringLiteral("n"), QStringLiteral("second"), QStringLiteral("ss"),
            QStringLiteral("s"), QStringLiteral("millisecond"), QStringLiteral("ms")};
        if (p.kind != Expr::Kind::DatePart || !parts.contains(p.text.toLower()))
            fail(155, QStringLiteral("'%1' is not a recognized datepart option.")
                          .arg(p.kind == Expr::Kind::Column ? p.names.join(QLatin1Char('.')) : p.text),
                 e.line);
        return quoteString(p.text.toLower());
    };
    if (name == QLatin1String("YEAR") || name == QLatin1String("MONTH") || name == QLatin1String("DAY")) {
        needArgs(1, 1);
        out.sql = QStringLiteral("tsql_datepart('%1', %2)").arg(name.toLower(), arg(0).sql);
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("DATEPART") || name == QLatin1String("DATENAME")) {
        needArgs(2, 2);
        const QString part = datePartName(*e.args[0]);
        out.sql = QStringLiteral("tsql_%1(%2, %3)").arg(name.toLower(), part, arg(1).sql);
        out.type = name == QLatin1String("DATEPART") ? SqlType::of(Base::Int) : SqlType::text(true, 30);
        return out;
    }
    if (name == QLatin1String("DATEADD")) {
        needArgs(3, 3);
        const QString part = datePartName(*e.args[0]);
        Tx d = arg(2);
        const bool withTime = d.type.base != Base::Date;
        out.sql = QStringLiteral("tsql_dateadd(%1, %2, %3, %4)").arg(S(part), S(asNumber(arg(1), SqlType::of(Base::Int))), S(d.sql), S(withTime ? 1 : 0));
        out.type = SqlType::of(withTime ? Base::DateTime : Base::Date);
        return out;
    }
    if (name == QLatin1String("DATEDIFF")) {
        needArgs(3, 3);
        const QString part = datePartName(*e.args[0]);
        out.sql = QStringLiteral("tsql_datediff(%1, %2, %3)").arg(part, arg(1).sql, arg(2).sql);
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("ABS") || name == QLatin1String("FLOOR") || name == QLatin1String("CEILING")) {
        needArgs(1, 1);
        Tx a = arg(0);
        out.sql = QStringLiteral("tsql_%1(%2)").arg(name.toLower(), a.sql);
        out.type = a.type.isNumber() ? a.type : SqlType::of(Base::Float);
        if (name != QLatin1String("ABS") && out.type.base == Base::Numeric)
            out.type.scale = 0;
        return out;
    }
    if (name == QLatin1String("ROUND")) {
        needArgs(2, 3);
        Tx a = arg(0);
        out.sql = argc == 2 ? QStringLiteral("tsql_round(%1, %2)").arg(a.sql, arg(1).sql)
                            : QStringLiteral("tsql_round(%1, %2, %3)").arg(a.sql, arg(1).sql, arg(2).sql);
        out.type = a.type.isNumber() ? a.type : SqlType::of(Base::Float);
        return out;
    }
    if (name == QLatin1String("SPACE")) {
        needArgs(1, 1);
        out.sql = QStringLiteral("printf('%*s', %1, '')").arg(asNumber(arg(0), SqlType::of(Base::Int)));
        out.type = SqlType::text();
        return out;
    }
    if (name == QLatin1String("CHAR") || name == QLatin1String("NCHAR")) {
        needArgs(1, 1);
        const QString n = asNumber(arg(0), SqlType::of(Base::Int));
        out.sql = name == QLatin1String("CHAR")
                      ? QStringLiteral("(CASE WHEN %1 BETWEEN 0 AND 255 THEN char(%1) END)").arg(n)
                      : QStringLiteral("(CASE WHEN %1 BETWEEN 0 AND 1114111 THEN char(%1) END)").arg(n);
        out.type = SqlType::text(name == QLatin1String("NCHAR"), 1);
        return out;
    }
    if (name == QLatin1String("ASCII") || name == QLatin1String("UNICODE")) {
        needArgs(1, 1);
        out.sql = QStringLiteral("unicode(%1)").arg(asText(arg(0)));
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("REPLICATE")) {
        needArgs(2, 2);
        Tx a = arg(0);
        out.sql = QStringLiteral("replace(printf('%.*c', %2, 'x'), 'x', %1)").arg(asText(a), asNumber(arg(1), SqlType::of(Base::Int)));
        out.type = SqlType::text(a.type.unicode);
        return out;
    }
    if (name == QLatin1String("SIGN") || name == QLatin1String("SQRT") || name == QLatin1String("POWER")
        || name == QLatin1String("SQUARE")) {
        const bool two = name == QLatin1String("POWER");
        needArgs(two ? 2 : 1, two ? 2 : 1);
        Tx a = arg(0);
        const QString x = asNumber(a, SqlType::of(Base::Float));
        if (name == QLatin1String("SQUARE"))
            out.sql = QStringLiteral("((%1) * (%1) * 1.0)").arg(x);
        else if (two)
            out.sql = QStringLiteral("power(%1, %2)").arg(x, asNumber(arg(1), SqlType::of(Base::Float)));
        else
            out.sql = QStringLiteral("%1(%2)").arg(name.toLower(), x);
        out.type = name == QLatin1String("SIGN") && a.type.isNumber() ? a.type
                   : (two && a.type.isNumber() ? a.type : SqlType::of(Base::Float));
        return out;
    }
    if (name == QLatin1String("ISNUMERIC")) {
        needArgs(1, 1);
        Tx a = arg(0);
        out.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 WHEN typeof(%1) IN ('integer','real') THEN 1 "
                                 "WHEN trim(%1) GLOB '*[^0-9.+-]*' OR trim(%1) = '' OR trim(%1) IN ('+','-','.') THEN 0 "
                                 "ELSE 1 END)").arg(a.sql);
        out.type = SqlType::of(Base::Int);
        return out;
    }
    if (name == QLatin1String("SCOPE_IDENTITY")) {
        needArgs(0, 0);
        out.sql = QStringLiteral("(CASE WHEN last_insert_rowid() = 0 THEN NULL ELSE last_insert_rowid() END)");
        out.type = numericType(38, 0);
        return out;
    }
    if (name == QLatin1String("DB_NAME")) {
        needArgs(0, 0);
        std::optional<QString> schema = m_catalog.schemaOf(QString());
        out.sql = quoteString(schema.value_or(QString()));
        out.type = SqlType::text(true, 128);
        return out;
    }
    fail(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(e.text), e.line);
}

Translator::Tx Translator::expr(const Expr &e, Scope &scope)
{
    const DepthGuard guard = enter(e);
    Tx t;
    switch (e.kind) {
    case Expr::Kind::Null:
        t.sql = QStringLiteral("NULL");
        t.type = SqlType{Base::Null};
        return t;
    case Expr::Kind::Integer: {
        bool ok = false;
        const qlonglong v = e.text.toLongLong(&ok);
        if (ok && v <= 2147483647LL) {
            t.type = SqlType::of(Base::Int);
            t.type.precision = int(e.text.size());
            t.sql = QString::number(v);
        } else if (ok) {
            t.type = numericType(int(e.text.size()), 0);
            t.sql = QString::number(v);
        } else {
            t.type = numericType(std::min<int>(38, int(e.text.size())), 0);
            t.sql = e.text + QStringLiteral(".0");
        }
        return t;
    }
    case Expr::Kind::Decimal: {
        const qsizetype dot = e.text.indexOf(QLatin1Char('.'));
        const int scale = int(e.text.size() - dot - 1);
        QString digits = e.text;
        digits.remove(QLatin1Char('.'));
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        t.type = numericType(std::max<int>(int(digits.size()), scale), scale);
        t.sql = e.text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + e.text : e.text;
        if (t.sql.endsWith(QLatin1Char('.')))
            t.sql += QLatin1Char('0');
        return t;
    }
    case Expr::Kind::Float:
        t.type = SqlType::of(Base::Float);
        t.sql = e.text;
        return t;
    case Expr::Kind::String:
        t.type = SqlType::text(e.unicode, int(e.text.size()));
        t.sql = quoteString(e.text);
        return t;
    case Expr::Kind::Column:
        return column(e, scope);
    case Expr::Kind::Variable: {
        const QString n = e.text.toLower();
        if (n == QLatin1String("@@rowcount")) {
            t.sql = QString::number(m_values.rowCount);
            t.type = SqlType::of(Base::Int);
            return t;
        }
        if (n == QLatin1String("@@trancount")) {
            t.sql = QString::number(m_values.tranCount);
            t.type = SqlType::of(Base::Int);
            return t;
        }
        if (n == QLatin1String("@@identity")) {
            t.sql = QStringLiteral("(CASE WHEN last_insert_rowid() = 0 THEN NULL ELSE last_insert_rowid() END)");
            t.type = numericType(38, 0);
            return t;
        }
        if (n == QLatin1String("@@error")) {
            t.sql = QStringLiteral("0");
            t.type = SqlType::of(Base::Int);
            return t;
        }
        if (n == QLatin1String("@@version")) {
            t.sql = QStringLiteral("'Embedded SQLite engine'");
            t.type = SqlType::text(true);
            return t;
        }
        if (m_values.variables) {
            auto it = m_values.variables->constFind(n);
            if (it != m_values.variables->constEnd()) {
                t.sql = QString::fromUtf8(it->literal);
                t.type = it->type;
                return t;
            }
        }
        fail(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(e.text), e.line);
    }
    case Expr::Kind::Unary: {
        Tx a = expr(*e.args[0], scope);
        if (e.text == QLatin1String("+"))
            return a;
        SqlType target = a.type.isNumber() ? a.type : SqlType::of(Base::Float);
        if (e.text == QLatin1String("~")) {
            t.sql = QStringLiteral("(~ %1)").arg(asNumber(a, SqlType::of(Base::BigInt)));
            t.type = a.type.isNumber() ? a.type : SqlType::of(Base::Int);
            return t;
        }
        if (a.type.isText())
            fail(8117, QStringLiteral("Operand data type %1 is invalid for minus operator.")
                           .arg(a.type.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar")),
                 e.line);
        t.sql = a.type.base == Base::Unknown ? QStringLiteral("(- tsql_num(%1, 3, 0))").arg(a.sql)
                                             : QStringLiteral("(- %1)").arg(a.sql);
        t.type = a.type.base == Base::Unknown ? SqlType{} : target;
        return t;
    }
    case Expr::Kind::Binary:
        return arith(e.text, expr(*e.args[0], scope), expr(*e.args[1], scope), e);
    case Expr::Kind::Function:
        return function(e, scope);
    case Expr::Kind::Cast:
        return cast(e, scope);
    case Expr::Kind::Case:
        return caseExpr(e, scope);
    case Expr::Kind::Subquery:
        return subqueryValue(e, scope);
    case Expr::Kind::Star:
        fail(102, QStringLiteral("Incorrect syntax near '*'."), e.line);
    case Expr::Kind::DatePart:
        fail(207, QStringLiteral("Invalid column name '%1'.").arg(e.text), e.line);
    default: {
        // A condition where a value belongs: the server rejects it.
        QString near = e.text;
        if (m_tokens && e.token < int(m_tokens->size()))
            near = (*m_tokens)[std::size_t(e.token)].text;
        if (e.kind == Expr::Kind::Compare || e.kind == Expr::Kind::Like || e.kind == Expr::Kind::IsNull
            || e.kind == Expr::Kind::InList || e.kind == Expr::Kind::InQuery || e.kind == Expr::Kind::Between)
            fail(102, QStringLiteral("Incorrect syntax near '%1'.").arg(near), e.line);
        fail(156, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(near), e.line);
    }
    }
}

// ---- conditions and scalars for the driver -----------------------------------------------

QByteArray Translator::conditionProbe(const Expr &c)
{
    Scope scope;
    return (QStringLiteral("SELECT CASE WHEN ") + condition(c, scope) + QStringLiteral(" THEN 1 ELSE 0 END")).toUtf8();
}

TranslatedQuery Translator::scalar(const Expr &e)
{
    Scope scope;
    Tx t = expr(e, scope);
    TranslatedQuery q;
    q.sql = (QStringLiteral("SELECT ") + t.sql).toUtf8();
    ColumnMeta c;
    c.type = t.type;
    q.columns.push_back(c);
    return q;
}

// ---- statements that change data -------------------------------------------------------------

QString Translator::storeValue(const QString &valueSql, const SqlType &c)
{
    int kind = -1;
    switch (c.base) {
    case Base::Text:
        if (c.length < 0 && !c.fixed)
            return valueSql; // a plain text column keeps what it is given
        kind = c.fixed ? 1 : 0;
        break;
    case Base::Int: kind = 2; break;
    case Base::BigInt: kind = 3; break;
    case Base::Numeric:
        if (c.scale < 0)
            return valueSql;
        kind = 4;
        break;
    case Base::Float: kind = 5; break;
    case Base::Date: kind = 6; break;
    case Base::DateTime: kind = 7; break;
    case Base::Bit: kind = 8; break;
    default: return valueSql;
    }
    return QStringLiteral("tsql_store(%1, %2, %3, %4, %5)")
        .arg(S(valueSql), S(kind), S(c.base == Base::Numeric ? c.precision : c.length), S(c.base == Base::Numeric ? c.scale : 0), S(c.unicode ? 1 : 0));
}

QByteArray Translator::insert(const Stmt &s)
{
    TableMeta t = table(s.table, s.line);
    std::vector<const ColumnMeta *> targets;
    if (s.columns.isEmpty()) {
        for (const ColumnMeta &c : t.columns)
            targets.push_back(&c);
    } else {
        for (const QString &n : s.columns) {
            const ColumnMeta *found = nullptr;
            for (const ColumnMeta &c : t.columns)
                if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                    found = &c;
            if (!found)
                fail(207, QStringLiteral("Invalid column name '%1'.").arg(n), s.line);
            targets.push_back(found);
        }
    }
    QStringList names;
    for (const ColumnMeta *c : targets)
        names << quoteName(c->name);
    QString sql = QStringLiteral("INSERT INTO ") + tableSql(t);
    if (s.defaultValues)
        return (sql + QStringLiteral(" DEFAULT VALUES")).toUtf8();
    sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") ");
    if (!s.rows.empty()) {
        QStringList rows;
        Scope scope;
        for (const auto &row : s.rows) {
            if (row.size() > targets.size())
                fail(110, QStringLiteral("There are fewer columns in the INSERT statement than values specified in "
                                         "the VALUES clause. The number of values in the VALUES clause must match "
                                         "the number of columns specified in the INSERT statement."),
                     s.line);
            if (row.size() < targets.size())
                fail(109, QStringLiteral("There are more columns in the INSERT statement than values specified in "
                                         "the VALUES clause. The number of values in the VALUES clause must match "
                                         "the number of columns specified in the INSERT statement."),
                     s.line);
            QStringList cells;
            for (std::size_t i = 0; i < row.size(); ++i) {
                Tx v = expr(*row[i], scope);
                cells << storeValue(v.sql, targets[i]->type);
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return (sql + QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "))).toUtf8();
    }
    TranslatedQuery q = queryIn(*s.query, nullptr);
    if (q.columns.size() < targets.size())
        fail(120, QStringLiteral("The select list for the INSERT statement contains fewer items than the insert "
                                 "list. The number of SELECT values must match the number of INSERT columns."),
             s.line);
    if (q.columns.size() > targets.size())
        fail(121, QStringLiteral("The select list for the INSERT statement contains more items than the insert "
                                 "list. The number of SELECT values must match the number of INSERT columns."),
             s.line);
    QStringList cells;
    for (std::size_t i = 0; i < targets.size(); ++i)
        cells << storeValue(QStringLiteral("\"c%1\"").arg(i + 1), targets[i]->type);
    // "WHERE true" keeps SQLite's upsert parser from reading ON as a clause.
    return (sql + QStringLiteral("SELECT ") + cells.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")
            + QString::fromUtf8(q.sql) + QStringLiteral(") WHERE true"))
        .toUtf8();
}

QByteArray Translator::update(const Stmt &s)
{
    Scope scope;
    QStringList from;
    QString targetAlias;
    TableMeta target;
    bool targetFound = false;
    // UPDATE alias SET ... FROM table alias ...: the target is one of the
    // FROM tables; it leaves the FROM list and becomes the target.
    if (!s.from.empty() && s.table.size() == 1) {
        for (const TableRefPtr &ref : s.from) {
            if (ref->kind == TableRef::Kind::Named
                && ((ref->hasAlias && ref->alias.compare(s.table.last(), Qt::CaseInsensitive) == 0)
                    || (!ref->hasAlias && ref->name.last().compare(s.table.last(), Qt::CaseInsensitive) == 0))) {
                target = table(ref->name, s.line);
                targetAlias = ref->hasAlias ? ref->alias : target.name;
                targetFound = true;
            }
        }
    }
    if (!targetFound) {
        target = table(s.table, s.line);
        targetAlias = target.name;
    }
    Scope::Table st;
    st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
    st.exposed = targetAlias;
    st.names = s.table;
    for (ColumnMeta c : target.columns) {
        c.sqlName = quoteName(st.sqlAlias) + QLatin1Char('.') + quoteName(c.name);
        st.columns.push_back(std::move(c));
    }
    const QString stAlias = st.sqlAlias;
    scope.tables.push_back(st);
    for (const TableRefPtr &ref : s.from) {
        if (targetFound && ref->kind == TableRef::Kind::Named
            && ((ref->hasAlias && ref->alias.compare(targetAlias, Qt::CaseInsensitive) == 0)
                || (!ref->hasAlias && ref->name.last().compare(targetAlias, Qt::CaseInsensitive) == 0)))
            continue;
        from << fromItem(*ref, scope);
    }
    QStringList sets;
    for (const Assignment &a : s.assignments) {
        const QString n = a.column.last();
        const ColumnMeta *found = nullptr;
        for (const ColumnMeta &c : target.columns)
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                found = &c;
        if (!found)
            fail(207, QStringLiteral("Invalid column name '%1'.").arg(n), s.line);
        Tx v = expr(*a.value, scope);
        sets << quoteName(found->name) + QStringLiteral(" = ") + storeValue(v.sql, found->type);
    }
    QString sql = QStringLiteral("UPDATE ") + tableSql(target) + QStringLiteral(" AS ") + quoteName(stAlias)
                  + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!from.isEmpty())
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    if (s.where)
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    if (s.top)
        fail(0, QStringLiteral("UPDATE TOP is not supported by the embedded engine."), s.line);
    return sql.toUtf8();
}

QByteArray Translator::remove(const Stmt &s)
{
    if (!s.from.empty())
        fail(0, QStringLiteral("DELETE with a second FROM clause is not supported by the embedded engine."), s.line);
    TableMeta target = table(s.table, s.line);
    Scope scope;
    Scope::Table st;
    st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
    st.exposed = target.name;
    st.names = s.table;
    for (ColumnMeta c : target.columns) {
        c.sqlName = quoteName(st.sqlAlias) + QLatin1Char('.') + quoteName(c.name);
        st.columns.push_back(std::move(c));
    }
    const QString alias = st.sqlAlias;
    scope.tables.push_back(st);
    QString sql = QStringLiteral("DELETE FROM ") + tableSql(target) + QStringLiteral(" AS ") + quoteName(alias);
    if (s.where)
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    if (s.top)
        fail(0, QStringLiteral("DELETE TOP is not supported by the embedded engine."), s.line);
    return sql.toUtf8();
}

namespace {

QString declaredType(const TypeName &t)
{
    QString n = t.name.toLower();
    if (t.length == -2 || t.length < 0) {
        if (t.scale >= 0 && t.precision > 0)
            return QStringLiteral("%1(%2,%3)").arg(S(n), S(t.precision), S(t.scale));
        return n;
    }
    if (t.scale >= 0)
        return QStringLiteral("%1(%2,%3)").arg(S(n), S(t.precision), S(t.scale));
    return QStringLiteral("%1(%2)").arg(S(n), S(t.length));
}

} // namespace

QByteArray Translator::createTable(const Stmt &s)
{
    const QString name = s.table.last();
    const QString database = s.table.size() >= 3 ? s.table[s.table.size() - 3] : QString();
    std::optional<QString> schema = name.startsWith(QLatin1Char('#')) ? std::optional<QString>(QStringLiteral("temp"))
                                                                      : m_catalog.schemaOf(database);
    if (!schema)
        fail(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(database),
             s.line);
    if (m_catalog.findTable(database, name))
        fail(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(name), s.line);
    QStringList defs;
    int columnNumber = 0;
    for (const ColumnDef &c : s.columnDefs) {
        ++columnNumber;
        SqlType t;
        if (!typeFromName(c.type, &t))
            fail(2715, QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.")
                           .arg(S(columnNumber), S(c.type.name)), s.line);
        QString def = quoteName(c.name) + QLatin1Char(' ');
        if (c.identity && (c.primaryKey || s.primaryKey.isEmpty()) && (t.base == Base::Int || t.base == Base::BigInt)) {
            def += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            defs << def;
            continue;
        }
        def += declaredType(c.type);
        if (c.notNull || c.primaryKey)
            def += QStringLiteral(" NOT NULL");
        if (c.primaryKey)
            def += QStringLiteral(" PRIMARY KEY");
        if (c.unique)
            def += QStringLiteral(" UNIQUE");
        if (c.defaultValue) {
            const Expr &d = *c.defaultValue;
            if (d.kind == Expr::Kind::Function && d.text.compare(QLatin1String("GETDATE"), Qt::CaseInsensitive) == 0) {
                def += QStringLiteral(" DEFAULT CURRENT_TIMESTAMP");
            } else {
                Scope empty;
                Tx v = expr(d, empty);
                if (d.kind != Expr::Kind::String && d.kind != Expr::Kind::Integer && d.kind != Expr::Kind::Decimal
                    && d.kind != Expr::Kind::Float && d.kind != Expr::Kind::Null && d.kind != Expr::Kind::Unary)
                    fail(0, QStringLiteral("Only constant defaults are supported by the embedded engine."), s.line);
                def += QStringLiteral(" DEFAULT (") + v.sql + QLatin1Char(')');
            }
        }
        defs << def;
    }
    if (!s.primaryKey.isEmpty()) {
        QStringList cols;
        for (const QString &c : s.primaryKey)
            cols << quoteName(c);
        defs << QStringLiteral("PRIMARY KEY (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    for (const QStringList &u : s.uniqueKeys) {
        QStringList cols;
        for (const QString &c : u)
            cols << quoteName(c);
        defs << QStringLiteral("UNIQUE (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return (QStringLiteral("CREATE TABLE ") + quoteName(*schema) + QLatin1Char('.') + quoteName(name)
            + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
        .toUtf8();
}

std::vector<QByteArray> Translator::keyIndexes(const Stmt &s)
{
    std::vector<QByteArray> out;
    const QString name = s.table.last();
    const QString database = s.table.size() >= 3 ? s.table[s.table.size() - 3] : QString();
    const std::optional<QString> schema = name.startsWith(QLatin1Char('#')) ? std::optional<QString>(QStringLiteral("temp"))
                                                                            : m_catalog.schemaOf(database);
    if (!schema)
        return out;
    std::vector<QStringList> keys;
    if (!s.primaryKey.isEmpty())
        keys.push_back(s.primaryKey);
    for (const QStringList &u : s.uniqueKeys)
        keys.push_back(u);
    for (const ColumnDef &c : s.columnDefs)
        if (c.primaryKey || c.unique)
            keys.push_back(QStringList{c.name});
    int n = 0;
    for (const QStringList &key : keys) {
        ++n;
        bool anyText = false;
        QStringList cols;
        for (const QString &k : key) {
            bool text = false;
            for (const ColumnDef &c : s.columnDefs) {
                SqlType t;
                if (c.name.compare(k, Qt::CaseInsensitive) == 0 && typeFromName(c.type, &t))
                    text = t.isText();
            }
            anyText = anyText || text;
            cols << quoteName(k) + (text ? kCollate : QString());
        }
        if (!anyText)
            continue;
        out.push_back((QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3 (%4)")
                           .arg(quoteName(*schema), quoteName(QStringLiteral("tsql_ci_%1_key%2").arg(name, QString::number(n))),
                                quoteName(name), cols.join(QStringLiteral(", "))))
                          .toUtf8());
    }
    return out;
}

QByteArray Translator::dropTable(const Stmt &s, bool *missing)
{
    const QString name = s.table.last();
    const QString database = s.table.size() >= 3 ? s.table[s.table.size() - 3] : QString();
    std::optional<TableMeta> t = m_catalog.findTable(database, name);
    if (!t) {
        if (s.ifExists) {
            *missing = true;
            return {};
        }
        fail(3701, QStringLiteral("Cannot drop the table '%1', because it does not exist or you do not have permission.")
                       .arg(s.table.join(QLatin1Char('.'))), s.line);
    }
    *missing = false;
    return (QStringLiteral("DROP TABLE ") + tableSql(*t)).toUtf8();
}

QByteArray Translator::createIndex(const Stmt &s)
{
    TableMeta t = table(s.table, s.line);
    QStringList cols;
    for (const QString &c : s.columns) {
        bool found = false;
        for (const ColumnMeta &m : t.columns)
            if (m.name.compare(c, Qt::CaseInsensitive) == 0)
                found = true;
        if (!found)
            fail(1911, QStringLiteral("Column name '%1' does not exist in the target table or view.").arg(c), s.line);
        cols << quoteName(c);
    }
    return (QStringLiteral("CREATE %1INDEX ").arg(s.unique ? QStringLiteral("UNIQUE ") : QString())
            + quoteName(t.schema) + QLatin1Char('.') + quoteName(s.name) + QStringLiteral(" ON ")
            + quoteName(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')'))
        .toUtf8();
}

QByteArray Translator::dropIndex(const Stmt &s)
{
    TableMeta t = table(s.table, s.line);
    return (QStringLiteral("DROP INDEX ") + quoteName(t.schema) + QLatin1Char('.') + quoteName(s.name)).toUtf8();
}

} // namespace data::tsql

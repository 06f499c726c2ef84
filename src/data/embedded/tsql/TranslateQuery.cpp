// Queries: set operators, select cores, FROM lists, grouping and ordering.
#include "Translator.h"

#include "TranslateSupport.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace data::tsql {

using Base = SqlType::Base;

// Tells whether an aggregate belongs to this query level. Those inside a nested query are not
// counted, since they group that query and not this one.
bool containsAggregate(const Expr &root)
{
    // Iterative: trees of long chains are deep.
    std::vector<const Expr *> stack{&root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->kind == Expr::Kind::Function && isAggregateFunction(e->text))
            return true;
        // These nodes hold only a nested query, so nothing below them is searched.
        if (e->kind == Expr::Kind::Subquery || e->kind == Expr::Kind::Exists)
            continue;
        // In x IN (SELECT ...) the left operand still belongs to this level, so SUM(a) IN (SELECT
        // ...) counts as an aggregate, while one inside the list's query does not.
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

// core calls this before it translates the WHERE clause, so this error comes ahead of any that the
// translation would raise. An aggregate in a subquery of the WHERE clause passes, because
// containsAggregate does not look there.
void Translator::refuseAggregateInWhere(const Expr &where) const
{
    if (containsAggregate(where))
        fail(147, QStringLiteral("An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a "
                                 "HAVING clause or a select list, and the column being aggregated is an outer reference."),
             where.line);
}

// Any node that carries a query counts, whatever its kind, so scalar subqueries, EXISTS and IN
// with a query are all found. The search stops at the first one and does not go into the query
// itself.
bool containsSubquery(const Expr &root)
{
    std::vector<const Expr *> stack{&root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->query)
            return true;
        for (const ExprPtr &a : e->args)
            if (a)
                stack.push_back(a.get());
    }
    return false;
}

namespace {

const QString kOrderByInSubquery = QStringLiteral(
    "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
    "expressions, unless TOP, OFFSET or FOR XML is also specified.");

// An ORDER BY has an effect on a nested query's result only when something cuts the rows by it,
// which is why TOP or OFFSET lifts the ban. It needs at least one term in the query.
bool orderedWithoutTop(const QueryExpr &q)
{
    return !q.orderBy.empty() && !q.terms.front().top && !q.offset;
}

} // namespace

// A whole statement has no outer scope, so its columns resolve only against its own tables.
TranslatedQuery Translator::query(const QueryExpr &q)
{
    return queryIn(q, nullptr);
}

// The outer scope becomes the parent of the subquery's own scope, which lets its columns refer to
// the enclosing query. The line is that of the place where the subquery stands and serves the
// error only.
TranslatedQuery Translator::subquery(const QueryExpr &q, Scope *outer, int line)
{
    if (orderedWithoutTop(q))
        fail(1033, kOrderByInSubquery, line);
    return queryIn(q, outer);
}

// Makes the common tables known while the body is translated and takes them away afterwards. The
// SQL gets a WITH clause only for those that were added to m_recursiveOrder on the way.
TranslatedQuery Translator::queryIn(const QueryExpr &q, Scope *outer)
{
    // Without common tables nothing has to be set up, and the tables of an enclosing statement
    // stay visible.
    if (q.with.empty())
        return queryBody(q, outer);
    // The statement's common tables (WITH comes only before a statement).
    for (std::size_t i = 0; i < q.with.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (q.with[i].name.compare(q.with[j].name, Qt::CaseInsensitive) == 0)
                fail(239, QStringLiteral("Duplicate common table expression name '%1' was specified.").arg(q.with[i].name),
                     q.line);
    const std::size_t first = m_with.size();
    // All entries are added before the body is translated. They keep pointers into q, so q must
    // outlive the translation. An entry is marked recursive when its own query refers to its name.
    for (const CommonTable &c : q.with) {
        CommonEntry entry;
        entry.table = &c;
        entry.recursive = queryReferences(*c.query, c.name);
        m_with.push_back(entry);
    }
    // The entries are removed however the function ends, including through a failure, so that
    // names do not leak into the next query.
    const auto popWith = qScopeGuard([this, first] { m_with.resize(first); });
    // fromItem searches only below this limit, and the old limit returns at the end.
    const QScopedValueRollback<std::size_t> visible(m_withVisible, m_with.size());
    // A negative value means that the query set no limit, and 100 is then used.
    const QScopedValueRollback<int> maxRecursion(m_maxRecursion, q.maxRecursion >= 0 ? q.maxRecursion : 100);
    // Remembering the length separates the definitions this query adds from those already waiting
    // for an enclosing one.
    const std::size_t before = m_recursiveOrder.size();
    TranslatedQuery out = queryBody(q, outer);
    // The definitions are joined in the order in which they were added. The list is then cut back
    // to its old length, so that an enclosing query does not write the same definitions again.
    if (m_recursiveOrder.size() > before) {
        QStringList definitions;
        for (std::size_t i = before; i < m_recursiveOrder.size(); ++i)
            definitions << m_recursive[std::size_t(m_recursiveOrder[i])].definition;
        m_recursiveOrder.resize(before);
        out.sql = (QStringLiteral("WITH RECURSIVE ") + definitions.join(QStringLiteral(", ")) + QLatin1Char(' ')).toUtf8()
                  + out.sql;
    }
    return out;
}

// A single select gets its ORDER BY inside core, where it can sort by source columns. Selects
// joined by set operators are translated first, then brought to common types, and sorted and paged
// as a whole.
TranslatedQuery Translator::queryBody(const QueryExpr &q, Scope *outer)
{
    TranslatedQuery out;
    // Adds nothing without OFFSET. It must run last, since LIMIT and OFFSET come after ORDER BY in
    // SQLite.
    auto paging = [&](QString &sql) {
        if (!q.offset)
            return;
        if (q.terms.size() == 1 && q.terms.front().top)
            fail(10741, QStringLiteral("A TOP can not be used in the same query or sub-query as a OFFSET."), q.line);
        const QString offset = rowCount(*q.offset, RowCount::Offset);
        // SQLite takes OFFSET only together with LIMIT, and a negative limit means no limit.
        // OFFSET 10 ROWS without FETCH therefore becomes LIMIT -1 with an offset of 10.
        const QString fetch = q.fetch ? rowCount(*q.fetch, RowCount::Fetch) : QStringLiteral("-1");
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(fetch, offset);
    };
    if (q.terms.size() == 1) {
        CoreOut s = core(q.terms.front(), outer, &q.orderBy);
        paging(s.sql);
        out.sql = s.sql.toUtf8();
        out.columns = std::move(s.columns);
        return out;
    }
    // The work is split into two loops because a branch can be converted only after the types of
    // all branches have been merged: a later branch may still change the type of a column in the
    // first.
    std::vector<CoreOut> branches;
    std::vector<ColumnMeta> columns;
    for (std::size_t i = 0; i < q.terms.size(); ++i) {
        // The last argument asks for collated columns, because the set operators compare rows.
        // There is no ORDER BY to pass, as it belongs to the combined result.
        branches.push_back(core(q.terms[i], outer, nullptr, true));
        const CoreOut &s = branches.back();
        if (i == 0) {
            // The first branch gives the result its column names and the number of columns that
            // the others must match.
            columns = s.columns;
            continue;
        }
        if (s.columns.size() != columns.size())
            fail(205, QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must "
                                     "have an equal number of expressions in their target lists."),
                 q.line);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c].type = merge(columns[c].type, s.columns[c].type);
            // A column fed by several selects comes from no single table column, so its origin is
            // cleared.
            columns[c].baseTable.clear();
            columns[c].baseColumn.clear();
        }
    }
    QString sql;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        CoreOut &s = branches[i];
        // An operator stands between two branches: ops[0] joins terms 0 and 1, so there is one
        // operator fewer than there are terms.
        if (i > 0)
            sql += QLatin1Char(' ') + q.ops[i - 1] + QLatin1Char(' ');
        // A branch with TOP ends in its own LIMIT or ORDER BY, which SQLite does not accept before
        // a set operator. Putting it inside a FROM makes it a plain select again.
        QString branch = q.terms[i].top ? QStringLiteral("SELECT * FROM (") + s.sql + QLatin1Char(')') : s.sql;
        // Each branch's values convert to the combined column's type (text
        // under a number is converted, and fails as the server fails).
        QStringList converted;
        bool any = false;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            TypedSql v;
            v.sql = s.columns[c].sqlName;
            v.type = s.columns[c].type;
            const TypedSql to = convertTo(v, columns[c].type, q.line);
            // A conversion that leaves the SQL text unchanged counts as no conversion. If that
            // holds for the whole branch, the list built here is dropped and the branch goes in
            // without another level of nesting.
            any = any || to.sql != v.sql;
            TypedSql branchValue = to;
            branchValue.type = columns[c].type;
            // The converted value keeps the branch's own name, such as "c1", so the columns are
            // named the same with or without the extra select.
            converted << collated(branchValue) + QStringLiteral(" AS ") + s.columns[c].sqlName;
        }
        if (any)
            branch = QStringLiteral("SELECT ") + converted.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + branch
                     + QLatin1Char(')');
        sql += branch;
    }
    // The combined result can be sorted only by its own columns, given by position or by name.
    // Expressions end in error 104.
    if (!q.orderBy.empty()) {
        QStringList items;
        for (const OrderItem &o : q.orderBy) {
            int index = -1;
            const Expr &e = *o.expr;
            if (e.kind == Expr::Kind::Integer) {
                // Positions start at 1, so ORDER BY 2 is index 1. A number too large for an int is
                // read as 0, which gives -1 and is refused as out of range.
                index = e.text.toInt() - 1;
                if (index < 0 || index >= int(columns.size()))
                    fail(108, QStringLiteral("The ORDER BY position number %1 is out of range of the number of "
                                             "items in the select list.").arg(e.text), e.line);
            } else if (e.kind == Expr::Kind::Column) {
                // Only the last part of the name is compared, so a qualifier is ignored, and the
                // first column with that name wins.
                for (std::size_t c = 0; c < columns.size(); ++c)
                    if (columns[c].name.compare(e.names.last(), Qt::CaseInsensitive) == 0) {
                        index = int(c);
                        break;
                    }
            }
            if (index < 0)
                fail(104, QStringLiteral("ORDER BY items must appear in the select list if the statement "
                                         "contains a UNION, INTERSECT or EXCEPT operator."), e.line);
            // SQLite also reads a bare integer in ORDER BY as a position, so the index goes back
            // to counting from 1. This avoids any name that a branch might not share.
            QString item = QString::number(index + 1);
            if (collatable(columns[std::size_t(index)].type))
                item += collateClause(columns[std::size_t(index)].type);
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

// Translates the query, adds one table to the scope with the columns it offers, and returns the
// SQL for the FROM list.
QString Translator::derivedTable(const QueryExpr &query, const QString &alias, const QStringList &columnAliases,
                                 int line, Scope &scope)
{
    if (orderedWithoutTop(query))
        fail(1033, kOrderByInSubquery, line);
    // The query gets the parent of the scope and not the scope itself: it can see an enclosing
    // query's columns, but not the other tables of the same FROM list.
    TranslatedQuery inner = queryIn(query, scope.parent);
    Scope::Table st;
    // The counter gives each table its own SQL alias, so tables of nested queries cannot clash
    // even when the query gives them the same name. The name the query uses is kept apart, in
    // exposed.
    st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
    st.exposed = alias;
    // The column list may be left out, but if it is given it must name every column.
    if (!columnAliases.isEmpty() && columnAliases.size() != qsizetype(inner.columns.size()))
        fail(8158, QStringLiteral("'%1' has more columns than were specified in the column list.").arg(alias), line);
    for (std::size_t i = 0; i < inner.columns.size(); ++i) {
        ColumnMeta c = inner.columns[i];
        if (c.type.label != SqlType::Label::None)
            c.type.label = SqlType::Label::Implicit; // a column reference, whatever gave it
        if (!columnAliases.isEmpty())
            c.name = columnAliases[qsizetype(i)];
        // A computed column such as a + 1 has no name of its own, so it needs an alias or an entry
        // in the column list; otherwise nothing outside could refer to it.
        if (c.name.isEmpty())
            fail(8155, QStringLiteral("No column name was specified for column %1 of '%2'.").arg(S(i + 1), S(alias)),
                 line);
        // Names are compared without regard to case, so Id and ID in one derived table are refused
        // as duplicates.
        for (const ColumnMeta &prev : st.columns)
            if (prev.name.compare(c.name, Qt::CaseInsensitive) == 0)
                fail(8156, QStringLiteral("The column '%1' was specified multiple times for '%2'.").arg(c.name, alias),
                     line);
        // core names its output by position, so the third column is reached as "c3" whatever name
        // the query gave it. The given name serves only to resolve references.
        c.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c%1\"").arg(i + 1);
        st.columns.push_back(std::move(c));
    }
    // The SQL is built before st is moved into the scope, because it still needs the alias.
    QString sql = QLatin1Char('(') + QString::fromUtf8(inner.sql) + QStringLiteral(") AS ") + quoteName(st.sqlAlias);
    scope.tables.push_back(std::move(st));
    return sql;
}

// Returns the SQL of one FROM item and adds its tables to the scope as it goes. Joins call it
// again for each side, so the scope fills from left to right.
QString Translator::fromItem(const TableRef &ref, Scope &scope)
{
    switch (ref.kind) {
    case TableRef::Kind::Named: {
        // A common table of the statement hides a table of the same name.
        if (ref.name.size() == 1) {
            // The search runs backwards from the visible limit, so a common table of an inner
            // query is found before one of an outer query with the same name. Only names of one
            // part can mean a common table; dbo.X goes straight to the catalog.
            for (std::size_t i = std::min(m_withVisible, m_with.size()); i-- > 0;)
                if (m_with[i].table->name.compare(ref.name.front(), Qt::CaseInsensitive) == 0)
                    return commonTableReference(i, ref, scope);
        }
        TableMeta t = table(ref.name, ref.line);
        Scope::Table st;
        st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
        st.exposed = ref.hasAlias ? ref.alias : t.name;
        // A table without an alias can also be named in full, so its name is filled up to three
        // parts: Orders becomes database, dbo, Orders. With an alias the names stay empty.
        if (!ref.hasAlias) {
            st.names = ref.name;
            if (st.names.size() == 1)
                st.names.prepend(QStringLiteral("dbo"));
            if (st.names.size() == 2)
                st.names.prepend(t.database);
        }
        // The columns are copied on purpose: the label, origin and SQL name set here belong to
        // this one use of the table, which may stand in the same query twice under different
        // aliases.
        for (ColumnMeta c : t.columns) {
            c.type.label = SqlType::Label::Implicit; // a column reference
            c.baseTable = t.name;
            c.baseColumn = c.name;
            c.sqlName = quoteName(st.sqlAlias) + QLatin1Char('.') + quoteName(c.name);
            st.columns.push_back(std::move(c));
        }
        // The check comes before the table is added to the scope, so that the table does not meet
        // its own name there.
        checkExposedName(scope, st.exposed, ref.line);
        QString sql = tableSql(t) + QStringLiteral(" AS ") + quoteName(st.sqlAlias);
        scope.tables.push_back(std::move(st));
        return sql;
    }
    case TableRef::Kind::Derived:
        return derivedTable(*ref.query, ref.alias, ref.columnAliases, ref.line, scope);
    case TableRef::Kind::Values: {
        Scope::Table st;
        st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
        st.exposed = ref.alias;
        // The first row sets the width for all of them, so at least one row must exist.
        const std::size_t width = ref.rows.front().size();
        // Each column starts as Null and takes the merged type of its cells over all rows.
        std::vector<SqlType> types(width, SqlType{Base::Null});
        QStringList rows;
        // The cells are translated in a scope without tables whose parent is the enclosing query:
        // they may use outer columns, but not those of their neighbours in the FROM list.
        Scope empty;
        empty.parent = scope.parent;
        for (const auto &row : ref.rows) {
            if (row.size() != width)
                fail(10709, QStringLiteral("The number of columns for each row in a table value constructor must be the same."),
                     ref.line);
            QStringList cells;
            for (std::size_t i = 0; i < width; ++i) {
                TypedSql v = expr(*row[i], empty);
                types[i] = merge(types[i], v.type);
                cells << v.sql;
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // With too few names the error points at the first column that has none: two names for
        // three columns report column 3.
        if (ref.columnAliases.size() != qsizetype(width))
            fail(8155, QStringLiteral("No column name was specified for column %1 of '%2'.")
                           .arg(S(std::min<qsizetype>(ref.columnAliases.size(), qsizetype(width)) + 1), S(ref.alias)),
                 ref.line);
        QStringList cols;
        for (std::size_t i = 0; i < width; ++i) {
            ColumnMeta c;
            c.name = ref.columnAliases[qsizetype(i)];
            c.type = types[i];
            c.type.label = SqlType::Label::Implicit;
            c.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c%1\"").arg(i + 1);
            // SQLite calls the columns of VALUES column1, column2 and so on. They are renamed to
            // "c1", "c2", the same pattern that derived tables use.
            cols << QStringLiteral("column%1 AS \"c%1\"").arg(i + 1);
            st.columns.push_back(std::move(c));
        }
        QString sql = QStringLiteral("(SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (VALUES ")
                            + rows.join(QStringLiteral(", ")) + QStringLiteral(")) AS ") + quoteName(st.sqlAlias);
        scope.tables.push_back(std::move(st));
        return sql;
    }
    case TableRef::Kind::Function:
        return tableFunction(ref, scope);
    // Both sides are translated before the ON condition, which needs the tables of both in the
    // scope. The left one goes first, so that a star lists its columns first.
    case TableRef::Kind::Join: {
        QString left = fromItem(*ref.left, scope);
        QString right = fromItem(*ref.right, scope);
        QString sql = left + QLatin1Char(' ');
        // A cross join returns here because it has no condition, and ref.on must not be followed
        // for it.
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

// Clauses are translated in an order that later steps depend on: FROM fills the scope, the select
// list gives the columns that ORDER BY can name, and the grouping check waits until every clause
// has been seen. TOP is wrapped around the finished text at the end.
Translator::CoreOut Translator::core(const SelectCore &s, Scope *outer, const std::vector<OrderItem> *orderBy, bool compound)
{
    // INTO belongs to a statement's first select only.
    if (!s.into.isEmpty() && !std::exchange(m_intoAllowed, false))
        fail(156, QStringLiteral("Incorrect syntax near the keyword 'INTO'."), lineOfToken(s.token));
    // The extra column is taken out of the member at once, so that selects nested in this one do
    // not add it as well.
    const std::function<QString()> extra = std::exchange(m_extraColumn, {});
    Scope scope;
    scope.parent = outer;
    QStringList from;
    for (const TableRefPtr &ref : s.from)
        from << fromItem(*ref, scope);

    // Grouped queries: columns outside aggregates must be grouped.
    const QScopedValueRollback<const Scope *> groupScope(m_groupScope, &scope);
    // A nested select starts without a list and at depth 0. Its columns are thus not counted as
    // ungrouped ones of the enclosing query, and its aggregates are not taken as nested in an
    // outer aggregate. The old values return at the end.
    const QScopedValueRollback<std::vector<GroupRef> *> groupRefs(m_groupRefs, nullptr);
    const QScopedValueRollback<int> aggregateDepth(m_aggregateDepth, 0);
    // One translated piece waiting for the grouping check: its SQL, the columns it uses outside
    // aggregates, and the clause name for the error. The check has to wait because GROUP BY is
    // translated after the select list.
    struct Checked {
        QString sql;
        std::vector<GroupRef> refs;
        const char *clause;
    };
    std::vector<Checked> checked;
    // Translates e while collecting the columns it uses outside aggregates.
    auto tracked = [&](const Expr &e, const char *clause) {
        // The member points at this local vector while e is translated. The guard is declared
        // after the vector, so the pointer is cleared before the vector is gone, also when the
        // translation fails.
        std::vector<GroupRef> refs;
        m_groupRefs = &refs;
        const auto stop = qScopeGuard([this] { m_groupRefs = nullptr; });
        TypedSql t = expr(e, scope);
        checked.push_back({t.sql, std::move(refs), clause});
        return t;
    };

    CoreOut out;
    QStringList items;
    int n = 0;
    // Output columns are named by position, "c1", "c2", because the query's own names may be
    // repeated or absent. The collated form goes only into the SQL text.
    auto addColumn = [&](const TypedSql &t, const QString &name) {
        ++n;
        // The collation goes on a result column only where rows of it are
        // compared (DISTINCT, the set operators): elsewhere a plain column
        // stays bare, so that SQLite can still search an index through it
        // when the query is flattened into another (a LEFT JOIN to it).
        items << (s.distinct || compound ? collated(t) : t.sql) + QStringLiteral(" AS \"c%1\"").arg(n);
        ColumnMeta c;
        c.name = name;
        c.type = t.type;
        c.baseTable = t.baseTable;
        c.baseColumn = t.baseColumn;
        c.sqlName = QStringLiteral("\"c%1\"").arg(n);
        out.columns.push_back(std::move(c));
        // The plain expression is kept under the same index as its column. ORDER BY uses it to
        // check DISTINCT and to build the rank's keys.
        out.outSql << t.sql;
    };
    // GROUP BY, HAVING or one aggregate in the select list or ORDER BY makes the query a grouped
    // one, and only then are the collected columns checked.
    bool aggregate = !s.groupBy.empty() || s.having;
    for (const SelectItem &item : s.items)
        if (!item.star && containsAggregate(*item.expr))
            aggregate = true;
    // An aggregate in ORDER BY groups the query as one in the select list does.
    if (orderBy)
        for (const OrderItem &o : *orderBy)
            if (containsAggregate(*o.expr))
                aggregate = true;
    for (const SelectItem &item : s.items) {
        if (item.star) {
            bool any = false;
            for (const Scope::Table &t : scope.tables) {
                // Only the last part of the qualifier is compared, with the name the table goes by
                // in this query. A bare star takes every table in the scope.
                if (!item.starQualifier.isEmpty()) {
                    const QString q = item.starQualifier.last();
                    if (t.exposed.compare(q, Qt::CaseInsensitive) != 0)
                        continue;
                }
                any = true;
                for (const ColumnMeta &c : t.columns) {
                    // Each column of a star counts as used on its own, so in a grouped query every
                    // one of them must be in GROUP BY.
                    checked.push_back({c.sqlName, {{c.sqlName, t.exposed + QLatin1Char('.') + c.name}}, "select list"});
                    TypedSql tx;
                    tx.sql = c.sqlName;
                    tx.type = c.type;
                    tx.baseTable = c.baseTable;
                    tx.baseColumn = c.baseColumn;
                    addColumn(tx, c.name);
                }
            }
            // A bare star finds nothing only when there is no FROM; a qualified one fails when no
            // table goes by that name.
            if (!any) {
                if (item.starQualifier.isEmpty())
                    fail(263, QStringLiteral("Must specify table to select from."), 1);
                fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                               .arg(item.starQualifier.join(QLatin1Char('.'))), 1);
            }
            continue;
        }
        const TypedSql t = tracked(*item.expr, "select list");
        // The name stays empty for an expression without an alias. That is allowed in a result,
        // but derivedTable refuses it.
        QString name;
        if (item.hasAlias)
            name = item.alias;
        else if (item.expr->kind == Expr::Kind::Column)
            name = item.expr->names.last();
        addColumn(t, name);
    }
    // It is called only now because FROM has been translated by this point. The column appears in
    // the SQL but not in out.columns, so callers do not see it as part of the result.
    if (extra)
        items << extra() + QStringLiteral(" AS \"lvl\"");

    QStringList groupSqls;
    QString sql = QStringLiteral("SELECT ");
    if (s.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QStringLiteral(", "));
    const qsizetype selectListEnd = sql.size(); // TOP ... WITH TIES puts its rank here
    if (!from.isEmpty())
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    // Columns in WHERE are not collected for the grouping check, since the filter works on rows
    // before they are grouped.
    if (s.where) {
        refuseAggregateInWhere(*s.where);
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    }
    if (!s.groupBy.empty()) {
        QStringList g;
        for (const ExprPtr &e : s.groupBy) {
            if (containsAggregate(*e) || containsSubquery(*e))
                fail(144, QStringLiteral("Cannot use an aggregate or a subquery in an expression used for the group by list "
                                         "of a GROUP BY clause."), e->line);
            // Two forms are kept: the plain SQL, which is compared with the other clauses as text,
            // and the collated one, which makes SQLite group texts that the collation treats as
            // equal.
            TypedSql t = expr(*e, scope);
            groupSqls << t.sql;
            g << collated(t);
        }
        sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (s.having) {
        // The columns are collected as in tracked, but by hand, because HAVING is a condition and
        // goes through condition instead of expr.
        std::vector<GroupRef> refs;
        m_groupRefs = &refs;
        const auto stop = qScopeGuard([this] { m_groupRefs = nullptr; });
        const QString h = condition(*s.having, scope);
        checked.push_back({h, std::move(refs), "HAVING clause"});
        sql += QStringLiteral(" HAVING ") + h;
    }

    // The ORDER BY items, and the same keys as expressions for the rank of
    // TOP ... WITH TIES (a window cannot name the select list's aliases).
    QStringList orderItems;
    QStringList rankKeys;
    if (orderBy && !orderBy->empty()) {
        for (const OrderItem &o : *orderBy) {
            const Expr &e = *o.expr;
            QString item;
            QString key;
            // It points into out.columns, which no longer grows at this stage, so the pointer
            // stays good until the item is written.
            const SqlType *text = nullptr; // the type, when the collation orders the item
            int index = -1;
            if (e.kind == Expr::Kind::Integer) {
                index = e.text.toInt() - 1;
                if (index < 0 || index >= int(out.columns.size()))
                    fail(108, QStringLiteral("The ORDER BY position number %1 is out of range of the number of "
                                             "items in the select list.").arg(e.text), e.line);
            } else if (e.kind == Expr::Kind::Column && e.names.size() == 1) {
                // A single name is looked up among the result columns first, so an alias wins over
                // a source column of the same name. A qualified name such as t.a skips this and is
                // translated as an expression.
                for (std::size_t c = 0; c < out.columns.size(); ++c)
                    if (out.columns[c].name.compare(e.names.last(), Qt::CaseInsensitive) == 0) {
                        index = int(c);
                        break;
                    }
            }
            if (index >= 0) {
                item = out.columns[std::size_t(index)].sqlName;
                // The parentheses make the collation and DESC that follow apply to the whole
                // expression and not to its last operand.
                key = QLatin1Char('(') + out.outSql[index] + QLatin1Char(')');
                if (collatable(out.columns[std::size_t(index)].type))
                    text = &out.columns[std::size_t(index)].type;
            } else {
                const TypedSql t = tracked(e, "ORDER BY clause");
                item = QLatin1Char('(') + t.sql + QLatin1Char(')');
                if (collatable(t.type))
                    item += collateClause(t.type);
                // The key already has its collation here, and text stays null in this branch, so
                // it is not added a second time below.
                key = item;
                // After DISTINCT only the selected values remain, so the sort expression must have
                // the same SQL text as one of the selected ones.
                if (s.distinct && !out.outSql.contains(t.sql))
                    fail(145, QStringLiteral("ORDER BY items must appear in the select list if SELECT DISTINCT is specified."),
                         e.line);
            }
            if (text) {
                item += collateClause(*text);
                key += collateClause(*text);
            }
            if (o.descending) {
                item += QStringLiteral(" DESC");
                key += QStringLiteral(" DESC");
            }
            orderItems << item;
            rankKeys << key;
        }
    }
    // With ties the ORDER BY is left out here: it moves into the rank, and the outer select sorts
    // by that rank.
    const bool withTies = s.top && s.topWithTies;
    if (!orderItems.isEmpty() && !withTies)
        sql += QStringLiteral(" ORDER BY ") + orderItems.join(QStringLiteral(", "));
    if (aggregate) {
        for (const Checked &c : checked) {
            // A piece that equals a grouping expression as a whole passes, even if its columns are
            // not grouped by themselves: SELECT a + 1 is fine with GROUP BY a + 1.
            if (groupSqls.contains(c.sql))
                continue;
            // Otherwise each column must be grouped. SELECT a + b with GROUP BY a fails on b,
            // while a piece that uses no columns outside aggregates has nothing to check here.
            for (const GroupRef &r : c.refs) {
                if (groupSqls.contains(r.sql))
                    continue;
                const QString clause = QLatin1String(c.clause);
                if (clause == QLatin1String("ORDER BY clause"))
                    fail(8127, QStringLiteral("Column \"%1\" is invalid in the ORDER BY clause because it is not contained in "
                                              "either an aggregate function or the GROUP BY clause.").arg(r.display),
                         lineOfToken(s.token));
                fail(clause == QLatin1String("HAVING clause") ? 8121 : 8120,
                     QStringLiteral("Column '%1' is invalid in the %2 because it is not contained in either an aggregate "
                                    "function or the GROUP BY clause.").arg(r.display, clause),
                     lineOfToken(s.token));
            }
        }
    }
    if (s.top) {
        QString rows;
        if (!s.topPercent) {
            rows = rowCount(*s.top, RowCount::Top);
        } else {
            // The percentage is translated in a scope without tables or parent, so it cannot refer
            // to any column.
            Scope empty;
            rows = asNumber(expr(*s.top, empty), SqlType::of(Base::Float));
            // A share of all the rows, rounded up.
            const Expr &top = *s.top;
            // A literal above 100 is refused now. Variables and expressions are known only at run
            // time, where the CASE below makes the same check through tsql_error.
            if ((top.kind == Expr::Kind::Integer || top.kind == Expr::Kind::Decimal || top.kind == Expr::Kind::Float)
                && top.text.toDouble() > 100)
                fail(1031, QStringLiteral("Percent values must be between 0 and 100."), top.line);
            const QString share = QStringLiteral("(\"n\" * (%1) / 100.0)").arg(rows);
            // The rows of the query built so far are counted, so its text stands in the statement
            // a second time. Rounding up adds the result of a comparison, which is 0 or 1: for 25
            // percent of 7 rows the share is 1.75, and 1 + 1 gives 2; for 8 rows it is exactly 2,
            // and 2 + 0 stays 2.
            rows = QStringLiteral("(SELECT CASE WHEN (%1) < 0 OR (%1) > 100 THEN tsql_error(1031, "
                                  "'Percent values must be between 0 and 100.') ELSE CAST(%2 AS INTEGER) + (%2 > CAST(%2 AS INTEGER)) END "
                                  "FROM (SELECT count(*) AS \"n\" FROM (%3)))")
                       .arg(S(rows), S(share), S(sql));
        }
        if (withTies) {
            // Ties are defined by the sort keys, so without an ORDER BY there is nothing to
            // compare.
            if (rankKeys.isEmpty())
                fail(1062, QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."),
                     s.top->line);
            // The rows whose rank under the ORDER BY is within the first n.
            sql.insert(selectListEnd, QStringLiteral(", rank() OVER (ORDER BY %1) AS \"rk\"").arg(rankKeys.join(QStringLiteral(", "))));
            // The outer select lists the result columns by name, which keeps the helper column
            // "rk" out of the result.
            QStringList names;
            for (const ColumnMeta &c : out.columns)
                names << c.sqlName;
            // Sorted values 10, 20, 20, 30 have the ranks 1, 2, 2, 4, so TOP 2 WITH TIES returns
            // three rows. Sorting by the rank brings back the order asked for, with DESC and the
            // collation already in it.
            sql = QStringLiteral("SELECT %1 FROM (%2) WHERE \"rk\" <= %3 ORDER BY \"rk\"").arg(S(names.join(QStringLiteral(", "))), S(sql), S(rows));
        } else {
            sql += QStringLiteral(" LIMIT ") + rows;
        }
    }
    out.sql = sql;
    return out;
}

// Translates the count of a TOP, OFFSET or FETCH clause. Its type is checked now, its value only
// when the statement runs, so variables are covered too.
QString Translator::rowCount(const Expr &e, RowCount use)
{
    // The scope is empty and has no parent, so the count cannot depend on a column.
    Scope empty;
    const TypedSql t = expr(e, empty);
    // Text, NULL and unknown types are let through and converted below. A decimal passes only with
    // scale 0, so TOP 2.5 is refused, as are money and float.
    const bool whole = t.type.base == Base::Int || t.type.base == Base::BigInt || t.type.base == Base::Bit
                       || t.type.base == Base::Null || (t.type.base == Base::Numeric && t.type.scale == 0 && !t.type.money)
                       || t.type.isText() || t.type.base == Base::Unknown;
    if (!whole) {
        if (use == RowCount::Offset)
            fail(10743, QStringLiteral("The number of rows provided for a OFFSET clause must be an integer."), e.line);
        fail(1060, QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count parameter must be an integer."),
             e.line);
    }
    QString n = asNumber(t, SqlType::of(Base::BigInt));
    // The inner select names the value "n", so its expression is written once although the CASE
    // both tests and returns it. The uses differ in their least value: TOP and OFFSET accept 0,
    // FETCH needs at least 1.
    switch (use) {
    case RowCount::Top:
        return QStringLiteral("(SELECT CASE WHEN \"n\" < 0 THEN tsql_error(1014, 'A TOP or FETCH clause contains an invalid value.') "
                              "ELSE \"n\" END FROM (SELECT %1 AS \"n\"))").arg(n);
    case RowCount::Offset:
        return QStringLiteral("(SELECT CASE WHEN \"n\" < 0 THEN tsql_error(10742, 'The offset specified in a OFFSET clause "
                              "may not be negative.') ELSE \"n\" END FROM (SELECT %1 AS \"n\"))").arg(n);
    case RowCount::Fetch:
        return QStringLiteral("(SELECT CASE WHEN \"n\" < 1 THEN tsql_error(10744, 'The number of rows provided for a FETCH "
                              "clause must be greater then zero.') ELSE \"n\" END FROM (SELECT %1 AS \"n\"))").arg(n);
    }
    return n;
}

// The current scope is passed as the outer one, so the subquery may refer to its columns. The
// column count is known only after the translation, because a star may expand to several.
TranslatedQuery Translator::oneColumnSubquery(const Expr &e, Scope &scope)
{
    TranslatedQuery q = subquery(*e.query, &scope, e.line);
    if (q.columns.size() != 1)
        fail(116, QStringLiteral("Only one expression can be specified in the select list when the subquery is "
                                 "not introduced with EXISTS."), e.line);
    return q;
}

TypedSql Translator::subqueryValue(const Expr &e, Scope &scope)
{
    const TranslatedQuery q = oneColumnSubquery(e, scope);
    TypedSql t;
    // More than one row is the server's error 512. The query may have a
    // LIMIT of its own (TOP, OFFSET): the second one goes around it.
    // SQLite's parser nests only so deep: the LIMIT goes on the query itself
    // where it has none.
    const bool limited = (e.query->terms.size() == 1 && e.query->terms.front().top) || e.query->offset;
    // Two rows are enough to tell one from many, so SQLite can stop reading there.
    const QString rows = limited ? QStringLiteral("SELECT * FROM (%1) LIMIT 2").arg(QString::fromUtf8(q.sql))
                                 : QString::fromUtf8(q.sql) + QStringLiteral(" LIMIT 2");
    // The aggregates always yield one row: no rows give a count of 0 and a min of NULL, the value
    // T-SQL gives an empty subquery, and a single row gives its own value. The name "c1" is the
    // one core gives to the first column.
    t.sql = QStringLiteral("(SELECT CASE WHEN count(*) > 1 THEN tsql_error(512, '') ELSE min(\"c1\") END FROM (%1))").arg(rows);
    t.type = q.columns.front().type;
    return t;
}

} // namespace data::tsql

// Common tables of a statement (WITH): inlined where they are used, or,
// when recursive, one WITH RECURSIVE table of the emitted SQL that SQLite
// runs natively, with the server's recursion limit.
#include "Translator.h"

#include "TranslateSupport.h"
#include "data/DataError.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace data::tsql {

using Base = SqlType::Base;

namespace {

// A table variable or a qualified name such as dbo.T never matches: a common table is referred to
// by a single-part name, compared without regard to case.
bool named(const TableRef &ref, const QString &name)
{
    return ref.kind == TableRef::Kind::Named && ref.name.size() == 1
           && ref.name.front().compare(name, Qt::CaseInsensitive) == 0;
}

// Walks the tree with an explicit stack, so a long chain of operators does not deepen the C++ call
// stack; only a nested query recurses. A column that happens to carry the name does not count: the
// result is true only when a subquery somewhere below refers to the table. A null root, as for a
// missing WHERE, gives false.
bool exprReferences(const Expr *root, const QString &name)
{
    if (!root)
        return false;
    std::vector<const Expr *> stack{root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->query && queryReferences(*e->query, name))
            return true;
        for (const ExprPtr &a : e->args)
            if (a)
                stack.push_back(a.get());
    }
    return false;
}

// Looks through every shape a FROM item can take: the name itself, a derived table, the rows of
// VALUES, function arguments, and both sides and the ON condition of a join. It answers whether
// there is a reference at all; scanFrom tells the allowed places from the others.
bool tableReferences(const TableRef &ref, const QString &name)
{
    if (named(ref, name))
        return true;
    if (ref.query && queryReferences(*ref.query, name))
        return true;
    for (const auto &row : ref.rows)
        for (const ExprPtr &e : row)
            if (exprReferences(e.get(), name))
                return true;
    for (const ExprPtr &e : ref.arguments)
        if (exprReferences(e.get(), name))
            return true;
    return (ref.left && tableReferences(*ref.left, name)) || (ref.right && tableReferences(*ref.right, name))
           || exprReferences(ref.on.get(), name);
}

// What the recursive member's FROM holds: references to the common table
// in it (not in subqueries) and whether it has an outer join.
struct MemberFrom {
    int references = 0;
    bool outerJoin = false;
    bool inSubquery = false;
};

// Adds up over all FROM items of one member, so the caller passes the same out for each of them.
// Direct names are counted through any depth of joins, while a reference found inside a derived
// table, VALUES, function arguments or an ON condition only sets inSubquery. For FROM emp JOIN
// tree ON ... with the name tree, references ends as 1 and inSubquery stays false.
void scanFrom(const TableRef &ref, const QString &name, MemberFrom &out)
{
    switch (ref.kind) {
    case TableRef::Kind::Named:
        if (named(ref, name))
            ++out.references;
        return;
    case TableRef::Kind::Derived:
        out.inSubquery = out.inSubquery || queryReferences(*ref.query, name);
        return;
    case TableRef::Kind::Values:
    case TableRef::Kind::Function:
        out.inSubquery = out.inSubquery || tableReferences(ref, name);
        return;
    case TableRef::Kind::Join:
        // Any join type other than these two counts as outer, wherever it stands in the join tree
        // and whichever side holds the common table.
        if (ref.joinType != QLatin1String("INNER") && ref.joinType != QLatin1String("CROSS"))
            out.outerJoin = true;
        scanFrom(*ref.left, name, out);
        scanFrom(*ref.right, name, out);
        out.inSubquery = out.inSubquery || exprReferences(ref.on.get(), name);
        return;
    }
}

bool hasAggregate(const Expr *root)
{
    if (!root)
        return false;
    std::vector<const Expr *> stack{root};
    while (!stack.empty()) {
        const Expr *e = stack.back();
        stack.pop_back();
        if (e->kind == Expr::Kind::Function && isAggregateFunction(e->text))
            return true;
        // An aggregate inside a subquery belongs to that subquery and not to the member, so the
        // walk does not go into it.
        if (e->query)
            continue;
        for (const ExprPtr &a : e->args)
            if (a)
                stack.push_back(a.get());
    }
    return false;
}

// The anchor's and the recursive member's column types must be the same,
// as the server checks them; what the translator does not know exactly
// (undeclared columns, unknown lengths, NULL) passes.
bool sameType(const SqlType &anchor, const SqlType &member)
{
    if (anchor.base == Base::Unknown || member.base == Base::Unknown || anchor.base == Base::Null
        || member.base == Base::Null)
        return true;
    // There is no widening here: an int anchor with a bigint member is a mismatch, although both
    // are integers.
    if (anchor.base != member.base)
        return false;
    // A negative length means unknown and passes. With both known, varchar(10) against varchar(20)
    // is a mismatch, as is varchar against nvarchar or char.
    if (anchor.isText())
        return anchor.unicode == member.unicode && anchor.fixed == member.fixed
               && (anchor.length < 0 || member.length < 0 || anchor.length == member.length);
    if (anchor.base == Base::Numeric && anchor.scale >= 0 && member.scale >= 0)
        return anchor.precision == member.precision && anchor.scale == member.scale;
    return true;
}

} // namespace

// Mutually recursive with coreReferences, tableReferences and exprReferences, so a reference is
// found at any depth of nesting, including the queries of an inner WITH.
bool queryReferences(const QueryExpr &q, const QString &name)
{
    for (const CommonTable &c : q.with)
        if (queryReferences(*c.query, name))
            return true;
    for (const SelectCore &core : q.terms)
        if (coreReferences(core, name))
            return true;
    return false;
}

// Also decides which terms of a common table are recursive: translateRecursive calls it for each
// term and takes the first hit as the end of the anchors.
bool coreReferences(const SelectCore &core, const QString &name)
{
    for (const TableRefPtr &ref : core.from)
        if (tableReferences(*ref, name))
            return true;
    for (const SelectItem &item : core.items)
        if (exprReferences(item.expr.get(), name))
            return true;
    for (const ExprPtr &g : core.groupBy)
        if (exprReferences(g.get(), name))
            return true;
    return exprReferences(core.where.get(), name) || exprReferences(core.having.get(), name)
           || exprReferences(core.top.get(), name);
}

// Must run before the new table is added to the scope, or the table would clash with itself. Names
// differing only in case are the same name.
void checkExposedName(const Scope &scope, const QString &exposed, int line)
{
    for (const Scope::Table &other : scope.tables)
        if (other.exposed.compare(exposed, Qt::CaseInsensitive) == 0)
            throw DataError(QStringLiteral("The objects \"%1\" and \"%2\" in the FROM clause have the same exposed names. "
                                           "Use correlation names to distinguish them.").arg(other.exposed, exposed),
                            1013, 16, 1, line);
}

// Returns the FROM text for one use of a common table and adds the table to the scope. An ordinary
// one is translated again at each use; a recursive one is translated once and then only named.
QString Translator::commonTableReference(std::size_t index, const TableRef &ref, Scope &scope)
{
    CommonEntry &entry = m_with[index];
    const CommonTable &c = *entry.table;
    const QString alias = ref.hasAlias ? ref.alias : c.name;
    // Has to come before expanding is set below: recursiveReference takes that flag to mean that
    // the reference stands inside the table's own recursive member.
    if (entry.recursive)
        return recursiveReference(index, alias, ref.line, scope);
    // Inlined as a derived table; inside it, only the common tables
    // defined before it are visible.
    const QScopedValueRollback<std::size_t> visible(m_withVisible, index + 1);
    // The count index + 1 keeps the table itself in view during its own expansion, and this flag
    // marks that state. The guard clears it however the function is left, an exception included,
    // and finds the entry again by index instead of keeping a reference to it.
    entry.expanding = true;
    const auto done = qScopeGuard([this, index] { m_with[index].expanding = false; });
    return derivedTable(*c.query, alias, c.columns, ref.line, scope);
}

// Serves outside uses and the self-reference alike. The first outside use triggers the
// translation; the self-reference arrives while that is still running, finds emitted already set
// and so does not start it again.
QString Translator::recursiveReference(std::size_t index, const QString &alias, int line, Scope &scope)
{
    if (m_with[index].emitted < 0)
        translateRecursive(index, line);
    // Taken only after translateRecursive, which appends to m_recursive and could leave an earlier
    // reference dangling.
    RecursiveTable &r = m_recursive[std::size_t(m_with[index].emitted)];
    Scope::Table st;
    st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
    st.exposed = alias;
    // Columns keep their visible names but point at the emitted c1, c2 and so on: with alias t4
    // the second column becomes c2 of t4. The level column lvl is not added, so the statement's
    // own names and stars cannot reach it.
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        ColumnMeta c = r.columns[i];
        c.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c%1\"").arg(i + 1);
        st.columns.push_back(std::move(c));
    }
    checkExposedName(scope, st.exposed, line);
    // Inside the table's own member this tells translateRecursive which alias to read the level
    // from.
    if (m_with[index].expanding)
        r.selfAlias = st.sqlAlias;
    QString sql = quoteName(r.sqlName) + QStringLiteral(" AS ") + quoteName(st.sqlAlias);
    scope.tables.push_back(std::move(st));
    return sql;
}

// Checks the shape of the query first, then translates the anchors to fix names and types, then
// the recursive members against them, and last stores the finished definition. The order matters
// because a member's self-reference reads the columns the anchors gave.
void Translator::translateRecursive(std::size_t index, int line)
{
    const CommonTable &c = *m_with[index].table;
    const QueryExpr &q = *c.query;
    const QString &name = c.name;
    auto failWith = [&](int number, const QString &message) { fail(number, message.arg(name), line); };

    // Anchor members first, then the recursive ones, joined by UNION ALL.
    if (!q.orderBy.empty() && !q.offset)
        fail(1033, QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived tables, "
                                  "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also "
                                  "specified."), line);
    // The number of terms stands for "none found yet", so the operator test below stays off while
    // only anchors have been seen.
    std::size_t firstRecursive = q.terms.size();
    for (std::size_t t = 0; t < q.terms.size(); ++t) {
        const bool recursive = coreReferences(q.terms[t], name);
        if (recursive && firstRecursive == q.terms.size())
            firstRecursive = t;
        // The operator ops[t - 1] joins term t - 1 to term t. In A UNION B UNION ALL R, with only
        // R recursive, UNION before B is accepted because firstRecursive is still 3 at t = 1; at t
        // = 2 it becomes 2 and ops[1] has to be UNION ALL.
        const bool badOperator = t > 0 && t >= firstRecursive && q.ops[t - 1] != QLatin1String("UNION ALL");
        // Three shapes fail: a recursive first term, which leaves no anchor; an anchor after a
        // recursive member; and another operator before a recursive member.
        if ((recursive && t == 0) || (!recursive && t > firstRecursive) || badOperator)
            failWith(252, QStringLiteral("Recursive common table expression '%1' does not contain a top-level UNION ALL "
                                         "operator."));
    }
    for (std::size_t t = firstRecursive; t < q.terms.size(); ++t) {
        const SelectCore &m = q.terms[t];
        if (m.distinct)
            failWith(460, QStringLiteral("DISTINCT operator is not allowed in the recursive part of a recursive common "
                                         "table expression '%1'."));
        if (m.top)
            failWith(461, QStringLiteral("The TOP or OFFSET operator is not allowed in the recursive part of a recursive "
                                         "common table expression '%1'."));
        bool aggregate = !m.groupBy.empty() || m.having;
        for (const SelectItem &item : m.items)
            aggregate = aggregate || hasAggregate(item.expr.get());
        if (aggregate)
            failWith(467, QStringLiteral("GROUP BY, HAVING, or aggregate functions are not allowed in the recursive part "
                                         "of a recursive common table expression '%1'."));
        MemberFrom from;
        for (const TableRefPtr &ref : m.from)
            scanFrom(*ref, name, from);
        if (from.outerJoin)
            failWith(462, QStringLiteral("Outer join is not allowed in the recursive part of a recursive common table "
                                         "expression '%1'."));
        // The WHERE and the select list can refer to the table only through a subquery, so any hit
        // there is a forbidden place.
        bool elsewhere = from.inSubquery || exprReferences(m.where.get(), name);
        for (const SelectItem &item : m.items)
            elsewhere = elsewhere || exprReferences(item.expr.get(), name);
        // A member is known to refer to the table somewhere; with no direct reference in FROM,
        // that place can only be a nested one.
        if (elsewhere || from.references == 0)
            fail(465, QStringLiteral("Recursive references are not allowed in subqueries."), line);
        if (from.references > 1)
            failWith(253, QStringLiteral("Recursive member of a common table expression '%1' has multiple recursive "
                                         "references."));
    }

    // The slot is claimed before anything is translated. An anchor may use another recursive
    // table, which then takes the next slot, so this one is addressed by index and never through a
    // kept reference.
    const std::size_t slot = m_recursive.size();
    m_recursive.push_back({QStringLiteral("cte%1").arg(slot + 1), {}, {}, {}});
    // Set before the members are translated: without it their self-reference would start this
    // translation over without end.
    m_with[index].emitted = int(slot);
    const QScopedValueRollback<std::size_t> visible(m_withVisible, index + 1);

    // The anchor members give the columns and their types.
    QString sql;
    std::vector<ColumnMeta> columns;
    for (std::size_t t = 0; t < firstRecursive; ++t) {
        // Anchor rows are level 0. Being the same constant in each anchor, the extra column does
        // not change which rows a UNION, INTERSECT or EXCEPT between anchors treats as equal.
        m_extraColumn = [] { return QStringLiteral("0"); };
        CoreOut s = core(q.terms[t], nullptr, nullptr, true);
        if (t == 0) {
            // The first anchor names the columns; later ones only widen the types through merge.
            columns = s.columns;
        } else {
            if (s.columns.size() != columns.size())
                fail(205, QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an "
                                         "equal number of expressions in their target lists."), line);
            for (std::size_t k = 0; k < columns.size(); ++k)
                columns[k].type = merge(columns[k].type, s.columns[k].type);
            sql += QLatin1Char(' ') + q.ops[t - 1] + QLatin1Char(' ');
        }
        // SQLite takes a LIMIT only at the end of a whole compound SELECT, so a term with TOP is
        // wrapped in a SELECT of its own.
        sql += q.terms[t].top ? QStringLiteral("SELECT * FROM (") + s.sql + QLatin1Char(')') : s.sql;
    }
    // An empty column list is allowed and leaves the anchor's names; a given one has to cover the
    // columns exactly.
    if (!c.columns.isEmpty() && c.columns.size() != qsizetype(columns.size()))
        fail(c.columns.size() < qsizetype(columns.size()) ? 8158 : 8159,
             QStringLiteral("'%1' has %2 columns than were specified in the column list.")
                 .arg(name, c.columns.size() < qsizetype(columns.size()) ? QStringLiteral("more") : QStringLiteral("fewer")),
             line);
    QStringList names;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        ColumnMeta &col = columns[k];
        if (!c.columns.isEmpty())
            col.name = c.columns[qsizetype(k)];
        if (col.name.isEmpty())
            fail(8155, QStringLiteral("No column name was specified for column %1 of '%2'.").arg(S(k + 1), S(name)), line);
        // Compares with the columns before it only, which covers each pair once; the names are
        // already the final ones, those of the column list included.
        for (std::size_t j = 0; j < k; ++j)
            if (columns[j].name.compare(col.name, Qt::CaseInsensitive) == 0)
                fail(8156, QStringLiteral("The column '%1' was specified multiple times for '%2'.").arg(col.name, name), line);
        // From here on the column belongs to the common table, so its link to a stored table's
        // column is dropped.
        col.baseTable.clear();
        col.baseColumn.clear();
        if (col.type.label != SqlType::Label::None)
            col.type.label = SqlType::Label::Implicit;
        // The emitted names are numbered, so the user's column names never need to be valid or
        // distinct for SQLite.
        names << QStringLiteral("\"c%1\"").arg(k + 1);
    }
    // Needed before the loop over the recursive members, whose self-reference builds its scope
    // columns from these.
    m_recursive[slot].columns = columns;

    // The recursive members, each with the level of its rows: past the
    // statement's MAXRECURSION (100 unless given; 0: none) is error 530.
    m_with[index].expanding = true;
    const auto done = qScopeGuard([this, index] { m_with[index].expanding = false; });
    const int limit = m_maxRecursion;
    for (std::size_t t = firstRecursive; t < q.terms.size(); ++t) {
        // Each member has its own alias for the table; clearing it keeps the alias of the member
        // before from being used.
        m_recursive[slot].selfAlias.clear();
        // The alias is read when the function is called and not when it is created, because it is
        // known only once the member's FROM has been translated.
        m_extraColumn = [this, slot, limit] {
            const QString level = quoteName(m_recursive[slot].selfAlias) + QStringLiteral(".\"lvl\"");
            if (limit == 0)
                return level + QStringLiteral(" + 1");
            // With a limit of 2, anchor rows have level 0 and members may add levels 1 and 2; a
            // row built from a level 2 row raises the error. A recursion that ends by itself at
            // level 2 passes.
            return QStringLiteral("CASE WHEN %1 >= %2 THEN tsql_error(530, %3) ELSE %1 + 1 END")
                .arg(S(level), S(limit),
                     S(quoteString(QStringLiteral("The statement terminated. The maximum recursion %1 has been exhausted "
                                                  "before statement completion.").arg(limit))));
        };
        CoreOut s = core(q.terms[t], nullptr, nullptr, true);
        if (s.columns.size() != columns.size())
            fail(205, QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal "
                                     "number of expressions in their target lists."), line);
        // Compared with the merged types of all anchors, not with those of the first one.
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (!sameType(columns[k].type, s.columns[k].type))
                fail(240, QStringLiteral("Types don't match between the anchor and the recursive part in column \"%1\" of "
                                         "recursive query \"%2\".").arg(columns[k].name, name), line);
        sql += QStringLiteral(" UNION ALL ") + s.sql;
    }
    // The level goes last in the column list and is added only now, after the count checks, which
    // deal with the user's columns alone.
    names << QStringLiteral("\"lvl\"");
    m_recursive[slot].definition = quoteName(m_recursive[slot].sqlName) + QLatin1Char('(') + names.join(QStringLiteral(", "))
                                   + QStringLiteral(") AS (") + sql + QLatin1Char(')');
    // Appended when the translation is complete, so a recursive table used inside this one comes
    // earlier in the order than this one, though its slot number is higher.
    m_recursiveOrder.push_back(int(slot));
}

} // namespace data::tsql

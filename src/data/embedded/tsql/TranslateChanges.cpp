// Statements that change rows or tables.
#include "Translator.h"

#include "TranslateSupport.h"

namespace data::tsql {

using Base = SqlType::Base;

namespace {

QString declaredType(const TypeName &t)
{
    QString n = t.name.toLower();
    // A character type without a length holds one character; the file says
    // so, as tools that read it take a plain varchar as unlimited.
    static const QStringList oneCharacter{QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("nchar"),
                                          QStringLiteral("nvarchar"), QStringLiteral("character")};
    if (t.length == -1 && t.scale < 0 && oneCharacter.contains(n))
        return QStringLiteral("%1(1)").arg(n);
    if (t.length == -2 || t.length < 0) {
        if (t.scale >= 0 && t.precision > 0)
            return QStringLiteral("%1(%2,%3)").arg(S(n), S(t.precision), S(t.scale));
        return n;
    }
    if (t.scale >= 0)
        return QStringLiteral("%1(%2,%3)").arg(S(n), S(t.precision), S(t.scale));
    return QStringLiteral("%1(%2)").arg(S(n), S(t.length));
}

// The table alone in a scope of its own, as UPDATE and DELETE name it.
Scope::Table targetTable(const TableMeta &target, const QString &exposed, const QStringList &names, int number)
{
    Scope::Table st;
    st.sqlAlias = QStringLiteral("t%1").arg(number);
    st.exposed = exposed;
    st.names = names;
    for (ColumnMeta c : target.columns) {
        c.sqlName = quoteName(st.sqlAlias) + QLatin1Char('.') + quoteName(c.name);
        st.columns.push_back(std::move(c));
    }
    return st;
}

// The database a CREATE TABLE names and the SQLite schema that holds it.
QString databaseOf(const QStringList &table)
{
    return table.size() >= 3 ? table[table.size() - 3] : QString();
}

} // namespace

QString Translator::storeValue(const TypedSql &value, const SqlType &c)
{
    if (c.isDate())
        return convertTo(value, c, m_line).sql; // as any conversion to the type
    // A float or money goes into text as CONVERT's style 0 writes it.
    QString valueSql = c.isText() && (value.type.base == Base::Float || value.type.money) ? asText(value) : value.sql;
    int kind = -1;
    switch (c.base) {
    case Base::Text:
        if (c.length < 0 && !c.fixed)
            return valueSql; // a plain text column keeps what it is given
        kind = c.fixed ? 1 : 0;
        break;
    case Base::Int: kind = c.intBytes == 1 ? 9 : c.intBytes == 2 ? 10 : 2; break;
    case Base::BigInt: kind = 3; break;
    case Base::Numeric:
        if (c.scale < 0)
            return valueSql;
        kind = 4;
        break;
    case Base::Float: kind = 5; break;
    case Base::Bit: kind = 8; break;
    default: return valueSql;
    }
    // For the integer kinds the scale says whether the value is an integer
    // type's (overflow is then error 220).
    const bool integral = value.type.base == Base::Int || value.type.base == Base::BigInt || value.type.base == Base::Bit;
    const int scale = c.base == Base::Numeric ? c.scale : (c.base == Base::Int || c.base == Base::BigInt) && integral ? 1 : 0;
    return QStringLiteral("tsql_store(%1, %2, %3, %4, %5)")
        .arg(S(valueSql), S(kind), S(c.base == Base::Numeric ? c.precision : c.length), S(scale), S(c.unicode ? 1 : 0));
}

QByteArray Translator::insert(const InsertStmt &s)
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
            if (row.size() != targets.size() && s.columns.isEmpty())
                fail(213, QStringLiteral("Column name or number of supplied values does not match table definition."), s.line);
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
                TypedSql v = expr(*row[i], scope);
                cells << storeValue(v, targets[i]->type);
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return (sql + QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "))).toUtf8();
    }
    TranslatedQuery q = queryIn(*s.query, nullptr);
    if (q.columns.size() != targets.size() && s.columns.isEmpty())
        fail(213, QStringLiteral("Column name or number of supplied values does not match table definition."), s.line);
    if (q.columns.size() < targets.size())
        fail(120, QStringLiteral("The select list for the INSERT statement contains fewer items than the insert "
                                 "list. The number of SELECT values must match the number of INSERT columns."),
             s.line);
    if (q.columns.size() > targets.size())
        fail(121, QStringLiteral("The select list for the INSERT statement contains more items than the insert "
                                 "list. The number of SELECT values must match the number of INSERT columns."),
             s.line);
    QStringList cells;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TypedSql column;
        column.sql = QStringLiteral("\"c%1\"").arg(i + 1);
        column.type = q.columns[i].type;
        cells << storeValue(column, targets[i]->type);
    }
    // "WHERE true" keeps SQLite's upsert parser from reading ON as a clause.
    return (sql + QStringLiteral("SELECT ") + cells.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")
            + QString::fromUtf8(q.sql) + QStringLiteral(") WHERE true"))
        .toUtf8();
}

QByteArray Translator::update(const UpdateStmt &s)
{
    Scope scope;
    QStringList from;
    QString targetAlias;
    TableMeta target;
    bool targetFound = false;
    // UPDATE alias SET ... FROM table alias ...: the target is one of the
    // FROM tables; it leaves the FROM list and becomes the target.
    auto names = [](const TableRef &ref, const QString &name) {
        return ref.kind == TableRef::Kind::Named
               && ((ref.hasAlias && ref.alias.compare(name, Qt::CaseInsensitive) == 0)
                   || (!ref.hasAlias && ref.name.last().compare(name, Qt::CaseInsensitive) == 0));
    };
    if (!s.from.empty() && s.table.size() == 1) {
        for (const TableRefPtr &ref : s.from) {
            if (names(*ref, s.table.last())) {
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
    scope.tables.push_back(targetTable(target, targetAlias, s.table, ++m_aliasCounter));
    const QString alias = scope.tables.back().sqlAlias;
    for (const TableRefPtr &ref : s.from) {
        if (targetFound && names(*ref, targetAlias))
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
        if (containsAggregate(*a.value))
            fail(157, QStringLiteral("An aggregate may not appear in the set list of an UPDATE statement."), s.line);
        TypedSql v = expr(*a.value, scope);
        sets << quoteName(found->name) + QStringLiteral(" = ") + storeValue(v, found->type);
    }
    QString sql = QStringLiteral("UPDATE ") + tableSql(target) + QStringLiteral(" AS ") + quoteName(alias)
                  + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!from.isEmpty())
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    if (s.where) {
        refuseAggregateInWhere(*s.where);
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    }
    if (s.top)
        fail(0, QStringLiteral("UPDATE TOP is not supported by the embedded engine."), s.line);
    return sql.toUtf8();
}

QString Translator::deleteFrom(const QStringList &tableName, const Expr *where, int line)
{
    const TableMeta target = table(tableName, line);
    Scope scope;
    scope.tables.push_back(targetTable(target, target.name, tableName, ++m_aliasCounter));
    QString sql = QStringLiteral("DELETE FROM ") + tableSql(target) + QStringLiteral(" AS ")
                  + quoteName(scope.tables.back().sqlAlias);
    if (where) {
        refuseAggregateInWhere(*where);
        sql += QStringLiteral(" WHERE ") + condition(*where, scope);
    }
    return sql;
}

QByteArray Translator::remove(const DeleteStmt &s)
{
    if (!s.from.empty())
        fail(0, QStringLiteral("DELETE with a second FROM clause is not supported by the embedded engine."), s.line);
    const QString sql = deleteFrom(s.table, s.where.get(), s.line);
    if (s.top)
        fail(0, QStringLiteral("DELETE TOP is not supported by the embedded engine."), s.line);
    return sql.toUtf8();
}

QByteArray Translator::truncate(const TruncateStmt &s)
{
    return deleteFrom(s.table, nullptr, s.line).toUtf8();
}

namespace {

// The declared type a column of SELECT ... INTO gets for a value of type t
// (none where the type is not known: the column then keeps what it is given).
QString intoType(const SqlType &t)
{
    switch (t.base) {
    case Base::Text: {
        const QString name = QLatin1String(t.unicode ? (t.fixed ? "nchar" : "nvarchar") : (t.fixed ? "char" : "varchar"));
        return t.length >= 0 ? name + QStringLiteral("(%1)").arg(std::max(t.length, 1)) : name; // no length: none
    }
    case Base::Int: return QStringLiteral("int");
    case Base::BigInt: return QStringLiteral("bigint");
    case Base::Bit: return QStringLiteral("bit");
    case Base::Float: return QStringLiteral("float");
    case Base::Numeric:
        return t.scale >= 0 ? QStringLiteral("decimal(%1,%2)").arg(S(t.precision), S(t.scale)) : QString();
    case Base::Date: return QStringLiteral("date");
    case Base::DateTime: return QStringLiteral("datetime");
    default: return QString();
    }
}

} // namespace

Translator::SelectInto Translator::selectInto(const QueryExpr &q)
{
    const QStringList target = q.terms.front().into;
    bool later = false;
    for (std::size_t i = 1; i < q.terms.size(); ++i)
        later = later || !q.terms[i].into.isEmpty();
    if (target.isEmpty() || later)
        fail(196, QStringLiteral("SELECT INTO must be the first query in a statement containing a UNION, INTERSECT or "
                                 "EXCEPT operator."), q.line);
    const QString &name = target.last();
    const QString database = databaseOf(target);
    const std::optional<QString> schema = name.startsWith(QLatin1Char('#')) ? std::optional<QString>(QStringLiteral("temp"))
                                                                            : m_catalog.schemaOf(database);
    if (!schema)
        fail(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(database),
             q.line);
    if (m_catalog.findTable(database, name))
        fail(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(name), q.line);
    m_intoAllowed = true;
    const TranslatedQuery rows = queryIn(q, nullptr);
    QStringList defs, columns;
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
        const ColumnMeta &c = rows.columns[i];
        if (c.name.isEmpty())
            fail(1038, QStringLiteral("An object or column name is missing or empty. For SELECT INTO statements, verify each "
                                      "column has a name. For other statements, look for empty alias names. Aliases defined "
                                      "as \"\" or [] are not allowed. Change the alias to a valid name."),
                 q.line);
        for (std::size_t j = 0; j < i; ++j)
            if (rows.columns[j].name.compare(c.name, Qt::CaseInsensitive) == 0)
                fail(2705, QStringLiteral("Column names in each table must be unique. Column name '%1' in table '%2' is "
                                          "specified more than once.").arg(c.name, name),
                     q.line);
        const QString type = intoType(c.type);
        defs << quoteName(c.name) + (type.isEmpty() ? QString() : QLatin1Char(' ') + type);
        columns << quoteName(c.name);
    }
    const QString table = quoteName(*schema) + QLatin1Char('.') + quoteName(name);
    SelectInto out;
    out.create = (QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')')).toUtf8();
    out.insert = (QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                  + QStringLiteral(") SELECT * FROM (") + QString::fromUtf8(rows.sql) + QStringLiteral(") WHERE true"))
                     .toUtf8();
    return out;
}

QByteArray Translator::createTable(const CreateTableStmt &s)
{
    const QString name = s.table.last();
    const QString database = databaseOf(s.table);
    std::optional<QString> schema = name.startsWith(QLatin1Char('#')) ? std::optional<QString>(QStringLiteral("temp"))
                                                                      : m_catalog.schemaOf(database);
    if (!schema)
        fail(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(database),
             s.line);
    if (m_catalog.findTable(database, name))
        fail(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(name), s.line);
    QStringList defs;
    int columnNumber = 0;
    for (const ColumnDef &c : s.columns) {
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
                TypedSql v = expr(d, empty);
                if (d.kind != Expr::Kind::String && d.kind != Expr::Kind::Integer && d.kind != Expr::Kind::Decimal
                    && d.kind != Expr::Kind::Float && d.kind != Expr::Kind::Null && d.kind != Expr::Kind::Unary)
                    fail(0, QStringLiteral("Only constant defaults are supported by the embedded engine."), s.line);
                def += QStringLiteral(" DEFAULT (") + v.sql + QLatin1Char(')');
            }
        }
        defs << def;
    }
    auto keyList = [](const QStringList &columns) {
        QStringList cols;
        for (const QString &c : columns)
            cols << quoteName(c);
        return cols.join(QStringLiteral(", "));
    };
    if (!s.primaryKey.isEmpty())
        defs << QStringLiteral("PRIMARY KEY (") + keyList(s.primaryKey) + QLatin1Char(')');
    for (const QStringList &u : s.uniqueKeys)
        defs << QStringLiteral("UNIQUE (") + keyList(u) + QLatin1Char(')');
    return (QStringLiteral("CREATE TABLE ") + quoteName(*schema) + QLatin1Char('.') + quoteName(name)
            + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
        .toUtf8();
}

std::vector<QByteArray> Translator::keyIndexes(const CreateTableStmt &s)
{
    std::vector<QByteArray> out;
    const QString name = s.table.last();
    const std::optional<QString> schema = name.startsWith(QLatin1Char('#')) ? std::optional<QString>(QStringLiteral("temp"))
                                                                            : m_catalog.schemaOf(databaseOf(s.table));
    if (!schema)
        return out;
    std::vector<QStringList> keys;
    if (!s.primaryKey.isEmpty())
        keys.push_back(s.primaryKey);
    for (const QStringList &u : s.uniqueKeys)
        keys.push_back(u);
    for (const ColumnDef &c : s.columns)
        if (c.primaryKey || c.unique)
            keys.push_back(QStringList{c.name});
    int n = 0;
    for (const QStringList &key : keys) {
        ++n;
        bool anyText = false;
        QStringList cols;
        for (const QString &k : key) {
            bool text = false;
            for (const ColumnDef &c : s.columns) {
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

QByteArray Translator::dropTable(const DropTableStmt &s, bool *missing)
{
    std::optional<TableMeta> t = m_catalog.findTable(databaseOf(s.table), s.table.last());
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

QByteArray Translator::createIndex(const CreateIndexStmt &s)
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

QByteArray Translator::dropIndex(const DropIndexStmt &s)
{
    TableMeta t = table(s.table, s.line);
    return (QStringLiteral("DROP INDEX ") + quoteName(t.schema) + QLatin1Char('.') + quoteName(s.name)).toUtf8();
}

} // namespace data::tsql

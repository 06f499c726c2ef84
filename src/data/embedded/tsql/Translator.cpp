#include "Translator.h"

#include "Lexer.h"
#include "TranslateSupport.h"
#include "data/DataError.h"

#include <QDateTime>

#include <algorithm>

namespace data::tsql {

QString quoteName(const QString &name)
{
    QString n = name;
    n.replace(QChar(0), QChar(0xFFFD)); // SQLite names cannot hold NUL
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString quoteString(const QString &value)
{
    // SQLite's tokenizer ends a literal at NUL: such a text is spelt as the
    // bytes of its UTF-8, one token however many NULs it holds.
    if (value.contains(QChar(0)))
        return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(value.toUtf8().toHex()));
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

Translator::Translator(Catalog &catalog, const std::vector<Token> *tokens, SessionValues values)
    : m_catalog(catalog), m_tokens(tokens), m_values(values)
{
}

void Translator::fail(int number, const QString &message, int line) const
{
    // The server reports errors of the statement's text at level 15.
    static const int level15[] = {102, 125, 137, 144, 147, 155, 156, 174, 189, 191, 195, 196, 310, 1033, 4145};
    const bool fifteen = std::find(std::begin(level15), std::end(level15), number) != std::end(level15);
    throw DataError(message, number, fifteen ? 15 : 16, 1, line);
}

int Translator::lineOfToken(int token) const
{
    return m_tokens && token >= 0 && token < int(m_tokens->size()) ? (*m_tokens)[std::size_t(token)].line : 1;
}

// Nesting that SQLite's parser cannot take (it holds about 100 levels) is
// refused before it gets there, with the server's error for it; chains of
// operators do not nest.
DepthGuard Translator::enter(const Expr &e)
{
    if (m_exprDepth >= 200)
        fail(191, QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                 "break it up into smaller queries."), e.line);
    m_line = e.line;
    return DepthGuard(m_exprDepth);
}

QDateTime Translator::now()
{
    if (!m_now.isValid())
        m_now = QDateTime::currentDateTime();
    return m_now;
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
    const QString &name = parts.last();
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

QByteArray Translator::conditionProbe(const Expr &c)
{
    Scope scope;
    return (QStringLiteral("SELECT CASE WHEN ") + condition(c, scope) + QStringLiteral(" THEN 1 ELSE 0 END")).toUtf8();
}

TranslatedQuery Translator::scalar(const Expr &e, const SqlType *declared)
{
    Scope scope;
    TypedSql t = expr(e, scope);
    if (declared)
        t = assign(t, *declared, e.line);
    TranslatedQuery q;
    q.sql = (QStringLiteral("SELECT ") + t.sql).toUtf8();
    ColumnMeta c;
    c.type = t.type;
    q.columns.push_back(c);
    return q;
}

} // namespace data::tsql

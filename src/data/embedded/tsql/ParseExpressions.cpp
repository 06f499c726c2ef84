// Search conditions and scalar expressions.
#include "Parser.h"

#include "data/DataError.h"

#include <QHash>

namespace data::tsql {

namespace {

bool isCompareSymbol(const Token &t)
{
    if (t.kind != TokenKind::Symbol)
        return false;
    static const char *const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    for (const char *op : ops)
        if (t.text == QLatin1String(op))
            return true;
    return false;
}

} // namespace

// ---- search conditions ------------------------------------------------------

ExprPtr Parser::parseCondition()
{
    const DepthGuard guard = enter();
    ExprPtr left = parseAndCondition();
    while (peek().isWord("OR")) {
        const int at = m_pos;
        next();
        left = binary(Expr::Kind::Or, at, std::move(left), parseAndCondition());
    }
    return left;
}

ExprPtr Parser::parseAndCondition()
{
    ExprPtr left = parseNotCondition();
    while (peek().isWord("AND")) {
        const int at = m_pos;
        next();
        left = binary(Expr::Kind::And, at, std::move(left), parseNotCondition());
    }
    return left;
}

ExprPtr Parser::parseNotCondition()
{
    if (peek().isWord("NOT")) {
        const int at = m_pos;
        next();
        const DepthGuard guard = enter();
        ExprPtr e = makeExpr(Expr::Kind::Not, at);
        e->args.push_back(parseNotCondition());
        return e;
    }
    return parsePredicate();
}

ExprPtr Parser::parsePredicate()
{
    const int at = m_pos;
    if (peek().isWord("EXISTS")) {
        next();
        expectSymbol("(");
        ExprPtr e = makeExpr(Expr::Kind::Exists, at);
        e->query = parseQuery();
        expectSymbol(")");
        return e;
    }
    if (peek().isSymbol("(")) {
        // Either a parenthesised condition or an expression that starts with
        // a parenthesis. What follows the closing parenthesis says which to
        // try first, so that nested parentheses parse in one pass; the other
        // is tried when the first fails, and the furthest failure is kept.
        auto asExpression = [&]() {
            ExprPtr left = parseExpr();
            return parsePredicateTail(std::move(left));
        };
        auto asCondition = [&]() {
            next();
            ExprPtr c = parseCondition();
            expectSymbol(")");
            return c;
        };
        if (const Failure *f = failedBefore(Alternatives::Predicate, at))
            throw *f;
        const bool operand = parenthesisedOperand(at);
        Failure first{-1, 0, {}};
        try {
            return operand ? asExpression() : asCondition();
        } catch (const Failure &f) {
            if (f.number == 191) // too deep either way
                throw;
            first = f;
        }
        m_pos = at;
        try {
            return operand ? asCondition() : asExpression();
        } catch (const Failure &f) {
            if (f.number == 191)
                throw;
            failRemembered(Alternatives::Predicate, at, (f.number != 0 || f.token >= first.token) ? f : first);
        }
    }
    ExprPtr left = parseExpr();
    return parsePredicateTail(std::move(left));
}

ExprPtr Parser::parsePredicateTail(ExprPtr left)
{
    const int at = m_pos;
    const Token &t = peek();
    if (isCompareSymbol(t)) {
        const QString op = next().text;
        if ((peek().isWord("ANY") || peek().isWord("SOME") || peek().isWord("ALL")) && peek(1).isSymbol("(")) {
            // op ANY / SOME / ALL (subquery)
            ExprPtr e = makeExpr(Expr::Kind::Quantified, at);
            e->text = op;
            e->names << (next().isWord("ALL") ? QStringLiteral("ALL") : QStringLiteral("ANY"));
            next();
            e->args.push_back(std::move(left));
            e->query = parseQuery();
            expectSymbol(")");
            return e;
        }
        ExprPtr e = makeExpr(Expr::Kind::Compare, at);
        e->text = op;
        e->args.push_back(std::move(left));
        e->args.push_back(parseExpr());
        return e;
    }
    bool negated = false;
    if (t.isWord("NOT")) {
        if (peek(1).isWord("LIKE") || peek(1).isWord("BETWEEN") || peek(1).isWord("IN")) {
            next();
            negated = true;
        } else {
            failHere();
        }
    }
    if (acceptWord("LIKE")) {
        ExprPtr e = makeExpr(Expr::Kind::Like, at);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(parseExpr());
        if (acceptWord("ESCAPE")) {
            e->args.push_back(parseExpr());
        } else if (peek().isSymbol("{") && peek(1).isWord("ESCAPE")) { // {escape '\'}
            next();
            next();
            e->args.push_back(parseExpr());
            expectSymbol("}");
        }
        return e;
    }
    if (acceptWord("BETWEEN")) {
        ExprPtr e = makeExpr(Expr::Kind::Between, at);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(parseExpr());
        expectWord("AND");
        e->args.push_back(parseExpr());
        return e;
    }
    if (acceptWord("IN")) {
        expectSymbol("(");
        if (peek().isWord("SELECT")) {
            ExprPtr e = makeExpr(Expr::Kind::InQuery, at);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->query = parseQuery();
            expectSymbol(")");
            return e;
        }
        ExprPtr e = makeExpr(Expr::Kind::InList, at);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(parseExpr());
        while (acceptSymbol(","))
            e->args.push_back(parseExpr());
        expectSymbol(")");
        return e;
    }
    if (!negated && acceptWord("IS")) {
        ExprPtr e = makeExpr(Expr::Kind::IsNull, at);
        e->negated = acceptWord("NOT");
        expectWord("NULL");
        e->args.push_back(std::move(left));
        return e;
    }
    // An expression alone where a condition belongs.
    const Token &after = peek();
    if (after.kind == TokenKind::End || after.isSymbol(")") || (after.kind == TokenKind::Identifier && after.keyword)) {
        const Token &near = after.kind == TokenKind::End && m_pos > 0 ? m_tokens[std::size_t(m_pos - 1)] : after;
        failMessage(4145, QStringLiteral("An expression of non-boolean type specified in a context where a "
                                         "condition is expected, near '%1'.").arg(near.text));
    }
    failHere();
}

// ---- scalar expressions -------------------------------------------------------

ExprPtr Parser::parseExpr()
{
    const DepthGuard guard = enter();
    return parseAdditive();
}

ExprPtr Parser::parseAdditive()
{
    ExprPtr left = parseMultiplicative();
    for (;;) {
        const Token &t = peek();
        if (!(t.isSymbol("+") || t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|") || t.isSymbol("^")))
            return left;
        const int at = m_pos;
        const QString op = next().text;
        left = binary(Expr::Kind::Binary, at, std::move(left), parseMultiplicative());
        left->text = op;
    }
}

ExprPtr Parser::parseMultiplicative()
{
    ExprPtr left = parseUnary();
    for (;;) {
        const Token &t = peek();
        if (!(t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")))
            return left;
        const int at = m_pos;
        const QString op = next().text;
        left = binary(Expr::Kind::Binary, at, std::move(left), parseUnary());
        left->text = op;
    }
}

ExprPtr Parser::parseUnary()
{
    const Token &t = peek();
    if (t.isSymbol("-") || t.isSymbol("+") || t.isSymbol("~")) {
        const int at = m_pos;
        const DepthGuard guard = enter();
        ExprPtr e = makeExpr(Expr::Kind::Unary, at);
        e->text = next().text;
        e->args.push_back(parseUnary());
        return e;
    }
    ExprPtr e = parsePrimary();
    // COLLATE binds to the value before it, tighter than any operator.
    while (peek().isWord("COLLATE")) {
        const int at = m_pos;
        next();
        ExprPtr c = makeExpr(Expr::Kind::Collate, at);
        c->text = parseName();
        c->args.push_back(std::move(e));
        e = std::move(c);
    }
    return e;
}

ExprPtr Parser::parsePrimary()
{
    const int at = m_pos;
    const Token &t = peek();
    switch (t.kind) {
    case TokenKind::Integer: {
        ExprPtr e = makeExpr(Expr::Kind::Integer, at);
        e->text = next().text;
        return e;
    }
    case TokenKind::Decimal: {
        ExprPtr e = makeExpr(Expr::Kind::Decimal, at);
        e->text = next().text;
        return e;
    }
    case TokenKind::Float: {
        ExprPtr e = makeExpr(Expr::Kind::Float, at);
        e->text = next().text;
        return e;
    }
    case TokenKind::Money: {
        ExprPtr e = makeExpr(Expr::Kind::Money, at);
        e->text = next().text;
        return e;
    }
    case TokenKind::String:
    case TokenKind::NString: {
        ExprPtr e = makeExpr(Expr::Kind::String, at);
        e->unicode = t.kind == TokenKind::NString;
        e->text = next().text;
        return e;
    }
    case TokenKind::Variable: {
        ExprPtr e = makeExpr(Expr::Kind::Variable, at);
        e->text = next().text;
        return e;
    }
    case TokenKind::Symbol:
        if (t.isSymbol("{"))
            return parseOdbcEscape();
        if (t.isSymbol("(")) {
            // Reached again from each alternative of the conditions around
            // it: a failure here is remembered as theirs are.
            if (const Failure *f = failedBefore(Alternatives::Operand, at))
                throw *f;
            try {
                next();
                if (peek().isWord("SELECT")) {
                    ExprPtr e = makeExpr(Expr::Kind::Subquery, at);
                    e->query = parseQuery();
                    expectSymbol(")");
                    return e;
                }
                ExprPtr inner = parseExpr();
                expectSymbol(")");
                return inner;
            } catch (const Failure &f) {
                if (f.number == 191)
                    throw;
                failRemembered(Alternatives::Operand, at, f);
            }
        }
        failHere();
    case TokenKind::Identifier:
    case TokenKind::QuotedName: {
        if (t.kind == TokenKind::Identifier) {
            if (t.isWord("NULL")) {
                next();
                return makeExpr(Expr::Kind::Null, at);
            }
            if (t.isWord("CASE"))
                return parseCase();
            if ((t.isWord("CAST") || t.isWord("TRY_CAST")) && peek(1).isSymbol("(")) {
                ExprPtr e = makeExpr(Expr::Kind::Cast, at);
                e->text = next().text.toUpper();
                next();
                e->args.push_back(parseExpr());
                expectWord("AS");
                e->type = parseTypeName();
                expectSymbol(")");
                return e;
            }
            if ((t.isWord("CONVERT") || t.isWord("TRY_CONVERT")) && peek(1).isSymbol("(")) {
                ExprPtr e = makeExpr(Expr::Kind::Cast, at);
                e->text = next().text.toUpper();
                next();
                e->type = parseTypeName();
                expectSymbol(",");
                e->args.push_back(parseExpr());
                if (acceptSymbol(","))
                    e->args.push_back(parseExpr());
                expectSymbol(")");
                return e;
            }
            // PARSE (x AS type [USING culture]): args[1] the culture.
            if ((t.isWord("PARSE") || t.isWord("TRY_PARSE")) && peek(1).isSymbol("(")) {
                ExprPtr e = makeExpr(Expr::Kind::Cast, at);
                e->text = next().text.toUpper();
                next();
                e->args.push_back(parseExpr());
                expectWord("AS");
                e->type = parseTypeName();
                if (acceptWord("USING"))
                    e->args.push_back(parseExpr());
                expectSymbol(")");
                return e;
            }
            // Keywords that are also function names.
            const bool keywordFunction = t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("COALESCE")
                                         || t.isWord("NULLIF") || t.isWord("CURRENT_TIMESTAMP");
            if (t.isWord("CURRENT_TIMESTAMP")) {
                next();
                ExprPtr e = makeExpr(Expr::Kind::Function, at);
                e->text = QStringLiteral("GETDATE");
                return e;
            }
            if (t.keyword && !(keywordFunction && peek(1).isSymbol("(")))
                failHere();
            if (peek(1).isSymbol("(")) {
                const QString name = next().text;
                return parseFunction(name, at);
            }
        }
        ExprPtr e = makeExpr(Expr::Kind::Column, at);
        e->names = parseMultipartName();
        if (peek().isSymbol("(")) {
            // schema-qualified function such as dbo.f(x)
            return parseFunction(e->names.join(QLatin1Char('.')), at);
        }
        return e;
    }
    case TokenKind::End:
        failHere();
    }
    failHere();
}

// ODBC escapes: {d 'yyyy-mm-dd'}, {t 'hh:mm:ss'} and {ts '...'} are datetime
// values ({t} on today's date); {fn name(...)} is a scalar function, ODBC's
// names becoming the dialect's own.
ExprPtr Parser::parseOdbcEscape()
{
    const int at = m_pos;
    next();
    if (peek().isWord("FN")) {
        next();
        if (peek().kind != TokenKind::Identifier || !peek(1).isSymbol("("))
            failHere();
        const int nameAt = m_pos;
        ExprPtr call = parseFunction(next().text, nameAt);
        expectSymbol("}");
        return odbcFunction(std::move(call));
    }
    if (!(peek().isWord("D") || peek().isWord("T") || peek().isWord("TS")) || peek(1).kind != TokenKind::String)
        failHere();
    const QString kind = next().text.toUpper();
    ExprPtr value = makeExpr(Expr::Kind::String, m_pos);
    value->text = next().text;
    expectSymbol("}");
    if (kind == QLatin1String("T")) {
        // CONVERT(varchar(10), GETDATE(), 23) + ' ' + the time
        ExprPtr today = makeExpr(Expr::Kind::Cast, at);
        today->text = QStringLiteral("CONVERT");
        today->type.name = QStringLiteral("varchar");
        today->type.length = 10;
        today->type.given = true;
        ExprPtr now = makeExpr(Expr::Kind::Function, at);
        now->text = QStringLiteral("GETDATE");
        today->args.push_back(std::move(now));
        ExprPtr style = makeExpr(Expr::Kind::Integer, at);
        style->text = QStringLiteral("23");
        today->args.push_back(std::move(style));
        value->text.prepend(QLatin1Char(' '));
        value = binary(Expr::Kind::Binary, at, std::move(today), std::move(value));
        value->text = QStringLiteral("+");
    }
    ExprPtr e = makeExpr(Expr::Kind::Cast, at);
    e->text = QStringLiteral("CAST");
    e->type.name = QStringLiteral("datetime");
    e->type.given = true;
    e->args.push_back(std::move(value));
    return e;
}

ExprPtr Parser::odbcFunction(ExprPtr call)
{
    const QString name = call->text.toUpper();
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("UCASE"), QStringLiteral("UPPER")},    {QStringLiteral("LCASE"), QStringLiteral("LOWER")},
        {QStringLiteral("LENGTH"), QStringLiteral("LEN")},     {QStringLiteral("LOCATE"), QStringLiteral("CHARINDEX")},
        {QStringLiteral("IFNULL"), QStringLiteral("ISNULL")},  {QStringLiteral("NOW"), QStringLiteral("GETDATE")},
        {QStringLiteral("DAYOFMONTH"), QStringLiteral("DAY")}, {QStringLiteral("OCTET_LENGTH"), QStringLiteral("DATALENGTH")},
    };
    static const QHash<QString, QString> dateParts = {
        {QStringLiteral("HOUR"), QStringLiteral("hour")},         {QStringLiteral("MINUTE"), QStringLiteral("minute")},
        {QStringLiteral("SECOND"), QStringLiteral("second")},     {QStringLiteral("QUARTER"), QStringLiteral("quarter")},
        {QStringLiteral("WEEK"), QStringLiteral("week")},         {QStringLiteral("DAYOFWEEK"), QStringLiteral("weekday")},
        {QStringLiteral("DAYOFYEAR"), QStringLiteral("dayofyear")},
    };
    static const QHash<QString, QString> dateNames = {
        {QStringLiteral("MONTHNAME"), QStringLiteral("month")}, {QStringLiteral("DAYNAME"), QStringLiteral("weekday")}};
    if (renamed.contains(name)) {
        call->text = renamed.value(name);
    } else if (dateParts.contains(name) || dateNames.contains(name)) {
        ExprPtr part = makeExpr(Expr::Kind::DatePart, call->token);
        part->text = dateParts.contains(name) ? dateParts.value(name) : dateNames.value(name);
        call->args.insert(call->args.begin(), std::move(part));
        call->text = dateParts.contains(name) ? QStringLiteral("DATEPART") : QStringLiteral("DATENAME");
    } else if (name == QLatin1String("MOD") && call->args.size() == 2) {
        ExprPtr e = binary(Expr::Kind::Binary, call->token, std::move(call->args[0]), std::move(call->args[1]));
        e->text = QStringLiteral("%");
        return e;
    } else if (name == QLatin1String("TRUNCATE") && call->args.size() == 2) {
        call->text = QStringLiteral("ROUND");
        ExprPtr truncate = makeExpr(Expr::Kind::Integer, call->token);
        truncate->text = QStringLiteral("1");
        call->args.push_back(std::move(truncate));
    } else if (name == QLatin1String("BIT_LENGTH") && call->args.size() == 1) {
        // the value's size as stored, in bits
        const int at = call->token;
        call->text = QStringLiteral("DATALENGTH");
        ExprPtr eight = makeExpr(Expr::Kind::Integer, at);
        eight->text = QStringLiteral("8");
        ExprPtr e = binary(Expr::Kind::Binary, at, std::move(call), std::move(eight));
        e->text = QStringLiteral("*");
        return e;
    } else if ((name == QLatin1String("CURTIME") || name == QLatin1String("CURRENT_TIME")) && call->args.size() <= 1) {
        // the time of day, to the precision asked for (7 places by default)
        ExprPtr e = makeExpr(Expr::Kind::Cast, call->token);
        e->text = QStringLiteral("CAST");
        e->type.name = QStringLiteral("time");
        e->type.given = true;
        if (!call->args.empty()) {
            if (call->args[0]->kind != Expr::Kind::Integer)
                failAt(call->args[0]->token);
            e->type.length = call->args[0]->text.toInt();
            call->args.clear();
        }
        call->text = QStringLiteral("SYSDATETIME");
        e->args.push_back(std::move(call));
        return e;
    } else if (name == QLatin1String("CURDATE") || name == QLatin1String("CURRENT_DATE")) {
        ExprPtr e = makeExpr(Expr::Kind::Cast, call->token);
        e->text = QStringLiteral("CAST");
        e->type.name = QStringLiteral("date");
        e->type.given = true;
        call->text = QStringLiteral("GETDATE");
        e->args.push_back(std::move(call));
        return e;
    }
    return call;
}

ExprPtr Parser::parseCase()
{
    const int at = m_pos;
    next();
    const DepthGuard guard = enter();
    ExprPtr e = makeExpr(Expr::Kind::Case, at);
    if (!peek().isWord("WHEN")) {
        e->hasOperand = true;
        e->args.push_back(parseExpr());
    }
    if (!peek().isWord("WHEN"))
        failHere();
    while (acceptWord("WHEN")) {
        e->args.push_back(e->hasOperand ? parseExpr() : parseCondition());
        expectWord("THEN");
        e->args.push_back(parseExpr());
    }
    if (acceptWord("ELSE")) {
        e->hasElse = true;
        e->args.push_back(parseExpr());
    }
    expectWord("END");
    return e;
}

ExprPtr Parser::parseFunction(const QString &name, int token)
{
    ExprPtr e = parseFunctionCall(name, token);
    if (peek().isWord("OVER") && peek(1).isSymbol("("))
        throw DataError(QStringLiteral("Window functions (%1 ... OVER) are not supported by the embedded engine.").arg(name.toUpper()),
                        0, 16, 1, peek().line);
    return e;
}

ExprPtr Parser::parseFunctionCall(const QString &name, int token)
{
    const DepthGuard guard = enter();
    ExprPtr e = makeExpr(Expr::Kind::Function, token);
    e->text = name;
    expectSymbol("(");
    const QString upper = name.toUpper();
    const bool datePartFirst = upper == QLatin1String("DATEADD") || upper == QLatin1String("DATEDIFF")
                               || upper == QLatin1String("DATEDIFF_BIG") || upper == QLatin1String("DATEPART")
                               || upper == QLatin1String("DATENAME") || upper == QLatin1String("DATETRUNC")
                               || upper == QLatin1String("DATE_BUCKET");
    if (acceptSymbol(")"))
        return e;
    if (upper == QLatin1String("COUNT") && peek().isSymbol("*")) {
        next();
        e->args.push_back(makeExpr(Expr::Kind::Star, m_pos - 1));
        expectSymbol(")");
        return e;
    }
    if (acceptWord("DISTINCT"))
        e->distinct = true;
    else
        acceptWord("ALL");
    if (datePartFirst && peek().kind == TokenKind::Identifier) {
        ExprPtr part = makeExpr(Expr::Kind::DatePart, m_pos);
        part->text = next().text;
        e->args.push_back(std::move(part));
    } else if (upper == QLatin1String("IIF")) {
        e->args.push_back(parseCondition());
    } else if (upper == QLatin1String("TRIM")) {
        return parseTrim(std::move(e));
    } else {
        e->args.push_back(parseExpr());
    }
    while (acceptSymbol(","))
        e->args.push_back(parseExpr());
    expectSymbol(")");
    // STRING_AGG (value, separator) WITHIN GROUP (ORDER BY ...)
    if (peek().isWord("WITHIN") && peek(1).isWord("GROUP")) {
        next();
        next();
        expectSymbol("(");
        expectWord("ORDER");
        expectWord("BY");
        do {
            e->args.push_back(parseExpr());
            const bool descending = acceptWord("DESC");
            if (!descending)
                acceptWord("ASC");
            e->withinGroup.push_back(descending);
        } while (acceptSymbol(","));
        expectSymbol(")");
    }
    return e;
}

// TRIM ([LEADING | TRAILING | BOTH] [characters FROM] string): args are the
// string and the characters, as LTRIM, RTRIM and TRIM take them.
ExprPtr Parser::parseTrim(ExprPtr e)
{
    if (peek().isWord("LEADING") || peek().isWord("TRAILING") || peek().isWord("BOTH")) {
        const QString side = next().text.toUpper();
        e->text = side == QLatin1String("LEADING") ? QStringLiteral("LTRIM")
                  : side == QLatin1String("TRAILING") ? QStringLiteral("RTRIM")
                                                      : QStringLiteral("TRIM");
        if (acceptWord("FROM")) {
            e->args.push_back(parseExpr());
            expectSymbol(")");
            return e;
        }
    }
    ExprPtr first = parseExpr();
    if (acceptWord("FROM")) {
        e->args.push_back(parseExpr());
        e->args.push_back(std::move(first));
    } else {
        e->args.push_back(std::move(first));
    }
    expectSymbol(")");
    return e;
}

} // namespace data::tsql

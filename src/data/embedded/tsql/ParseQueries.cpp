// Queries: select cores, set operators, ORDER BY, FROM lists and joins.
#include "Parser.h"

namespace data::tsql {

// Turns tokens into query trees by recursive descent, with m_pos as the shared cursor that moves
// as tokens are consumed. A query is a chain of terms joined by set operators, and a term is a
// select core or a parenthesised query. A core reads its clauses in a fixed order, handing FROM to
// the table methods, which call back into parseQuery for derived tables. Both parseQuery and
// parseTableRef therefore take a depth guard on entry. Errors travel as thrown Failure objects,
// which parseTablePrimary may catch to try a second reading of a parenthesis.
QueryPtr Parser::parseQuery()
{
    const DepthGuard guard = enter();
    auto q = std::make_unique<QueryExpr>();
    q->token = m_pos;
    q->line = peek().line;
    auto term = [&]() {
        if (peek().isSymbol("(")) {
            // Kept so that a rejected inner query is reported at its opening parenthesis rather
            // than at the token after the closing one.
            const int open = m_pos;
            next();
            QueryPtr inner = parseQuery();
            expectSymbol(")");
            // Only the first term is lifted out, so an inner query with more terms or an ORDER BY
            // would lose them. (SELECT 1) UNION SELECT 2 passes; (SELECT 1 UNION SELECT 2) EXCEPT
            // SELECT 3 fails here.
            if (inner->terms.size() != 1 || !inner->orderBy.empty())
                failAt(open);
            q->terms.push_back(std::move(inner->terms.front()));
        } else {
            q->terms.push_back(parseSelectCore());
        }
    };
    term();
    // ops[i] stands between terms[i] and terms[i + 1], so A UNION ALL B EXCEPT C gives three terms
    // and two operators. They stay in source order; no precedence is applied here.
    for (;;) {
        if (acceptWord("UNION")) {
            q->ops.push_back(acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"));
        } else if (acceptWord("EXCEPT")) {
            q->ops.push_back(QStringLiteral("EXCEPT"));
        } else if (acceptWord("INTERSECT")) {
            q->ops.push_back(QStringLiteral("INTERSECT"));
        } else {
            break;
        }
        term();
    }
    // Read once after the last term, so the ordering belongs to the whole chain. OFFSET is tried
    // only after ORDER BY, and FETCH only after OFFSET.
    if (peek().isWord("ORDER")) {
        next();
        expectWord("BY");
        q->orderBy = parseOrderBy();
        if (acceptWord("OFFSET")) {
            q->offset = parseExpr();
            if (!acceptWord("ROWS"))
                expectWord("ROW");
            if (acceptWord("FETCH")) {
                if (!acceptWord("NEXT"))
                    expectWord("FIRST");
                q->fetch = parseExpr();
                if (!acceptWord("ROWS"))
                    expectWord("ROW");
                expectWord("ONLY");
            }
        }
    }
    return q;
}

// OPTION (...) after a statement's query: MAXRECURSION counts; the hints
// that only steer the server's plans are accepted and change nothing.
void Parser::parseQueryOptions(QueryExpr &q)
{
    if (!acceptWord("OPTION"))
        return;
    expectSymbol("(");
    do {
        if (acceptWord("MAXRECURSION")) {
            if (peek().kind != TokenKind::Integer)
                failHere();
            bool ok = false;
            const int n = peek().text.toInt(&ok);
            // ok is false when the digits do not fit an int, so such a number gets the same
            // message as 32768; 32767 itself passes.
            if (!ok || n > 32767)
                failMessage(310, QStringLiteral("The value %1 specified for the MAXRECURSION option exceeds the "
                                                "allowed maximum of 32767.").arg(peek().text));
            next();
            // If the option is repeated, the last value wins.
            q.maxRecursion = n;
        } else if (acceptWord("MAXDOP")) {
            if (peek().kind != TokenKind::Integer)
                failHere();
            next();
        } else if (!acceptWord("RECOMPILE")) {
            failHere();
        }
    } while (acceptSymbol(","));
    expectSymbol(")");
}

std::vector<OrderItem> Parser::parseOrderBy()
{
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        item.expr = parseExpr();
        // ASC is consumed but not recorded; it leaves descending at its initial value.
        if (acceptWord("DESC"))
            item.descending = true;
        else
            acceptWord("ASC");
        items.push_back(std::move(item));
    } while (acceptSymbol(","));
    return items;
}

ExprPtr Parser::parseTop()
{
    // The parenthesis is only peeked at, because parsePrimary has to see it to read the subquery.
    if (peek().isSymbol("(") && peek(1).isWord("SELECT"))
        return parsePrimary(); // TOP (SELECT ...): a scalar subquery
    if (acceptSymbol("(")) {
        ExprPtr top = parseExpr();
        expectSymbol(")");
        return top;
    }
    // Without parentheses only a numeric literal may follow, read with parsePrimary rather than
    // parseExpr, so that in TOP 10 * FROM t the star is left for the select list instead of
    // becoming a multiplication.
    if (peek().kind != TokenKind::Integer && peek().kind != TokenKind::Decimal && peek().kind != TokenKind::Float)
        failHere();
    return parsePrimary();
}

SelectCore Parser::parseSelectCore()
{
    SelectCore core;
    core.token = m_pos;
    expectWord("SELECT");
    if (acceptWord("DISTINCT"))
        core.distinct = true;
    else
        acceptWord("ALL");
    if (acceptWord("TOP")) {
        core.top = parseTop();
        if (acceptWord("PERCENT"))
            core.topPercent = true;
        // Both words are checked before either is consumed, so a WITH that does not begin WITH
        // TIES stays unread.
        if (peek().isWord("WITH") && peek(1).isWord("TIES")) {
            next();
            next();
            core.topWithTies = true;
        }
    }
    parseSelectList(core);
    if (acceptWord("INTO"))
        core.into = parseMultipartName();
    if (acceptWord("FROM"))
        core.from = parseFromList();
    if (acceptWord("WHERE"))
        core.where = parseCondition();
    if (peek().isWord("GROUP")) {
        next();
        expectWord("BY");
        do {
            core.groupBy.push_back(parseExpr());
        } while (acceptSymbol(","));
    }
    if (acceptWord("HAVING"))
        core.having = parseCondition();
    return core;
}

void Parser::parseSelectList(SelectCore &core)
{
    // Decides what may be an alias without AS. Unquoted keywords are excluded, or the FROM in
    // SELECT a FROM t would be taken as the alias of a.
    auto isAlias = [](const Token &n) {
        return (n.kind == TokenKind::Identifier && !n.keyword) || n.kind == TokenKind::QuotedName
               || n.kind == TokenKind::String;
    };
    do {
        SelectItem item;
        const Token &t = peek();
        if (t.isSymbol("*")) {
            next();
            item.star = true;
        } else if ((t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedName)
                   && !(t.kind == TokenKind::Identifier && t.keyword) && peek(1).isSymbol(".")) {
            // t.* or a.b.* ; otherwise a qualified column
            int k = 0;
            QStringList parts;
            bool star = false;
            // Scans ahead with peek and consumes nothing until a star is certain. For a.b.* k goes
            // 0, 2, then 5, the number of tokens to skip; for a.b the scan ends without a star and
            // parseExpr later reads the column from its first part.
            while (true) {
                const Token &p = peek(k);
                if (p.kind != TokenKind::Identifier && p.kind != TokenKind::QuotedName)
                    break;
                parts << p.text;
                if (!peek(k + 1).isSymbol("."))
                    break;
                if (peek(k + 2).isSymbol("*")) {
                    star = true;
                    k += 3;
                    break;
                }
                k += 2;
            }
            if (star) {
                for (int i = 0; i < k; ++i)
                    next();
                item.star = true;
                item.starQualifier = parts;
            }
        }
        if (!item.star) {
            // Tested before the expression form, so SELECT x = 1 names a column x rather than
            // comparing x with 1.
            if (isAlias(peek()) && peek(1).isSymbol("=")) {
                item.alias = next().text;
                item.hasAlias = true;
                next();
                item.expr = parseExpr();
            } else {
                item.expr = parseExpr();
                if (acceptWord("AS")) {
                    // After AS the keyword flag is not tested, so a reserved word is accepted as
                    // an alias here.
                    const Token &n = peek();
                    if (n.kind != TokenKind::Identifier && n.kind != TokenKind::QuotedName
                        && n.kind != TokenKind::String)
                        failHere();
                    item.alias = next().text;
                    item.hasAlias = true;
                } else if (isAlias(peek())) {
                    item.alias = next().text;
                    item.hasAlias = true;
                }
            }
        }
        core.items.push_back(std::move(item));
    } while (acceptSymbol(","));
}

// Comma-separated sources stay separate entries, and each entry may itself be a whole join tree.
std::vector<TableRefPtr> Parser::parseFromList()
{
    std::vector<TableRefPtr> list;
    do {
        list.push_back(parseTableRef());
    } while (acceptSymbol(","));
    return list;
}

// Builds joins leaning left: a JOIN b ON p JOIN c ON q becomes a join whose left side is the join
// of a and b, and whose right side is c.
TableRefPtr Parser::parseTableRef()
{
    const DepthGuard guard = enter();
    TableRefPtr left = parseTablePrimary();
    for (;;) {
        QString type;
        const int at = m_pos;
        if (acceptWord("CROSS")) {
            expectWord("JOIN");
            type = QStringLiteral("CROSS");
        } else if (acceptWord("INNER")) {
            expectWord("JOIN");
            type = QStringLiteral("INNER");
        } else if (acceptWord("JOIN")) {
            type = QStringLiteral("INNER");
        } else if (peek().isWord("LEFT") || peek().isWord("RIGHT") || peek().isWord("FULL")) {
            // Only the first word is stored, so LEFT JOIN and LEFT OUTER JOIN both give LEFT.
            type = next().text.toUpper();
            acceptWord("OUTER");
            expectWord("JOIN");
        } else {
            break;
        }
        auto j = std::make_unique<TableRef>();
        j->kind = TableRef::Kind::Join;
        j->joinType = type;
        j->token = at;
        j->line = m_tokens[std::size_t(at)].line;
        j->left = std::move(left);
        // The right side is a single primary, which leaves a following JOIN to this loop; a join
        // on the right needs parentheses.
        j->right = parseTablePrimary();
        if (type != QLatin1String("CROSS")) {
            expectWord("ON");
            j->on = parseCondition();
        }
        left = std::move(j);
    }
    return left;
}

void Parser::parseTableAlias(TableRef &ref, bool required)
{
    if (acceptWord("AS")) {
        if (!atName())
            failHere();
        ref.alias = parseName();
        ref.hasAlias = true;
    } else if (atName() && !(peek().kind == TokenKind::Identifier && peek().keyword)) {
        ref.alias = parseName();
        ref.hasAlias = true;
    } else if (required) {
        failHere();
    }
    // Column aliases are read for any kind but Named, so callers must set ref.kind before calling.
    if (ref.kind != TableRef::Kind::Named && peek().isSymbol("(")) {
        next();
        ref.columnAliases << parseName();
        while (acceptSymbol(","))
            ref.columnAliases << parseName();
        expectSymbol(")");
    }
}

TableRefPtr Parser::parseTablePrimary()
{
    auto ref = std::make_unique<TableRef>();
    ref->token = m_pos;
    ref->line = peek().line;
    if (peek().isSymbol("(")) {
        if (peek(1).isWord("VALUES")) {
            next();
            next();
            ref->kind = TableRef::Kind::Values;
            ref->rows = parseValuesRows();
            expectSymbol(")");
            parseTableAlias(*ref, true);
            return ref;
        }
        const int save = m_pos;
        bool retried = false;
        // A second parenthesis is ambiguous: it may open a nested query or a nested join. The
        // derived table is tried first, and a failure already remembered for this position is
        // rethrown instead of repeating both readings.
        if (peek(1).isWord("SELECT") || peek(1).isSymbol("(")) {
            // A derived table, or a parenthesised join.
            if (const Failure *f = failedBefore(Alternatives::TableRef, save))
                throw *f;
            try {
                next();
                ref->kind = TableRef::Kind::Derived;
                ref->query = parseQuery();
                expectSymbol(")");
                parseTableAlias(*ref, true);
                return ref;
            } catch (const Failure &f) {
                // After SELECT no join is possible, so the first error is the right one to report.
                // Failure 191 also goes straight up, without a second reading.
                if (m_tokens[std::size_t(save + 1)].isWord("SELECT") || f.number == 191)
                    throw;
                m_pos = save; // not a derived table: a parenthesised join
                ref->query.reset();
                retried = true;
            }
        }
        try {
            next();
            TableRefPtr inner = parseTableRef();
            expectSymbol(")");
            return inner;
        } catch (const Failure &f) {
            if (!retried || f.number == 191)
                throw;
            // Both readings have failed. Remembering that matters with nested parentheses, where
            // two tries per level could double the work each time: ten levels could mean 1024
            // readings.
            failRemembered(Alternatives::TableRef, save, f);
        }
    }
    ref->kind = TableRef::Kind::Named;
    ref->name = parseMultipartName();
    if (acceptSymbol("(")) {
        // A table-valued function such as STRING_SPLIT (text, separator).
        ref->kind = TableRef::Kind::Function;
        if (!acceptSymbol(")")) {
            do
                ref->arguments.push_back(parseExpr());
            while (acceptSymbol(","));
            expectSymbol(")");
        }
    }
    parseTableAlias(*ref, false);
    // Table hints are accepted and have no effect on one connection.
    if (peek().isWord("WITH") && peek(1).isSymbol("(")) {
        next();
        next();
        parseName();
        while (acceptSymbol(","))
            parseName();
        expectSymbol(")");
    }
    return ref;
}

} // namespace data::tsql

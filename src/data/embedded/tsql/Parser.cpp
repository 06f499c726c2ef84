#include "Parser.h"

#include "data/DataError.h"

namespace data::tsql {

namespace {

// Thrown inside the parser; turned into a DataError at the top. Holding the
// token index lets backtracking keep the failure that got furthest.
struct ParseFailure {
    int token;
    int number;
    QString message;
};

constexpr int kMaxDepth = 128;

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

Parser::Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens))
{
    if (m_tokens.empty() || m_tokens.back().kind != TokenKind::End)
        m_tokens.push_back(Token{});
}

const Token &Parser::peek(int ahead) const
{
    const std::size_t i = std::size_t(std::min<int>(m_pos + ahead, int(m_tokens.size()) - 1));
    return m_tokens[i];
}

const Token &Parser::next()
{
    const Token &t = m_tokens[std::size_t(m_pos)];
    if (m_pos < int(m_tokens.size()) - 1)
        ++m_pos;
    return t;
}

bool Parser::acceptSymbol(const char *s)
{
    if (peek().isSymbol(s)) {
        next();
        return true;
    }
    return false;
}

bool Parser::acceptWord(const char *w)
{
    if (peek().isWord(w)) {
        next();
        return true;
    }
    return false;
}

void Parser::expectSymbol(const char *s)
{
    if (!acceptSymbol(s))
        failHere();
}

void Parser::expectWord(const char *w)
{
    if (!acceptWord(w))
        failHere();
}

void Parser::failHere() const
{
    failAt(m_pos);
}

void Parser::failAt(int token) const
{
    throw ParseFailure{token, 0, {}};
}

void Parser::failMessage(int number, const QString &message) const
{
    throw ParseFailure{m_pos, number, message};
}

void Parser::enter()
{
    if (++m_depth > kMaxDepth)
        failMessage(191, QStringLiteral("Some part of your SQL statement is nested too deeply. "
                                        "Rewrite the query or break it up into smaller queries."));
}

namespace {

[[noreturn]] void raise(const std::vector<Token> &tokens, const ParseFailure &f)
{
    int index = std::clamp(f.token, 0, int(tokens.size()) - 1);
    if (f.number != 0)
        throw DataError(f.message, f.number, 15, 1, tokens[std::size_t(index)].line);
    // At the end of the text the server names the last token.
    if (tokens[std::size_t(index)].kind == TokenKind::End && index > 0)
        --index;
    const Token &t = tokens[std::size_t(index)];
    if (t.kind == TokenKind::End)
        throw DataError(QStringLiteral("Incorrect syntax near ''."), 102, 15, 1, t.line);
    if (t.kind == TokenKind::Identifier && t.keyword)
        throw DataError(QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(t.text), 156, 15, 1,
                        t.line);
    throw DataError(QStringLiteral("Incorrect syntax near '%1'.").arg(t.text), 102, 15, 1, t.line);
}

} // namespace

Batch Parser::parseBatch()
{
    Batch batch;
    try {
        while (peek().kind != TokenKind::End) {
            if (acceptSymbol(";"))
                continue;
            if (!atStatementStart())
                failHere();
            batch.statements.push_back(parseStatement());
        }
    } catch (const ParseFailure &f) {
        raise(m_tokens, f);
    }
    return batch;
}

ExprPtr Parser::parseSingleCondition()
{
    try {
        ExprPtr e = parseCondition();
        if (peek().kind != TokenKind::End)
            failHere();
        return e;
    } catch (const ParseFailure &f) {
        raise(m_tokens, f);
    }
}

ExprPtr Parser::makeExpr(Expr::Kind kind, int token) const
{
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    e->token = token;
    e->line = m_tokens[std::size_t(std::clamp(token, 0, int(m_tokens.size()) - 1))].line;
    return e;
}

bool Parser::atStatementStart() const
{
    const Token &t = peek();
    if (t.isSymbol("("))
        return true;
    static const char *const starts[] = {"SELECT", "WITH", "USE", "INSERT", "UPDATE", "DELETE", "CREATE",
                                         "DROP", "BEGIN", "COMMIT", "ROLLBACK", "SET", "IF",
                                         "RAISERROR", "PRINT", "DECLARE", "TRUNCATE", "THROW"};
    for (const char *s : starts)
        if (t.isWord(s))
            return true;
    return false;
}

StmtPtr Parser::parseStatement()
{
    enter();
    const Token &t = peek();
    StmtPtr s;
    const int start = m_pos;
    if (t.isWord("SELECT") || t.isSymbol("(")) {
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Select;
        s->query = parseQuery();
    } else if (t.isWord("WITH")) {
        next();
        std::vector<CommonTable> with;
        do {
            CommonTable c;
            c.name = parseName();
            if (acceptSymbol("(")) {
                c.columns << parseName();
                while (acceptSymbol(","))
                    c.columns << parseName();
                expectSymbol(")");
            }
            expectWord("AS");
            expectSymbol("(");
            c.query = parseQuery();
            expectSymbol(")");
            with.push_back(std::move(c));
        } while (acceptSymbol(","));
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Select;
        s->query = parseQuery();
        s->query->with = std::move(with);
    } else if (t.isWord("USE")) {
        s = parseUse();
    } else if (t.isWord("INSERT")) {
        s = parseInsert();
    } else if (t.isWord("UPDATE")) {
        s = parseUpdate();
    } else if (t.isWord("DELETE")) {
        s = parseDelete();
    } else if (t.isWord("CREATE")) {
        s = parseCreate();
    } else if (t.isWord("DROP")) {
        s = parseDrop();
    } else if (t.isWord("BEGIN")) {
        s = parseBegin();
    } else if (t.isWord("COMMIT")) {
        s = parseCommitRollback(true);
    } else if (t.isWord("ROLLBACK")) {
        s = parseCommitRollback(false);
    } else if (t.isWord("SET")) {
        s = parseSet();
    } else if (t.isWord("IF")) {
        s = parseIf();
    } else if (t.isWord("DECLARE")) {
        s = parseDeclare();
    } else if (t.isWord("TRUNCATE")) {
        next();
        expectWord("TABLE");
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Truncate;
        s->table = parseMultipartName();
    } else if (t.isWord("RAISERROR")) {
        next();
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Raiserror;
        expectSymbol("(");
        s->args.push_back(parseExpr());
        while (acceptSymbol(","))
            s->args.push_back(parseExpr());
        expectSymbol(")");
        if (acceptWord("WITH")) {
            parseName();
            while (acceptSymbol(","))
                parseName();
        }
    } else if (t.isWord("THROW")) {
        next();
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Raiserror;
        s->name = QStringLiteral("THROW");
        s->args.push_back(parseExpr());
        expectSymbol(",");
        s->args.push_back(parseExpr());
        expectSymbol(",");
        s->args.push_back(parseExpr());
    } else if (t.isWord("PRINT")) {
        next();
        s = std::make_shared<Stmt>();
        s->kind = Stmt::Kind::Print;
        s->args.push_back(parseExpr());
    } else {
        failHere();
    }
    s->token = start;
    s->line = m_tokens[std::size_t(start)].line;
    leave();
    return s;
}

StmtPtr Parser::parseUse()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::Use;
    if (!atName())
        failHere();
    s->name = parseName();
    return s;
}

StmtPtr Parser::parseInsert()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::Insert;
    acceptWord("INTO");
    s->table = parseMultipartName();
    if (peek().isSymbol("(") && !peek(1).isWord("SELECT")) {
        next();
        s->columns.push_back(parseName());
        while (acceptSymbol(","))
            s->columns.push_back(parseName());
        expectSymbol(")");
    }
    if (acceptWord("VALUES")) {
        s->rows = parseValuesRows();
    } else if (acceptWord("DEFAULT")) {
        expectWord("VALUES");
        s->defaultValues = true;
    } else if (peek().isWord("SELECT") || peek().isSymbol("(")) {
        s->query = parseQuery();
    } else {
        failHere();
    }
    return s;
}

std::vector<std::vector<ExprPtr>> Parser::parseValuesRows()
{
    std::vector<std::vector<ExprPtr>> rows;
    do {
        expectSymbol("(");
        std::vector<ExprPtr> row;
        row.push_back(parseExpr());
        while (acceptSymbol(","))
            row.push_back(parseExpr());
        expectSymbol(")");
        rows.push_back(std::move(row));
    } while (acceptSymbol(","));
    return rows;
}

StmtPtr Parser::parseUpdate()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::Update;
    if (acceptWord("TOP")) {
        expectSymbol("(");
        s->top = parseExpr();
        expectSymbol(")");
    }
    s->table = parseMultipartName();
    expectWord("SET");
    do {
        Assignment a;
        a.column = parseMultipartName();
        expectSymbol("=");
        a.value = parseExpr();
        s->assignments.push_back(std::move(a));
    } while (acceptSymbol(","));
    if (acceptWord("FROM"))
        s->from = parseFromList();
    if (acceptWord("WHERE"))
        s->where = parseCondition();
    return s;
}

StmtPtr Parser::parseDelete()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::Delete;
    if (acceptWord("TOP")) {
        expectSymbol("(");
        s->top = parseExpr();
        expectSymbol(")");
    }
    acceptWord("FROM");
    s->table = parseMultipartName();
    if (acceptWord("FROM"))
        s->from = parseFromList();
    if (acceptWord("WHERE"))
        s->where = parseCondition();
    return s;
}

TypeName Parser::parseTypeName()
{
    TypeName t;
    if (peek().kind != TokenKind::Identifier && peek().kind != TokenKind::QuotedName)
        failHere();
    t.name = next().text.toLower();
    t.given = true;
    if (t.name == QLatin1String("double") && acceptWord("PRECISION"))
        t.name = QStringLiteral("float");
    if (acceptSymbol("(")) {
        if (peek().isWord("MAX")) {
            next();
            t.length = -2;
        } else if (peek().kind == TokenKind::Integer) {
            const int v = next().text.toInt();
            t.length = v;
            t.precision = v;
            if (acceptSymbol(",")) {
                if (peek().kind != TokenKind::Integer)
                    failHere();
                t.scale = next().text.toInt();
            }
        } else {
            failHere();
        }
        expectSymbol(")");
    }
    return t;
}

StmtPtr Parser::parseCreate()
{
    next();
    auto s = std::make_shared<Stmt>();
    if (acceptWord("TABLE")) {
        s->kind = Stmt::Kind::CreateTable;
        s->table = parseMultipartName();
        expectSymbol("(");
        do {
            if (peek().isWord("CONSTRAINT") || peek().isWord("PRIMARY") || peek().isWord("UNIQUE")) {
                if (acceptWord("CONSTRAINT"))
                    parseName();
                const bool primary = acceptWord("PRIMARY");
                if (primary)
                    expectWord("KEY");
                else
                    expectWord("UNIQUE");
                acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED");
                expectSymbol("(");
                QStringList cols;
                do {
                    cols << parseName();
                    acceptWord("ASC") || acceptWord("DESC");
                } while (acceptSymbol(","));
                expectSymbol(")");
                if (primary)
                    s->primaryKey = cols;
                else
                    s->uniqueKeys.push_back(cols);
                continue;
            }
            ColumnDef c;
            c.name = parseName();
            c.type = parseTypeName();
            for (;;) {
                if (acceptWord("NOT")) {
                    expectWord("NULL");
                    c.notNull = true;
                } else if (acceptWord("NULL")) {
                    c.notNull = false;
                } else if (acceptWord("PRIMARY")) {
                    expectWord("KEY");
                    acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED");
                    c.primaryKey = true;
                } else if (acceptWord("UNIQUE")) {
                    c.unique = true;
                } else if (acceptWord("IDENTITY")) {
                    c.identity = true;
                    if (acceptSymbol("(")) {
                        parseExpr();
                        expectSymbol(",");
                        parseExpr();
                        expectSymbol(")");
                    }
                } else if (acceptWord("DEFAULT")) {
                    c.defaultValue = parseUnary();
                } else if (acceptWord("CONSTRAINT")) {
                    parseName();
                } else if (acceptWord("COLLATE")) {
                    parseName();
                } else {
                    break;
                }
            }
            s->columnDefs.push_back(std::move(c));
        } while (acceptSymbol(","));
        expectSymbol(")");
        return s;
    }
    s->kind = Stmt::Kind::CreateIndex;
    s->unique = acceptWord("UNIQUE");
    acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED");
    expectWord("INDEX");
    s->name = parseName();
    expectWord("ON");
    s->table = parseMultipartName();
    expectSymbol("(");
    do {
        s->columns << parseName();
        acceptWord("ASC") || acceptWord("DESC");
    } while (acceptSymbol(","));
    expectSymbol(")");
    return s;
}

StmtPtr Parser::parseDrop()
{
    next();
    auto s = std::make_shared<Stmt>();
    if (acceptWord("TABLE")) {
        s->kind = Stmt::Kind::DropTable;
        if (peek().isWord("IF") && peek(1).isWord("EXISTS")) {
            next();
            next();
            s->ifExists = true;
        }
        s->table = parseMultipartName();
        return s;
    }
    expectWord("INDEX");
    s->kind = Stmt::Kind::DropIndex;
    QStringList parts = parseMultipartName();
    if (acceptWord("ON")) {
        s->name = parts.last();
        s->table = parseMultipartName();
    } else {
        if (parts.size() < 2)
            failHere();
        s->name = parts.takeLast();
        s->table = parts;
    }
    return s;
}

StmtPtr Parser::parseBegin()
{
    next();
    auto s = std::make_shared<Stmt>();
    if (acceptWord("TRAN") || acceptWord("TRANSACTION")) {
        s->kind = Stmt::Kind::Begin;
        if (atName() && !peek().keyword)
            s->name = parseName();
        return s;
    }
    s->kind = Stmt::Kind::Block;
    while (!peek().isWord("END")) {
        if (acceptSymbol(";"))
            continue;
        if (!atStatementStart())
            failHere();
        s->body.push_back(parseStatement());
    }
    next();
    return s;
}

StmtPtr Parser::parseCommitRollback(bool commit)
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = commit ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
    if (acceptWord("TRAN") || acceptWord("TRANSACTION") || acceptWord("WORK")) {
        if (atName() && !peek().keyword)
            s->name = parseName();
    }
    return s;
}

StmtPtr Parser::parseSet()
{
    next();
    auto s = std::make_shared<Stmt>();
    if (peek().kind == TokenKind::Variable) {
        s->kind = Stmt::Kind::SetVariable;
        s->name = next().text;
        expectSymbol("=");
        s->args.push_back(parseExpr());
        return s;
    }
    s->kind = Stmt::Kind::SetOption;
    if (peek().kind != TokenKind::Identifier)
        failHere();
    s->name = next().text.toUpper();
    if (s->name == QLatin1String("TRANSACTION")) {
        // SET TRANSACTION ISOLATION LEVEL ...: one connection, nothing to do.
        while (peek().kind == TokenKind::Identifier && !atStatementStart())
            next();
        s->on = true;
        return s;
    }
    if (acceptWord("ON"))
        s->on = true;
    else if (acceptWord("OFF"))
        s->on = false;
    else if (peek().kind == TokenKind::Identifier || peek().kind == TokenKind::Integer || peek().isSymbol("-")
             || peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
        s->args.push_back(parseUnary());
    else
        failHere();
    return s;
}

StmtPtr Parser::parseIf()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::If;
    s->condition = parseCondition();
    if (!atStatementStart())
        failHere();
    s->body.push_back(parseStatement());
    while (acceptSymbol(";")) {
    }
    if (acceptWord("ELSE")) {
        if (!atStatementStart())
            failHere();
        s->body.push_back(parseStatement());
    }
    return s;
}

StmtPtr Parser::parseDeclare()
{
    next();
    auto s = std::make_shared<Stmt>();
    s->kind = Stmt::Kind::Declare;
    if (peek().kind != TokenKind::Variable)
        failHere();
    s->name = next().text;
    acceptWord("AS");
    ColumnDef def;
    def.type = parseTypeName();
    if (acceptSymbol("="))
        def.defaultValue = parseExpr();
    s->columnDefs.push_back(def);
    return s;
}

// ---- queries ---------------------------------------------------------------

QueryPtr Parser::parseQuery()
{
    enter();
    auto q = std::make_shared<QueryExpr>();
    q->token = m_pos;
    q->line = peek().line;
    auto term = [&]() {
        if (peek().isSymbol("(")) {
            const int open = m_pos;
            next();
            QueryPtr inner = parseQuery();
            expectSymbol(")");
            if (inner->terms.size() != 1 || !inner->orderBy.empty())
                failAt(open);
            q->terms.push_back(inner->terms.front());
        } else {
            q->terms.push_back(parseSelectCore());
        }
    };
    term();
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
    leave();
    return q;
}

std::vector<OrderItem> Parser::parseOrderBy()
{
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        item.expr = parseExpr();
        if (acceptWord("DESC"))
            item.descending = true;
        else
            acceptWord("ASC");
        items.push_back(std::move(item));
    } while (acceptSymbol(","));
    return items;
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
        if (acceptSymbol("(")) {
            core.top = parseExpr();
            expectSymbol(")");
        } else {
            if (peek().kind != TokenKind::Integer && peek().kind != TokenKind::Decimal
                && peek().kind != TokenKind::Float)
                failHere();
            core.top = parsePrimary();
        }
        if (acceptWord("PERCENT"))
            core.topPercent = true;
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
            const Token &a = peek();
            const bool aliasFirst = ((a.kind == TokenKind::Identifier && !a.keyword)
                                     || a.kind == TokenKind::QuotedName || a.kind == TokenKind::String)
                                    && peek(1).isSymbol("=");
            if (aliasFirst) {
                item.alias = next().text;
                item.hasAlias = true;
                next();
                item.expr = parseExpr();
            } else {
                item.expr = parseExpr();
                if (acceptWord("AS")) {
                    const Token &n = peek();
                    if (n.kind != TokenKind::Identifier && n.kind != TokenKind::QuotedName
                        && n.kind != TokenKind::String)
                        failHere();
                    item.alias = next().text;
                    item.hasAlias = true;
                } else {
                    const Token &n = peek();
                    if ((n.kind == TokenKind::Identifier && !n.keyword) || n.kind == TokenKind::QuotedName
                        || n.kind == TokenKind::String) {
                        item.alias = next().text;
                        item.hasAlias = true;
                    }
                }
            }
        }
        core.items.push_back(std::move(item));
    } while (acceptSymbol(","));
}

std::vector<TableRefPtr> Parser::parseFromList()
{
    std::vector<TableRefPtr> list;
    do {
        list.push_back(parseTableRef());
    } while (acceptSymbol(","));
    return list;
}

TableRefPtr Parser::parseTableRef()
{
    enter();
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
            type = next().text.toUpper();
            acceptWord("OUTER");
            expectWord("JOIN");
        } else {
            break;
        }
        auto j = std::make_shared<TableRef>();
        j->kind = TableRef::Kind::Join;
        j->joinType = type;
        j->token = at;
        j->line = m_tokens[std::size_t(at)].line;
        j->left = left;
        j->right = parseTablePrimary();
        if (type != QLatin1String("CROSS")) {
            expectWord("ON");
            j->on = parseCondition();
        }
        left = j;
    }
    leave();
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
    auto ref = std::make_shared<TableRef>();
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
        if (peek(1).isWord("SELECT") || peek(1).isSymbol("(")) {
            // A derived table, or a parenthesised join.
            const int save = m_pos;
            try {
                next();
                ref->kind = TableRef::Kind::Derived;
                ref->query = parseQuery();
                expectSymbol(")");
                parseTableAlias(*ref, true);
                return ref;
            } catch (const ParseFailure &) {
                if (m_tokens[std::size_t(save + 1)].isWord("SELECT"))
                    throw;
                m_pos = save; // not a derived table: a parenthesised join
            }
        }
        next();
        TableRefPtr inner = parseTableRef();
        expectSymbol(")");
        return inner;
    }
    ref->kind = TableRef::Kind::Named;
    ref->name = parseMultipartName();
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

bool Parser::atName() const
{
    const Token &t = peek();
    return t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedName;
}

QString Parser::parseName()
{
    const Token &t = peek();
    if (t.kind == TokenKind::QuotedName)
        return next().text;
    if (t.kind == TokenKind::Identifier && !t.keyword)
        return next().text;
    failHere();
}

QStringList Parser::parseMultipartName()
{
    QStringList parts;
    parts << parseName();
    while (peek().isSymbol(".")) {
        next();
        if (peek().isSymbol(".")) {
            parts << QString(); // a..b : default schema
            continue;
        }
        parts << parseName();
    }
    if (parts.size() > 4)
        failHere();
    return parts;
}

// ---- search conditions ------------------------------------------------------

ExprPtr Parser::parseCondition()
{
    enter();
    ExprPtr left = parseAndCondition();
    while (peek().isWord("OR")) {
        const int at = m_pos;
        next();
        ExprPtr e = makeExpr(Expr::Kind::Or, at);
        e->args = {left, parseAndCondition()};
        left = e;
    }
    leave();
    return left;
}

ExprPtr Parser::parseAndCondition()
{
    ExprPtr left = parseNotCondition();
    while (peek().isWord("AND")) {
        const int at = m_pos;
        next();
        ExprPtr e = makeExpr(Expr::Kind::And, at);
        e->args = {left, parseNotCondition()};
        left = e;
    }
    return left;
}

ExprPtr Parser::parseNotCondition()
{
    if (peek().isWord("NOT")) {
        const int at = m_pos;
        next();
        enter();
        ExprPtr e = makeExpr(Expr::Kind::Not, at);
        e->args = {parseNotCondition()};
        leave();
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
        // a parenthesis; try the expression first, keep the furthest failure.
        ParseFailure first{-1, 0, {}};
        try {
            ExprPtr left = parseExpr();
            return parsePredicateTail(left);
        } catch (const ParseFailure &f) {
            first = f;
        }
        m_pos = at;
        try {
            next();
            ExprPtr c = parseCondition();
            expectSymbol(")");
            return c;
        } catch (const ParseFailure &f) {
            throw (f.number != 0 || f.token >= first.token) ? f : first;
        }
    }
    ExprPtr left = parseExpr();
    return parsePredicateTail(left);
}

ExprPtr Parser::parsePredicateTail(ExprPtr left)
{
    const int at = m_pos;
    const Token &t = peek();
    if (isCompareSymbol(t)) {
        ExprPtr e = makeExpr(Expr::Kind::Compare, at);
        e->text = next().text;
        e->args = {left, parseExpr()};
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
        e->args = {left, parseExpr()};
        if (acceptWord("ESCAPE"))
            e->args.push_back(parseExpr());
        return e;
    }
    if (acceptWord("BETWEEN")) {
        ExprPtr e = makeExpr(Expr::Kind::Between, at);
        e->negated = negated;
        ExprPtr low = parseExpr();
        expectWord("AND");
        e->args = {left, low, parseExpr()};
        return e;
    }
    if (acceptWord("IN")) {
        expectSymbol("(");
        if (peek().isWord("SELECT")) {
            ExprPtr e = makeExpr(Expr::Kind::InQuery, at);
            e->negated = negated;
            e->args = {left};
            e->query = parseQuery();
            expectSymbol(")");
            return e;
        }
        ExprPtr e = makeExpr(Expr::Kind::InList, at);
        e->negated = negated;
        e->args = {left};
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
        e->args = {left};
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
    enter();
    ExprPtr e = parseAdditive();
    leave();
    return e;
}

ExprPtr Parser::parseAdditive()
{
    ExprPtr left = parseMultiplicative();
    for (;;) {
        const Token &t = peek();
        if (t.isSymbol("+") || t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|") || t.isSymbol("^")) {
            const int at = m_pos;
            ExprPtr e = makeExpr(Expr::Kind::Binary, at);
            e->text = next().text;
            e->args = {left, parseMultiplicative()};
            left = e;
        } else {
            return left;
        }
    }
}

ExprPtr Parser::parseMultiplicative()
{
    ExprPtr left = parseUnary();
    for (;;) {
        const Token &t = peek();
        if (t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")) {
            const int at = m_pos;
            ExprPtr e = makeExpr(Expr::Kind::Binary, at);
            e->text = next().text;
            e->args = {left, parseUnary()};
            left = e;
        } else {
            return left;
        }
    }
}

ExprPtr Parser::parseUnary()
{
    const Token &t = peek();
    if (t.isSymbol("-") || t.isSymbol("+") || t.isSymbol("~")) {
        const int at = m_pos;
        enter();
        ExprPtr e = makeExpr(Expr::Kind::Unary, at);
        e->text = next().text;
        e->args = {parseUnary()};
        leave();
        return e;
    }
    return parsePrimary();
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
        if (t.isSymbol("(")) {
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
            if (t.isWord("CAST") && peek(1).isSymbol("(")) {
                next();
                next();
                ExprPtr e = makeExpr(Expr::Kind::Cast, at);
                e->text = QStringLiteral("CAST");
                e->args.push_back(parseExpr());
                expectWord("AS");
                e->type = parseTypeName();
                expectSymbol(")");
                return e;
            }
            if (t.isWord("CONVERT") && peek(1).isSymbol("(")) {
                next();
                next();
                ExprPtr e = makeExpr(Expr::Kind::Cast, at);
                e->text = QStringLiteral("CONVERT");
                e->type = parseTypeName();
                expectSymbol(",");
                e->args.push_back(parseExpr());
                if (acceptSymbol(","))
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

ExprPtr Parser::parseCase()
{
    const int at = m_pos;
    next();
    enter();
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
    leave();
    return e;
}

ExprPtr Parser::parseFunction(const QString &name, int token)
{
    enter();
    ExprPtr e = makeExpr(Expr::Kind::Function, token);
    e->text = name;
    expectSymbol("(");
    const QString upper = name.toUpper();
    const bool datePartFirst = upper == QLatin1String("DATEADD") || upper == QLatin1String("DATEDIFF")
                               || upper == QLatin1String("DATEPART") || upper == QLatin1String("DATENAME");
    if (peek().isSymbol(")")) {
        next();
        leave();
        return e;
    }
    if (upper == QLatin1String("COUNT") && peek().isSymbol("*")) {
        next();
        e->args.push_back(makeExpr(Expr::Kind::Star, m_pos - 1));
        expectSymbol(")");
        leave();
        return e;
    }
    if (acceptWord("DISTINCT"))
        e->distinct = true;
    else
        acceptWord("ALL");
    if (datePartFirst && peek().kind == TokenKind::Identifier) {
        ExprPtr part = makeExpr(Expr::Kind::DatePart, m_pos);
        part->text = next().text;
        e->args.push_back(part);
    } else if (upper == QLatin1String("IIF")) {
        e->args.push_back(parseCondition());
    } else {
        e->args.push_back(parseExpr());
    }
    while (acceptSymbol(","))
        e->args.push_back(parseExpr());
    expectSymbol(")");
    leave();
    return e;
}

} // namespace data::tsql

#include "Parser.h"

#include "data/DataError.h"

#include <algorithm>
#include <span>

namespace data::tsql {

namespace {

// Deeper nesting than this is refused (error 191) as the server refuses it;
// the translator has the same limit for the expressions the parser builds.
constexpr int kMaxDepth = 1000;

// A batch makes each temporary table once: the server compiles the whole
// batch and refuses a second CREATE TABLE or SELECT INTO of one name, even
// after a DROP.
void refuseTemporaryTablesMadeTwice(std::span<const StmtPtr> statements, QStringList &made)
{
    for (const StmtPtr &s : statements) {
        QStringList name;
        if (s->kind == Stmt::Kind::CreateTable)
            name = s->as<CreateTableStmt>().table;
        else if (s->kind == Stmt::Kind::Select && !s->as<SelectStmt>().query->terms.empty())
            name = s->as<SelectStmt>().query->terms.front().into;
        if (!name.isEmpty() && name.last().startsWith(QLatin1Char('#'))) {
            const QString n = name.last().toLower();
            if (made.contains(n))
                throw DataError(QStringLiteral("There is already an object named '%1' in the database.").arg(name.last()), 2714,
                                16, 1, s->line);
            made << n;
        }
        if (s->kind == Stmt::Kind::Block) {
            refuseTemporaryTablesMadeTwice(s->as<BlockStmt>().body, made);
        } else if (s->kind == Stmt::Kind::If) {
            const auto &i = s->as<IfStmt>();
            refuseTemporaryTablesMadeTwice(std::span(&i.then, 1), made);
            if (i.otherwise)
                refuseTemporaryTablesMadeTwice(std::span(&i.otherwise, 1), made);
        }
    }
}

} // namespace

Parser::Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens))
{
    if (m_tokens.empty() || m_tokens.back().kind != TokenKind::End)
        m_tokens.push_back(Token{});
    m_closing.assign(m_tokens.size(), -1);
    std::vector<int> open;
    for (int i = 0; i < int(m_tokens.size()); ++i) {
        if (m_tokens[std::size_t(i)].isSymbol("(")) {
            open.push_back(i);
        } else if (m_tokens[std::size_t(i)].isSymbol(")") && !open.empty()) {
            m_closing[std::size_t(open.back())] = i;
            open.pop_back();
        }
    }
}

bool Parser::parenthesisedOperand(int open) const
{
    const int close = m_closing[std::size_t(open)];
    if (close < 0)
        return true;
    const Token &after = m_tokens[std::size_t(close + 1)];
    static const char *const symbols[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>",
                                          "+", "-", "*", "/", "%", "&", "|", "^"};
    for (const char *sym : symbols)
        if (after.isSymbol(sym))
            return true;
    static const char *const words[] = {"IS", "LIKE", "IN", "BETWEEN", "NOT", "COLLATE"};
    for (const char *w : words)
        if (after.isWord(w))
            return true;
    return false;
}

const Parser::Failure *Parser::failedBefore(Alternatives rule, int token) const
{
    const auto it = m_failed.constFind(qint64(token) * 3 + qint64(rule));
    return it == m_failed.constEnd() ? nullptr : &*it;
}

void Parser::failRemembered(Alternatives rule, int token, const Failure &f)
{
    m_failed.insert(qint64(token) * 3 + qint64(rule), f);
    throw f;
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
    throw Failure{token, 0, {}};
}

void Parser::failMessage(int number, const QString &message) const
{
    throw Failure{m_pos, number, message};
}

DepthGuard Parser::enter()
{
    if (m_depth >= kMaxDepth)
        failMessage(191, QStringLiteral("Some part of your SQL statement is nested too deeply. "
                                        "Rewrite the query or break it up into smaller queries."));
    return DepthGuard(m_depth);
}

void Parser::raise(const Failure &f) const
{
    int index = std::clamp(f.token, 0, int(m_tokens.size()) - 1);
    if (f.number != 0)
        throw DataError(f.message, f.number, 15, 1, m_tokens[std::size_t(index)].line);
    // At the end of the text the server names the last token.
    if (m_tokens[std::size_t(index)].kind == TokenKind::End && index > 0)
        --index;
    const Token &t = m_tokens[std::size_t(index)];
    if (t.kind == TokenKind::End)
        throw DataError(QStringLiteral("Incorrect syntax near ''."), 102, 15, 1, t.line);
    if (t.kind == TokenKind::Identifier && t.keyword)
        throw DataError(QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(t.text), 156, 15, 1,
                        t.line);
    throw DataError(QStringLiteral("Incorrect syntax near '%1'.").arg(t.text), 102, 15, 1, t.line);
}

Batch Parser::parseBatch()
{
    Batch batch;
    try {
        bool ended = true; // the statement before ended with ';' (or there is none)
        while (peek().kind != TokenKind::End) {
            if (acceptSymbol(";")) {
                ended = true;
                continue;
            }
            if (peek().isWord("EXEC") || peek().isWord("EXECUTE"))
                throw DataError(QStringLiteral("EXECUTE (stored procedures and dynamic SQL) is not supported by the embedded engine."),
                                0, 16, 1, peek().line);
            if (!atStatementStart())
                failHere();
            if (peek().isWord("WITH") && !ended)
                failMessage(319, QStringLiteral("Incorrect syntax near the keyword 'with'. If this statement is a common table "
                                                "expression, an xmlnamespaces clause or a change tracking context clause, the "
                                                "previous statement must be terminated with a semicolon."));
            batch.statements.push_back(parseStatement());
            ended = false;
        }
    } catch (const Failure &f) {
        raise(f);
    }
    QStringList made;
    refuseTemporaryTablesMadeTwice(batch.statements, made);
    return batch;
}

ExprPtr Parser::parseSingleCondition()
{
    try {
        ExprPtr e = parseCondition();
        if (peek().kind != TokenKind::End)
            failHere();
        return e;
    } catch (const Failure &f) {
        raise(f);
    }
}

ExprPtr Parser::makeExpr(Expr::Kind kind, int token) const
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->token = token;
    e->line = m_tokens[std::size_t(std::clamp(token, 0, int(m_tokens.size()) - 1))].line;
    return e;
}

ExprPtr Parser::binary(Expr::Kind kind, int token, ExprPtr left, ExprPtr right) const
{
    ExprPtr e = makeExpr(kind, token);
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return e;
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

} // namespace data::tsql

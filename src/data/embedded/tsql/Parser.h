#pragma once

#include "Ast.h"
#include "DepthGuard.h"
#include "Lexer.h"

#include <QHash>

namespace data::tsql {

// Recursive-descent parser for the batch dialect. Every failure is a
// DataError with the server's number and text (102 / 156 "Incorrect syntax
// near ..."), carrying the line of the offending token. Statements are in
// ParseStatements.cpp, queries and FROM lists in ParseQueries.cpp, search
// conditions and expressions in ParseExpressions.cpp.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens);

    Batch parseBatch();
    // Exactly one search condition and nothing after it.
    ExprPtr parseSingleCondition();

    const std::vector<Token> &tokens() const { return m_tokens; }

private:
    // Thrown inside the parser and turned into a DataError at the top.
    // Holding the token index lets backtracking keep the failure that got
    // furthest.
    struct Failure {
        int token;
        int number; // 0: "Incorrect syntax near", else a fixed message
        QString message;
    };

    const Token &peek(int ahead = 0) const;
    const Token &next();
    bool acceptSymbol(const char *s);
    bool acceptWord(const char *w);
    void expectSymbol(const char *s);
    void expectWord(const char *w);
    [[noreturn]] void failHere() const;
    [[noreturn]] void failAt(int token) const;
    [[noreturn]] void failMessage(int number, const QString &message) const;
    [[noreturn]] void raise(const Failure &f) const;

    // One more level of nesting; refused past the server's limit.
    [[nodiscard]] DepthGuard enter();

    bool atStatementStart() const;
    StmtPtr parseStatement();
    StmtPtr parseWith();
    StmtPtr parseUse();
    StmtPtr parseInsert();
    StmtPtr parseUpdate();
    StmtPtr parseDelete();
    StmtPtr parseCreate();
    StmtPtr parseCreateTable();
    StmtPtr parseDrop();
    StmtPtr parseBegin();
    StmtPtr parseCommitRollback(bool commit);
    StmtPtr parseSet();
    StmtPtr parseIf();
    StmtPtr parseDeclare();
    StmtPtr parseRaise(bool isThrow);
    StmtPtr parseBodyStatement();

    QueryPtr parseQuery();
    void parseQueryOptions(QueryExpr &q);
    SelectCore parseSelectCore();
    void parseSelectList(SelectCore &core);
    std::vector<TableRefPtr> parseFromList();
    TableRefPtr parseTableRef();
    TableRefPtr parseTablePrimary();
    void parseTableAlias(TableRef &ref, bool required);
    ValueRows parseValuesRows();
    std::vector<OrderItem> parseOrderBy();
    ExprPtr parseTop();

    QStringList parseMultipartName();
    QString parseName();
    bool atName() const;
    TypeName parseTypeName();

    ExprPtr parseCondition();
    ExprPtr parseAndCondition();
    ExprPtr parseNotCondition();
    ExprPtr parsePredicate();
    ExprPtr parsePredicateTail(ExprPtr left);
    ExprPtr parseExpr();
    ExprPtr parseAdditive();
    ExprPtr parseMultiplicative();
    ExprPtr parseUnary();
    ExprPtr parsePrimary();
    ExprPtr parseCase();
    ExprPtr parseOdbcEscape();
    ExprPtr odbcFunction(ExprPtr call);
    ExprPtr parseFunction(const QString &name, int token);
    ExprPtr parseFunctionCall(const QString &name, int token);
    ExprPtr parseTrim(ExprPtr e);
    ExprPtr makeExpr(Expr::Kind kind, int token) const;
    ExprPtr binary(Expr::Kind kind, int token, ExprPtr left, ExprPtr right) const;

    // Whether the parenthesis at token i closes before an operator that
    // makes it an operand (an expression) rather than a condition.
    bool parenthesisedOperand(int open) const;

    // Where a parenthesis can open two things, both are tried. When both
    // fail at a token, they fail the same way whenever that token is reached
    // again (the outcome depends on the position alone): the failure is
    // remembered, so nested parentheses cost linear time, not 2^depth. So is
    // a parenthesised operand's, which each of those alternatives reaches.
    enum class Alternatives { Predicate = 0, TableRef = 1, Operand = 2 };
    const Failure *failedBefore(Alternatives rule, int token) const;
    [[noreturn]] void failRemembered(Alternatives rule, int token, const Failure &f);

    std::vector<Token> m_tokens;
    std::vector<int> m_closing; // for each "(", the index of its ")", or -1
    int m_pos = 0;
    int m_depth = 0;
    QHash<qint64, Failure> m_failed; // by rule and token
};

} // namespace data::tsql

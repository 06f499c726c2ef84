// Statements of a batch.
#include "Parser.h"

#include "data/DataError.h"

namespace data::tsql {

// Parses one statement at a time into a Stmt node, picking the method from the leading token.
// parseStatement only peeks at that token, so the methods it hands over to step past their own
// keyword first, and it stamps the start token and line on the node they return. BEGIN blocks and
// IF branches recurse through parseBodyStatement, which asks atStatementStart whether a statement
// can begin here. Queries, FROM lists, conditions and expressions are left to the parser's other
// methods, which advance the same m_pos cursor.
bool Parser::atStatementStart() const
{
    const Token &t = peek();
    if (t.isSymbol("("))
        return true;
    // These words mirror the branches of parseStatement. A new statement has to be added in both
    // places, or BEGIN blocks and IF branches would refuse it.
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
    const DepthGuard guard = enter();
    const Token &t = peek();
    StmtPtr s;
    // Saved before dispatch, because the chosen method moves m_pos to the end of the statement.
    const int start = m_pos;
    if (t.isWord("SELECT") || t.isSymbol("(")) {
        auto select = std::make_unique<SelectStmt>();
        select->query = parseQuery();
        // Options are read here and in parseWith, not in parseQuery, so a subquery or derived
        // table cannot carry its own OPTION clause.
        parseQueryOptions(*select->query);
        s = std::move(select);
    } else if (t.isWord("WITH")) {
        s = parseWith();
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
        auto truncate = std::make_unique<TruncateStmt>();
        truncate->table = parseMultipartName();
        s = std::move(truncate);
    } else if (t.isWord("RAISERROR")) {
        s = parseRaise(false);
    } else if (t.isWord("THROW")) {
        s = parseRaise(true);
    } else if (t.isWord("PRINT")) {
        next();
        auto print = std::make_unique<PrintStmt>();
        print->value = parseExpr();
        s = std::move(print);
    } else {
        failHere();
    }
    // Only the outermost node is stamped. Nodes a method nests inside its result need their own
    // line, as parseDrop shows.
    s->token = start;
    s->line = m_tokens[std::size_t(start)].line;
    return s;
}

StmtPtr Parser::parseWith()
{
    next();
    // The common tables are gathered first because the query that will own them does not exist
    // until the main query is parsed.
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
    auto s = std::make_unique<SelectStmt>();
    // What follows the list goes directly to parseQuery, so only a query can use these common
    // tables.
    s->query = parseQuery();
    s->query->with = std::move(with);
    parseQueryOptions(*s->query);
    return s;
}

StmtPtr Parser::parseRaise(bool isThrow)
{
    next();
    auto s = std::make_unique<RaiseStmt>(isThrow ? Stmt::Kind::Throw : Stmt::Kind::Raiserror);
    // THROW takes exactly three bare arguments separated by commas; RAISERROR takes one or more
    // inside parentheses.
    if (isThrow) {
        s->args.push_back(parseExpr());
        expectSymbol(",");
        s->args.push_back(parseExpr());
        expectSymbol(",");
        s->args.push_back(parseExpr());
        return s;
    }
    expectSymbol("(");
    s->args.push_back(parseExpr());
    while (acceptSymbol(","))
        s->args.push_back(parseExpr());
    expectSymbol(")");
    // The option names after WITH are read past and not kept on the node.
    if (acceptWord("WITH")) {
        parseName();
        while (acceptSymbol(","))
            parseName();
    }
    return s;
}

StmtPtr Parser::parseUse()
{
    next();
    auto s = std::make_unique<UseStmt>();
    if (!atName())
        failHere();
    s->database = parseName();
    return s;
}

StmtPtr Parser::parseInsert()
{
    next();
    auto s = std::make_unique<InsertStmt>();
    acceptWord("INTO");
    s->table = parseMultipartName();
    // A parenthesis after the table opens either a column list or a query, and the token behind it
    // decides: INSERT t (a, b) reads columns, INSERT t (SELECT ...) leaves the parenthesis for
    // parseQuery.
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

// Used by INSERT and by VALUES in a FROM list. Each row holds at least one expression, but row
// lengths are not compared here: (1, 2), (3) yields rows of two and one.
ValueRows Parser::parseValuesRows()
{
    ValueRows rows;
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
    auto s = std::make_unique<UpdateStmt>();
    // The parentheses are mandatory here, unlike TOP in a select, where a bare number is accepted.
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
    auto s = std::make_unique<DeleteStmt>();
    if (acceptWord("TOP")) {
        expectSymbol("(");
        s->top = parseExpr();
        expectSymbol(")");
    }
    // The first FROM is an optional word before the target, while a second one introduces further
    // sources, as in DELETE FROM t FROM s WHERE ...
    acceptWord("FROM");
    s->table = parseMultipartName();
    if (acceptWord("FROM"))
        s->from = parseFromList();
    if (acceptWord("WHERE"))
        s->where = parseCondition();
    return s;
}

StmtPtr Parser::parseCreate()
{
    next();
    if (acceptWord("TABLE"))
        return parseCreateTable();
    auto s = std::make_unique<CreateIndexStmt>();
    s->unique = acceptWord("UNIQUE");
    // The || stops at the first match, so at most one of the words is consumed; the result is not
    // needed.
    acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED");
    expectWord("INDEX");
    s->name = parseName();
    expectWord("ON");
    s->table = parseMultipartName();
    expectSymbol("(");
    do {
        s->columns << parseName();
        // The direction is read past; the index node keeps column names only.
        acceptWord("ASC") || acceptWord("DESC");
    } while (acceptSymbol(","));
    expectSymbol(")");
    return s;
}

StmtPtr Parser::parseCreateTable()
{
    auto s = std::make_unique<CreateTableStmt>();
    s->table = parseMultipartName();
    expectSymbol("(");
    do {
        // These words mark a table constraint, so they are tested before anything is read as a
        // column name.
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
            // A second PRIMARY KEY constraint replaces the first column list, while UNIQUE
            // constraints accumulate.
            if (primary)
                s->primaryKey = cols;
            else
                s->uniqueKeys.push_back(cols);
            // In a do-while loop, continue jumps to the condition, so the comma after a constraint
            // is still consumed before the next entry.
            continue;
        }
        ColumnDef c;
        c.name = parseName();
        c.type = parseTypeName();
        // Column attributes may come in any order and may repeat. Between NULL and NOT NULL the
        // last one written wins, and the first word that is no attribute ends the column.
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
                // Both numbers of IDENTITY(1, 1) must be present when the parenthesis is, but
                // neither is stored.
                if (acceptSymbol("(")) {
                    parseExpr();
                    expectSymbol(",");
                    parseExpr();
                    expectSymbol(")");
                }
            } else if (acceptWord("DEFAULT")) {
                c.defaultValue = parseUnary();
            } else if (acceptWord("CONSTRAINT") || acceptWord("COLLATE")) {
                // Only the name is skipped. In CONSTRAINT pk PRIMARY KEY the next turn of the loop
                // reads PRIMARY KEY as usual.
                parseName();
            } else {
                break;
            }
        }
        s->columns.push_back(std::move(c));
    } while (acceptSymbol(","));
    expectSymbol(")");
    return s;
}

StmtPtr Parser::parseDrop()
{
    const int line = next().line;
    if (acceptWord("TABLE")) {
        auto s = std::make_unique<DropTableStmt>();
        if (peek().isWord("IF") && peek(1).isWord("EXISTS")) {
            next();
            next();
            s->ifExists = true;
        }
        s->table = parseMultipartName();
        // A single table returns a plain drop node; a BlockStmt is built only when a comma
        // follows.
        if (!peek().isSymbol(","))
            return s;
        // DROP TABLE a, b: one drop after the other
        auto all = std::make_unique<BlockStmt>();
        all->line = line;
        s->line = line;
        // Copied before s is moved into the block, since s is null afterwards. One IF EXISTS
        // covers every table in the list.
        const bool ifExists = s->ifExists;
        all->body.push_back(std::move(s));
        while (acceptSymbol(",")) {
            auto more = std::make_unique<DropTableStmt>();
            more->line = all->line;
            more->ifExists = ifExists;
            more->table = parseMultipartName();
            all->body.push_back(std::move(more));
        }
        return all;
    }
    expectWord("INDEX");
    auto s = std::make_unique<DropIndexStmt>();
    QStringList parts = parseMultipartName();
    // Two spellings are accepted. DROP INDEX ix ON t names the table separately, while DROP INDEX
    // dbo.t.ix carries it in the name.
    if (acceptWord("ON")) {
        s->name = parts.last();
        s->table = parseMultipartName();
    } else {
        if (parts.size() < 2)
            failHere();
        // takeLast removes the index name from parts, so what remains is the table: dbo.t.ix
        // leaves dbo.t. Hence the check above for at least two parts.
        s->name = parts.takeLast();
        s->table = parts;
    }
    return s;
}

StmtPtr Parser::parseBodyStatement()
{
    if (!atStatementStart())
        failHere();
    return parseStatement();
}

StmtPtr Parser::parseBegin()
{
    next();
    if (acceptWord("TRAN") || acceptWord("TRANSACTION")) {
        auto s = std::make_unique<TransactionStmt>(Stmt::Kind::Begin);
        // Keywords are excluded so that in BEGIN TRAN SELECT 1 the SELECT starts the next
        // statement instead of naming the transaction.
        if (atName() && !peek().keyword)
            s->name = parseName();
        return s;
    }
    auto s = std::make_unique<BlockStmt>();
    // Stray semicolons are skipped and an empty body is accepted. Any other token that cannot
    // start a statement fails in parseBodyStatement, so the loop does not run past a missing END.
    while (!peek().isWord("END")) {
        if (acceptSymbol(";"))
            continue;
        s->body.push_back(parseBodyStatement());
    }
    next();
    return s;
}

StmtPtr Parser::parseCommitRollback(bool commit)
{
    next();
    auto s = std::make_unique<TransactionStmt>(commit ? Stmt::Kind::Commit : Stmt::Kind::Rollback);
    // A transaction name is looked for only after one of these words; COMMIT or ROLLBACK alone is
    // complete.
    if (acceptWord("TRAN") || acceptWord("TRANSACTION") || acceptWord("WORK")) {
        if (atName() && !peek().keyword)
            s->name = parseName();
    }
    return s;
}

StmtPtr Parser::parseSet()
{
    next();
    if (peek().kind == TokenKind::Variable) {
        auto s = std::make_unique<SetVariableStmt>();
        s->variable = next().text;
        expectSymbol("=");
        s->value = parseExpr();
        return s;
    }
    auto s = std::make_unique<SetOptionStmt>();
    if (peek().kind != TokenKind::Identifier)
        failHere();
    // Stored in upper case, so later comparisons need not care how the option was typed.
    s->option = next().text.toUpper();
    // The level's words are skipped up to the next statement start: in SET TRANSACTION ISOLATION
    // LEVEL READ COMMITTED SELECT 1 the SELECT is left unread.
    if (s->option == QLatin1String("TRANSACTION")) {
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
        s->value = parseUnary();
    else
        failHere();
    return s;
}

StmtPtr Parser::parseIf()
{
    next();
    auto s = std::make_unique<IfStmt>();
    s->condition = parseCondition();
    // Each branch is one statement, so several need BEGIN and END. A nested IF looks for ELSE
    // first, so ELSE belongs to the nearest IF.
    s->then = parseBodyStatement();
    // ELSE may follow a semicolon, as in IF @a = 1 PRINT 1; ELSE PRINT 2. Without an ELSE the
    // semicolons stay consumed.
    while (acceptSymbol(";")) {
    }
    if (acceptWord("ELSE"))
        s->otherwise = parseBodyStatement();
    return s;
}

StmtPtr Parser::parseDeclare()
{
    next();
    auto s = std::make_unique<DeclareStmt>();
    if (peek().kind != TokenKind::Variable)
        failHere();
    s->variable = next().text;
    acceptWord("AS");
    // Checked before parseTypeName so that a table variable gets this specific message.
    if (peek().isWord("TABLE"))
        throw DataError(QStringLiteral("Table variables are not supported by the embedded engine."), 0, 16, 1, peek().line);
    // One variable is read per DECLARE, and its initial value is optional.
    s->type = parseTypeName();
    if (acceptSymbol("="))
        s->value = parseExpr();
    return s;
}

} // namespace data::tsql

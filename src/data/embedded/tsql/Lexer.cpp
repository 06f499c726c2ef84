#include "Lexer.h"

#include "data/DataError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace data::tsql {

namespace {

// Reserved words that make the server say "near the keyword".
constexpr std::array kReserved = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BACKUP", "BEGIN", "BETWEEN", "BREAK", "BY",
    "CASCADE", "CASE", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLUMN", "COMMIT", "CONSTRAINT",
    "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURSOR", "DATABASE", "DECLARE",
    "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE", "EXCEPT", "EXEC",
    "EXECUTE", "EXISTS", "FETCH", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GOTO", "GRANT",
    "GROUP", "HAVING", "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO",
    "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOT", "NULL", "NULLIF", "OF", "OFF", "ON", "OPEN",
    "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PRIMARY", "PRINT", "PROCEDURE", "RAISERROR",
    "REFERENCES", "RETURN", "RIGHT", "ROLLBACK", "SELECT", "SET", "SOME", "TABLE", "THEN", "TO", "TOP",
    "TRAN", "TRANSACTION", "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "VIEW",
    "WHEN", "WHERE", "WHILE", "WITH",
};

[[noreturn]] void fail(const QString &message, int number, int line)
{
    throw DataError(message, number, 15, 1, line);
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$';
}

} // namespace

bool Token::isSymbol(const char *s) const
{
    return kind == TokenKind::Symbol && text == QLatin1String(s);
}

bool Token::isWord(const char *upper) const
{
    return kind == TokenKind::Identifier && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

bool isReservedWord(const QString &word)
{
    const QByteArray up = word.toUpper().toLatin1();
    return std::any_of(kReserved.begin(), kReserved.end(),
                       [&](const char *k) { return std::strcmp(k, up.constData()) == 0; });
}

LexResult lex(const QString &text)
{
    LexResult out;
    const int n = int(text.size());
    int i = 0;
    int line = 1;
    auto push = [&](TokenKind kind, QString t, int start, int startLine) {
        Token tok;
        tok.kind = kind;
        tok.text = std::move(t);
        tok.offset = start;
        tok.line = startLine;
        if (kind == TokenKind::Identifier)
            tok.keyword = isReservedWord(tok.text);
        out.tokens.push_back(std::move(tok));
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace() || c.unicode() < 32) {
            ++i;
            continue;
        }
        const int start = i;
        const int startLine = line;
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            out.hasLineComment = true;
            while (i < n && text[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            // Block comments nest in this dialect.
            int depth = 0;
            while (i < n) {
                if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (text[i] == u'*' && i + 1 < n && text[i + 1] == u'/') {
                    --depth;
                    i += 2;
                    if (depth == 0)
                        break;
                } else {
                    if (text[i] == u'\n')
                        ++line;
                    ++i;
                }
            }
            if (depth != 0)
                fail(QStringLiteral("Missing end comment mark '*/'."), 113, startLine);
            continue;
        }
        // A quoted run up to its closing quote; a doubled quote stands for itself.
        auto quoted = [&](QChar close) {
            ++i;
            QString value;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    return value;
                }
                if (text[i] == u'\n')
                    ++line;
                value += text[i++];
            }
            fail(QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value), 105,
                 startLine);
        };
        const bool nstring = (c == u'N' || c == u'n') && i + 1 < n && text[i + 1] == u'\'';
        if (c == u'\'' || nstring) {
            if (nstring)
                ++i;
            const QString value = quoted(u'\'');
            push(nstring ? TokenKind::NString : TokenKind::String, value, start, startLine);
            continue;
        }
        if (c == u'[' || c == u'"') {
            const QString value = quoted(c == u'[' ? u']' : u'"');
            push(TokenKind::QuotedName, value, start, startLine);
            continue;
        }
        if (c == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            // 0x... is a binary constant; the engine keeps no binary data.
            fail(QStringLiteral("Binary constants such as '%1' are not supported by the embedded engine.")
                     .arg(text.mid(i, 12)), 0, startLine);
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            TokenKind kind = TokenKind::Integer;
            while (i < n && text[i].isDigit())
                ++i;
            if (i < n && text[i] == u'.') {
                kind = TokenKind::Decimal;
                ++i;
                while (i < n && text[i].isDigit())
                    ++i;
            }
            if (i < n && (text[i] == u'e' || text[i] == u'E')) {
                int j = i + 1;
                if (j < n && (text[j] == u'+' || text[j] == u'-'))
                    ++j;
                if (j < n && text[j].isDigit()) {
                    kind = TokenKind::Float;
                    i = j;
                    while (i < n && text[i].isDigit())
                        ++i;
                }
            }
            push(kind, text.mid(start, i - start), start, startLine);
            continue;
        }
        if (c == u'@') {
            ++i;
            while (i < n && isIdentPart(text[i]))
                ++i;
            push(TokenKind::Variable, text.mid(start, i - start), start, startLine);
            continue;
        }
        if (c.category() == QChar::Symbol_Currency) {
            ++i;
            if (c == u'$' && i < n && isIdentStart(text[i])) {
                // $IDENTITY and the like: names, not money
                while (i < n && isIdentPart(text[i]))
                    ++i;
                push(TokenKind::Identifier, text.mid(start, i - start), start, startLine);
                continue;
            }
            // A money constant: a currency symbol, then digits with an optional
            // point; a sign right after the symbol belongs to it ($-45.56).
            QString sign;
            if (i + 1 < n && (text[i] == u'-' || text[i] == u'+') && (text[i + 1].isDigit() || text[i + 1] == u'.')) {
                if (text[i] == u'-')
                    sign = QStringLiteral("-");
                ++i;
            }
            const int digits = i;
            while (i < n && text[i].isDigit())
                ++i;
            if (i < n && text[i] == u'.') {
                ++i;
                while (i < n && text[i].isDigit())
                    ++i;
            }
            push(TokenKind::Money, sign + text.mid(digits, i - digits), start, startLine);
            continue;
        }
        if (isIdentStart(c)) {
            ++i;
            while (i < n && isIdentPart(text[i]))
                ++i;
            push(TokenKind::Identifier, text.mid(start, i - start), start, startLine);
            continue;
        }
        // Two-character operators first.
        static const char *const twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/="};
        bool matched = false;
        if (i + 1 < n) {
            const QString two = text.mid(i, 2);
            for (const char *op : twoChar) {
                if (two == QLatin1String(op)) {
                    push(TokenKind::Symbol, two, start, startLine);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        static const QString single = QStringLiteral("=<>+-*/%(),.;~&|^!:{}");
        if (single.contains(c)) {
            push(TokenKind::Symbol, QString(c), start, startLine);
            ++i;
            continue;
        }
        fail(QStringLiteral("Incorrect syntax near '%1'.").arg(c), 102, startLine);
    }
    Token end;
    end.kind = TokenKind::End;
    end.offset = n;
    end.line = line;
    out.tokens.push_back(end);
    return out;
}

} // namespace data::tsql

#include "SearchCondition.h"

#include "DataError.h"
// The T-SQL parser of the embedded engine reads the text: it follows the
// server's grammar, so its verdict holds for a SQL Server as well.
#include "embedded/tsql/Lexer.h"
#include "embedded/tsql/Parser.h"

#include <QRegularExpression>

namespace data {

namespace {

// Control characters other than tab and line breaks: the engine's lexer
// reads them as blanks, while db-lib ends the batch at a NUL, so the server
// would run other text than the one checked.
qsizetype firstControl(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F))
            return i;
    }
    return -1;
}

} // namespace

bool isSingleSearchCondition(const QString &text, QString *why)
{
    auto no = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const qsizetype control = firstControl(text);
    if (control >= 0)
        return no(QStringLiteral("條件的第 %1 個字元是看不見的控制字元（U+%2），無法送出；請刪除它再搜尋。")
                      .arg(QString::number(control + 1),
                           QString::number(text[control].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    try {
        tsql::LexResult lexed = tsql::lex(text);
        // A "--" comment runs to the end of its line; the statement puts the
        // condition's closing parenthesis on a line of its own. A carriage
        // return without a line feed could end the comment on one side and
        // not on the other.
        if (lexed.hasLineComment)
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
                    return no(QStringLiteral("條件中有 \"--\" 註解，又有單獨的歸位字元（第 %1 個字元），無法確定註解在哪裡結束；請改用換行。")
                                  .arg(i + 1));
        for (const tsql::Token &t : lexed.tokens)
            if (t.isSymbol(";"))
                return no(QStringLiteral("Incorrect syntax near ';'."));
        if (lexed.tokens.size() <= 1)
            return no(QStringLiteral("The condition is empty."));
        tsql::Parser parser(std::move(lexed.tokens));
        parser.parseSingleCondition();
    } catch (const DataError &e) {
        return no(e.message());
    }
    if (why)
        why->clear();
    return true;
}

bool isComparisonOperator(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(=|<>|!=|<=|>=|!<|!>|<|>|like|not\\s+like)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

} // namespace data

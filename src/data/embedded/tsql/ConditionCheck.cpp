#include "ConditionCheck.h"

#include "Lexer.h"
#include "Parser.h"
#include "data/DataError.h"

#include <QRegularExpression>

namespace data::tsql {

bool isSingleSearchCondition(const QString &text, QString *why)
{
    auto no = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    try {
        LexResult lexed = lex(text);
        if (lexed.hasLineComment)
            return no(QStringLiteral("A \"--\" comment is not allowed in a condition."));
        for (const Token &t : lexed.tokens)
            if (t.isSymbol(";"))
                return no(QStringLiteral("Incorrect syntax near ';'."));
        if (lexed.tokens.size() <= 1)
            return no(QStringLiteral("The condition is empty."));
        Parser parser(std::move(lexed.tokens));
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

} // namespace data::tsql

#pragma once

#include <QString>

namespace data::tsql {

// True when text is exactly one search condition (as the advanced search
// page appends it to a statement): it parses as one condition, has no
// statement separator or second statement, no "--" comment and balanced
// parentheses. Function names are not checked, since the condition may run
// on a server with functions this engine lacks. On false, why (if given)
// says what is wrong, in the server's words where it has them.
bool isSingleSearchCondition(const QString &text, QString *why = nullptr);

// True for one comparison operator as users type them into the operator
// boxes: =, <>, !=, <, >, <=, >=, !<, !>, LIKE, NOT LIKE, in any case and
// with surrounding blanks.
bool isComparisonOperator(const QString &text);

} // namespace data::tsql

// Scalar expressions, search conditions, comparisons, arithmetic and CASE.
#include "Translator.h"

#include "Lexer.h"
#include "Runtime.h"
#include "TranslateSupport.h"

#include <QHash>

#include <algorithm>

namespace data::tsql {

using Base = SqlType::Base;

namespace {

// SQLite holds an expression a thousand levels deep, and a chain of
// operators is as deep as it is long.
constexpr std::size_t kMaxChain = 1000;
// Shared by condition and expr, which both stop with error 191 when a chain of operators reaches
// kMaxChain.
const QString kNestedTooDeeply = QStringLiteral(
    "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");

} // namespace

// Returns SQL that yields the value as text. Money is tested ahead of the general case because it
// is written with two places, whatever its scale. The fourth argument of tsql_text is that number
// of places: a decimal(10,2) passes 2, an int passes -1.
QString Translator::asText(const TypedSql &t)
{
    if (t.type.isText() || t.type.base == Base::Null)
        return t.sql;
    if (t.type.isDate())
        return QStringLiteral("tsql_datetext(%1, %2, -1)").arg(S(t.sql), S(dateTypeCode(t.type)));
    // A float or money value becomes text as CONVERT's style 0 writes it.
    if (t.type.base == Base::Float)
        return QStringLiteral("tsql_text(%1, -1, 0, -1, 0, %2)").arg(S(t.sql), S(int(runtime::TextFromFloat)));
    if (t.type.money)
        return QStringLiteral("tsql_text(%1, -1, 0, 2, 0, %2)").arg(S(t.sql), S(int(runtime::TextFromMoney)));
    return QStringLiteral("tsql_text(%1, -1, 0, %2, 0)").arg(S(t.sql), S(t.type.base == Base::Numeric ? t.type.scale : -1));
}

// Numbers and NULL come back unchanged; other types, the undeclared one included, go through
// tsql_num with the target's code. arith depends on the unchanged case: it compares the result
// with the operand's SQL to see whether a conversion was added.
QString Translator::asNumber(const TypedSql &t, const SqlType &target)
{
    if (t.type.isNumber() || t.type.base == Base::Null)
        return t.sql;
    return QStringLiteral("tsql_num(%1, %2, %3)").arg(S(t.sql), S(targetCode(target)), S(t.type.unicode ? 1 : 0));
}

namespace {

// The one column of a subquery a condition reads as "q": "q"."c1".
TypedSql subqueryColumn(const TranslatedQuery &q)
{
    TypedSql column;
    column.sql = QStringLiteral("\"q\".\"c1\"");
    // The type, with its collation, comes from the subquery's first column, so there must be at
    // least one. The name resolves only where the caller wraps the query as "q".
    column.type = q.columns.front().type;
    return column;
}

// Words for the collation conflict message. compare has already rewritten !=, !< and !> when it
// asks, so they need no entry; an operator not listed comes back as it is.
QString operationName(const QString &op)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("="), QStringLiteral("equal to")},
        {QStringLiteral("<>"), QStringLiteral("not equal to")},
        {QStringLiteral("<"), QStringLiteral("less than")},
        {QStringLiteral(">"), QStringLiteral("greater than")},
        {QStringLiteral("<="), QStringLiteral("less than or equal to")},
        {QStringLiteral(">="), QStringLiteral("greater than or equal to")},
    };
    return names.value(op, op);
}

} // namespace

// Settles which collation a comparison uses, or fails with error 468. The true passed on marks a
// comparison, where the concatenation in arith passes false. Callers read just the collation of
// the returned type. There is no expression at hand, so the error carries the current line.
SqlType Translator::comparisonCollation(const SqlType &a, const SqlType &b, const QString &operation)
{
    SqlType c;
    if (!combineCollations(a, b, true, &c))
        fail(468, QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the %3 operation.")
                      .arg(collationName(a.collation), collationName(b.collation), operation),
             m_line);
    return c;
}

TypedSql Translator::collate(const Expr &e, Scope &scope)
{
    TypedSql v = expr(*e.args[0], scope);
    const CollationLookup c = findCollation(e.text);
    // A negative id has two meanings: a collation that is recognised but cannot be provided, and a
    // name that is not a collation. They give different errors, so the flag is tested first.
    if (c.id < 0 && c.unsupported)
        fail(0, QStringLiteral("The collation %1 is not supported by the embedded engine.").arg(e.text), e.line);
    if (c.id < 0)
        fail(448, QStringLiteral("Invalid collation '%1'.").arg(e.text), e.line);
    if (!v.type.isText() && v.type.base != Base::Unknown && v.type.base != Base::Null)
        fail(447, QStringLiteral("Expression type %1 is invalid for COLLATE clause.").arg(typeName(v.type)),
             e.line);
    // The Explicit label set below marks an operand that already went through a COLLATE clause.
    if (v.type.label == SqlType::Label::Explicit)
        fail(0, QStringLiteral("A second COLLATE clause on one expression is not supported by the embedded engine."), e.line);
    // NULL becomes text here so that the collation has a type to sit on. The SQL itself stays
    // unchanged throughout this method: the collation lives in the type and appears in the
    // statement when compare writes its clause.
    if (v.type.base == Base::Null)
        v.type = SqlType::text();
    v.type.collation = c.id;
    v.type.label = SqlType::Label::Explicit;
    return v;
}

// Builds a parenthesised comparison chosen by the pair of types. The order of the tests matters:
// NULL first, then text with text and number with number, then dates, then the mixed pairs, and
// last the values whose type is undeclared.
QString Translator::compare(const QString &opIn, const TypedSql &l, const TypedSql &r)
{
    QString op = opIn;
    // The three alternative spellings turn into operators SQLite knows. "Not less than" may become
    // >= even with nulls, as both forms are then unknown.
    if (op == QLatin1String("!="))
        op = QStringLiteral("<>");
    else if (op == QLatin1String("!<"))
        op = QStringLiteral(">=");
    else if (op == QLatin1String("!>"))
        op = QStringLiteral("<=");
    const SqlType &a = l.type, &b = r.type;
    auto wrap = [](const QString &s) { return QLatin1Char('(') + s + QLatin1Char(')'); };
    // A comparison with a bare NULL is unknown whatever the other side is, so the other operand's
    // SQL is dropped.
    if (a.base == Base::Null || b.base == Base::Null)
        return QStringLiteral("(NULL)");
    // A lambda, so that the collations are combined, and a conflict reported, just on the paths
    // that compare texts. A number compared with a text does not fail over collations.
    auto collation = [&]() {
        return collateClause(comparisonCollation(a, b, operationName(op)).collation, !(a.unicode || b.unicode));
    };
    if (a.isText() && b.isText())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql) + collation());
    if (a.isNumber() && b.isNumber())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql));
    // Values of undeclared type compare by what they hold, texts under the collation.
    auto storedCompare = [&]() {
        // tsql_cmp returns a sign that is compared with 0, so a < b becomes tsql_cmp(a, b) < 0.
        // Under the default collation the short form is enough; otherwise the collation id and a
        // flag for two non-Unicode sides are added.
        const SqlType c = comparisonCollation(a, b, operationName(op));
        if (c.collation == kDefaultCollation)
            return wrap(QStringLiteral("tsql_cmp(%1, %2) %3 0").arg(l.sql, r.sql, op));
        return wrap(QStringLiteral("tsql_cmp(%1, %2, %3, %4) %5 0")
                        .arg(S(l.sql), S(r.sql), S(c.collation), S(a.unicode || b.unicode ? 0 : 1), S(op)));
    };
    if (a.isDate() || b.isDate()) {
        // Both sides as the date type that wins; same types compare as text.
        const SqlType t = a.isDate() && b.isDate() ? merge(a, b) : a.isDate() ? a : b;
        // With one date and one value of another type, the other converts to the date's type. With
        // two dates, merge picks the type both are converted to, since stored forms of different
        // types would not compare properly as text.
        const TypedSql x = convertTo(l, t, m_line), y = convertTo(r, t, m_line);
        return wrap(wrap(x.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(y.sql));
    }
    // The number's type wins over text: '10' = 10 compares tsql_num('10', ...) with 10, and not
    // two strings.
    if (a.isText() && b.isNumber())
        return wrap(wrap(asNumber(l, b)) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(r.sql));
    if (a.isNumber() && b.isText())
        return wrap(wrap(l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') + wrap(asNumber(r, a)));
    // Joins on columns of undeclared type: values of one storage class
    // compare alike, and the plain form lets SQLite index the join.
    if (op == QLatin1String("=") && l.column && r.column && !a.isNumber() && !b.isNumber())
        return wrap(wrap(l.sql) + QStringLiteral(" = ") + wrap(r.sql) + collation());
    // What remains has at least one side of undeclared type and is not a plain equality of two
    // such columns. The kind of value is known when the row is read, so the runtime compares.
    return storedCompare();
}

// Translates one binary operator on operands that are already translated. Besides sql and type the
// result may carry chain and chainSql: the group of its operator and the bare parenthesised
// expression without a checking call around it. The next operator of the same group can then
// extend that expression instead of nesting it.
TypedSql Translator::arith(const QString &op, const TypedSql &l, const TypedSql &r, const Expr &at)
{
    TypedSql out;
    const SqlType &a = l.type, &b = r.type;
    // These codes are passed on to tsql_arith, so they have to agree with the runtime. -1 stands
    // for the bitwise operators, which are written directly in SQL.
    const int code = op == QLatin1String("+") ? 0 : op == QLatin1String("-") ? 1 : op == QLatin1String("*") ? 2
                     : op == QLatin1String("/") ? 3 : op == QLatin1String("%") ? 4 : -1;
    if (code < 0) {
        // bitwise & | ^ on integers
        const QString x = asNumber(l, SqlType::of(Base::BigInt));
        const QString y = asNumber(r, SqlType::of(Base::BigInt));
        // SQLite has no exclusive-or operator, so it is built from the other two: 6 ^ 3 is (6 | 3)
        // - (6 & 3) = 7 - 2 = 5. Both operands appear twice in the SQL.
        out.sql = op == QLatin1String("^") ? QStringLiteral("((%1 | %2) - (%1 & %2))").arg(x, y)
                                           : QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        out.type = merge(a.isNumber() ? a : SqlType::of(Base::Int), b.isNumber() ? b : SqlType::of(Base::Int));
        return out;
    }
    // NULL with anything is NULL, but the type still matters to the surrounding expression: it is
    // that of the other operand, and int when both are NULL.
    if (a.base == Base::Null || b.base == Base::Null) {
        out.sql = QStringLiteral("NULL");
        out.type = a.base == Base::Null ? b : a;
        if (out.type.base == Base::Null)
            out.type = SqlType::of(Base::Int);
        return out;
    }
    if (a.isText() && b.isText()) {
        if (code != 0)
            fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                           .arg(a.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar"),
                                code == 1   ? QStringLiteral("subtract")
                                : code == 2 ? QStringLiteral("multiply")
                                : code == 3 ? QStringLiteral("divide")
                                            : QStringLiteral("modulo")),
                 at.line);
        // A left operand that is itself a concatenation loses its outer parentheses, so a + b + c
        // becomes (a || b || c). This works because chain 3 is set just while sql starts and ends
        // with the parentheses written here.
        out.sql = QStringLiteral("(%1 || %2)").arg(l.chain == 3 ? l.sql.mid(1, l.sql.size() - 2) : l.sql, r.sql);
        out.chain = 3;
        out.chainSql = out.sql;
        const bool unicode = a.unicode || b.unicode;
        const int cap = unicode ? 4000 : 8000;
        // A length of -1 means max and wins. Otherwise the lengths add up to the cap:
        // varchar(5000) + varchar(5000) has 10000, so the type is varchar(8000) and the value is
        // cut by the call below.
        out.type = SqlType::text(unicode, a.length < 0 || b.length < 0 ? -1 : std::min(a.length + b.length, cap));
        if (a.length >= 0 && b.length >= 0 && a.length + b.length > cap) {
            // Without a max type among them the result stops at 8000 bytes
            // (4000 characters).
            out.sql = QStringLiteral("tsql_text(%1, %2, 0, -1, %3)").arg(out.sql, S(cap), S(unicode ? 1 : 0));
            // After the wrapping, the outermost characters are no longer the chain's parentheses.
            // Clearing the chain makes the next + nest the call whole, and keeps the cut at its
            // place in the expression.
            out.chain = 0;
            out.chainSql.clear();
        }
        // The operands' collations and labels are combined into the result's type after its length
        // is set, so that later comparisons of the concatenated text use the right collation.
        if (!combineCollations(a, b, false, &out.type))
            fail(468, QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the add operation.")
                          .arg(collationName(a.collation), collationName(b.collation)),
                 at.line);
        return out;
    }
    // Tested ahead of the undeclared types, so a date combined with an undeclared value still
    // follows the date rules.
    if (a.isDate() || b.isDate())
        return dateArith(code, l, r, at);
    // What an undeclared value holds is known when the row is read. The runtime does the
    // calculation, and the result stays undeclared.
    if (a.base == Base::Unknown || b.base == Base::Unknown) {
        out.sql = QStringLiteral("tsql_arith(%1, %2, %3)").arg(S(code), S(l.sql), S(r.sql));
        out.type = SqlType{};
        return out;
    }
    // at least one number: the other converts to it
    const SqlType na = a.isNumber() ? a : b;
    // With a single number among the operands, na and nb are both its type, so the text side
    // counts as that type: '5' + 2 is worked out as int plus int.
    const SqlType nb = b.isNumber() ? b : a;
    SqlType result;
    auto integral = [](const SqlType &t) { return t.base == Base::Int || t.base == Base::BigInt || t.base == Base::Bit; };
    // The result's type goes by precedence: float, then money, decimal, bigint and the small
    // integers. Money keeps its type just with money or an integer; with a decimal it falls
    // through to the decimal rules.
    if (na.base == Base::Float || nb.base == Base::Float) {
        result = SqlType::of(Base::Float);
    } else if ((na.money || integral(na)) && (nb.money || integral(nb)) && (na.money || nb.money)) {
        // money with money or an integer stays money, four places
        result = moneyType();
    } else if (na.base == Base::Numeric || nb.base == Base::Numeric) {
        int p1, s1, p2, s2;
        exactShape(a.isNumber() ? a : nb, &p1, &s1);
        exactShape(b.isNumber() ? b : na, &p2, &s2);
        // A negative scale means that the scale is not known. It counts as 0 in the calculation,
        // and unknownScale then puts the mark back on the result.
        if (a.base == Base::Numeric && a.scale < 0)
            s1 = 0;
        if (b.base == Base::Numeric && b.scale < 0)
            s2 = 0;
        const bool unknownScale = (a.base == Base::Numeric && a.scale < 0) || (b.base == Base::Numeric && b.scale < 0);
        switch (code) {
        case 0:
        case 1: {
            // Addition and subtraction keep the larger scale and the larger whole part, with one
            // more digit for the carry: decimal(10,2) + decimal(8,4) has 8 whole digits, 4 places
            // and the carry, so it is decimal(13,4).
            const int s = std::max(s1, s2);
            result = numericType(std::max(p1 - s1, p2 - s2) + s + 1, s);
            break;
        }
        // decimal(10,2) * decimal(8,4) gives precision 19 and scale 6.
        case 2: result = numericType(p1 + p2 + 1, s1 + s2); break;
        case 3: {
            // Division keeps at least six places. For decimal(10,2) / decimal(8,4) the scale is
            // max(6, 2 + 8 + 1) = 11 and the precision 10 - 2 + 4 + 11 = 23.
            const int s = std::max(6, s1 + p2 + 1);
            result = numericType(p1 - s1 + s2 + s, s);
            break;
        }
        default: {
            // A remainder is no larger than the smaller operand's whole part: decimal(10,2) %
            // decimal(8,4) has min(8, 4) = 4 whole digits and 4 places, hence decimal(8,4).
            const int s = std::max(s1, s2);
            result = numericType(std::min(p1 - s1, p2 - s2) + s, s);
            break;
        }
        }
        if (unknownScale)
            result.scale = -1;
    } else if (na.base == Base::BigInt || nb.base == Base::BigInt) {
        result = SqlType::of(Base::BigInt);
    } else {
        // tinyint, smallint, int: the wider of the two
        result = SqlType::of(Base::Int);
        // An operand that is not of the int base, such as a bit, counts as four bytes. Sizes of 1
        // and 2 bytes give 2, which narrows the range checked further down.
        result.intBytes = std::max(na.base == Base::Int ? na.intBytes : 4, nb.base == Base::Int ? nb.intBytes : 4);
    }
    // Text converts to the type that wins (a decimal's text may have places).
    const QString x = asNumber(l, result);
    const QString y = asNumber(r, result);
    // Division and remainder go to the runtime. They set no chain, so a following operator takes
    // the call as one closed operand.
    if (code == 3 || code == 4) {
        // A decimal may be held as an integer (2.00 as 2): its division is
        // no integer division.
        const bool exact = result.base == Base::Numeric && code == 3;
        // The left operand alone is cast to REAL, and just for a decimal division. With integers
        // the values go as they are, so that 7 / 2 stays an integer division.
        out.sql = QStringLiteral("tsql_arith(%1, %2, %3)").arg(S(code), exact ? QStringLiteral("CAST(%1 AS REAL)").arg(x) : x, S(y));
    } else {
        // SQLite's parser has a small stack: continue a chain instead of nesting.
        const int group = code <= 1 ? 1 : 2;
        // The left side is continued when it belongs to the same group and needed no conversion.
        // For a + b + c the first step leaves chainSql "(a + b)" and sql "tsql_int32((a + b))";
        // the second step writes "(a + b + c)" and checks it once. The right side keeps its
        // parentheses, as a - (b - c) would otherwise change its value.
        const QString left = l.chain == group && x == l.sql ? l.chainSql.mid(1, l.chainSql.size() - 2) : x;
        out.chainSql = QStringLiteral("(%1 %2 %3)").arg(left, op, y);
        out.chain = group;
        // int is 32 bits on the server (tinyint and smallint less): leaving
        // the range is error 8115 (checked on the chain's result).
        // bigint past 64 bits (where SQLite goes to floating point) and a
        // float past its range are 8115 too.
        if (result.base == Base::Int)
            out.sql = result.intBytes == 4 ? QStringLiteral("tsql_int32(%1)").arg(out.chainSql)
                                           : QStringLiteral("tsql_int32(%1, %2)").arg(S(out.chainSql), S(result.intBytes));
        else if (result.base == Base::BigInt)
            out.sql = QStringLiteral("tsql_int32(%1, 8)").arg(out.chainSql);
        else if (result.base == Base::Float)
            out.sql = QStringLiteral("tsql_finite(%1)").arg(out.chainSql);
        else
            out.sql = out.chainSql;
    }
    if (result.money) {
        // rounded to four places, within money's range
        out.sql = QStringLiteral("tsql_money(%1, 0, 0)").arg(out.sql);
        // Each step in money is rounded by itself, so the next operator must take the rounded call
        // as its operand and not continue the bare expression inside.
        out.chain = 0;
        out.chainSql.clear();
    }
    out.type = result;
    return out;
}

// Translates an expression that stands as a search condition into parenthesised SQL, with values
// in it handed to expr. SQL's three truth values are kept: unknown stays NULL, except where the IN
// case may treat it as false.
QString Translator::condition(const Expr &e, Scope &scope)
{
    // The guard counts the nesting for as long as this call runs and has to stay in scope until
    // the return.
    const DepthGuard guard = enter(e);
    switch (e.kind) {
    case Expr::Kind::And:
    case Expr::Kind::Or: {
        // A chain (a AND b AND c ...) is one flat list, translated without
        // recursing once per operand, as SQLite's parser wants it flat.
        std::vector<const Expr *> operands{e.args[1].get()};
        // The parser's tree leans to the left, so the walk goes down the left side and gathers
        // right operands. For a AND b AND c it collects c, b, a, and the reverse loop restores the
        // written order. An OR inside an AND is a different kind, so it ends the walk and is
        // translated with its own parentheses.
        const Expr *left = e.args[0].get();
        while (left->kind == e.kind) {
            operands.push_back(left->args[1].get());
            left = left->args[0].get();
            if (operands.size() >= kMaxChain)
                fail(191, kNestedTooDeeply, e.line);
        }
        operands.push_back(left);
        QStringList parts;
        for (auto it = operands.rbegin(); it != operands.rend(); ++it)
            parts << condition(**it, scope);
        return QLatin1Char('(') + parts.join(e.kind == Expr::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
               + QLatin1Char(')');
    }
    case Expr::Kind::Not: {
        // NOT NOT c is c, unknown included.
        const Expr *inner = e.args[0].get();
        // Counts the NOTs by flipping a flag, which starts true for the one at hand. An even
        // number vanishes without raising m_notDepth, so the inner condition is treated as if no
        // NOT were there.
        bool negated = true;
        while (inner->kind == Expr::Kind::Not) {
            negated = !negated;
            inner = inner->args[0].get();
        }
        if (!negated)
            return condition(*inner, scope);
        // Tells the conditions underneath that false and unknown now differ: NOT turns false into
        // true but leaves unknown as it is. The IN case reads this counter.
        const DepthGuard under(m_notDepth);
        return QStringLiteral("(NOT %1)").arg(condition(*inner, scope));
    }
    case Expr::Kind::Compare: {
        const TypedSql l = expr(*e.args[0], scope);
        return compare(e.text, l, expr(*e.args[1], scope));
    }
    case Expr::Kind::Like: {
        TypedSql v = expr(*e.args[0], scope);
        TypedSql p = expr(*e.args[1], scope);
        // Without an ESCAPE clause the runtime gets NULL. An escape character given as Unicode
        // makes the whole match Unicode, just as the value or the pattern does, but it has no say
        // in the collation.
        QString esc = QStringLiteral("NULL");
        bool unicode = v.type.unicode || p.type.unicode;
        if (e.args.size() > 2) {
            TypedSql x = expr(*e.args[2], scope);
            esc = asText(x);
            unicode = unicode || x.type.unicode;
        }
        const int collation = comparisonCollation(v.type, p.type, QStringLiteral("like")).collation;
        // Non-Unicode values ignore their trailing blanks; a fixed-length
        // Unicode value keeps its padding.
        QString call = QStringLiteral("tsql_like(%1, %2, %3, %4").arg(S(asText(v)), S(asText(p)), S(esc), S(unicode ? 1 : 0));
        call += collation == kDefaultCollation ? QStringLiteral(")") : QStringLiteral(", %1)").arg(collation);
        // NOT around the call keeps NULL as NULL, so NOT LIKE on a null value is unknown and not
        // true.
        return e.negated ? QStringLiteral("(NOT %1)").arg(call) : QStringLiteral("(%1)").arg(call);
    }
    case Expr::Kind::Between: {
        TypedSql v = expr(*e.args[0], scope);
        TypedSql lo = expr(*e.args[1], scope);
        TypedSql hi = expr(*e.args[2], scope);
        // The value is compared with each bound by the rules for that pair of types, so the two
        // halves may convert it differently. Its SQL is written twice.
        const QString c = QStringLiteral("(%1 AND %2)").arg(compare(QStringLiteral(">="), v, lo), compare(QStringLiteral("<="), v, hi));
        return e.negated ? QStringLiteral("(NOT %1)").arg(c) : c;
    }
    case Expr::Kind::IsNull: {
        TypedSql v = expr(*e.args[0], scope);
        return QStringLiteral("(%1 IS %2NULL)").arg(v.sql, e.negated ? QStringLiteral("NOT ") : QString());
    }
    case Expr::Kind::InList: {
        TypedSql v = expr(*e.args[0], scope);
        QStringList parts;
        // Each item is compared on its own, with its own conversions. The joined form also gets
        // nulls right: x NOT IN (1, NULL) becomes NOT (x = 1 OR NULL), which is false for 1 and
        // unknown otherwise.
        for (std::size_t i = 1; i < e.args.size(); ++i)
            parts << compare(QStringLiteral("="), v, expr(*e.args[i], scope));
        const QString c = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return e.negated ? QStringLiteral("(NOT %1)").arg(c) : c;
    }
    case Expr::Kind::InQuery: {
        TypedSql v = expr(*e.args[0], scope);
        const TranslatedQuery q = oneColumnSubquery(e, scope);
        const TypedSql inner = subqueryColumn(q);
        // EXISTS yields true or false and loses the unknown, which is why the plain form is kept
        // for positive use outside NOT. The CASE restores it: 1 NOT IN (2, NULL) finds no match,
        // then a null row, and gives NULL. With no rows at all, even NULL NOT IN (...) reaches the
        // ELSE and gives 1.
        const QString c = QStringLiteral("EXISTS (SELECT 1 FROM (%1) AS \"q\" WHERE %2)")
                              .arg(QString::fromUtf8(q.sql), compare(QStringLiteral("="), v, inner));
        // Where unknown counts as false (a WHERE, a WHEN), a match is enough.
        if (!e.negated && m_notDepth == 0)
            return QLatin1Char('(') + c + QLatin1Char(')');
        // IN is unknown when nothing matches and the value or a row is null.
        return QStringLiteral("(CASE WHEN %1 THEN %4 WHEN %2 IS NULL AND EXISTS (SELECT 1 FROM (%3)) THEN NULL "
                              "WHEN EXISTS (SELECT 1 FROM (%3) AS \"q\" WHERE \"q\".\"c1\" IS NULL) THEN NULL ELSE %5 END)")
            .arg(c, v.sql, QString::fromUtf8(q.sql), S(e.negated ? 0 : 1), S(e.negated ? 1 : 0));
    }
    case Expr::Kind::Quantified: {
        // v op ANY (q) holds when it holds for some row; ALL when it fails for
        // none (and for no rows at all); unknown where only NULLs decide.
        const TypedSql v = expr(*e.args[0], scope);
        const TranslatedQuery q = oneColumnSubquery(e, scope);
        const TypedSql inner = subqueryColumn(q);
        const QString rows = QString::fromUtf8(q.sql);
        // The comparison of one row. ANY looks for a row where it holds, ALL for a row where its
        // negation holds. A NULL comparison satisfies neither, so the second WHEN looks for it
        // separately.
        const QString holds = compare(e.text, v, inner);
        // Any word other than ALL is treated as ANY. With 5 > ALL over 3 and NULL no row refutes
        // the claim, but one is unknown, so the result is NULL; over no rows both tests fail and
        // the ELSE gives 1.
        const bool all = e.names.front() == QLatin1String("ALL");
        return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM (%1) AS \"q\" WHERE %2) THEN %3 "
                              "WHEN EXISTS (SELECT 1 FROM (%1) AS \"q\" WHERE %4 IS NULL) THEN NULL ELSE %5 END)")
            .arg(S(rows), S(all ? QStringLiteral("NOT ") + holds : holds), S(all ? 0 : 1), S(holds), S(all ? 1 : 0));
    }
    case Expr::Kind::Exists: {
        // The current scope is passed as the parent, which lets the subquery refer to outer
        // columns. Unlike IN, EXISTS sets no limit on the number of columns.
        TranslatedQuery q = subquery(*e.query, &scope, e.line);
        return QStringLiteral("(EXISTS (%1))").arg(QString::fromUtf8(q.sql));
    }
    default:
        break;
    }
    // An expression where a condition belongs.
    const int next = e.token + 1;
    // The message quotes the token after the expression. Without a token list, or at its end, the
    // quoted text stays empty.
    QString near;
    if (m_tokens && next < int(m_tokens->size()))
        near = (*m_tokens)[std::size_t(next)].text;
    fail(4145, QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                              "expected, near '%1'.").arg(near),
         e.line);
}

// Resolves a column name from the innermost scope outwards, so that a subquery's own tables hide
// those of the query around it. Names compare without regard to case.
TypedSql Translator::column(const Expr &e, Scope &scope)
{
    const QStringList &parts = e.names;
    const QString colName = parts.last();
    auto found = [&](const Scope *s, const Scope::Table &table, const ColumnMeta &c) {
        // While references are being collected, columns of the grouped scope that stand outside an
        // aggregate are noted, with the SQL name and the readable name. Columns found in another
        // scope are not noted.
        if (s == m_groupScope && m_groupRefs && m_aggregateDepth == 0)
            m_groupRefs->push_back({c.sqlName, table.exposed + QLatin1Char('.') + c.name});
        TypedSql t;
        t.sql = c.sqlName;
        t.type = c.type;
        t.baseTable = c.baseTable;
        t.baseColumn = c.baseColumn;
        // Marks a bare column. compare needs the mark to write a join on undeclared columns as a
        // plain equality that an index can serve.
        t.column = true;
        return t;
    };
    for (Scope *s = &scope; s; s = s->parent) {
        if (parts.size() == 1) {
            const ColumnMeta *match = nullptr;
            const Scope::Table *matchTable = nullptr;
            // The search goes on after a match, because a second table in the same scope with that
            // column makes the name ambiguous, error 209. The inner break leaves just the current
            // table. A match in an outer scope does not count as ambiguous.
            for (const Scope::Table &t : s->tables) {
                for (const ColumnMeta &c : t.columns) {
                    if (c.name.compare(colName, Qt::CaseInsensitive) == 0) {
                        if (match)
                            fail(209, QStringLiteral("Ambiguous column name '%1'.").arg(colName), e.line);
                        match = &c;
                        matchTable = &t;
                        break;
                    }
                }
            }
            if (match)
                return found(s, *matchTable, *match);
            continue;
        }
        // qualified: match the table
        const QStringList qualifier = parts.mid(0, parts.size() - 1);
        for (const Scope::Table &t : s->tables) {
            bool match = false;
            // A single qualifier is compared with the exposed name, which is what the query calls
            // the table. Longer ones also need the table's full name, so a table without names
            // cannot match them.
            if (qualifier.size() == 1) {
                match = t.exposed.compare(qualifier.last(), Qt::CaseInsensitive) == 0;
            } else if (!t.names.isEmpty()) {
                match = true;
                // Parts are compared from the right, as either name may be longer. For dbo.Orders,
                // i = 1 compares Orders with the exposed name and i = 2 compares dbo with the
                // second part from the end. An empty part, as in db..Orders, matches anything; a
                // part the table's name lacks does not match.
                for (qsizetype i = 1; i <= qualifier.size(); ++i) {
                    const QString &want = qualifier[qualifier.size() - i];
                    const QString have = t.names.size() >= i ? t.names[t.names.size() - i] : QString();
                    if (i == 1)
                        match = match && t.exposed.compare(want, Qt::CaseInsensitive) == 0;
                    else if (!want.isEmpty() && have.compare(want, Qt::CaseInsensitive) != 0)
                        match = false;
                }
            }
            if (!match)
                continue;
            for (const ColumnMeta &c : t.columns)
                if (c.name.compare(colName, Qt::CaseInsensitive) == 0)
                    return found(s, t, c);
            // The qualifier has picked its table, so a missing column is an error at once and
            // outer scopes are not tried.
            fail(207, QStringLiteral("Invalid column name '%1'.").arg(colName), e.line);
        }
    }
    // A simple name that was not found is an invalid column; with a qualifier it is the table that
    // could not be bound, which has an error of its own.
    if (parts.size() == 1)
        fail(207, QStringLiteral("Invalid column name '%1'.").arg(colName), e.line);
    fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(parts.join(QLatin1Char('.'))),
         e.line);
}

TypedSql Translator::caseExpr(const Expr &e, Scope &scope)
{
    // The counter holds the CASE expressions around this one, so the tenth level still passes and
    // the eleventh fails. The guard comes after the test and lowers the counter again on leaving.
    if (m_caseDepth >= 10)
        fail(125, QStringLiteral("Case expressions may only be nested to level 10."), e.line);
    const DepthGuard nested(m_caseDepth);
    std::size_t i = 0;
    TypedSql operand;
    if (e.hasOperand)
        operand = expr(*e.args[i++], scope);
    // The arguments are an optional operand, then the WHEN and THEN pairs, then an optional ELSE.
    // With an operand, two pairs and an ELSE there are six; end is 5, and i takes the values 1 and
    // 3.
    const std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    QStringList whens;
    std::vector<TypedSql> results;
    for (; i < end; i += 2) { // (when, then) pairs up to the ELSE
        // With an operand, each WHEN is an equality test that repeats the operand's SQL and
        // converts by its own pair of types. WHEN NULL therefore becomes a NULL condition and does
        // not match.
        QString cond = e.hasOperand ? compare(QStringLiteral("="), operand, expr(*e.args[i], scope))
                                    : condition(*e.args[i], scope);
        whens << cond;
        results.push_back(expr(*e.args[i + 1], scope));
    }
    if (e.hasElse)
        results.push_back(expr(*e.args.back(), scope));
    bool allNull = true;
    // THEN results stand at 2, 4, ... with an operand and at 1, 3, ... without one; the ELSE falls
    // between those steps and is tested apart. Just a literal NULL counts, so a NULL with a type,
    // such as CAST(NULL AS int), is accepted.
    for (std::size_t k = (e.hasOperand ? 2 : 1); k < e.args.size(); k += 2)
        allNull = allNull && e.args[k]->kind == Expr::Kind::Null;
    if (e.hasElse)
        allNull = allNull && e.args.back()->kind == Expr::Kind::Null;
    if (allNull)
        fail(8133, kAllResultsNull, e.line);
    // Starts from the NULL type so that the results alone decide. The type has to be known in full
    // before a branch can be converted, which is why the results are gathered first and written in
    // a second pass.
    SqlType type{Base::Null};
    for (const TypedSql &r : results)
        type = merge(type, r.type);
    // Each branch as the type of the whole (data type precedence).
    auto value = [&](const TypedSql &r) { return convertTo(r, type, e.line).sql; };
    QString sql = QStringLiteral("CASE");
    for (qsizetype k = 0; k < whens.size(); ++k)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(whens[k], value(results[std::size_t(k)]));
    if (e.hasElse)
        sql += QStringLiteral(" ELSE ") + value(results.back());
    sql += QStringLiteral(" END");
    TypedSql t;
    t.sql = QLatin1Char('(') + sql + QLatin1Char(')');
    t.type = type.base == Base::Null ? SqlType::of(Base::Int) : type;
    return t;
}

namespace {

// Decimals are held as doubles: a constant whose digits a double does not
// keep (past about 15 significant digits) would silently become another
// value, so it is refused.
bool keptByDouble(const QString &constant)
{
    // Sign and missing digits are evened out first, so ".5" is compared as "0.5" and "5." as "5".
    const QString digits = constant.startsWith(QLatin1Char('-')) ? constant.mid(1) : constant;
    QString text = digits.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + digits : digits;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const int places = dot < 0 ? 0 : int(text.size() - dot - 1);
    // The double is written back with as many places as the constant has and compared digit by
    // digit. 1.10 returns as 1.10 and passes; 9007199254740993.0 returns as 9007199254740992.0 and
    // is refused.
    QString written = QString::number(text.toDouble(), 'f', places);
    auto normal = [](QString t) {
        // Leading zeros do not change the value, so 007.50 counts as 7.50. The zero right before a
        // point stays.
        while (t.size() > 1 && t.startsWith(QLatin1Char('0')) && t.at(1) != QLatin1Char('.'))
            t.remove(0, 1);
        return t;
    };
    return normal(written) == normal(text);
}

} // namespace

TypedSql Translator::literal(const Expr &e)
{
    // True when an integer constant fits 64 bits. SQLite holds such a value exactly, so the test
    // for doubles is needed just for larger integers, decimals and money. An empty money text is
    // skipped, as it becomes 0 below.
    bool wide = false;
    if (e.kind == Expr::Kind::Integer)
        e.text.toLongLong(&wide);
    if ((e.kind == Expr::Kind::Decimal || (e.kind == Expr::Kind::Money && !e.text.isEmpty())
         || (e.kind == Expr::Kind::Integer && !wide))
        && !keptByDouble(e.text))
        fail(0, QStringLiteral("The constant %1 has more significant digits than the embedded engine keeps (15); it is not "
                               "supported.").arg(e.kind == Expr::Kind::Money ? QLatin1Char('$') + e.text : e.text),
             e.line);
    TypedSql t;
    switch (e.kind) {
    case Expr::Kind::Integer: {
        bool ok = false;
        const qlonglong v = e.text.toLongLong(&ok);
        // The value chooses the type: up to 2147483647 it is an int, beyond that a decimal without
        // places and not a bigint, so 3000000000 is numeric(10,0). Past 64 bits the ".0" makes
        // SQLite read the constant as floating point, and the precision stops at 38.
        if (ok && v <= 2147483647LL) {
            t.type = SqlType::of(Base::Int);
            t.type.precision = int(e.text.size());
            t.sql = QString::number(v);
        } else if (ok) {
            t.type = numericType(int(e.text.size()), 0);
            t.sql = QString::number(v);
        } else {
            t.type = numericType(std::min<int>(38, int(e.text.size())), 0);
            t.sql = e.text + QStringLiteral(".0");
        }
        return t;
    }
    case Expr::Kind::Decimal: {
        // Precision counts digits without leading zeros but is at least the scale: 12.50 is
        // numeric(4,2), and 0.05, with the one digit 5, is numeric(2,2).
        const qsizetype dot = e.text.indexOf(QLatin1Char('.'));
        const int scale = int(e.text.size() - dot - 1);
        QString digits = e.text;
        digits.remove(QLatin1Char('.'));
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        t.type = numericType(std::max<int>(int(digits.size()), scale), scale);
        // Fills in the digit that the constant may lack on either side of the point: .5 becomes
        // 0.5 and 5. becomes 5.0.
        t.sql = e.text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + e.text : e.text;
        if (t.sql.endsWith(QLatin1Char('.')))
            t.sql += QLatin1Char('0');
        return t;
    }
    case Expr::Kind::Float:
        t.type = SqlType::of(Base::Float);
        t.sql = e.text;
        return t;
    case Expr::Kind::Money: {
        t.type = moneyType();
        // The sign is taken off so that the digits can be completed, then put back within
        // parentheses: -.5 becomes (-0.5).
        const bool negative = e.text.startsWith(QLatin1Char('-'));
        t.sql = negative ? e.text.mid(1) : e.text;
        if (t.sql.isEmpty())
            t.sql = QStringLiteral("0");
        if (t.sql.startsWith(QLatin1Char('.')))
            t.sql.prepend(QLatin1Char('0'));
        if (t.sql.endsWith(QLatin1Char('.')))
            t.sql += QLatin1Char('0');
        if (negative)
            t.sql = QStringLiteral("(-%1)").arg(t.sql);
        return t;
    }
    case Expr::Kind::String: {
        // varchar counts bytes of the code page (two for a Chinese
        // character); past 8000 bytes (4000 characters) a literal is max.
        qsizetype length = e.text.size();
        // Adds one byte for each character outside ASCII, so two ASCII letters and one Chinese
        // character count as 4. Unicode literals count characters alone.
        if (!e.unicode)
            length += std::count_if(e.text.cbegin(), e.text.cend(), [](QChar ch) { return ch.unicode() >= 0x80; });
        t.type = SqlType::text(e.unicode, length > (e.unicode ? 4000 : 8000) ? -1 : int(length));
        t.sql = quoteString(e.text);
        return t;
    }
    default:
        t.sql = QStringLiteral("NULL");
        t.type = SqlType{Base::Null};
        return t;
    }
}

TypedSql Translator::variable(const Expr &e)
{
    TypedSql t;
    // Names are matched in lower case, so the map of variables must have lower-case keys.
    const QString n = e.text.toLower();
    if (n == QLatin1String("@@rowcount") || n == QLatin1String("@@trancount") || n == QLatin1String("@@error")
        || n == QLatin1String("@@datefirst")) {
        // These values are written as constants and stand as they were when the statement was
        // translated. @@error is the case left over and gives 0.
        const qint64 v = n == QLatin1String("@@rowcount") ? m_values.rowCount
                         : n == QLatin1String("@@trancount") ? m_values.tranCount
                         : n == QLatin1String("@@datefirst") ? m_values.dateFirst : 0;
        t.sql = QString::number(v);
        t.type = SqlType::of(Base::Int);
        return t;
    }
    if (n == QLatin1String("@@identity")) {
        // SQLite reports 0 until the connection has inserted a row, where the server reports NULL.
        t.sql = QStringLiteral("(CASE WHEN last_insert_rowid() = 0 THEN NULL ELSE last_insert_rowid() END)");
        t.type = numericType(38, 0);
        return t;
    }
    if (n == QLatin1String("@@version")) {
        t.sql = QStringLiteral("'Embedded SQLite engine'");
        t.type = SqlType::text(true);
        return t;
    }
    if (m_values.variables) {
        auto it = m_values.variables->constFind(n);
        if (it != m_values.variables->constEnd()) {
            // The variable's value goes into the statement as a literal, not as a bound parameter,
            // so a changed value needs a new translation. Its declared type comes along and guides
            // the conversions.
            t.sql = QString::fromUtf8(it->literal);
            t.type = it->type;
            return t;
        }
    }
    fail(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(e.text), e.line);
}

// Translates an expression that stands as a value and returns its SQL with its type. The type is
// what arith, compare and the conversions choose their form by, so each branch has to set it.
TypedSql Translator::expr(const Expr &e, Scope &scope)
{
    const DepthGuard guard = enter(e);
    switch (e.kind) {
    case Expr::Kind::Null:
    case Expr::Kind::Integer:
    case Expr::Kind::Decimal:
    case Expr::Kind::Float:
    case Expr::Kind::Money:
    case Expr::Kind::String:
        return literal(e);
    case Expr::Kind::Column:
        return column(e, scope);
    case Expr::Kind::Variable:
        return variable(e);
    case Expr::Kind::Unary: {
        TypedSql a = expr(*e.args[0], scope);
        if (e.text == QLatin1String("+"))
            return a;
        TypedSql t;
        if (e.text == QLatin1String("~")) {
            t.sql = QStringLiteral("(~ %1)").arg(asNumber(a, SqlType::of(Base::BigInt)));
            t.type = a.type.isNumber() ? a.type : SqlType::of(Base::Int);
            return t;
        }
        // The minus sign does not convert text, unlike the plus sign above, which returns its
        // operand as it is.
        if (a.type.isText())
            fail(8117, QStringLiteral("Operand data type %1 is invalid for minus operator.")
                           .arg(a.type.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar")),
                 e.line);
        const bool unknown = a.type.base == Base::Unknown;
        // The blank after the minus matters: an operand that itself starts with a minus, such as a
        // variable's literal, would otherwise form "--", which opens a comment in SQL. Values of
        // undeclared type are turned into numbers first and stay undeclared.
        t.sql = unknown ? QStringLiteral("(- tsql_num(%1, 3, 0))").arg(a.sql) : QStringLiteral("(- %1)").arg(a.sql);
        t.type = unknown ? SqlType{} : a.type.isNumber() ? a.type : SqlType::of(Base::Float);
        return t;
    }
    case Expr::Kind::Binary: {
        // A chain (a + b - c ...) folds from its left end, without recursing
        // once per operator.
        std::vector<const Expr *> spine{&e};
        // The spine is gathered from the last operator to the first. For a + b - c it holds the
        // minus and then the plus; the loop below starts with a, applies + b and then - c, which
        // keeps the order of evaluation from left to right.
        const Expr *left = e.args[0].get();
        while (left->kind == Expr::Kind::Binary) {
            spine.push_back(left);
            left = left->args[0].get();
            if (spine.size() >= kMaxChain)
                fail(191, kNestedTooDeeply, e.line);
        }
        TypedSql acc = expr(*left, scope);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            const TypedSql right = expr(*(*it)->args[1], scope);
            // The accumulated value carries its chain from step to step, so the SQL becomes as
            // flat as the loop. The operator's own node is passed along for the line number in
            // errors.
            acc = arith((*it)->text, acc, right, **it);
        }
        return acc;
    }
    case Expr::Kind::Function:
        return function(e, scope);
    case Expr::Kind::Cast:
        return cast(e, scope);
    case Expr::Kind::Collate:
        return collate(e, scope);
    case Expr::Kind::Case:
        return caseExpr(e, scope);
    case Expr::Kind::Subquery:
        return subqueryValue(e, scope);
    case Expr::Kind::Star:
        fail(102, QStringLiteral("Incorrect syntax near '*'."), e.line);
    // A unit word such as year that stands outside a date function is reported as an unknown
    // column.
    case Expr::Kind::DatePart:
        fail(207, QStringLiteral("Invalid column name '%1'.").arg(e.text), e.line);
    default: {
        // A condition where a value belongs: the server rejects it.
        QString near = e.text;
        if (m_tokens && e.token < int(m_tokens->size()))
            near = (*m_tokens)[std::size_t(e.token)].text;
        // Comparisons and their kin are reported as a syntax error near a token, the remaining
        // kinds, such as AND, OR, NOT and EXISTS, as one near a keyword. The text comes from the
        // token list where there is one, otherwise from the expression.
        if (e.kind == Expr::Kind::Compare || e.kind == Expr::Kind::Like || e.kind == Expr::Kind::IsNull
            || e.kind == Expr::Kind::InList || e.kind == Expr::Kind::InQuery || e.kind == Expr::Kind::Between
            || e.kind == Expr::Kind::Quantified)
            fail(102, QStringLiteral("Incorrect syntax near '%1'.").arg(near), e.line);
        fail(156, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(near), e.line);
    }
    }
}

} // namespace data::tsql

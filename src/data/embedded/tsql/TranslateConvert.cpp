// Conversions between types: CAST, CONVERT, their TRY_ forms, and the
// implicit conversions data type precedence asks for.
#include "Translator.h"

#include "TranslateSupport.h"
#include "Runtime.h"
#include "runtime/DateValue.h"

#include <QRegularExpression>

#include <optional>

namespace data::tsql {

using Base = SqlType::Base;
namespace rt = runtime;

// Works on emitted SQL, so it must make sure that the whole text is one literal. 'it''s' gives
// it's, while 'a' || 'b' also starts and ends with a quote but gives nothing: the quote after a is
// not doubled.
std::optional<QString> literalText(const QString &sql)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (sql.size() < 2 || !sql.startsWith(QLatin1Char('\'')) || !sql.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    const QString inner = sql.mid(1, sql.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] != QLatin1Char('\''))
            continue;
        if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('\''))
            return std::nullopt; // more than one literal
        // Skips the second quote of a doubled pair, so that it is not taken for the start of
        // another pair.
        ++i;
    }
    QString text = inner;
    text.replace(QStringLiteral("''"), QStringLiteral("'"));
    return text;
}

namespace {

// The value of a numeric literal, or nothing.
std::optional<double> literalNumber(const QString &sql)
{
    // Plain decimal digits only. An exponent, parentheses or any operator makes it an expression,
    // which is left to run time.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]*)?$"));
    if (!number.match(sql).hasMatch())
        return std::nullopt;
    return sql.toDouble();
}

rt::DateType runtimeType(const SqlType &t)
{
    return rt::DateType::fromCode(dateTypeCode(t));
}

// Only time and datetime2 have a scale that matters: datetime2(3) and datetime2(7) differ, two
// date types never do.
bool sameDateType(const SqlType &a, const SqlType &b)
{
    return a.base == b.base && ((a.base != Base::Time && a.base != Base::DateTime2) || a.scale == b.scale);
}

// What a value was before a conversion to a date type (tsql_todate).
int dateSource(const SqlType &t)
{
    // The text codes combine two properties: 0 varying, 1 varying Unicode, 2 fixed, 3 fixed
    // Unicode. Number sources start at 20, so they stay apart from the date sources, which start
    // from 10.
    switch (t.base) {
    case Base::Text: return t.unicode ? (t.fixed ? 3 : 1) : (t.fixed ? 2 : 0);
    case Base::Int:
    case Base::BigInt:
    case Base::Bit: return 20;
    case Base::Numeric: return 21;
    case Base::Float: return 22;
    // The division drops the last decimal digit of the type code; -1 stands for a source that is
    // none of these kinds.
    default: return t.isDate() ? 10 + dateTypeCode(t) / 10 : -1;
    }
}

// Starts from a fresh value, so the result of a conversion does not inherit its source's mark of
// being a column.
TypedSql typed(QString sql, const SqlType &type)
{
    TypedSql t;
    t.sql = std::move(sql);
    t.type = type;
    return t;
}

} // namespace

// Gives one of three results: the value as it is, a literal converted during translation, or a
// call that converts each row at run time. explicitCast only chooses which error a forbidden pair
// of types raises, and quiet only chooses the _try function; a forbidden pair fails even when
// quiet.
TypedSql Translator::toDateType(const TypedSql &v, const SqlType &target, int style, bool explicitCast, bool quiet, int line)
{
    const SqlType &from = v.type;
    if (from.base == Base::Null)
        return typed(QStringLiteral("NULL"), target);
    // For time and datetime2 this asks for the same scale as well; with another scale the value
    // goes through the conversion below.
    if (from.isDate() && sameDateType(from, target)) {
        // A column of a file another program wrote may hold its dates in
        // another form ('2024-01-05 10:00', '2024-01-05T10:00:00'): compared
        // as text they would not meet the type's own form.
        if (v.column)
            return typed(QStringLiteral("tsql_todate(%1, %2, %3, 0, -1)").arg(S(v.sql), S(dateTypeCode(target)), S(dateSource(from))),
                         target);
        return typed(v.sql, target);
    }
    const bool legacyTarget = target.isLegacyDate();
    auto notAllowed = [&]() {
        if (explicitCast)
            fail(529, QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                          .arg(typeName(from), typeName(target)),
                 line);
        fail(206, QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(typeName(from), typeName(target)), line);
    };
    // These two share no part: one has no time and the other no day.
    if ((from.base == Base::Date && target.base == Base::Time) || (from.base == Base::Time && target.base == Base::Date))
        notAllowed();
    // Only the legacy types have a day number, so an int can become a datetime but not a date or a
    // datetime2.
    if (from.isNumber() && !legacyTarget)
        notAllowed();
    // The date order in force during translation is used both for folding literals and as an
    // argument of the emitted call, so both read a text like 01/02/2024 the same way.
    const int order = m_values.dateOrder;
    // Literals are converted here once; what fails is left to the run, which
    // raises the server's error when (and only if) the value is used.
    rt::Moment m;
    bool folded = false;
    if (from.isText()) {
        // Text that is not a single literal, such as a column or a concatenation, leaves folded
        // false and goes to the run-time call.
        if (const std::optional<QString> text = literalText(v.sql)) {
            const QByteArray utf8 = text->toUtf8();
            folded = rt::parseDateText(std::string_view(utf8.constData(), std::size_t(utf8.size())), runtimeType(target),
                                       rt::DateOrder(order), style, &m)
                     == rt::DateStatus::Ok;
        }
    } else if (from.isNumber()) {
        // The second argument separates integer sources from numeric and float ones.
        if (const std::optional<double> n = literalNumber(v.sql))
            folded = rt::momentFromNumber(*n, from.base != Base::Numeric && from.base != Base::Float, runtimeType(target), &m)
                     == rt::DateStatus::Ok;
    }
    // The folded value is written in the stored form of the target, so it compares as text with
    // other values of that type.
    if (folded)
        return typed(quoteString(QString::fromStdString(rt::formatStored(m, runtimeType(target)))), target);
    return typed(QStringLiteral("tsql_todate%1(%2, %3, %4, %5, %6)")
                     .arg(S(quiet ? QStringLiteral("_try") : QString()), S(v.sql), S(dateTypeCode(target)),
                          S(dateSource(from)), S(order), S(style)),
                 target);
}

// The light conversion for operands of an expression. It changes only what SQLite would otherwise
// compare or compute wrongly, dates and text used as numbers; other values come back with their
// own type, so a caller must not assume that the result has the target's type. Lengths and ranges
// are not enforced here; assign and castValue do that.
TypedSql Translator::convertTo(const TypedSql &v, const SqlType &target, int line)
{
    // With no known type to convert to, or a plain NULL, the value passes through untouched.
    if (v.type.base == Base::Null || target.base == Base::Null || target.base == Base::Unknown)
        return v;
    if (target.isDate())
        return toDateType(v, target, -1, false, false, line);
    if (v.type.isDate()) {
        if (target.isText())
            return typed(asText(v), target);
        if (target.isNumber()) {
            if (!v.type.isLegacyDate())
                fail(206, QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(typeName(v.type), typeName(target)),
                     line);
            // The last argument is 0 for numeric and float targets and 1 for the integer ones.
            return typed(QStringLiteral("tsql_datenum(%1, %2, %3)")
                             .arg(S(v.sql), S(dateTypeCode(v.type)), S(target.base == Base::Float || target.base == Base::Numeric ? 0 : 1)),
                         target);
        }
    }
    if (target.isNumber() && v.type.isText())
        return typed(asNumber(v, target), target);
    return v;
}

// The code doubles as the index into the operator names: 0 add, 1 subtract, 2 multiply, 3 divide,
// 4 modulo. At least one operand has to be a date, since the type choice below falls back to the
// right one without looking.
TypedSql Translator::dateArith(int code, const TypedSql &l, const TypedSql &r, const Expr &at)
{
    static const char *const operators[] = {"add", "subtract", "multiply", "divide", "modulo"};
    const SqlType &a = l.type, &b = r.type;
    // Two dates take their merged type; otherwise the date operand decides, whichever side it is
    // on.
    const SqlType t = a.isDate() && b.isDate() ? merge(a, b) : a.isDate() ? a : b;
    const SqlType &other = a.isDate() ? b : a;
    // For date + 1 this gives the type clash 206; date * 1, or date + date, gives 8117 instead.
    if (!t.isLegacyDate()) {
        // date, time and datetime2 take no arithmetic at all.
        if (other.isNumber() && code <= 1)
            fail(206, QStringLiteral("Operand type clash: %1 is incompatible with %2")
                          .arg(typeName(a.isDate() ? a : b), typeName(other)),
                 at.line);
        fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                       .arg(typeName(t), QLatin1String(operators[code])),
             at.line);
    }
    if (code > 1)
        fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.").arg(typeName(t), QLatin1String(operators[code])),
             at.line);
    // Day numbers: a number converts to the date type, then the two add up.
    const TypedSql x = convertTo(l, t, at.line), y = convertTo(r, t, at.line);
    // For a datetime plus 1, the 1 has itself become the datetime 1900-01-02, one day after day
    // zero, so adding the day numbers moves the date by one day. Text operands are read as dates
    // in the same way.
    return typed(QStringLiteral("tsql_datearith(%1, %2, %3, %4)").arg(S(x.sql), S(y.sql), S(dateTypeCode(t)), S(code)), t);
}

// Settles the target type, its length and the style from the syntax, then leaves the conversion
// itself to castValue.
TypedSql Translator::cast(const Expr &e, Scope &scope)
{
    const bool quiet = e.text.startsWith(QLatin1String("TRY_"));
    // The suffix catches PARSE and TRY_PARSE alike.
    if (e.text.endsWith(QLatin1String("PARSE")))
        fail(0, QStringLiteral("%1 is not supported by the embedded engine; CONVERT with a style reads the same dates.")
                    .arg(e.text),
             e.line);
    // Translated before the type is looked at, so an error in the operand is reported ahead of one
    // in the type name.
    const TypedSql v = expr(*e.args[0], scope);
    SqlType target;
    // Tested before the general lookup, so that the message says the type is unsupported and not
    // undefined.
    if (e.type.name == QLatin1String("datetimeoffset"))
        fail(0, QStringLiteral("The data type datetimeoffset is not supported by the embedded engine."), e.line);
    if (!typeFromName(e.type, &target))
        fail(243, QStringLiteral("Type %1 is not a defined system type.").arg(e.type.name), e.line);
    // The types text and ntext take no length, so the default of 30 must not cut them. For the
    // others, a parsed length of -2 becomes -1, which castValue treats as no limit: CAST(x AS
    // varchar) keeps 30 characters, varchar(50) keeps 50.
    if (target.isText() && e.type.name != QLatin1String("text") && e.type.name != QLatin1String("ntext")) {
        // CAST and CONVERT without a length give 30 characters.
        if (!e.type.given || e.type.length == -1)
            target.length = 30;
        if (e.type.length == -2)
            target.length = -1;
    }
    // -1 means that no style was given, which is not the same as style 0.
    int style = -1;
    if (e.args.size() > 1) {
        const Expr &s = *e.args[1];
        if (s.kind == Expr::Kind::Null)
            return typed(QStringLiteral("NULL"), target); // a NULL style gives NULL
        // The style is written into the emitted SQL and checked during translation, so a variable
        // or an expression cannot serve.
        if (s.kind != Expr::Kind::Integer)
            fail(0, QStringLiteral("The style of CONVERT must be a number."), e.line);
        style = s.text.toInt();
    }
    if (target.isDate()) {
        rt::DateOrder order;
        // Checked for any source, although castValue passes the style on only when the source is
        // text.
        if (style >= 0 && !rt::styleOrder(style, &order))
            fail(0, QStringLiteral("CONVERT style %1 to %2 is not supported by the embedded engine.").arg(S(style), S(typeName(target))),
                 e.line);
    }
    return castValue(v, target, style, true, quiet, e.line);
}

// Converts a value to the type of the place that stores it. The value is left as it is where the
// types alone show that it fits; otherwise it goes through castValue as an implicit conversion,
// with its range and length checks.
TypedSql Translator::assign(const TypedSql &v, const SqlType &target, int line)
{
    // Unlike convertTo, this gives the result the target's type even when nothing is converted.
    if (v.type.base == Base::Null || target.base == Base::Null || target.base == Base::Unknown)
        return typed(v.sql, target);
    // A varchar(10) fits a varchar(20) unchanged, but a varchar(20) into a varchar(10) has to be
    // checked. A fixed target is never skipped when it has a length, because shorter values need
    // padding, and an unknown source length proves nothing.
    if (target.isText() && v.type.isText()
        && (target.length < 0
            || (v.type.length >= 0 && v.type.length <= target.length && v.type.unicode == target.unicode && !target.fixed)))
        return typed(v.sql, target); // fits as it is
    // An integer may stay only if the target has at least as many bytes: smallint into int passes,
    // int into smallint needs the range check. Text, numeric and dates are left out because the
    // same base does not mean the same length, scale or stored form.
    if (target.base == v.type.base && target.base != Base::Text && target.base != Base::Numeric
        && (target.base != Base::Int || target.intBytes >= v.type.intBytes) && !target.isDate())
        return typed(v.sql, target);
    // A negative target scale means there is nothing to round to; otherwise precision and scale
    // both have to match exactly.
    if (target.base == Base::Numeric
        && (target.scale < 0 || (v.type.base == Base::Numeric && v.type.precision == target.precision && v.type.scale == target.scale)))
        return typed(v.sql, target);
    return castValue(v, target, -1, false, false, line);
}

// Builds the SQL for one conversion by target: dates go to toDateType, text comes next, numbers
// last. On the way to a number v is rewritten in place, for example from a date to its day number,
// so the later steps and their overflow checks see the rewritten value and type; this is why the
// source is copied.
TypedSql Translator::castValue(const TypedSql &source, const SqlType &target, int style, bool explicitCast, bool quiet, int line)
{
    TypedSql v = source;
    const QString twin = quiet ? QStringLiteral("_try") : QString();
    // A style describes how to read a text; for a source of another type it is dropped here.
    if (target.isDate())
        return toDateType(v, target, v.type.isText() ? style : -1, explicitCast, quiet, line);
    TypedSql out;
    out.type = target;
    // Tells the run-time functions whether the source is Unicode text.
    const QString u = v.type.unicode ? QStringLiteral("1") : QStringLiteral("0");
    if (target.isText()) {
        const int length = target.length;
        if (v.type.isDate()) {
            // The style is checked here: a wrong one fails whether or not a row comes.
            std::string probe;
            // Any valid moment would do for the probe, since only the returned status is used and
            // the text is thrown away.
            switch (rt::formatStyle(rt::Moment{rt::kDay1900, 0}, runtimeType(v.type), style, &probe)) {
            case rt::StyleStatus::Ok: break;
            case rt::StyleStatus::Invalid:
                fail(281, QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                              .arg(S(style), S(typeName(v.type))),
                     line);
            case rt::StyleStatus::Unsupported:
                fail(0, QStringLiteral("CONVERT style %1 of a %2 value is not supported by the embedded engine.")
                            .arg(S(style), S(typeName(v.type))),
                     line);
            }
            // The style shapes the full text first and the length is applied afterwards, so a
            // short target cuts the formatted date. Without a limit the second call is not needed.
            out.sql = QStringLiteral("tsql_datetext(%1, %2, %3)").arg(S(v.sql), S(dateTypeCode(v.type)), S(style));
            if (length >= 0)
                out.sql = QStringLiteral("tsql_text(%1, %2, %3, -1, %4)")
                              .arg(S(out.sql), S(length), S(target.fixed ? 1 : 0), S(target.unicode ? 1 : 0));
            return out;
        }
        // What the value is decides its text and what a too short target
        // does: an integer shows *, the other numbers fail.
        int textSource = rt::TextFromOther;
        int scale = -1;
        switch (v.type.base) {
        case Base::Int:
        case Base::BigInt:
        case Base::Bit: textSource = rt::TextFromInteger; break;
        case Base::Numeric:
            // Money has the base type Numeric as well, so it has to be told apart before the
            // general numeric case.
            if (v.type.money) {
                // style 0: two places, 1: two with commas, 2 and 126: four
                textSource = style == 1 ? rt::TextFromMoneyCommas : rt::TextFromMoney;
                scale = style == 2 || style == 126 ? 4 : 2;
                break;
            }
            // A plain numeric shows as many decimals as its own scale says, whatever the style.
            textSource = rt::TextFromNumeric;
            scale = v.type.scale;
            break;
        case Base::Float:
            // 0, 1 and 2 as the server writes them, other styles as 0; the
            // lossless 3 and the legacy 126, 128 and 129 the engine lacks.
            if (style == 3 || style == 126 || style == 128 || style == 129)
                fail(0, QStringLiteral("CONVERT style %1 of a float value is not supported by the embedded engine.").arg(S(style)),
                     line);
            // Relies on the runtime's text source values for styles 1 and 2 directly following
            // TextFromFloat; reordering them would pick the wrong format.
            textSource = rt::TextFromFloat + (style == 1 || style == 2 ? style : 0);
            break;
        default: break;
        }
        // The source's scale and kind travel with the value because SQLite's own value no longer
        // shows them: a numeric(10,2) holding 5 has to come out as 5.00.
        out.sql = QStringLiteral("tsql_text%1(%2, %3, %4, %5, %6, %7)")
                      .arg(S(twin), S(v.sql), S(length), S(target.fixed ? 1 : 0), S(scale), S(target.unicode ? 1 : 0),
                           S(textSource));
        return out;
    }
    if (v.type.isDate()) {
        // datetime and smalldatetime convert to their day numbers; the other
        // date types to no number at all.
        if (!v.type.isLegacyDate()) {
            if (explicitCast)
                fail(529, QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.").arg(typeName(v.type), typeName(target)),
                     line);
            fail(206, QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(typeName(v.type), typeName(target)), line);
        }
        // The day number is typed as bigint for an integer target and as float for the others,
        // then goes on through the number conversions below, so a day number too large for a
        // smallint is still caught there.
        const bool integral = target.base == Base::Int || target.base == Base::BigInt || target.base == Base::Bit;
        v = typed(QStringLiteral("tsql_datenum(%1, %2, %3)").arg(S(v.sql), S(dateTypeCode(v.type)), S(integral ? 1 : 0)),
                  SqlType::of(integral ? Base::BigInt : Base::Float));
    }
    // bit takes the texts TRUE and FALSE as well as numbers
    if (target.base == Base::Bit && v.type.isText())
        v.sql = QStringLiteral("(CASE upper(trim(%1)) WHEN 'TRUE' THEN 1 WHEN 'FALSE' THEN 0 ELSE %1 END)").arg(v.sql);
    // money becomes a whole number rounded, not truncated
    if (v.type.money && (target.base == Base::Int || target.base == Base::BigInt))
        v.sql = QStringLiteral("tsql_round(%1, 0)").arg(v.sql);
    // bit: any number but zero is 1 (0.5 too, 5000000000 too); text is read as a bigint
    if (target.base == Base::Bit && v.type.isNumber()) {
        // The NULL branch comes first because NULL <> 0 is not true in SQL, and a NULL would
        // otherwise end up as 0.
        out.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN %1 <> 0 THEN 1 ELSE 0 END)").arg(v.sql);
        return out;
    }
    // A bit target gets here only with a source that is not a number, such as text; numbers have
    // returned just above.
    switch (target.base) {
    case Base::Int:
    case Base::Bit:
    case Base::BigInt:
        // The value's type decides between errors 220 and 8115 on overflow.
        out.sql = QStringLiteral("tsql_int%1(%2, %3, %4, %5)")
                      .arg(S(twin), S(v.sql), S(target.base == Base::BigInt || target.base == Base::Bit ? 8 : target.intBytes), S(u),
                           S(v.type.base == Base::Int || v.type.base == Base::BigInt || v.type.base == Base::Bit ? 1 : 0));
        // The text has been read as an 8-byte integer by now, so '5' becomes 5 and then 1, and
        // 'TRUE', already turned into 1, stays 1.
        if (target.base == Base::Bit)
            out.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN %1 <> 0 THEN 1 ELSE 0 END)").arg(out.sql);
        break;
    case Base::Numeric:
        // Money has its own function, which takes a flag for the narrower type, the one with a
        // precision below 19, in place of precision and scale.
        if (target.money)
            out.sql = QStringLiteral("tsql_money%1(%2, %3, %4)").arg(S(twin), S(v.sql), S(target.precision < 19 ? 1 : 0), S(u));
        else
            out.sql = QStringLiteral("tsql_dec%1(%2, %3, %4, %5)").arg(S(twin), S(v.sql), S(target.precision), S(target.scale), S(u));
        break;
    case Base::Float:
        out.sql = QStringLiteral("tsql_float%1(%2, %3)").arg(S(twin), S(v.sql), S(u));
        break;
    // Dates and text were dealt with above, so only a base type that has no conversion is left.
    default:
        fail(243, QStringLiteral("Type %1 is not a defined system type.").arg(typeName(target)), line);
    }
    return out;
}

} // namespace data::tsql

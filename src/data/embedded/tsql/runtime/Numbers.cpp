// Numbers: conversions from text, arithmetic by the values' own types,
// CAST to the numeric types, and the maths functions.
#include "Collation.h"
#include "Support.h"
#include "../Runtime.h"

#include <QtNumeric>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace data::tsql::runtime {

namespace {

const char *targetName(int target)
{
    switch (target) {
    case TargetInt: return "int";
    case TargetBigint: return "bigint";
    case TargetTinyint: return "tinyint";
    case TargetSmallint: return "smallint";
    case TargetNumeric: return "numeric";
    case TargetMoney: return "money";
    default: return "float";
    }
}

bool isIntegerTarget(int target)
{
    return target == TargetInt || target == TargetBigint || target == TargetTinyint || target == TargetSmallint;
}

int targetBytes(int target)
{
    switch (target) {
    case TargetTinyint: return 1;
    case TargetSmallint: return 2;
    case TargetBigint: return 8;
    default: return 4;
    }
}

// Text as money: blanks, a sign and a currency symbol in either order, and
// commas anywhere among the digits before the point (no grouping rule is
// enforced); no exponent. Empty text is zero.
bool textToMoney(sqlite3_context *ctx, std::string_view s, Number *out)
{
    std::string digits;
    bool negative = false, sign = false, symbol = false, point = false, any = false;
    for (const char c : s) {
        if ((c == '+' || c == '-') && !sign && !any && !point) {
            sign = true;
            negative = c == '-';
        } else if (c == '$' && !symbol && !any && !point) {
            symbol = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            digits.push_back(c);
        } else if (c == ',' && !point) {
            continue;
        } else if (c == '.' && !point) {
            point = true;
            digits.push_back(c);
        } else {
            raise(ctx, 235, QStringLiteral("Cannot convert a char value to money. The char value has incorrect syntax."));
            return false;
        }
    }
    out->isInt = false;
    out->d = any ? std::strtod(digits.c_str(), nullptr) : 0.0;
    if (negative)
        out->d = -out->d;
    return true;
}

// Converts text to a number as the server converts varchar to the target
// type. Returns false (and raises the server's error) when it cannot.
bool textToNumber(sqlite3_context *ctx, std::string_view raw, int target, bool unicode, Number *out)
{
    const std::string_view s = trimBlanks(raw);
    const QString kind = unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    auto conversionFailed = [&]() {
        if (isIntegerTarget(target))
            raise(ctx, 245, QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.")
                                .arg(kind, QString::fromUtf8(raw.data(), qsizetype(raw.size())), QLatin1String(targetName(target))));
        else
            raise(ctx, 8114, QStringLiteral("Error converting data type %1 to %2.").arg(kind, QLatin1String(targetName(target))));
        return false;
    };
    if (target == TargetMoney)
        return textToMoney(ctx, s, out);
    if (s.empty()) {
        if (target == TargetNumeric)
            return conversionFailed();
        *out = Number{true, 0, 0};
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        ++i;
    }
    if (isIntegerTarget(target)) {
        if (i >= s.size())
            return conversionFailed();
        unsigned long long v = 0;
        bool overflow = false;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c < '0' || c > '9')
                return conversionFailed();
            if (v > (std::numeric_limits<unsigned long long>::max() - 9) / 10)
                overflow = true;
            else
                v = v * 10 + unsigned(c - '0');
        }
        const IntegerRange range = integerRange(targetBytes(target));
        const unsigned long long limit = negative ? (target == TargetBigint ? 9223372036854775808ULL
                                                                           : static_cast<unsigned long long>(-range.low))
                                                  : static_cast<unsigned long long>(range.high);
        if (overflow || v > limit) {
            const QString written = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            if (target == TargetTinyint || target == TargetSmallint)
                raise(ctx, 244, QStringLiteral("The conversion of the %1 value '%2' overflowed an INT%3 column. Use a larger "
                                               "integer column.").arg(kind, written, QString::number(targetBytes(target))));
            else
                raise(ctx, 248, QStringLiteral("The conversion of the %1 value '%2' overflowed an %3 column.")
                                    .arg(kind, written, QLatin1String(targetName(target))));
            return false;
        }
        out->isInt = true;
        out->i = negative ? sqlite3_int64(0 - v) : sqlite3_int64(v);
        return true;
    }
    // numeric and float
    bool digits = false;
    bool point = false;
    std::size_t j = i;
    for (; j < s.size(); ++j) {
        const char c = s[j];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return conversionFailed();
    if (j < s.size()) {
        if (target != TargetFloat || (s[j] != 'e' && s[j] != 'E'))
            return conversionFailed();
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k >= s.size())
            return conversionFailed();
        for (; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9')
                return conversionFailed();
    }
    out->isInt = false;
    out->d = std::strtod(std::string(s).c_str(), nullptr);
    return true;
}

// tsql_num(x, target, unicode)
void fnNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Number n;
    if (toNumber(ctx, argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]) != 0, &n))
        resultNumber(ctx, n);
}

int compareNumbers(const Number &a, const Number &b)
{
    if (a.isInt && b.isInt)
        return a.i < b.i ? -1 : (a.i == b.i ? 0 : 1);
    const double x = a.asDouble(), y = b.asDouble();
    return x < y ? -1 : (x == y ? 0 : 1);
}

// The conversion targets of two stored values of undeclared type: each
// converts as the other one's type.
void pairTargets(sqlite3_value *a, sqlite3_value *b, int *ta, int *tb)
{
    *ta = sqlite3_value_type(b) == SQLITE_INTEGER ? TargetInt : TargetFloat;
    *tb = sqlite3_value_type(a) == SQLITE_INTEGER ? TargetInt : TargetFloat;
}

// tsql_cmp(a, b [, collation, codePage]): comparison by the values' own
// types; texts under the collation (Collations.h), the databases' own when
// not given.
void fnCmp(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0], *b = argv[1];
    if (isNull(a) || isNull(b))
        return sqlite3_result_null(ctx);
    if (!isNumeric(a) && !isNumeric(b)) {
        const int id = argc > 2 ? sqlite3_value_int(argv[2]) : kDefaultCollation;
        const Collator &col = id > 0 && id < kCollationCount ? collator(id, argc > 3 && sqlite3_value_int(argv[3]) != 0)
                                                             : collator();
        return sqlite3_result_int(ctx, col.compare(textOf(a), textOf(b)));
    }
    Number x, y;
    int ta, tb;
    pairTargets(a, b, &ta, &tb);
    if (!toNumber(ctx, a, ta, false, &x) || !toNumber(ctx, b, tb, false, &y))
        return;
    sqlite3_result_int(ctx, compareNumbers(x, y));
}

bool overflowed(sqlite3_context *ctx)
{
    raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
    return false;
}

// Arithmetic on two numbers: 0 + , 1 - , 2 * , 3 / , 4 %. Integers stay
// within 64 bits or fail with the server's overflow error.
bool arith(sqlite3_context *ctx, int op, const Number &a, const Number &b, Number *out)
{
    if ((op == 3 || op == 4) && ((b.isInt && b.i == 0) || (!b.isInt && b.d == 0))) {
        raise(ctx, 8134, QStringLiteral("Divide by zero error encountered."));
        return false;
    }
    if (a.isInt && b.isInt) {
        sqlite3_int64 r = 0;
        bool overflow = false;
        switch (op) {
        case 0: overflow = qAddOverflow(a.i, b.i, &r); break;
        case 1: overflow = qSubOverflow(a.i, b.i, &r); break;
        case 2: overflow = qMulOverflow(a.i, b.i, &r); break;
        case 3:
            overflow = a.i == std::numeric_limits<sqlite3_int64>::min() && b.i == -1;
            r = overflow ? 0 : a.i / b.i;
            break;
        default: r = b.i == -1 ? 0 : a.i % b.i; break;
        }
        if (overflow)
            return overflowed(ctx);
        *out = Number{true, r, 0};
        return true;
    }
    const double x = a.asDouble(), y = b.asDouble();
    out->isInt = false;
    switch (op) {
    case 0: out->d = x + y; break;
    case 1: out->d = x - y; break;
    case 2: out->d = x * y; break;
    case 3: out->d = x / y; break;
    default: out->d = std::fmod(x, y); break;
    }
    return true;
}

// tsql_arith(op, a, b): arithmetic where an operand may be text. For +,
// two texts concatenate.
void fnArith(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int op = sqlite3_value_int(argv[0]);
    sqlite3_value *a = argv[1], *b = argv[2];
    if (isNull(a) || isNull(b))
        return sqlite3_result_null(ctx);
    if (!isNumeric(a) && !isNumeric(b)) {
        if (op == 0) {
            std::string s(textOf(a));
            s.append(textOf(b));
            return resultText(ctx, s);
        }
        static const char *const names[] = {"add", "subtract", "multiply", "divide", "modulo"};
        return raise(ctx, 8117, QStringLiteral("Operand data type varchar is invalid for %1 operator.").arg(QLatin1String(names[op])));
    }
    Number x, y, r;
    int ta, tb;
    pairTargets(a, b, &ta, &tb);
    if (!toNumber(ctx, a, ta, false, &x) || !toNumber(ctx, b, tb, false, &y))
        return;
    if (arith(ctx, op, x, y, &r))
        resultNumber(ctx, r);
}

// tsql_int32(x [, bytes]): an integer result that must stay within its
// type (int unless bytes says otherwise).
void fnInt32(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int bytes = argc > 1 ? sqlite3_value_int(argv[1]) : 4;
    const IntegerRange range = integerRange(bytes);
    bool overflow = false;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        overflow = v > range.high || v < range.low;
    } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        overflow = true; // SQLite went to floating point on a 64-bit overflow
    }
    if (overflow)
        return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                    .arg(QLatin1String(range.name)));
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_finite(x): a float result past the type's range is an overflow.
void fnFinite(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && !std::isfinite(sqlite3_value_double(argv[0])))
        return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type float."));
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_int(x, bytes, unicode, fromInteger): CAST/CONVERT to an integer type.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int bytes = sqlite3_value_int(argv[1]);
    Number n;
    if (!toNumber(ctx, argv[0], integerTarget(bytes), sqlite3_value_int(argv[2]) != 0, &n))
        return;
    const IntegerRange range = integerRange(bytes);
    const double v = n.isInt ? double(n.i) : std::trunc(n.d);
    const bool outside = n.isInt ? (n.i < range.low || n.i > range.high) : (v < double(range.low) || v >= double(range.high) + 1.0);
    if (outside)
        return raiseIntegerOverflow(ctx, bytes, n.isInt && sqlite3_value_int(argv[3]) != 0, v);
    sqlite3_result_int64(ctx, n.isInt ? n.i : sqlite3_int64(v));
}

// tsql_dec(x, precision, scale, unicode)
void fnDec(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int p = sqlite3_value_int(argv[1]);
    const int s = sqlite3_value_int(argv[2]);
    Number n;
    if (!toNumber(ctx, argv[0], TargetNumeric, sqlite3_value_int(argv[3]) != 0, &n))
        return;
    const double v = roundHalfAway(n.asDouble(), s);
    if (std::fabs(v) >= std::pow(10.0, p - s))
        return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting %1 to data type numeric.")
                                    .arg(isNumeric(argv[0]) ? QStringLiteral("expression") : QStringLiteral("varchar")));
    // Decimals are held as doubles, exact to 15 significant digits: a value
    // that needs more would show other digits than it has, and a wrong value
    // is worse than none.
    // (Not a conversion error: TRY_CAST does not make it a NULL.)
    if (significantDigits(v) > 15) {
        const QByteArray msg = QByteArray(kErrorPrefix) + "0:"
                               + QStringLiteral("A decimal(%1,%2) value of more than 15 significant digits is not supported "
                                                "by the embedded engine.").arg(p).arg(s).toUtf8();
        return sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
    sqlite3_result_double(ctx, v);
}

// tsql_money(x, small, unicode): rounded to four places within money's
// (or smallmoney's) range.
void fnMoney(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const bool small = sqlite3_value_int(argv[1]) != 0;
    Number n;
    if (!toNumber(ctx, argv[0], TargetMoney, sqlite3_value_int(argv[2]) != 0, &n))
        return;
    const double v = roundHalfAway(n.asDouble(), 4);
    const double high = small ? 214748.3647 : 922337203685477.5807;
    const double low = small ? -214748.3648 : -922337203685477.5808;
    if (v > high || v < low)
        return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                    .arg(QLatin1String(small ? "smallmoney" : "money")));
    sqlite3_result_double(ctx, v);
}

void fnFloat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Number n;
    if (toNumber(ctx, argv[0], TargetFloat, sqlite3_value_int(argv[1]) != 0, &n))
        sqlite3_result_double(ctx, n.asDouble());
}

void fnAbs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    if (n.isInt && n.i == std::numeric_limits<sqlite3_int64>::min())
        overflowed(ctx);
    else if (n.isInt)
        sqlite3_result_int64(ctx, n.i < 0 ? -n.i : n.i);
    else
        sqlite3_result_double(ctx, std::fabs(n.d));
}

// tsql_math(name, x [, y]): the float functions by their T-SQL names. A
// value outside a function's domain (SQRT(-1), LOG(0), ASIN(1.1)) is error
// 3623 on the server, never a NULL or an infinity.
void fnMath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double a[2] = {0, 0};
    for (int i = 1; i < argc; ++i) {
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
        Number n;
        if (!toNumber(ctx, argv[i], TargetFloat, false, &n))
            return;
        a[i - 1] = n.asDouble();
    }
    const std::string_view name = textOf(argv[0]);
    const double x = a[0];
    double r;
    if (name == "SQRT")
        r = x < 0 ? qQNaN() : std::sqrt(x);
    else if (name == "LOG")
        r = argc > 2 ? std::log(x) / std::log(a[1]) : std::log(x);
    else if (name == "LOG10")
        r = std::log10(x);
    else if (name == "EXP")
        r = std::exp(x);
    else if (name == "SIN")
        r = std::sin(x);
    else if (name == "COS")
        r = std::cos(x);
    else if (name == "TAN")
        r = std::tan(x);
    else if (name == "COT")
        r = 1 / std::tan(x);
    else if (name == "ASIN")
        r = std::asin(x);
    else if (name == "ACOS")
        r = std::acos(x);
    else if (name == "ATAN")
        r = std::atan(x);
    else // ATN2
        r = std::atan2(x, a[1]);
    if (!std::isfinite(r))
        return raise(ctx, 3623, QStringLiteral("An invalid floating point operation occurred."));
    sqlite3_result_double(ctx, r);
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    const int places = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    double v;
    if (truncate) {
        const double f = std::pow(10.0, places);
        v = std::trunc(n.asDouble() * f) / f;
    } else {
        v = roundHalfAway(n.asDouble(), places);
    }
    if (n.isInt)
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    else
        sqlite3_result_double(ctx, v);
}

template <bool Ceiling>
void fnFloorCeiling(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, Ceiling ? std::ceil(n.d) : std::floor(n.d));
}

const FunctionDef kFunctions[] = {
    {"tsql_num", 3, fnNum, true},
    {"tsql_cmp", 2, fnCmp, true},
    {"tsql_cmp", 4, fnCmp, true},
    {"tsql_arith", 3, fnArith, true},
    {"tsql_int32", 1, fnInt32, true},
    {"tsql_int32", 2, fnInt32, true},
    {"tsql_finite", 1, fnFinite, true},
    {"tsql_int", 4, fnInt, true, true},
    {"tsql_dec", 4, fnDec, true, true},
    {"tsql_money", 3, fnMoney, true, true},
    {"tsql_float", 2, fnFloat, true, true},
    {"tsql_abs", 1, fnAbs, true},
    {"tsql_math", 2, fnMath, true},
    {"tsql_math", 3, fnMath, true},
    {"tsql_round", 2, fnRound, true},
    {"tsql_round", 3, fnRound, true},
    {"tsql_floor", 1, fnFloorCeiling<false>, true},
    {"tsql_ceiling", 1, fnFloorCeiling<true>, true},
};

} // namespace

int significantDigits(double v)
{
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int digits = 0;
    for (const char *c = buf; c < r.ptr && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    return digits;
}

IntegerRange integerRange(int bytes)
{
    switch (bytes) {
    case 1: return {0, 255, "tinyint"};
    case 2: return {-32768, 32767, "smallint"};
    case 8: return {std::numeric_limits<sqlite3_int64>::min(), std::numeric_limits<sqlite3_int64>::max(), "bigint"};
    default: return {-2147483648LL, 2147483647LL, "int"};
    }
}

int integerTarget(int bytes)
{
    switch (bytes) {
    case 1: return TargetTinyint;
    case 2: return TargetSmallint;
    case 8: return TargetBigint;
    default: return TargetInt;
    }
}

void raiseIntegerOverflow(sqlite3_context *ctx, int bytes, bool fromInteger, double value)
{
    const IntegerRange range = integerRange(bytes);
    if (fromInteger && bytes < 8)
        raise(ctx, 220, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                            .arg(QLatin1String(range.name), QString::number(qint64(value))));
    else
        raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                             .arg(QLatin1String(range.name)));
}

bool toNumber(sqlite3_context *ctx, sqlite3_value *v, int target, bool unicode, Number *out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = Number{true, sqlite3_value_int64(v), 0};
        return true;
    case SQLITE_FLOAT:
        *out = Number{false, 0, sqlite3_value_double(v)};
        return true;
    default:
        return textToNumber(ctx, textOf(v), target, unicode, out);
    }
}

void resultNumber(sqlite3_context *ctx, const Number &n)
{
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, n.d);
}

// A decimal written as 1.005 is a binary double just below the half, so
// values within a hair of .5 count as the half.
double roundHalfAway(double v, int scale)
{
    const double f = std::pow(10.0, scale);
    double r = v * f;
    const double frac = std::fabs(r - std::trunc(r));
    if (std::fabs(frac - 0.5) < 1e-9)
        r = std::trunc(r) + (r < 0 ? -1.0 : 1.0);
    else
        r = std::round(r);
    return r / f;
}

void registerNumberFunctions(sqlite3 *db)
{
    registerFunctions(db, kFunctions);
}

} // namespace data::tsql::runtime

namespace data::tsql {

namespace {

std::size_t writeFloat(double value, char *out, std::size_t capacity)
{
    if (std::isnan(value) || std::isinf(value)) {
        if (capacity < 3)
            return 0;
        std::copy_n("NaN", 3, out);
        return 3;
    }
    // As printf's %.15g, without its locale and format parsing.
    const std::to_chars_result r = std::to_chars(out, out + capacity, value, std::chars_format::general, 15);
    if (r.ec != std::errc())
        return 0;
    for (char *p = out; p != r.ptr; ++p)
        if (*p == 'e') {
            *p = 'E'; // 1e+20 -> 1E+20
            break;
        }
    return std::size_t(r.ptr - out);
}

} // namespace

std::string formatFloatStyle(double value, int style)
{
    if (std::isnan(value) || std::isinf(value))
        return "NaN";
    char buf[64];
    if (style == 1 || style == 2)
        std::snprintf(buf, sizeof buf, "%.*e", style == 1 ? 7 : 15, value);
    else
        std::snprintf(buf, sizeof buf, "%.6g", value);
    std::string s = buf;
    const auto e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size()) {
        // the exponent's digits: at least three
        const std::size_t digits = s.size() - (e + 2);
        if (digits < 3)
            s.insert(e + 2, 3 - digits, '0');
    }
    return s;
}

std::size_t writeDecimal(double value, int scale, char *out, std::size_t capacity)
{
    scale = std::clamp(scale, 0, 38);
    // More places than a double's 15 significant digits: where the value is
    // a decimal of at most 15 digits, its own digits and then zeros (0.1 as
    // decimal(38,30) is 0.1000..., not the double's binary tail).
    static const auto kPowers = [] {
        std::array<double, 39> p{};
        p[0] = 1;
        for (std::size_t k = 1; k < p.size(); ++k)
            p[k] = p[k - 1] * 10;
        return p;
    }();
    if (value != 0 && std::fabs(value) < 1e15 && std::fabs(value) * kPowers[std::size_t(scale)] >= 1e15
        && runtime::significantDigits(value) <= 15) {
        const std::to_chars_result r = std::to_chars(out, out + capacity, value, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            std::string_view s(out, std::size_t(r.ptr - out));
            const std::size_t dot = s.find('.');
            const std::size_t places = dot == std::string_view::npos ? 0 : s.size() - dot - 1;
            if (places <= std::size_t(scale)) {
                std::size_t n = s.size();
                const std::size_t need = n + (dot == std::string_view::npos && scale > 0 ? 1 : 0) + (std::size_t(scale) - places);
                if (need <= capacity) {
                    if (dot == std::string_view::npos && scale > 0)
                        out[n++] = '.';
                    for (std::size_t k = places; k < std::size_t(scale); ++k)
                        out[n++] = '0';
                    return n;
                }
            }
        }
    }
    // Halves round away from zero, as the server rounds decimals.
    if (scale <= 15 && std::fabs(value) < 1e15)
        value = runtime::roundHalfAway(value, scale);
    const std::to_chars_result r = std::to_chars(out, out + capacity, value, std::chars_format::fixed, scale);
    if (r.ec != std::errc())
        return 0;
    const std::string_view s(out, std::size_t(r.ptr - out));
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos) {
        std::memmove(out, out + 1, s.size() - 1); // no "-0.00"
        return s.size() - 1;
    }
    return s.size();
}

std::string formatFloat(double value)
{
    char buf[40];
    return std::string(buf, writeFloat(value, buf, sizeof buf));
}

std::string formatDecimal(double value, int scale)
{
    char buf[400]; // 1E+308 with 38 places
    return std::string(buf, writeDecimal(value, scale, buf, sizeof buf));
}

} // namespace data::tsql

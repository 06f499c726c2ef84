#include "Runtime.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace data::tsql {

namespace {

// ---- errors -------------------------------------------------------------------

void raise(sqlite3_context *ctx, int number, const QString &text)
{
    const QByteArray msg = QByteArray(kErrorPrefix) + QByteArray::number(number) + ':' + text.toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

QString valueText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

std::string_view textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
}

std::string_view rtrimBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return rtrimBlanks(s);
}

bool isAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// ---- the collation ------------------------------------------------------------

struct Collator {
    UCollator *icu = nullptr;
    // Primary rank of each ASCII character at the collator's strength; 0
    // marks a character the fast path does not handle (ignorable ones).
    std::array<std::uint16_t, 128> rank{};
    std::array<std::uint16_t, 256> fast{}; // rank by byte; 0 from 0x80 up

    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu = ucol_open("zh_Hant_TW@collation=stroke", &status);
        if (U_FAILURE(status) || !icu) {
            status = U_ZERO_ERROR;
            icu = ucol_open("", &status);
        }
        if (icu) {
            ucol_setStrength(icu, UCOL_SECONDARY);
            // The Chinese tailoring puts Han before Latin; the server's
            // stroke collations keep Latin letters and digits first.
            const int32_t none[] = {UCOL_REORDER_CODE_NONE};
            ucol_setReorderCodes(icu, none, 1, &status);
            buildRanks();
        }
    }
    ~Collator()
    {
        if (icu)
            ucol_close(icu);
    }
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    void buildRanks()
    {
        std::vector<char> chars;
        for (int c = 1; c < 128; ++c) {
            const char base[2] = {'a', 0};
            const char pair[3] = {'a', char(c), 0};
            UErrorCode st = U_ZERO_ERROR;
            // A character that vanishes in comparison cannot be ranked.
            if (ucol_strcollUTF8(icu, pair, 2, base, 1, &st) == UCOL_EQUAL)
                continue;
            chars.push_back(char(c));
        }
        std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) {
            UErrorCode st = U_ZERO_ERROR;
            return ucol_strcollUTF8(icu, &a, 1, &b, 1, &st) == UCOL_LESS;
        });
        std::uint16_t r = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            UErrorCode st = U_ZERO_ERROR;
            if (i == 0 || ucol_strcollUTF8(icu, &chars[i - 1], 1, &chars[i], 1, &st) != UCOL_EQUAL)
                ++r;
            rank[std::size_t(chars[i])] = r;
        }
        std::copy(rank.begin(), rank.end(), fast.begin());
    }

    int compare(std::string_view a, std::string_view b) const
    {
        a = rtrimBlanks(a);
        b = rtrimBlanks(b);
        // Fast path: both ASCII and every character ranked. fast[] is 0 for
        // every byte that leaves it (unranked ASCII and all of UTF-8's lead and
        // continuation bytes), so one load a byte decides.
        const std::size_t n = std::min(a.size(), b.size());
        const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
        const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t ra = fast[pa[i]];
            if (pa[i] == pb[i]) { // the same byte ranks the same
                if (!ra)
                    return compareIcu(a, b);
                continue;
            }
            const std::uint16_t rb = fast[pb[i]];
            if (!ra || !rb)
                return compareIcu(a, b);
            if (ra != rb)
                return ra < rb ? -1 : 1;
        }
        // One is a prefix of the other: the rest of the longer one decides,
        // if it holds only ranked ASCII.
        const std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
        for (unsigned char c : rest)
            if (!fast[c])
                return compareIcu(a, b);
        if (a.size() == b.size())
            return 0;
        return a.size() < b.size() ? -1 : 1;
    }

    int compareIcu(std::string_view a, std::string_view b) const
    {
        a = rtrimBlanks(a);
        b = rtrimBlanks(b);
        if (!icu)
            return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
        UErrorCode st = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(icu, a.data(), int32_t(a.size()), b.data(),
                                                    int32_t(b.size()), &st);
        return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
    }

    bool sameChar(UChar32 a, UChar32 b) const
    {
        if (a == b)
            return true;
        if (a < 128 && b < 128)
            return rank[std::size_t(a)] && rank[std::size_t(a)] == rank[std::size_t(b)];
        if (u_foldCase(a, U_FOLD_CASE_DEFAULT) == u_foldCase(b, U_FOLD_CASE_DEFAULT))
            return true;
        return compareChars(a, b) == 0;
    }

    int compareChars(UChar32 a, UChar32 b) const
    {
        if (a < 128 && b < 128 && rank[std::size_t(a)] && rank[std::size_t(b)])
            return rank[std::size_t(a)] < rank[std::size_t(b)] ? -1 : (rank[std::size_t(a)] == rank[std::size_t(b)] ? 0 : 1);
        UChar ua[2], ub[2];
        int32_t la = 0, lb = 0;
        U16_APPEND_UNSAFE(ua, la, a);
        U16_APPEND_UNSAFE(ub, lb, b);
        const UCollationResult r = icu ? ucol_strcoll(icu, ua, la, ub, lb) : (a < b ? UCOL_LESS : a == b ? UCOL_EQUAL : UCOL_GREATER);
        return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
    }
};

// One collator for the process: ICU's compare functions are safe to call
// from several threads on a collator nobody modifies.
const Collator &collator()
{
    static const Collator instance;
    return instance;
}

// The collator comes as the collation's context: no guard of a static on
// every one of the many calls a sort or an index search makes.
int collationCallback(void *context, int la, const void *a, int lb, const void *b)
{
    return static_cast<const Collator *>(context)->compare(std::string_view(static_cast<const char *>(a), std::size_t(la)),
                              std::string_view(static_cast<const char *>(b), std::size_t(lb)));
}

// ---- UTF-8 helpers --------------------------------------------------------------

void decode(std::string_view s, std::vector<UChar32> &out)
{
    out.clear();
    const auto *p = reinterpret_cast<const uint8_t *>(s.data());
    const int32_t n = int32_t(s.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
}

std::size_t countCodePoints(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Byte offset of code point index k (0-based), clamped to the end.
std::size_t offsetOf(std::string_view s, std::size_t k)
{
    std::size_t i = 0;
    while (i < s.size() && k > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        --k;
    }
    return i;
}

// Bytes a text takes in the client code page (double-byte for non-ASCII).
std::size_t codePageBytes(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            n += c < 0x80 ? 1 : 2;
    return n;
}

std::size_t utf16Units(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80)
            n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

// ---- numbers ----------------------------------------------------------------------

enum Target { TargetInt = 0, TargetBigint = 1, TargetNumeric = 2, TargetFloat = 3 };

const char *targetName(int target)
{
    switch (target) {
    case TargetInt: return "int";
    case TargetBigint: return "bigint";
    case TargetNumeric: return "numeric";
    default: return "float";
    }
}

struct Number {
    bool isInt = true;
    sqlite3_int64 i = 0;
    double d = 0;
    double asDouble() const { return isInt ? double(i) : d; }
};

// Converts text to a number as the server converts varchar to the target
// type. Returns false (and raises the server's error) when it cannot.
bool textToNumber(sqlite3_context *ctx, std::string_view raw, int target, bool unicode, Number *out)
{
    std::string_view s = trimBlanks(raw);
    const QString kind = unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    auto conversionFailed = [&]() {
        if (target == TargetInt || target == TargetBigint)
            raise(ctx, 245, QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.")
                                .arg(kind, QString::fromUtf8(raw.data(), qsizetype(raw.size())), QLatin1String(targetName(target))));
        else
            raise(ctx, 8114, QStringLiteral("Error converting data type %1 to %2.")
                                 .arg(kind, QLatin1String(targetName(target))));
        return false;
    };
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
    if (target == TargetInt || target == TargetBigint) {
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
        const unsigned long long limit = target == TargetInt ? (negative ? 2147483648ULL : 2147483647ULL)
                                                             : (negative ? 9223372036854775808ULL : 9223372036854775807ULL);
        if (overflow || v > limit) {
            raise(ctx, 248, QStringLiteral("The conversion of the %1 value '%2' overflowed an %3 column.")
                                .arg(kind, QString::fromUtf8(raw.data(), qsizetype(raw.size())), QLatin1String(targetName(target))));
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

// A value as a number: numbers pass, text converts to the target.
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

bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// tsql_num(x, target, unicode)
void fnNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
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

// tsql_cmp(a, b): comparison by the values' own types.
void fnCmp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0], *b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool na = isNumeric(a), nb = isNumeric(b);
    if (!na && !nb) {
        sqlite3_result_int(ctx, collator().compare(textOf(a), textOf(b)));
        return;
    }
    Number x, y;
    const int ta = sqlite3_value_type(b) == SQLITE_INTEGER ? TargetInt : TargetFloat;
    const int tb = sqlite3_value_type(a) == SQLITE_INTEGER ? TargetInt : TargetFloat;
    if (!toNumber(ctx, a, ta, false, &x) || !toNumber(ctx, b, tb, false, &y))
        return;
    sqlite3_result_int(ctx, compareNumbers(x, y));
}

bool checkedInt(sqlite3_context *ctx, __int128 v, Number *out)
{
    if (v > std::numeric_limits<sqlite3_int64>::max() || v < std::numeric_limits<sqlite3_int64>::min()) {
        raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
        return false;
    }
    *out = Number{true, sqlite3_int64(v), 0};
    return true;
}

// Arithmetic on two numbers: 0 + , 1 - , 2 * , 3 / , 4 %
bool arith(sqlite3_context *ctx, int op, const Number &a, const Number &b, Number *out)
{
    if ((op == 3 || op == 4) && ((b.isInt && b.i == 0) || (!b.isInt && b.d == 0))) {
        raise(ctx, 8134, QStringLiteral("Divide by zero error encountered."));
        return false;
    }
    if (a.isInt && b.isInt) {
        const __int128 x = a.i, y = b.i;
        switch (op) {
        case 0: return checkedInt(ctx, x + y, out);
        case 1: return checkedInt(ctx, x - y, out);
        case 2: return checkedInt(ctx, x * y, out);
        case 3: return checkedInt(ctx, x / y, out);
        default: return checkedInt(ctx, x % y, out);
        }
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
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool na = isNumeric(a), nb = isNumeric(b);
    if (!na && !nb) {
        if (op == 0) {
            std::string s(textOf(a));
            s.append(textOf(b));
            sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
            return;
        }
        static const char *const names[] = {"add", "subtract", "multiply", "divide", "modulo"};
        raise(ctx, 8117, QStringLiteral("Operand data type varchar is invalid for %1 operator.")
                             .arg(QLatin1String(names[op])));
        return;
    }
    Number x, y, r;
    const int ta = sqlite3_value_type(b) == SQLITE_INTEGER ? TargetInt : TargetFloat;
    const int tb = sqlite3_value_type(a) == SQLITE_INTEGER ? TargetInt : TargetFloat;
    if (!toNumber(ctx, a, ta, false, &x) || !toNumber(ctx, b, tb, false, &y))
        return;
    if (arith(ctx, op, x, y, &r))
        resultNumber(ctx, r);
}

// tsql_int32(x): an int result that must stay within 32 bits.
void fnInt32(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) {
            raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
            return;
        }
    } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        // SQLite went to floating point on a 64-bit overflow
        raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

void fnError(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int number = sqlite3_value_int(argv[0]);
    QString text;
    if (number == 512)
        text = QStringLiteral("Subquery returned more than 1 value. This is not permitted when the subquery "
                              "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
    else
        text = valueText(argv[1]);
    raise(ctx, number, text);
}

// ---- LIKE ---------------------------------------------------------------------------

struct PatternItem {
    enum Kind { Literal, One, Any, Set } kind = Literal;
    UChar32 ch = 0;
    bool negated = false;
    std::vector<std::pair<UChar32, UChar32>> ranges;
};

struct Pattern {
    std::vector<PatternItem> items;
};

Pattern compilePattern(std::string_view text, UChar32 escape)
{
    std::vector<UChar32> cps;
    decode(text, cps);
    Pattern p;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const UChar32 c = cps[i];
        PatternItem item;
        if (escape >= 0 && c == escape) {
            if (i + 1 < cps.size()) {
                item.ch = cps[++i];
            } else {
                item.ch = c;
            }
            p.items.push_back(item);
            continue;
        }
        if (c == '%') {
            if (!p.items.empty() && p.items.back().kind == PatternItem::Any)
                continue;
            item.kind = PatternItem::Any;
        } else if (c == '_') {
            item.kind = PatternItem::One;
        } else if (c == '[') {
            // find the closing bracket; without one, '[' is a literal
            std::size_t j = i + 1;
            PatternItem set;
            set.kind = PatternItem::Set;
            if (j < cps.size() && cps[j] == '^') {
                set.negated = true;
                ++j;
            }
            bool closed = false;
            bool first = true;
            while (j < cps.size()) {
                UChar32 a = cps[j];
                if (a == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                if (escape >= 0 && a == escape && j + 1 < cps.size())
                    a = cps[++j];
                if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    set.ranges.emplace_back(a, cps[j + 2]);
                    j += 3;
                } else {
                    set.ranges.emplace_back(a, a);
                    ++j;
                }
            }
            if (closed) {
                p.items.push_back(std::move(set));
                i = j;
                continue;
            }
            item.ch = c;
        } else {
            item.ch = c;
        }
        p.items.push_back(item);
    }
    return p;
}

bool itemMatches(const PatternItem &item, UChar32 c)
{
    const Collator &col = collator();
    switch (item.kind) {
    case PatternItem::Literal:
        return col.sameChar(item.ch, c);
    case PatternItem::One:
        return true;
    case PatternItem::Set: {
        bool in = false;
        for (const auto &[lo, hi] : item.ranges) {
            if (lo == hi ? col.sameChar(lo, c) : (col.compareChars(lo, c) <= 0 && col.compareChars(c, hi) <= 0)) {
                in = true;
                break;
            }
        }
        return in != item.negated;
    }
    case PatternItem::Any:
        break;
    }
    return false;
}

bool allBlanks(const std::vector<UChar32> &v, std::size_t from)
{
    for (std::size_t i = from; i < v.size(); ++i)
        if (v[i] != ' ')
            return false;
    return true;
}

// Wildcard match with backtracking to the last '%'. For non-Unicode data
// trailing blanks of the value need no match.
bool likeMatch(const Pattern &p, const std::vector<UChar32> &v, bool unicode)
{
    std::size_t pi = 0, vi = 0;
    std::size_t starP = std::string::npos, starV = 0;
    const std::size_t np = p.items.size();
    while (true) {
        if (pi < np && p.items[pi].kind == PatternItem::Any) {
            starP = pi++;
            starV = vi;
            continue;
        }
        if (vi < v.size() && pi < np && itemMatches(p.items[pi], v[vi])) {
            ++pi;
            ++vi;
            continue;
        }
        if (pi == np && (vi == v.size() || (!unicode && allBlanks(v, vi))))
            return true;
        if (starP != std::string::npos && starV < v.size()) {
            pi = starP + 1;
            vi = ++starV;
            continue;
        }
        return false;
    }
}

void deletePattern(void *p)
{
    delete static_cast<Pattern *>(p);
}

// tsql_like(value, pattern, escape, unicode)
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    UChar32 escape = -1;
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        std::vector<UChar32> e;
        decode(textOf(argv[2]), e);
        if (e.size() != 1) {
            raise(ctx, 506, QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.")
                                .arg(valueText(argv[2])));
            return;
        }
        escape = e[0];
    }
    const bool unicode = argc > 3 && sqlite3_value_int(argv[3]) != 0;
    auto *pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 1));
    if (!pattern) {
        pattern = new Pattern(compilePattern(textOf(argv[1]), escape));
        sqlite3_set_auxdata(ctx, 1, pattern, deletePattern);
        pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 1));
        if (!pattern) // SQLite dropped it at once (not a constant)
            pattern = nullptr;
    }
    thread_local std::vector<UChar32> value;
    decode(textOf(argv[0]), value);
    if (pattern) {
        sqlite3_result_int(ctx, likeMatch(*pattern, value, unicode) ? 1 : 0);
    } else {
        const Pattern local = compilePattern(textOf(argv[1]), escape);
        sqlite3_result_int(ctx, likeMatch(local, value, unicode) ? 1 : 0);
    }
}

// tsql_patindex(pattern, value)
void fnPatindex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Pattern p = compilePattern(textOf(argv[0]), -1);
    std::vector<UChar32> v;
    decode(textOf(argv[1]), v);
    const bool leading = !p.items.empty() && p.items.front().kind == PatternItem::Any;
    if (leading)
        p.items.erase(p.items.begin());
    const std::size_t last = leading ? v.size() : 0;
    for (std::size_t start = 0; start <= last; ++start) {
        std::vector<UChar32> tail(v.begin() + std::ptrdiff_t(start), v.end());
        if (likeMatch(p, tail, true)) {
            sqlite3_result_int64(ctx, sqlite3_int64(start + 1));
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// ---- text functions ----------------------------------------------------------------

void resultText(sqlite3_context *ctx, std::string_view s)
{
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

void resultQString(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, sqlite3_int64(countCodePoints(rtrimBlanks(textOf(argv[0])))));
}

// tsql_datalength(x, mode): mode 0 varchar, 1 nvarchar, n>1 a fixed size
void fnDatalength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int mode = sqlite3_value_int(argv[1]);
    if (mode > 1)
        return sqlite3_result_int(ctx, mode);
    const std::string_view s = textOf(argv[0]);
    sqlite3_result_int64(ctx, sqlite3_int64(mode == 1 ? 2 * utf16Units(s) : codePageBytes(s)));
}

bool lengthArgument(sqlite3_context *ctx, sqlite3_value *v, const char *function, sqlite3_int64 *out)
{
    Number n;
    if (!toNumber(ctx, v, TargetInt, false, &n))
        return false;
    const sqlite3_int64 len = n.isInt ? n.i : sqlite3_int64(n.d);
    if (len < 0) {
        raise(ctx, std::strcmp(function, "substring") == 0 ? 537 : 536,
              QStringLiteral("Invalid length parameter passed to the %1 function.").arg(QLatin1String(function)));
        return false;
    }
    *out = len;
    return true;
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_int64 n;
    if (!lengthArgument(ctx, argv[1], "left", &n))
        return;
    const std::string_view s = textOf(argv[0]);
    resultText(ctx, s.substr(0, offsetOf(s, std::size_t(n))));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_int64 n;
    if (!lengthArgument(ctx, argv[1], "right", &n))
        return;
    const std::string_view s = textOf(argv[0]);
    const std::size_t count = countCodePoints(s);
    const std::size_t skip = std::size_t(n) >= count ? 0 : count - std::size_t(n);
    resultText(ctx, s.substr(offsetOf(s, skip)));
}

void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    Number startN;
    if (!toNumber(ctx, argv[1], TargetInt, false, &startN))
        return;
    sqlite3_int64 len;
    if (!lengthArgument(ctx, argv[2], "substring", &len))
        return;
    const sqlite3_int64 start = startN.isInt ? startN.i : sqlite3_int64(startN.d);
    // Characters start..start+len-1 (1-based), cut to the text.
    sqlite3_int64 from = std::max<sqlite3_int64>(start, 1);
    const sqlite3_int64 to = start + len; // exclusive
    const std::string_view s = textOf(argv[0]);
    if (to <= from)
        return resultText(ctx, std::string_view());
    const std::size_t b = offsetOf(s, std::size_t(from - 1));
    const std::size_t e = offsetOf(s, std::size_t(to - 1));
    resultText(ctx, s.substr(b, e - b));
}

// UPPER and LOWER: ASCII in place, anything else through Qt's case mapping.
template <bool Upper>
void fnCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const std::string_view s = textOf(argv[0]);
    if (isAscii(s)) {
        std::string r(s);
        for (char &c : r)
            if (Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z'))
                c = char(Upper ? c - 32 : c + 32);
        return resultText(ctx, r);
    }
    const QString text = valueText(argv[0]);
    resultQString(ctx, Upper ? text.toUpper() : text.toLower());
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    QString s = valueText(argv[0]);
    const QString find = valueText(argv[1]);
    if (!find.isEmpty())
        s.replace(find, valueText(argv[2]), Qt::CaseInsensitive);
    resultQString(ctx, s);
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString needle = valueText(argv[0]);
    const QString hay = valueText(argv[1]);
    qsizetype from = 0;
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL)
        from = std::max<qsizetype>(0, qsizetype(sqlite3_value_int64(argv[2])) - 1);
    if (needle.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = hay.indexOf(needle, from, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : sqlite3_int64(at + 1));
}

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            out.append(textOf(argv[i]));
    resultText(ctx, out);
}

// ---- conversions ---------------------------------------------------------------------

// Halves away from zero. A decimal written as 1.005 is a binary double just
// below the half, so values within a hair of .5 count as the half.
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

// tsql_text(x, length, pad, scale, unicode): CAST/CONVERT to a text type.
// A non-Unicode target counts its length in code-page bytes.
void fnText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[1]);
    const bool pad = sqlite3_value_int(argv[2]) != 0;
    const int scale = sqlite3_value_int(argv[3]);
    std::string s;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        s = std::to_string(sqlite3_value_int64(argv[0]));
        if (scale > 0)
            s = formatDecimal(double(sqlite3_value_int64(argv[0])), scale);
        break;
    case SQLITE_FLOAT:
        s = scale >= 0 ? formatDecimal(sqlite3_value_double(argv[0]), scale)
                       : formatFloat(sqlite3_value_double(argv[0]));
        break;
    default:
        s = std::string(textOf(argv[0]));
        break;
    }
    if (length >= 0) {
        const bool unicode = sqlite3_value_int(argv[4]) != 0;
        std::size_t size = unicode ? countCodePoints(s) : codePageBytes(s);
        if (size > std::size_t(length)) {
            // cut whole characters until it fits
            std::size_t keep = countCodePoints(s);
            while (size > std::size_t(length) && keep > 0) {
                --keep;
                const std::string_view head(s.data(), offsetOf(s, keep));
                size = unicode ? keep : codePageBytes(head);
            }
            s.resize(offsetOf(s, keep));
        }
        if (pad && size < std::size_t(length))
            s.append(std::size_t(length) - size, ' ');
    }
    resultText(ctx, s);
}

// tsql_int(x, bits64, unicode): CAST/CONVERT to int or bigint.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool big = sqlite3_value_int(argv[1]) != 0;
    Number n;
    if (!toNumber(ctx, argv[0], big ? TargetBigint : TargetInt, sqlite3_value_int(argv[2]) != 0, &n))
        return;
    double v = n.isInt ? double(n.i) : std::trunc(n.d);
    const double lim = big ? 9.2233720368547758e18 : 2147483648.0;
    if (v >= lim || v < -lim) {
        raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                             .arg(big ? QStringLiteral("bigint") : QStringLiteral("int")));
        return;
    }
    sqlite3_result_int64(ctx, n.isInt ? n.i : sqlite3_int64(v));
}

// tsql_dec(x, precision, scale, unicode)
void fnDec(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int p = sqlite3_value_int(argv[1]);
    const int s = sqlite3_value_int(argv[2]);
    Number n;
    if (!toNumber(ctx, argv[0], TargetNumeric, sqlite3_value_int(argv[3]) != 0, &n))
        return;
    const double v = roundHalfAway(n.asDouble(), s);
    if (std::fabs(v) >= std::pow(10.0, p - s)) {
        raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting %1 to data type numeric.")
                             .arg(isNumeric(argv[0]) ? QStringLiteral("expression") : QStringLiteral("varchar")));
        return;
    }
    sqlite3_result_double(ctx, v);
}

void fnFloat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Number n;
    if (toNumber(ctx, argv[0], TargetFloat, sqlite3_value_int(argv[1]) != 0, &n))
        sqlite3_result_double(ctx, n.asDouble());
}

// ---- dates -------------------------------------------------------------------------------

// Days from 1970-01-01 for a civil date, and back.
sqlite3_int64 daysFromCivil(sqlite3_int64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const sqlite3_int64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + sqlite3_int64(doe) - 719468;
}

void civilFromDays(sqlite3_int64 z, int *y, int *m, int *d)
{
    z += 719468;
    const sqlite3_int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const sqlite3_int64 yy = sqlite3_int64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

bool leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

struct DateTime {
    sqlite3_int64 days = 0; // from 1970-01-01
    sqlite3_int64 ms = 0;   // of the day
};

const sqlite3_int64 kDay1900 = -25567; // 1900-01-01

bool parseDigits(std::string_view s, std::size_t &i, int count, int *out)
{
    int v = 0;
    int n = 0;
    while (i < s.size() && n < count && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    *out = v;
    return n > 0;
}

// Accepts the forms users and programs write: yyyymmdd, yyyy-mm-dd,
// yyyy/mm/dd, yyyy.mm.dd, mm/dd/yyyy, each with an optional time.
bool parseDateTime(std::string_view raw, DateTime *out)
{
    std::string_view s = trimBlanks(raw);
    if (s.empty()) {
        out->days = kDay1900;
        out->ms = 0;
        return true;
    }
    int y = 0, m = 0, d = 0;
    std::size_t i = 0;
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9')
        ++digits;
    if (digits == 8) {
        parseDigits(s, i, 4, &y);
        parseDigits(s, i, 2, &m);
        parseDigits(s, i, 2, &d);
    } else if (digits == 4 && i + 4 < s.size() && (s[4] == '-' || s[4] == '/' || s[4] == '.')) {
        const char sep = s[4];
        parseDigits(s, i, 4, &y);
        ++i;
        if (!parseDigits(s, i, 2, &m) || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!parseDigits(s, i, 2, &d))
            return false;
    } else if ((digits == 1 || digits == 2) && digits < s.size() && (s[digits] == '/' || s[digits] == '-' || s[digits] == '.')) {
        const char sep = s[digits];
        parseDigits(s, i, 2, &m);
        ++i;
        if (!parseDigits(s, i, 2, &d) || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!parseDigits(s, i, 4, &y))
            return false;
    } else {
        return false;
    }
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    int hh = 0, mi = 0, ss = 0, fff = 0;
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T')
            return false;
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T'))
            ++i;
        if (!parseDigits(s, i, 2, &hh) || i >= s.size() || s[i] != ':')
            return false;
        ++i;
        if (!parseDigits(s, i, 2, &mi))
            return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!parseDigits(s, i, 2, &ss))
                return false;
            if (i < s.size() && s[i] == '.') {
                ++i;
                std::size_t start = i;
                int frac = 0;
                parseDigits(s, i, 3, &frac);
                const std::size_t n = i - start;
                fff = n == 1 ? frac * 100 : n == 2 ? frac * 10 : frac;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                    ++i;
            }
        }
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (i + 1 < s.size() && (s[i] == 'A' || s[i] == 'a' || s[i] == 'P' || s[i] == 'p')
            && (s[i + 1] == 'M' || s[i + 1] == 'm')) {
            const bool pm = s[i] == 'P' || s[i] == 'p';
            if (hh == 12)
                hh = 0;
            if (pm)
                hh += 12;
            i += 2;
        }
        if (i != s.size() || hh > 23 || mi > 59 || ss > 59)
            return false;
    }
    out->days = daysFromCivil(y, unsigned(m), unsigned(d));
    out->ms = ((sqlite3_int64(hh) * 60 + mi) * 60 + ss) * 1000 + fff;
    return true;
}

bool valueToDateTime(sqlite3_context *ctx, sqlite3_value *v, DateTime *out)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(v);
        const double whole = std::floor(days);
        out->days = kDay1900 + sqlite3_int64(whole);
        out->ms = sqlite3_int64(std::llround((days - whole) * 86400000.0));
        return true;
    }
    if (!parseDateTime(textOf(v), out)) {
        raise(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return false;
    }
    return true;
}

std::string formatDateTime(const DateTime &dt, bool withTime)
{
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    char buf[40];
    if (!withTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    } else {
        const sqlite3_int64 ms = dt.ms;
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, int(ms / 3600000),
                      int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
    }
    return buf;
}

std::string formatStyle(const DateTime &dt, int style)
{
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    const int hh = int(dt.ms / 3600000), mi = int(dt.ms / 60000 % 60), ss = int(dt.ms / 1000 % 60),
              ms = int(dt.ms % 1000);
    char buf[48];
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    switch (style) {
    case 111: std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d); break;
    case 11: std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", y % 100, m, d); break;
    case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d); break;
    case 12: std::snprintf(buf, sizeof buf, "%02d%02d%02d", y % 100, m, d); break;
    case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); break;
    case 20:
    case 120: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mi, ss); break;
    case 21:
    case 25:
    case 121: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, hh, mi, ss, ms); break;
    case 101: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y); break;
    case 1: std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100); break;
    case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, d); break;
    case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y); break;
    case 104: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y); break;
    case 105: std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d, m, y); break;
    case 108:
    case 8: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mi, ss); break;
    case 126: std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, d, hh, mi, ss, ms); break;
    default: {
        const int h12 = hh % 12 == 0 ? 12 : hh % 12;
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", months[m - 1], d, y, h12, mi, hh < 12 ? "AM" : "PM");
        break;
    }
    }
    return buf;
}

// tsql_datetime(x, withTime)
void fnDateTime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    DateTime dt;
    if (!valueToDateTime(ctx, argv[0], &dt))
        return;
    const bool withTime = sqlite3_value_int(argv[1]) != 0;
    if (!withTime)
        dt.ms = 0;
    resultText(ctx, formatDateTime(dt, withTime));
}

// tsql_datestyle(x, style, length): CONVERT of a date to text.
void fnDateStyle(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    DateTime dt;
    if (!valueToDateTime(ctx, argv[0], &dt))
        return;
    std::string s = formatStyle(dt, sqlite3_value_int(argv[1]));
    const int length = sqlite3_value_int(argv[2]);
    if (length >= 0 && s.size() > std::size_t(length))
        s.resize(std::size_t(length));
    resultText(ctx, s);
}

void fnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray s = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

enum Unit { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, BadUnit };

Unit unitOf(std::string_view u)
{
    std::string s(u);
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (s == "year" || s == "yy" || s == "yyyy") return Year;
    if (s == "quarter" || s == "qq" || s == "q") return Quarter;
    if (s == "month" || s == "mm" || s == "m") return Month;
    if (s == "dayofyear" || s == "dy" || s == "y") return DayOfYear;
    if (s == "day" || s == "dd" || s == "d") return Day;
    if (s == "week" || s == "wk" || s == "ww") return Week;
    if (s == "weekday" || s == "dw" || s == "w") return Weekday;
    if (s == "hour" || s == "hh") return Hour;
    if (s == "minute" || s == "mi" || s == "n") return Minute;
    if (s == "second" || s == "ss" || s == "s") return Second;
    if (s == "millisecond" || s == "ms") return Millisecond;
    return BadUnit;
}

sqlite3_int64 weekdayOf(sqlite3_int64 days)
{
    // 1970-01-01 was a Thursday; Sunday is 1.
    return ((days + 4) % 7 + 7) % 7 + 1;
}

sqlite3_int64 datePart(Unit u, const DateTime &dt)
{
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    const sqlite3_int64 jan1 = daysFromCivil(y, 1, 1);
    switch (u) {
    case Year: return y;
    case Quarter: return (m - 1) / 3 + 1;
    case Month: return m;
    case DayOfYear: return dt.days - jan1 + 1;
    case Day: return d;
    case Week: return (dt.days - jan1 + weekdayOf(jan1) - 1) / 7 + 1;
    case Weekday: return weekdayOf(dt.days);
    case Hour: return dt.ms / 3600000;
    case Minute: return dt.ms / 60000 % 60;
    case Second: return dt.ms / 1000 % 60;
    case Millisecond: return dt.ms % 1000;
    default: return 0;
    }
}

void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(textOf(argv[0]));
    DateTime dt;
    if (!valueToDateTime(ctx, argv[1], &dt))
        return;
    sqlite3_result_int64(ctx, datePart(u, dt));
}

void fnDateName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(textOf(argv[0]));
    DateTime dt;
    if (!valueToDateTime(ctx, argv[1], &dt))
        return;
    static const char *const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    static const char *const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const sqlite3_int64 v = datePart(u, dt);
    if (u == Month)
        return resultText(ctx, months[v - 1]);
    if (u == Weekday)
        return resultText(ctx, days[v - 1]);
    resultText(ctx, std::to_string(v));
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(textOf(argv[0]));
    Number n;
    if (!toNumber(ctx, argv[1], TargetInt, false, &n))
        return;
    const sqlite3_int64 k = n.isInt ? n.i : sqlite3_int64(n.d);
    DateTime dt;
    if (!valueToDateTime(ctx, argv[2], &dt))
        return;
    const bool withTime = sqlite3_value_int(argv[3]) != 0;
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    switch (u) {
    case Year:
    case Quarter:
    case Month: {
        const sqlite3_int64 months = u == Year ? k * 12 : u == Quarter ? k * 3 : k;
        sqlite3_int64 total = sqlite3_int64(y) * 12 + (m - 1) + months;
        const int ny = int(total / 12);
        const int nm = int(total % 12) + 1;
        if (ny < 1 || ny > 9999) {
            raise(ctx, 517, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
            return;
        }
        dt.days = daysFromCivil(ny, unsigned(nm), unsigned(std::min(d, daysInMonth(ny, nm))));
        break;
    }
    case DayOfYear:
    case Day:
    case Weekday: dt.days += k; break;
    case Week: dt.days += 7 * k; break;
    default: {
        const sqlite3_int64 unitMs = u == Hour ? 3600000 : u == Minute ? 60000 : u == Second ? 1000 : 1;
        sqlite3_int64 total = dt.days * 86400000 + dt.ms + k * unitMs;
        dt.days = total >= 0 ? total / 86400000 : -((-total + 86399999) / 86400000);
        dt.ms = total - dt.days * 86400000;
        break;
    }
    }
    resultText(ctx, formatDateTime(dt, withTime));
}

void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(textOf(argv[0]));
    DateTime a, b;
    if (!valueToDateTime(ctx, argv[1], &a) || !valueToDateTime(ctx, argv[2], &b))
        return;
    int ya, ma, da, yb, mb, db;
    civilFromDays(a.days, &ya, &ma, &da);
    civilFromDays(b.days, &yb, &mb, &db);
    sqlite3_int64 r = 0;
    auto floorDiv = [](sqlite3_int64 x, sqlite3_int64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    switch (u) {
    case Year: r = yb - ya; break;
    case Quarter: r = (sqlite3_int64(yb) * 4 + (mb - 1) / 3) - (sqlite3_int64(ya) * 4 + (ma - 1) / 3); break;
    case Month: r = (sqlite3_int64(yb) * 12 + mb) - (sqlite3_int64(ya) * 12 + ma); break;
    case DayOfYear:
    case Day:
    case Weekday: r = b.days - a.days; break;
    case Week: r = floorDiv(b.days + 4, 7) - floorDiv(a.days + 4, 7); break;
    case Hour: r = (b.days * 24 + b.ms / 3600000) - (a.days * 24 + a.ms / 3600000); break;
    case Minute: r = (b.days * 1440 + b.ms / 60000) - (a.days * 1440 + a.ms / 60000); break;
    case Second: r = (b.days * 86400 + b.ms / 1000) - (a.days * 86400 + a.ms / 1000); break;
    default: r = (b.days * 86400000 + b.ms) - (a.days * 86400000 + a.ms); break;
    }
    sqlite3_result_int64(ctx, r);
}

// ---- maths ------------------------------------------------------------------------------

void fnAbs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i < 0 ? -n.i : n.i);
    else
        sqlite3_result_double(ctx, std::fabs(n.d));
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    const int places = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    const double f = std::pow(10.0, places);
    double v = n.asDouble() * f;
    v = truncate ? std::trunc(v) : std::round(v);
    v /= f;
    if (n.isInt)
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    else
        sqlite3_result_double(ctx, v);
}

void fnFloorCeil(sqlite3_context *ctx, int, sqlite3_value **argv, bool ceil)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Number n;
    if (!toNumber(ctx, argv[0], TargetFloat, false, &n))
        return;
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, ceil ? std::ceil(n.d) : std::floor(n.d));
}

void fnFloor(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnFloorCeil(ctx, argc, argv, false); }
void fnCeiling(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnFloorCeil(ctx, argc, argv, true); }

// ---- storing into typed columns -------------------------------------------------------------

// tsql_store(x, kind, length, scale, unicode): the value as a column of a
// declared type holds it. kind: 0 varchar, 1 char, 2 int, 3 bigint,
// 4 decimal, 5 float, 6 date, 7 datetime, 8 bit
void fnStore(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int kind = sqlite3_value_int(argv[1]);
    const int length = sqlite3_value_int(argv[2]);
    const int scale = sqlite3_value_int(argv[3]);
    const bool unicode = sqlite3_value_int(argv[4]) != 0;
    switch (kind) {
    case 0:
    case 1: {
        std::string s;
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
            s = std::to_string(sqlite3_value_int64(argv[0]));
        else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
            s = formatFloat(sqlite3_value_double(argv[0]));
        else
            s = std::string(textOf(argv[0]));
        if (length >= 0) {
            const std::size_t size = unicode ? countCodePoints(s) : codePageBytes(s);
            if (size > std::size_t(length)) {
                // Only blanks may be cut off.
                const std::string_view kept = rtrimBlanks(s);
                const std::size_t keptSize = unicode ? countCodePoints(kept) : codePageBytes(kept);
                if (keptSize > std::size_t(length)) {
                    raise(ctx, 8152, QStringLiteral("String or binary data would be truncated."));
                    return;
                }
                s.resize(kept.size());
                s.append(std::size_t(length) - keptSize, ' ');
                if (kind == 0)
                    s.resize(kept.size() + (std::size_t(length) - keptSize));
            } else if (kind == 1) {
                s.append(std::size_t(length) - size, ' ');
            }
        }
        return resultText(ctx, s);
    }
    case 2:
    case 3: {
        Number n;
        if (!toNumber(ctx, argv[0], kind == 2 ? TargetInt : TargetBigint, unicode, &n))
            return;
        const double v = n.isInt ? double(n.i) : std::trunc(n.d);
        const double lim = kind == 3 ? 9.2233720368547758e18 : 2147483648.0;
        if (v >= lim || v < -lim) {
            raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                 .arg(kind == 3 ? QStringLiteral("bigint") : QStringLiteral("int")));
            return;
        }
        return sqlite3_result_int64(ctx, n.isInt ? n.i : sqlite3_int64(v));
    }
    case 4: {
        Number n;
        if (!toNumber(ctx, argv[0], TargetNumeric, unicode, &n))
            return;
        const int s = std::max(scale, 0);
        const double v = roundHalfAway(n.asDouble(), s);
        if (length > 0 && std::fabs(v) >= std::pow(10.0, length - s)) {
            raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting %1 to data type numeric.")
                                 .arg(isNumeric(argv[0]) ? QStringLiteral("expression") : QStringLiteral("varchar")));
            return;
        }
        if (s == 0 && std::fabs(v) < 9e15)
            return sqlite3_result_int64(ctx, sqlite3_int64(v));
        return sqlite3_result_double(ctx, v);
    }
    case 5: {
        Number n;
        if (toNumber(ctx, argv[0], TargetFloat, unicode, &n))
            sqlite3_result_double(ctx, n.asDouble());
        return;
    }
    case 6:
    case 7: {
        DateTime dt;
        if (!valueToDateTime(ctx, argv[0], &dt))
            return;
        if (kind == 6)
            dt.ms = 0;
        return resultText(ctx, formatDateTime(dt, kind == 7));
    }
    case 8: {
        Number n;
        if (!toNumber(ctx, argv[0], TargetInt, unicode, &n))
            return;
        return sqlite3_result_int(ctx, n.asDouble() != 0 ? 1 : 0);
    }
    default:
        sqlite3_result_value(ctx, argv[0]);
    }
}

struct FunctionDef {
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

const FunctionDef kFunctions[] = {
    {"tsql_num", 3, fnNum, true},
    {"tsql_cmp", 2, fnCmp, true},
    {"tsql_arith", 3, fnArith, true},
    {"tsql_error", 2, fnError, false},
    {"tsql_int32", 1, fnInt32, true},
    {"tsql_like", 4, fnLike, true},
    {"tsql_patindex", 2, fnPatindex, true},
    {"tsql_len", 1, fnLen, true},
    {"tsql_datalength", 2, fnDatalength, true},
    {"tsql_left", 2, fnLeft, true},
    {"tsql_right", 2, fnRight, true},
    {"tsql_substring", 3, fnSubstring, true},
    {"tsql_upper", 1, fnCase<true>, true},
    {"tsql_lower", 1, fnCase<false>, true},
    {"tsql_replace", 3, fnReplace, true},
    {"tsql_charindex", 2, fnCharindex, true},
    {"tsql_charindex", 3, fnCharindex, true},
    {"tsql_concat", -1, fnConcat, true},
    {"tsql_text", 5, fnText, true},
    {"tsql_int", 3, fnInt, true},
    {"tsql_dec", 4, fnDec, true},
    {"tsql_float", 2, fnFloat, true},
    {"tsql_datetime", 2, fnDateTime, true},
    {"tsql_datestyle", 3, fnDateStyle, true},
    {"tsql_getdate", 0, fnGetdate, false},
    {"tsql_datepart", 2, fnDatePart, true},
    {"tsql_datename", 2, fnDateName, true},
    {"tsql_dateadd", 4, fnDateAdd, true},
    {"tsql_datediff", 3, fnDateDiff, true},
    {"tsql_abs", 1, fnAbs, true},
    {"tsql_round", 2, fnRound, true},
    {"tsql_round", 3, fnRound, true},
    {"tsql_floor", 1, fnFloor, true},
    {"tsql_ceiling", 1, fnCeiling, true},
    {"tsql_store", 5, fnStore, true},
};

} // namespace

void registerRuntime(sqlite3 *db)
{
    // Built before the first query, with its ASCII ranks.
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, const_cast<Collator *>(&collator()),
                                collationCallback, nullptr);
    for (const FunctionDef &f : kFunctions) {
        int flags = SQLITE_UTF8;
        if (f.deterministic)
            flags |= SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

bool decodeRuntimeError(const char *message, int *number, QString *text)
{
    if (!message)
        return false;
    const char *at = std::strstr(message, kErrorPrefix);
    if (!at)
        return false;
    at += std::strlen(kErrorPrefix);
    char *end = nullptr;
    const long n = std::strtol(at, &end, 10);
    if (!end || *end != ':')
        return false;
    *number = int(n);
    *text = QString::fromUtf8(end + 1);
    return true;
}

int compareText(std::string_view a, std::string_view b)
{
    return collator().compare(a, b);
}

int compareTextIcu(std::string_view a, std::string_view b)
{
    return collator().compareIcu(a, b);
}

std::string formatFloat(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return "NaN";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    const auto e = s.find('e');
    if (e != std::string::npos) {
        // 1e+20 -> 1E+20
        s[e] = 'E';
    }
    return s;
}

std::string formatDecimal(double value, int scale)
{
    char buf[400];
    scale = std::clamp(scale, 0, 38);
    // Halves round away from zero, as the server rounds decimals.
    if (scale <= 15 && std::fabs(value) < 1e15)
        value = roundHalfAway(value, scale);
    std::snprintf(buf, sizeof buf, "%.*f", scale, value);
    std::string s = buf;
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1); // no "-0.00"
    return s;
}

} // namespace data::tsql

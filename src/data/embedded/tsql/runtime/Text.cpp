// Text functions and CAST to the text types.
#include "Collation.h"
#include "Support.h"
#include "../Runtime.h"

#include <unicode/utf8.h>

#include <cstring>
#include <vector>

namespace data::tsql::runtime {

namespace {

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, sqlite3_int64(countCodePoints(rtrimBlanks(textOf(argv[0])))));
}

// tsql_datalength(x, mode): mode 0 varchar, 1 nvarchar, n>1 a fixed size
void fnDatalength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // mode: 0 code-page bytes, 1 UTF-16 bytes, negative the type's size
    const int mode = sqlite3_value_int(argv[1]);
    if (mode < 0)
        return sqlite3_result_int(ctx, -mode);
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
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    sqlite3_int64 n;
    if (!lengthArgument(ctx, argv[1], "left", &n))
        return;
    const std::string_view s = textOf(argv[0]);
    resultText(ctx, s.substr(0, offsetOf(s, std::size_t(n))));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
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
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    Number startN;
    if (!toNumber(ctx, argv[1], TargetInt, false, &startN))
        return;
    sqlite3_int64 len;
    if (!lengthArgument(ctx, argv[2], "substring", &len))
        return;
    const sqlite3_int64 start = startN.isInt ? startN.i : sqlite3_int64(startN.d);
    // Characters start..start+len-1 (1-based), cut to the text.
    const sqlite3_int64 from = std::max<sqlite3_int64>(start, 1);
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
    if (isNull(argv[0]))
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

// The first place at or after from (code points) where needle stands in hay,
// its characters matched as LIKE matches them under the databases'
// collation (case and width ignored, accents kept); npos when nowhere.
std::size_t findCollated(const std::vector<UChar32> &hay, const std::vector<UChar32> &needle, std::size_t from)
{
    const Collator &col = collator();
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && col.sameChar(hay[i + k], needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

void appendChars(std::string &out, const std::vector<UChar32> &chars, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, chars[i]);
        out.append(buf, std::size_t(n));
    }
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    const std::string_view text = textOf(argv[0]);
    const std::string_view find = textOf(argv[1]);
    if (isAscii(text) && isAscii(find)) {
        QString s = valueText(argv[0]);
        if (!find.empty())
            s.replace(valueText(argv[1]), valueText(argv[2]), Qt::CaseInsensitive);
        return resultQString(ctx, s);
    }
    std::vector<UChar32> hay, needle;
    decode(text, hay);
    decode(find, needle);
    if (needle.empty())
        return resultText(ctx, text);
    const std::string_view with = textOf(argv[2]);
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = findCollated(hay, needle, 0); at != std::string_view::npos;
         at = findCollated(hay, needle, done)) {
        appendChars(out, hay, done, at);
        out.append(with);
        done = at + needle.size();
    }
    appendChars(out, hay, done, hay.size());
    resultText(ctx, out);
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    qsizetype from = 0;
    if (argc > 2 && !isNull(argv[2]))
        from = std::max<qsizetype>(0, qsizetype(sqlite3_value_int64(argv[2])) - 1);
    const std::string_view needleText = textOf(argv[0]);
    const std::string_view hayText = textOf(argv[1]);
    if (needleText.empty())
        return sqlite3_result_int(ctx, 0);
    if (isAscii(needleText) && isAscii(hayText)) {
        const qsizetype at = valueText(argv[1]).indexOf(valueText(argv[0]), from, Qt::CaseInsensitive);
        return sqlite3_result_int64(ctx, at < 0 ? 0 : sqlite3_int64(at + 1));
    }
    std::vector<UChar32> hay, needle;
    decode(hayText, hay);
    decode(needleText, needle);
    const std::size_t at = findCollated(hay, needle, std::size_t(from));
    sqlite3_result_int64(ctx, at == std::string_view::npos ? 0 : sqlite3_int64(at + 1));
}

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (!isNull(argv[i]))
            out.append(textOf(argv[i]));
    resultText(ctx, out);
}

// tsql_text(x, length, pad, scale, unicode [, source]): CAST/CONVERT to a
// text type. A non-Unicode target counts its length in code-page bytes.
// source is a TextSource (a float's adds its style); scale is a decimal's.
void fnText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[1]);
    const bool pad = sqlite3_value_int(argv[2]) != 0;
    const int scale = sqlite3_value_int(argv[3]);
    const bool unicode = sqlite3_value_int(argv[4]) != 0;
    const int source = argc > 5 ? sqlite3_value_int(argv[5]) : TextFromOther;
    const bool isFloat = source >= TextFromFloat && source < TextFromMoney;
    const bool isMoney = source == TextFromMoney || source == TextFromMoneyCommas;
    std::string s;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        if (isFloat)
            s = formatFloatStyle(double(sqlite3_value_int64(argv[0])), source - TextFromFloat);
        else
            s = scale > 0 ? formatDecimal(double(sqlite3_value_int64(argv[0])), scale)
                          : std::to_string(sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        if (isFloat)
            s = formatFloatStyle(sqlite3_value_double(argv[0]), source - TextFromFloat);
        else
            s = scale >= 0 ? formatDecimal(sqlite3_value_double(argv[0]), scale) : formatFloat(sqlite3_value_double(argv[0]));
        break;
    default:
        s = std::string(textOf(argv[0]));
        break;
    }
    if (source == TextFromMoneyCommas && sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        // commas every three digits to the left of the point
        const std::size_t start = s[0] == '-' ? 1 : 0;
        const std::size_t point = std::min(s.find('.'), s.size());
        for (std::size_t i = point; i > start + 3; i -= 3)
            s.insert(i - 3, 1, ',');
    }
    if (length >= 0) {
        std::size_t size = unicode ? countCodePoints(s) : codePageBytes(s);
        if (size > std::size_t(length) && source != TextFromOther) {
            // A number is never cut: an integer shows * in a char or
            // varchar, everything else fails.
            const QString type = QLatin1String(unicode ? (pad ? "nchar" : "nvarchar") : (pad ? "char" : "varchar"));
            if (source == TextFromInteger && !unicode) {
                s.assign(1, '*');
                size = 1;
            } else if (isFloat) {
                return raise(ctx, 232, QStringLiteral("Arithmetic overflow error for type %1, value = %2.")
                                           .arg(type, QString::fromStdString(formatDecimal(sqlite3_value_double(argv[0]), 6))));
            } else {
                return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                            .arg(QLatin1String(source == TextFromNumeric ? "numeric" : isMoney ? "money" : "expression"), type));
            }
        }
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

const FunctionDef kFunctions[] = {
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
    {"tsql_text", 6, fnText, true, true},
};

} // namespace

void registerTextFunctions(sqlite3 *db)
{
    registerFunctions(db, kFunctions);
    registerTextBuilders(db);
}

} // namespace data::tsql::runtime

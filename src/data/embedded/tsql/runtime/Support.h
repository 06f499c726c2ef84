#pragma once

// Shared by the runtime's function families; not part of its interface.

#include <sqlite3.h>
#include <unicode/umachine.h>

#include <QString>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace data::tsql::runtime {

// ---- registration ----

using ScalarFunction = void (*)(sqlite3_context *, int, sqlite3_value **);

struct FunctionDef {
    const char *name;
    int args; // -1: any number
    ScalarFunction fn;
    bool deterministic;
    // Also registered as name_try, for TRY_CAST and TRY_CONVERT: there the
    // server's conversion errors become NULLs (see raise()).
    bool tryTwin = false;
};

void registerFunctions(sqlite3 *db, std::span<const FunctionDef> functions);

// Each family registers its own functions (Numbers.cpp, Text.cpp ...).
void registerCollation(sqlite3 *db);
void registerNumberFunctions(sqlite3 *db);
void registerLikeFunctions(sqlite3 *db);
void registerTextFunctions(sqlite3 *db);
void registerTextBuilders(sqlite3 *db); // TextMore.cpp, for registerTextFunctions
void registerDateFunctions(sqlite3 *db);
void registerStoreFunctions(sqlite3 *db);
void registerFormatFunctions(sqlite3 *db);
void registerDateFormatFunctions(sqlite3 *db);

// ---- errors and values ----

// Fails the function with the server's error number and text; in the
// _try twin of a function the result is NULL instead.
void raise(sqlite3_context *ctx, int number, const QString &text);

inline bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

inline bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

inline std::string_view textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
}

inline QString valueText(sqlite3_value *v)
{
    const std::string_view s = textOf(v);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline void resultText(sqlite3_context *ctx, std::string_view s)
{
    // An empty view may have no data at all, which SQLite would take for NULL.
    sqlite3_result_text(ctx, s.data() ? s.data() : "", int(s.size()), SQLITE_TRANSIENT);
}

inline void resultQString(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// ---- UTF-8 ----

std::string_view rtrimBlanks(std::string_view s);
std::string_view trimBlanks(std::string_view s);
bool isAscii(std::string_view s);
// Code points of s; invalid sequences become U+FFFD.
void decode(std::string_view s, std::vector<UChar32> &out);
std::size_t countCodePoints(std::string_view s);
// Byte offset of code point index k (0-based), clamped to the end.
std::size_t offsetOf(std::string_view s, std::size_t k);
// Bytes a text takes in the client code page (double-byte for non-ASCII).
std::size_t codePageBytes(std::string_view s);
std::size_t utf16Units(std::string_view s);

// ---- numbers (Numbers.cpp) ----

enum Target {
    TargetInt = 0, TargetBigint = 1, TargetNumeric = 2, TargetFloat = 3, TargetTinyint = 4, TargetSmallint = 5,
    TargetMoney = 6
};

// The integer types by their size in bytes (1 tinyint, 2 smallint, 4 int, 8 bigint).
struct IntegerRange {
    sqlite3_int64 low, high;
    const char *name;
};
IntegerRange integerRange(int bytes);
int integerTarget(int bytes);
// Fails with the server's error for an integer out of its type's range:
// 220 for a value that came from an integer type, 8115 for others.
void raiseIntegerOverflow(sqlite3_context *ctx, int bytes, bool fromInteger, double value);

struct Number {
    bool isInt = true;
    sqlite3_int64 i = 0;
    double d = 0;
    double asDouble() const { return isInt ? double(i) : d; }
};

// A value as a number: numbers pass, text converts to the target type as
// the server converts varchar. Returns false (the server's error raised)
// when it cannot.
bool toNumber(sqlite3_context *ctx, sqlite3_value *v, int target, bool unicode, Number *out);
void resultNumber(sqlite3_context *ctx, const Number &n);
// Halves away from zero, as the server rounds decimals.
double roundHalfAway(double v, int scale);
// The significant digits of a double's shortest text that reads back as it.
int significantDigits(double v);

} // namespace data::tsql::runtime

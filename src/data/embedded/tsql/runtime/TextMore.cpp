// The text functions that build or rearrange text: REPLICATE and SPACE,
// STUFF, REVERSE, CONCAT_WS, QUOTENAME, TRANSLATE, the STRING_AGG aggregate
// and the STRING_SPLIT table.
#include "Collation.h"
#include "Support.h"
#include "../Runtime.h"

#include <QString>

#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <variant>

namespace data::tsql::runtime {

namespace {

std::int64_t integer(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_INTEGER ? sqlite3_value_int64(v) : std::int64_t(sqlite3_value_double(v));
}

void append(std::string &out, UChar32 c)
{
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, std::size_t(n));
}

// tsql_replicate(text, n [, limit]): NULL for a negative count, as SPACE
// does too; with a limit, no more copies once the result holds limit bytes.
void fnReplicate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    std::int64_t n = integer(argv[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    const std::string_view s = textOf(argv[0]);
    if (s.empty())
        n = 0;
    else if (argc > 2)
        n = std::min<std::int64_t>(n, (integer(argv[2]) + std::int64_t(s.size()) - 1) / std::int64_t(s.size()));
    if (n > 0 && s.size() > (std::size_t(1) << 30) / std::size_t(n))
        return sqlite3_result_error_toobig(ctx);
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i)
        out.append(s);
    resultText(ctx, out);
}

// tsql_stuff(text, start, length, with): NULL for a start outside the text
// or a negative length; a NULL replacement inserts nothing.
void fnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    const std::string_view s = textOf(argv[0]);
    const std::int64_t start = integer(argv[1]);
    const std::int64_t length = integer(argv[2]);
    const std::int64_t count = std::int64_t(countCodePoints(s));
    if (start < 1 || start > count || length < 0)
        return sqlite3_result_null(ctx);
    const std::size_t from = offsetOf(s, std::size_t(start - 1));
    const std::size_t to = offsetOf(s, std::size_t(std::min(count, start - 1 + length)));
    std::string out(s.substr(0, from));
    if (!isNull(argv[3]))
        out.append(textOf(argv[3]));
    out.append(s.substr(to));
    resultText(ctx, out);
}

void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::vector<UChar32> cps;
    decode(textOf(argv[0]), cps);
    std::string out;
    for (auto it = cps.rbegin(); it != cps.rend(); ++it)
        append(out, *it);
    resultText(ctx, out);
}

// tsql_concat_ws(separator, values ...): NULLs leave no trace; a NULL
// separator separates with nothing.
void fnConcatWs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const std::string_view sep = isNull(argv[0]) ? std::string_view() : textOf(argv[0]);
    std::string out;
    bool first = true;
    for (int i = 1; i < argc; ++i) {
        if (isNull(argv[i]))
            continue;
        if (!first)
            out.append(sep);
        out.append(textOf(argv[i]));
        first = false;
    }
    resultText(ctx, out);
}

// tsql_quotename(text, quote): the delimiters around, the closing one
// doubled inside; NULL past 128 characters or for another quote character.
void fnQuoteName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const std::string_view s = textOf(argv[0]);
    const std::string_view q = textOf(argv[1]);
    if (countCodePoints(s) > 128 || q.size() != 1)
        return sqlite3_result_null(ctx);
    char open = q[0], close = q[0];
    switch (q[0]) {
    case '[': case ']': open = '[', close = ']'; break;
    case '(': case ')': open = '(', close = ')'; break;
    case '<': case '>': open = '<', close = '>'; break;
    case '{': case '}': open = '{', close = '}'; break;
    case '"': case '\'': case '`': break;
    default: return sqlite3_result_null(ctx);
    }
    std::string out(1, open);
    for (char c : s) {
        out.push_back(c);
        if (c == close)
            out.push_back(c);
    }
    out.push_back(close);
    resultText(ctx, out);
}

// tsql_translate(text, characters, translations): each character found in
// the second text (as the collation matches it) becomes the one at the same
// place in the third; every character is replaced once at most.
void fnTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    std::vector<UChar32> text, from, to;
    decode(textOf(argv[0]), text);
    decode(textOf(argv[1]), from);
    decode(textOf(argv[2]), to);
    if (from.size() != to.size())
        return raise(ctx, 9828, QStringLiteral("The second and third arguments of the TRANSLATE built-in function must "
                                               "contain an equal number of characters."));
    auto fold = [](UChar32 c) { return c < 0x80 ? UChar32(c >= 'A' && c <= 'Z' ? c + 32 : c) : UChar32(QChar::toCaseFolded(char32_t(c))); };
    std::string out;
    for (UChar32 c : text) {
        UChar32 r = c;
        for (std::size_t k = 0; k < from.size(); ++k) {
            if (fold(from[k]) == fold(c)) {
                r = to[k];
                break;
            }
        }
        append(out, r);
    }
    resultText(ctx, out);
}

// ---- STRING_AGG ----

struct SortKey {
    std::variant<std::monostate, double, std::string> value; // NULL, number, text
    bool descending = false;
    bool collated = false;
};

struct AggRow {
    std::string value;
    std::vector<SortKey> keys;
};

struct AggState {
    std::vector<AggRow> rows;
    std::string separator;
    std::int64_t limit = -1;
    bool any = false;
};

int compareKeys(const SortKey &a, const SortKey &b)
{
    // NULLs sort first, numbers before text as the server has no such mix.
    if (a.value.index() != b.value.index())
        return a.value.index() < b.value.index() ? -1 : 1;
    if (const auto *x = std::get_if<double>(&a.value)) {
        const double y = std::get<double>(b.value);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<std::string>(&a.value)) {
        const std::string &y = std::get<std::string>(b.value);
        return a.collated ? collator().compare(*x, y) : x->compare(y);
    }
    return 0;
}

AggState *aggState(sqlite3_context *ctx, bool create)
{
    // A group's aggregate context holds just the pointer to its state.
    const int slotSize = int(sizeof(AggState *)); // NOLINT(bugprone-sizeof-expression): the pointer's own size
    auto **slot = static_cast<AggState **>(sqlite3_aggregate_context(ctx, create ? slotSize : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new AggState;
    return *slot;
}

// tsql_string_agg(value, separator, limit, key, flags, key, flags ...)
void stringAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    AggState *st = aggState(ctx, true);
    if (!st)
        return sqlite3_result_error_nomem(ctx);
    if (isNull(argv[0]))
        return;
    if (!st->any) {
        st->separator = isNull(argv[1]) ? std::string() : std::string(textOf(argv[1]));
        st->limit = sqlite3_value_int64(argv[2]);
        st->any = true;
    }
    AggRow row;
    row.value = std::string(textOf(argv[0]));
    for (int i = 3; i + 1 < argc; i += 2) {
        SortKey k;
        const int flags = sqlite3_value_int(argv[i + 1]);
        k.descending = (flags & 1) != 0;
        k.collated = (flags & 2) != 0;
        if (isNumeric(argv[i]))
            k.value = sqlite3_value_double(argv[i]);
        else if (!isNull(argv[i]))
            k.value = std::string(textOf(argv[i]));
        row.keys.push_back(std::move(k));
    }
    st->rows.push_back(std::move(row));
}

void stringAggFinal(sqlite3_context *ctx)
{
    std::unique_ptr<AggState> st(aggState(ctx, false));
    if (!st || st->rows.empty())
        return sqlite3_result_null(ctx);
    std::stable_sort(st->rows.begin(), st->rows.end(), [](const AggRow &a, const AggRow &b) {
        for (std::size_t i = 0; i < a.keys.size(); ++i) {
            const int c = compareKeys(a.keys[i], b.keys[i]);
            if (c != 0)
                return a.keys[i].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::string out;
    for (std::size_t i = 0; i < st->rows.size(); ++i) {
        if (i > 0)
            out.append(st->separator);
        out.append(st->rows[i].value);
    }
    if (st->limit >= 0 && std::int64_t(codePageBytes(out)) > st->limit)
        return raise(ctx, 9829, QStringLiteral("STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB "
                                               "types to avoid result truncation."));
    resultText(ctx, out);
}

// ---- STRING_SPLIT: the table tsql_split(text, separator) ----

struct SplitTable {
    sqlite3_vtab base{};
};

struct SplitCursor {
    sqlite3_vtab_cursor base{};
    std::vector<std::string> parts;
    std::size_t at = 0;
};

enum SplitColumn { ColumnValue = 0, ColumnOrdinal = 1, ColumnInput = 2, ColumnSeparator = 3 };

int splitConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **out, char **)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(value TEXT, ordinal INTEGER, input HIDDEN, separator HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *out = &(new SplitTable)->base;
    return SQLITE_OK;
}

int splitDisconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<SplitTable *>(vtab);
    return SQLITE_OK;
}

int splitBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    int input = -1, separator = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        if (c.iColumn == ColumnInput)
            input = i;
        else if (c.iColumn == ColumnSeparator)
            separator = i;
    }
    if (input < 0 || separator < 0)
        return SQLITE_CONSTRAINT;
    info->aConstraintUsage[input].argvIndex = 1;
    info->aConstraintUsage[input].omit = 1;
    info->aConstraintUsage[separator].argvIndex = 2;
    info->aConstraintUsage[separator].omit = 1;
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int splitOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    *out = &(new SplitCursor)->base;
    return SQLITE_OK;
}

int splitClose(sqlite3_vtab_cursor *cur)
{
    delete reinterpret_cast<SplitCursor *>(cur);
    return SQLITE_OK;
}

int splitFilter(sqlite3_vtab_cursor *cur, int, const char *, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<SplitCursor *>(cur);
    c->parts.clear();
    c->at = 0;
    if (argc < 2 || isNull(argv[0]) || isNull(argv[1]))
        return SQLITE_OK; // no rows
    const std::string_view s = textOf(argv[0]);
    const std::string_view sep = textOf(argv[1]);
    if (countCodePoints(sep) != 1) {
        const QByteArray msg = QByteArray(kErrorPrefix)
                               + "214:Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'.";
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", msg.constData());
        return SQLITE_ERROR;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            c->parts.emplace_back(s.substr(start));
            break;
        }
        c->parts.emplace_back(s.substr(start, at - start));
        start = at + sep.size();
    }
    return SQLITE_OK;
}

int splitNext(sqlite3_vtab_cursor *cur)
{
    ++reinterpret_cast<SplitCursor *>(cur)->at;
    return SQLITE_OK;
}

int splitEof(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<SplitCursor *>(cur);
    return c->at >= c->parts.size();
}

int splitColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int column)
{
    auto *c = reinterpret_cast<SplitCursor *>(cur);
    if (column == ColumnValue)
        resultText(ctx, c->parts[c->at]);
    else if (column == ColumnOrdinal)
        sqlite3_result_int64(ctx, sqlite3_int64(c->at + 1));
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int splitRowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<SplitCursor *>(cur)->at + 1);
    return SQLITE_OK;
}

sqlite3_module splitModule()
{
    sqlite3_module m{};
    m.xConnect = splitConnect;
    m.xBestIndex = splitBestIndex;
    m.xDisconnect = splitDisconnect;
    m.xOpen = splitOpen;
    m.xClose = splitClose;
    m.xFilter = splitFilter;
    m.xNext = splitNext;
    m.xEof = splitEof;
    m.xColumn = splitColumn;
    m.xRowid = splitRowid;
    return m;
}

const FunctionDef kFunctions[] = {
    {"tsql_replicate", 2, fnReplicate, true},
    {"tsql_replicate", 3, fnReplicate, true},
    {"tsql_stuff", 4, fnStuff, true},
    {"tsql_reverse", 1, fnReverse, true},
    {"tsql_concat_ws", -1, fnConcatWs, true},
    {"tsql_quotename", 2, fnQuoteName, true},
    {"tsql_translate", 3, fnTranslate, true},
};

} // namespace

void registerTextBuilders(sqlite3 *db)
{
    registerFunctions(db, kFunctions);
    sqlite3_create_function_v2(db, "tsql_string_agg", -1, SQLITE_UTF8, nullptr, nullptr, stringAggStep, stringAggFinal,
                               nullptr);
    // An eponymous table: "FROM tsql_split(text, separator)" needs no CREATE.
    static const sqlite3_module module = splitModule();
    sqlite3_create_module_v2(db, "tsql_split", &module, nullptr, nullptr);
}

} // namespace data::tsql::runtime

// The collation TSQL_CI.
#include "Collation.h"

#include "Support.h"
#include "../Runtime.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace data::tsql::runtime {

namespace {

void appendUtf8(std::string &out, UChar32 c)
{
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, std::size_t(n));
}

} // namespace

Collator::Collator(const CollationSpec &collation, bool codePage) : m_spec(collation)
{
    const bool chinese = collation.family == CollationSpec::Family::ChineseTaiwanStroke;
    if (codePage && (collation.binary || !chinese))
        m_codePage = chinese ? "windows-950-2000" : "ibm-5348_P100-1997"; // code pages 950 and 1252
    if (collation.binary)
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_icu = ucol_open(chinese ? "zh_Hant_TW@collation=stroke" : "en", &status);
    if (U_FAILURE(status) || !m_icu) {
        status = U_ZERO_ERROR;
        m_icu = ucol_open("", &status);
    }
    if (!m_icu)
        return;
    ucol_setStrength(m_icu, collation.accentSensitive ? UCOL_SECONDARY : UCOL_PRIMARY);
    if (collation.caseSensitive)
        ucol_setAttribute(m_icu, UCOL_CASE_LEVEL, UCOL_ON, &status);
    // The Chinese tailoring puts Han before Latin; the server's stroke
    // collations keep Latin letters and digits first.
    const int32_t none[] = {UCOL_REORDER_CODE_NONE};
    ucol_setReorderCodes(m_icu, none, 1, &status);
    buildRanks();
    // Case sensitivity is a level of its own after the others, so ASCII
    // strings cannot be ordered character by character then.
    m_fastStrings = !collation.caseSensitive && !m_codePage;
}

Collator::~Collator()
{
    if (m_icu)
        ucol_close(m_icu);
}

void Collator::buildRanks()
{
    std::vector<char> chars;
    for (int c = 1; c < 128; ++c) {
        const char base[2] = {'a', 0};
        const char pair[3] = {'a', char(c), 0};
        UErrorCode st = U_ZERO_ERROR;
        // A character that vanishes in comparison cannot be ranked.
        if (ucol_strcollUTF8(m_icu, pair, 2, base, 1, &st) == UCOL_EQUAL)
            continue;
        chars.push_back(char(c));
    }
    std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) {
        UErrorCode st = U_ZERO_ERROR;
        return ucol_strcollUTF8(m_icu, &a, 1, &b, 1, &st) == UCOL_LESS;
    });
    std::uint16_t r = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        UErrorCode st = U_ZERO_ERROR;
        if (i == 0 || ucol_strcollUTF8(m_icu, &chars[i - 1], 1, &chars[i], 1, &st) != UCOL_EQUAL)
            ++r;
        m_rank[static_cast<unsigned char>(chars[i])] = r;
    }
    std::copy(m_rank.begin(), m_rank.end(), m_fast.begin());
    m_printableRanked = true;
    for (int c = 0x20; c <= 0x7E; ++c)
        m_printableRanked = m_printableRanked && m_rank[std::size_t(c)] != 0;
}

namespace {

// Blanks at the end do not count; a key rarely has any, so the test of the
// last byte is all most calls pay.
inline std::string_view withoutTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

inline std::uint64_t load8(const unsigned char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// True when all eight bytes of w are printable ASCII (0x20 to 0x7E). A
// false "no" only sends the caller to the byte loop.
inline bool printableAscii(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const std::uint64_t below = (w - ones * 0x20) & ~w & highs;           // a byte under 0x20
    const std::uint64_t above = ((w + ones * (0x7F - 0x7E)) | w) & highs; // a byte over 0x7E
    return (below | above) == 0;
}

} // namespace

int Collator::compare(std::string_view a, std::string_view b) const
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (!m_fastStrings)
        return compareOther(a, b);
    // Fast path: both ASCII and every character ranked. m_fast is 0 for
    // every byte that leaves it (unranked ASCII and all of UTF-8's lead and
    // continuation bytes), so one load a byte decides.
    const std::size_t n = std::min(a.size(), b.size());
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    std::size_t i = 0;
    // Keys share long prefixes: skip equal printable ASCII eight bytes at a
    // time, up to the first byte that differs.
    if (m_printableRanked && std::endian::native == std::endian::little && n >= 8) {
        for (;;) {
            // The last window of a key overlaps the one before it: the bytes
            // it sees again are equal and printable already.
            const std::size_t at = std::min(i, n - 8);
            const std::uint64_t wa = load8(pa + at);
            if (!printableAscii(wa))
                break;
            if (const std::uint64_t diff = wa ^ load8(pb + at)) {
                i = at + std::size_t(std::countr_zero(diff) >> 3); // little-endian: the first differing byte
                break;
            }
            i = at + 8;
            if (i >= n)
                break;
        }
    }
    for (; i < n; ++i) {
        const std::uint16_t ra = m_fast[pa[i]];
        if (pa[i] == pb[i]) { // the same byte ranks the same
            if (!ra)
                return compareIcu(a, b);
            continue;
        }
        const std::uint16_t rb = m_fast[pb[i]];
        if (!ra || !rb)
            return compareIcu(a, b);
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    // One is a prefix of the other: the rest of the longer one decides,
    // if it holds only ranked ASCII.
    const std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
    for (unsigned char c : rest)
        if (!m_fast[c])
            return compareIcu(a, b);
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The collations without the ASCII shortcut.
int Collator::compareOther(std::string_view a, std::string_view b) const
{
    if (m_spec.binary) {
        if (m_codePage) {
            const int r = toCodePage(a).compare(toCodePage(b));
            if (r != 0)
                return r < 0 ? -1 : 1;
            // Characters no code page holds (never on the server) still
            // differ, so that equal means equal.
        }
        const int r = a.compare(b); // UTF-8 sorts as its code points
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
    if (m_codePage)
        return compareIcu(throughCodePage(a), throughCodePage(b));
    return compareIcu(a, b);
}

int Collator::compareIcu(std::string_view a, std::string_view b) const
{
    a = rtrimBlanks(a);
    b = rtrimBlanks(b);
    if (!m_icu)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    UErrorCode st = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(m_icu, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &st);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

bool Collator::sameChar(UChar32 a, UChar32 b) const
{
    if (a == b)
        return true;
    if (m_spec.binary)
        return false;
    if (a < 128 && b < 128 && !m_codePage)
        return m_rank[std::size_t(a)] && m_rank[std::size_t(a)] == m_rank[std::size_t(b)];
    if (!m_spec.caseSensitive && u_foldCase(a, U_FOLD_CASE_DEFAULT) == u_foldCase(b, U_FOLD_CASE_DEFAULT))
        return true;
    return compareChars(a, b) == 0;
}

int Collator::compareChars(UChar32 a, UChar32 b) const
{
    if (m_spec.binary || m_codePage) {
        std::string ua, ub;
        appendUtf8(ua, a);
        appendUtf8(ub, b);
        return compare(ua, ub);
    }
    if (a < 128 && b < 128 && m_rank[std::size_t(a)] && m_rank[std::size_t(b)])
        return m_rank[std::size_t(a)] < m_rank[std::size_t(b)] ? -1 : (m_rank[std::size_t(a)] == m_rank[std::size_t(b)] ? 0 : 1);
    UChar ua[2], ub[2];
    int32_t la = 0, lb = 0;
    U16_APPEND_UNSAFE(ua, la, a);
    U16_APPEND_UNSAFE(ub, lb, b);
    const UCollationResult r = m_icu ? ucol_strcoll(m_icu, ua, la, ub, lb)
                                     : (a < b ? UCOL_LESS : a == b ? UCOL_EQUAL : UCOL_GREATER);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

namespace {

// A converter for each code page and thread: ICU's converters keep state.
UConverter *converter(const char *name)
{
    struct Converters {
        std::vector<std::pair<const char *, UConverter *>> open;
        ~Converters()
        {
            for (auto &[n, c] : open)
                ucnv_close(c);
        }
    };
    thread_local Converters converters;
    for (auto &[n, c] : converters.open)
        if (n == name)
            return c;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *c = ucnv_open(name, &status);
    if (U_FAILURE(status) || !c)
        return nullptr;
    // What the code page cannot hold becomes '?', as the server stores it;
    // best-fit mappings apply where the code page has them.
    ucnv_setSubstChars(c, "?", 1, &status);
    ucnv_setFallback(c, true);
    converters.open.emplace_back(name, c);
    return c;
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), &length, utf8.data(),
                         int32_t(utf8.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return out;
}

} // namespace

std::string Collator::toCodePage(std::string_view utf8) const
{
    UConverter *c = converter(m_codePage);
    if (!c)
        return std::string(utf8);
    const std::u16string wide = toUtf16(utf8);
    std::string out(wide.size() * 2 + 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c, out.data(), int32_t(out.size()), reinterpret_cast<const UChar *>(wide.data()),
                                      int32_t(wide.size()), &status);
    out.resize(U_SUCCESS(status) ? std::size_t(n) : 0);
    return out;
}

std::string Collator::throughCodePage(std::string_view utf8) const
{
    UConverter *c = converter(m_codePage);
    if (!c)
        return std::string(utf8);
    const std::string bytes = toCodePage(utf8);
    std::u16string wide(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(wide.data()), int32_t(wide.size()), bytes.data(),
                                    int32_t(bytes.size()), &status);
    std::string out(std::size_t(std::max(n, 0)) * 3 + 1, '\0');
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar *>(wide.data()), n, &status);
    out.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return out;
}

const Collator &collator()
{
    // Never destroyed: a connection on another thread (the background build
    // of the collated indexes) may still compare while the program exits.
    static const Collator *const instance = new Collator(CollationSpec{}, false);
    return *instance;
}

const Collator &collator(int id, bool codePage)
{
    if (id == kDefaultCollation)
        return collator();
    static std::array<std::once_flag, 2 * kCollationCount> once;
    static std::array<std::unique_ptr<Collator>, 2 * kCollationCount> instances;
    const std::size_t slot = std::size_t(id) * 2 + (codePage ? 1 : 0);
    std::call_once(once[slot], [&] { instances[slot] = std::make_unique<Collator>(collationSpec(id), codePage); });
    return *instances[slot];
}

namespace {

// The collator comes as the collation's context: no guard of a static on
// every one of the many calls a sort or an index search makes.
int collationCallback(void *context, int la, const void *a, int lb, const void *b)
{
    return static_cast<const Collator *>(context)->compare(
        std::string_view(static_cast<const char *>(a), std::size_t(la)),
        std::string_view(static_cast<const char *>(b), std::size_t(lb)));
}

// The other collations are made on their first comparison.
struct Variant {
    int id;
    bool codePage;
};

int variantCallback(void *context, int la, const void *a, int lb, const void *b)
{
    const auto *v = static_cast<const Variant *>(context);
    return collator(v->id, v->codePage)
        .compare(std::string_view(static_cast<const char *>(a), std::size_t(la)),
                 std::string_view(static_cast<const char *>(b), std::size_t(lb)));
}

} // namespace

void registerCollation(sqlite3 *db)
{
    // Built before the first query, with its ASCII ranks.
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, const_cast<Collator *>(&collator()), collationCallback,
                                nullptr);
    static const auto variants = [] {
        std::array<Variant, 2 * kCollationCount> v{};
        for (int id = 0; id < kCollationCount; ++id) {
            v[std::size_t(id) * 2] = {id, false};
            v[std::size_t(id) * 2 + 1] = {id, true};
        }
        return v;
    }();
    for (const Variant &v : variants) {
        if (v.id == kDefaultCollation || (v.codePage && !comparesCodePage(v.id)))
            continue;
        sqlite3_create_collation_v2(db, sqliteCollation(v.id, v.codePage).constData(), SQLITE_UTF8,
                                    const_cast<Variant *>(&v), variantCallback, nullptr);
    }
}

} // namespace data::tsql::runtime

namespace data::tsql {

int compareText(std::string_view a, std::string_view b)
{
    return runtime::collator().compare(a, b);
}

int compareTextIcu(std::string_view a, std::string_view b)
{
    return runtime::collator().compareIcu(a, b);
}

} // namespace data::tsql

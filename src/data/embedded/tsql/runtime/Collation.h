#pragma once

#include "../Collations.h"

#include <unicode/ucol.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace data::tsql::runtime {

// A text comparison of the server: trailing blanks ignored; case and
// accents as the collation says, through ICU (Chinese in stroke order);
// binary ones by code point, or by code-page bytes for non-Unicode values.
// The databases' own collation takes a shortcut for ASCII text whose order
// matches ICU's.
class Collator {
public:
    Collator(const CollationSpec &collation, bool codePage);
    ~Collator();
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    int compare(std::string_view a, std::string_view b) const;
    int compareIcu(std::string_view a, std::string_view b) const;
    // One character against another, as LIKE matches them.
    bool sameChar(UChar32 a, UChar32 b) const;
    int compareChars(UChar32 a, UChar32 b) const;

private:
    void buildRanks();
    int compareOther(std::string_view a, std::string_view b) const;
    // The text in the collation's code page, and that back in UTF-8.
    std::string toCodePage(std::string_view utf8) const;
    std::string throughCodePage(std::string_view utf8) const;

    CollationSpec m_spec;
    const char *m_codePage = nullptr; // ICU converter name, for non-Unicode values
    bool m_fastStrings = false;
    UCollator *m_icu = nullptr;
    // Rank of each ASCII character at the collator's strength; 0 marks a
    // character the shortcut does not handle (ignorable ones).
    std::array<std::uint16_t, 128> m_rank{};
    std::array<std::uint16_t, 256> m_fast{}; // rank by byte; 0 from 0x80 up
    bool m_printableRanked = false;          // every byte from 0x20 to 0x7E has a rank
};

// The databases' own collation (Chinese_Taiwan_Stroke_CI_AS). One collator
// for the process: ICU's compare functions are safe to call from several
// threads on a collator nobody modifies.
const Collator &collator();
// A collation of the table in Collations.h; codePage for non-Unicode values.
const Collator &collator(int id, bool codePage);

} // namespace data::tsql::runtime

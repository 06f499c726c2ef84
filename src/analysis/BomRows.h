#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace data {
class ResultSet;
}

namespace analysis {

// KVTMC's data of an item; `found` is false when it has no row.
struct ItemData {
    bool found = false;
    QString number; // MC001 as stored
    QString name, size, unit;
    std::optional<QString> bonded; // MC006, null kept apart from ""
};

// Bonded as the detail page's check box reads the flag: "Y" without regard to case.
bool isBonded(const std::optional<QString> &flag);
bool isBondedFlag(std::string_view utf8);

// The result of an explosion or where-used statement, read once and kept
// whole: texts stay in the result's own storage and are made into QStrings
// only when asked for, so a tree of tens of thousands of nodes costs little
// more than its rows.
//
// A header is one row of KVTMF, so every line that belongs to it, and every
// line whose component it is the header in force of, carries its MF001 and
// MF008 byte for byte the same: headers are matched by those bytes and
// numbered, and no comparison of the client's own decides what matches.
class BomRows {
public:
    struct Header {
        int row = -1;     // a result row carrying its key
        bool owner = false; // the row is one of its own lines (or the item's): MF001..MF008 are its
        int itemColumn = -1, dateColumn = -1; // where on that row its key is
        double batch = 1; // the divisor: MF002, or 1 when it is zero, empty or no number
        bool batchAsOne = false;
    };
    struct Line {
        int row = -1;
        int owner = -1;   // the header it belongs to
        int sub = -1;     // the component's header in force; -1 when none
        std::optional<double> actual, applied; // MG003, MG005; none when not a number
        bool componentHasHeader = false;       // explosion: headers, none in force
        bool target = false;                   // where-used: the component is the item asked about
        bool itemFound = false;                // the row's KVTMC columns are there
    };

    // Takes the result of one of the analysis statements. Throws
    // std::runtime_error when it lacks a column the statements give.
    explicit BomRows(std::unique_ptr<data::ResultSet> result);
    ~BomRows();
    BomRows(const BomRows &) = delete;
    BomRows &operator=(const BomRows &) = delete;

    // The item asked about.
    int itemHeader() const { return m_itemHeader; } // its header in force; -1 when none
    ItemData item() const;
    bool itemHasHeader() const { return m_itemHasHeader; } // some header, whatever its date
    bool itemIsUsed() const { return m_itemIsUsed; }       // some line names it (where-used)

    const std::vector<Header> &headers() const { return m_headers; }
    const std::vector<Line> &lines() const { return m_lines; }
    // A header's lines, by component (MG002 without regard to ASCII case,
    // then as stored).
    const std::vector<int> &linesOf(int header) const { return m_linesOf[std::size_t(header)]; }
    // The lines whose component has this header in force.
    const std::vector<int> &usesOf(int header) const { return m_usesOf[std::size_t(header)]; }
    const std::vector<int> &targetLines() const { return m_targetLines; }

    // Texts of a header: MF001, MF008, MF003, MF002 as read (the last two
    // empty for a header of which no line is in force).
    QString headerItem(int header) const;
    QString headerDate(int header) const;
    QString headerVersion(int header) const;
    QString headerBatch(int header) const;
    // Texts of a line: MG002, MG006, MG007; its KVTMC data (explosion: the
    // component's; where-used: the owner's main item's).
    QString component(int line) const;
    QString from(int line) const;
    QString until(int line) const;
    ItemData lineItem(int line) const;

    // The bytes of one cell (empty for null), for whoever writes rows out.
    enum Column { MF001, MF002, MF003, MF008, MG002, MG006, MG007, MC001, MC002, MC003, MC004, MC006, ColumnCount };
    std::string_view bytes(int row, Column column) const;
    bool isNull(int row, Column column) const;

private:
    QString text(int row, Column column) const;
    ItemData itemAt(int row) const;

    std::unique_ptr<data::ResultSet> m_result;
    int m_columns[ColumnCount];
    int m_itemHeader = -1;
    int m_itemRow = -1;
    bool m_itemHasHeader = false;
    bool m_itemIsUsed = false;
    std::vector<Header> m_headers;
    std::vector<Line> m_lines;
    std::vector<std::vector<int>> m_linesOf, m_usesOf;
    std::vector<int> m_targetLines;
};

} // namespace analysis

#pragma once

// The fixed demo content, row by row. Tests refer to these tables, so every
// row that stands for a particular case is named here; tests/fixtures/
// DEMO_DATA.md lists the same cases for readers.
//
// Companies (RNQSYS.RNQMB), stored in code order (the order the server
// returns them without ORDER BY):
//   "A01   "  鴻翔電子       code of company A01 stored with three trailing blanks
//   "A02"     鴻翔電子       shares A01's short name; A01's row comes first; no database
//   "B02"     大同精密       no database
//   "Vostra"  沃斯特's 國際  short name with an apostrophe; database Vostra
//
// Field descriptions (RNQSYS.ADMMD): twelve rows for MD001 = "KVTMF,KVTMC",
// some codes with blanks around them; rows of sets "KVTMF" and "KVTMG" that
// the search dialog must not list.
//
// Company A01 (A01.sqlite), headers by main item and effective date:
//   HXT-R4415 / 20050401  exactly three lines (MD006 Y, N, y); MF004 "20050315"; MF007 1
//   HXT-R4415 / 20050928  four lines (MD006 N, "", null, N); MF007 2
//   MX-12'A   / 20050601  apostrophe in the main item; two lines, one component O'RING-08; MF007 3
//   "P-100   "/ 20050701  main item stored with three trailing blanks (lines and
//                         item say "P-100"); a line's component stored "M-2001  "; MF007 4
//   "P-105\t" / 20050715  main item padded with a tab in KVTMF, KVTMC and KVTMG alike,
//                         so the trimmed key "P-105" does not find it; MF007 1
//   P-110     / 20050801  three lines, one of them (X-9999) without a KVTMC row; MF007 2
//   P-120     / 20050815  main item's MC006 is empty; MF007 3
//   P-130     / 20050901  no lines; main item's MC006 is null; MF007 1
//   p-150     / 20051001  lower-case main item; MF007 null
//   P-200     / 20051015  starts with P-2, not P-1; MF007 empty
//   Q-900     / 20050905  main item without a KVTMC row (has lines); MF007 2
//   A-200     / 20051101  MF004 "2005/11/01" (not eight digits); MF007 1
//   8800-01   / 20051115  sorts before "A"; MF007 3
//   Main items' MC006: HXT-R4415 Y, MX-12'A Y, P-100 N, P-105 y, P-110 n,
//   P-120 "", P-130 null.
//
// Company Vostra (Vostra.sqlite): different items and headers, among them
// one header of HXT-R4415 (20060110) with two lines, so a test can tell
// which company answered.

namespace demo {

struct CompanyRow {
    const char *MB001, *MB002, *MB003;
};

struct FieldDescriptionRow {
    const char *MD001, *MD002, *MD003, *MD004;
};

// nullptr stands for a database null.
struct ItemRow {
    const char *MC001, *MC002, *MC003, *MC004, *MC005, *MC006;
};

struct HeaderRow {
    const char *MF001, *MF002, *MF003, *MF004, *MF005, *MF006, *MF007, *MF008;
};

struct LineRow {
    const char *MG001, *MG002, *MG003, *MG004, *MG005, *MG006, *MG007, *MG008, *MG009;
};

template <typename Row>
struct Table {
    const Row *rows;
    int count;
    const Row *begin() const { return rows; }
    const Row *end() const { return rows + count; }
};

template <typename Row, int N>
constexpr Table<Row> table(const Row (&rows)[N])
{
    return {rows, N};
}

inline constexpr CompanyRow Companies[] = {
    {"A01   ", "鴻翔電子", "鴻翔電子股份有限公司"},
    {"A02", "鴻翔電子", "鴻翔電子股份有限公司台南分公司"},
    {"B02", "大同精密", "大同精密工業股份有限公司"},
    {"Vostra", "沃斯特's 國際", "沃斯特國際貿易有限公司"},
};

// The key the search dialog asks for.
inline constexpr const char *SearchFieldSet = "KVTMF,KVTMC";

inline constexpr FieldDescriptionRow FieldDescriptions[] = {
    {"KVTMF,KVTMC", "01", "MF001", "主件品號"},
    {"KVTMF,KVTMC", "02", " MF008 ", "生效日期"},
    {"KVTMF,KVTMC", "03", "MC002", "品名"},
    {"KVTMF,KVTMC", "04", "MC003  ", "規格"},
    {"KVTMF,KVTMC", "05", "MC004", "單位"},
    {"KVTMF,KVTMC", "06", "  MF002", "標準批量"},
    {"KVTMF,KVTMC", "07", "MF003", "版次"},
    {"KVTMF,KVTMC", "08", "MF004", "使用日期"},
    {"KVTMF,KVTMC", "09", "MF005", "核準文號"},
    {"KVTMF,KVTMC", "10", "MC006", "保稅品"},
    {"KVTMF,KVTMC", "11", "MF006", "備註"},
    {"KVTMF,KVTMC", "12", "MF007", "資料來源"},
    {"KVTMF", "01", "MF001", "主件品號"},
    {"KVTMG", "01", "MG002", "元件品號"},
    {"KVTMG", "02", "MG003", "實用數量"},
};

// Company A01 ------------------------------------------------------------

inline constexpr ItemRow A01Items[] = {
    // main items
    {"HXT-R4415", "無線寬頻路由器", "AC1200 雙頻 4埠", "台", "M", "Y"},
    {"MX-12'A", "電源供應器", "12V 5A 60W", "個", "M", "Y"},
    {"P-100", "工業主機板", "ATX B85 晶片組", "片", "M", "N"},
    {"P-105\t", "散熱模組", "塔式 4熱管", "組", "M", "y"},
    {"P-110", "電腦機殼", "中塔 ATX 黑色", "個", "M", "n"},
    {"P-120", "網路交換器", "8埠 Gigabit", "台", "M", ""},
    {"P-130", "電源延長線", "6座 3孔 1.8M", "條", "M", nullptr},
    {"p-150", "電源線", "110V 3P 1.5M", "條", "M", "Y"},
    {"P-200", "液晶顯示器", "24吋 IPS", "台", "M", "Y"},
    {"A-200", "無線鍵盤", "2.4GHz 中文注音", "組", "M", "N"},
    {"8800-01", "光學滑鼠", "USB 1600dpi", "個", "M", "Y"},
    // components
    {"M-1001", "印刷電路板", "FR-4 四層板", "片", "P", "Y"},
    {"M-1002", "電解電容", "1000uF 16V", "個", "P", "N"},
    {"M-1003", "晶片電阻", "0603 10KΩ", "個", "P", "y"},
    {"M-1004", "電源變壓器", "EI-41 110V", "個", "P", "n"},
    {"M-1005", "塑膠外殼", "ABS 黑色", "個", "P", ""},
    {"M-1006", "包裝紙箱", "五層瓦楞 A3", "個", "P", nullptr},
    {"M-1007", "銅螺絲", "M3x8 鍍鎳", "支", "P", "Y"},
    {"M-2001", "鋁散熱片", "鋁擠型 40x40", "片", "P", "Y"},
    {"O'RING-08", "O型環", "內徑8mm 矽膠", "個", "P", "Y"},
    {"S-3001", "雙頻天線", "5dBi SMA", "支", "S", "N"},
};

inline constexpr HeaderRow A01Headers[] = {
    {"HXT-R4415", "100", "01", "20050315", "經(94)保字第0012號", "初版", "1", "20050401"},
    {"HXT-R4415", "100", "02", "20050910", "經(94)保字第0157號", "變更天線規格", "2", "20050928"},
    {"MX-12'A", "50", "01", "20050520", "經(94)保字第0088號", "外銷歐洲", "3", "20050601"},
    {"P-100   ", "20", "03", "20050625", "經(94)保字第0101號", "來源代碼4", "4", "20050701"},
    {"P-105\t", "30", "01", "20050710", "經(94)保字第0110號", "品號含定位字元", "1", "20050715"},
    {"P-110", "10", "01", "20050725", "經(94)保字第0121號", "含無主檔元件", "2", "20050801"},
    {"P-120", "40", "02", "20050810", "經(94)保字第0130號", "", "3", "20050815"},
    {"P-130", "200", "01", "20050825", "經(94)保字第0142號", "尚無元件", "1", "20050901"},
    {"p-150", "500", "01", "20050920", "經(94)保字第0166號", "小寫品號", nullptr, "20051001"},
    {"P-200", "25", "01", "20051005", "經(94)保字第0170號", "", "", "20051015"},
    {"Q-900", "60", "01", "20050830", "經(94)保字第0150號", "主件無品號資料", "2", "20050905"},
    {"A-200", "80", "01", "2005/11/01", "經(94)保字第0181號", "", "1", "20051101"},
    {"8800-01", "120", "01", "20051110", "經(94)保字第0190號", "", "3", "20051115"},
};

inline constexpr LineRow A01Lines[] = {
    // HXT-R4415 / 20050401: exactly three lines
    {"HXT-R4415", "M-1001", "1", "0.02", "1.02", "20050401", "99991231", "主板", "20050401"},
    {"HXT-R4415", "M-1002", "12", "0.24", "12.24", "20050401", "99991231", "", "20050401"},
    {"HXT-R4415", "M-1003", "48", "0.96", "48.96", "20050401", "99991231", "", "20050401"},
    // HXT-R4415 / 20050928
    {"HXT-R4415", "M-1002", "12", "0.24", "12.24", "20050928", "99991231", "", "20050928"},
    {"HXT-R4415", "M-1005", "1", "0", "1", "20050928", "99991231", "上蓋", "20050928"},
    {"HXT-R4415", "M-1006", "1", "0", "1", "20050928", "99991231", "外箱", "20050928"},
    {"HXT-R4415", "S-3001", "2", "0.04", "2.04", "20050928", "20061231", "新天線", "20050928"},
    // MX-12'A / 20050601
    {"MX-12'A", "M-1004", "1", "0.01", "1.01", "20050601", "99991231", "", "20050601"},
    {"MX-12'A", "O'RING-08", "4", "0.08", "4.08", "20050601", "99991231", "防水", "20050601"},
    // "P-100   " / 20050701: the lines name the item without the blanks
    {"P-100", "M-1001", "1", "0.01", "1.01", "20050701", "99991231", "", "20050701"},
    {"P-100", "M-1002", "6", "0.12", "6.12", "20050701", "99991231", "", "20050701"},
    {"P-100", "M-2001  ", "2", "0", "2", "20050701", "99991231", "元件品號含空白", "20050701"},
    // "P-105\t" / 20050715
    {"P-105\t", "M-2001", "1", "0", "1", "20050715", "99991231", "", "20050715"},
    {"P-105\t", "M-1007", "4", "0.1", "4.1", "20050715", "99991231", "", "20050715"},
    // P-110 / 20050801: X-9999 has no KVTMC row
    {"P-110", "M-1005", "1", "0", "1", "20050801", "99991231", "", "20050801"},
    {"P-110", "M-1007", "8", "0.16", "8.16", "20050801", "99991231", "", "20050801"},
    {"P-110", "X-9999", "1", "0", "1", "20050801", "99991231", "無主檔", "20050801"},
    // P-120 / 20050815
    {"P-120", "M-1003", "16", "0.32", "16.32", "20050815", "99991231", "", "20050815"},
    {"P-120", "M-1004", "1", "0.01", "1.01", "20050815", "99991231", "", "20050815"},
    // p-150 / 20051001
    {"p-150", "M-1006", "1", "0", "1", "20051001", "99991231", "", "20051001"},
    // P-200 / 20051015
    {"P-200", "M-1001", "1", "0.01", "1.01", "20051015", "99991231", "", "20051015"},
    {"P-200", "M-1005", "1", "0", "1", "20051015", "99991231", "", "20051015"},
    // Q-900 / 20050905 (its header has no item row)
    {"Q-900", "M-1001", "2", "0.04", "2.04", "20050905", "99991231", "", "20050905"},
    // A-200 / 20051101
    {"A-200", "M-1005", "1", "0", "1", "20051101", "99991231", "", "20051101"},
    {"A-200", "M-1003", "20", "0.4", "20.4", "20051101", "99991231", "", "20051101"},
    // 8800-01 / 20051115
    {"8800-01", "M-1001", "1", "0.01", "1.01", "20051115", "99991231", "", "20051115"},
};

// Company Vostra ----------------------------------------------------------

inline constexpr ItemRow VostraItems[] = {
    {"HXT-R4415", "無線寬頻路由器(外銷版)", "AC1200 歐規插頭", "台", "M", "Y"},
    {"VT-5001", "藍牙耳機", "V5.0 入耳式", "副", "M", "Y"},
    {"VT-5002", "行動電源", "10000mAh 雙輸出", "個", "M", "N"},
    {"VC-01", "鋰聚合物電池", "3.7V 500mAh", "個", "P", "Y"},
    {"VC-02", "藍牙模組", "CSR8635", "片", "P", "Y"},
    {"VC-03", "矽膠耳塞", "S/M/L 三件組", "組", "P", "N"},
    {"VC-04", "USB 充電線", "Type-C 1M", "條", "P", "y"},
};

inline constexpr HeaderRow VostraHeaders[] = {
    {"HXT-R4415", "300", "01", "20051220", "經(95)保字第0003號", "外銷版", "3", "20060110"},
    {"VT-5001", "1000", "01", "20060115", "經(95)保字第0011號", "", "1", "20060201"},
    {"VT-5002", "500", "02", "20060220", "經(95)保字第0024號", "改版", "2", "20060301"},
};

inline constexpr LineRow VostraLines[] = {
    {"HXT-R4415", "VC-02", "1", "0.01", "1.01", "20060110", "99991231", "", "20060110"},
    {"HXT-R4415", "VC-04", "1", "0", "1", "20060110", "99991231", "附件", "20060110"},
    {"VT-5001", "VC-01", "1", "0.02", "1.02", "20060201", "99991231", "", "20060201"},
    {"VT-5001", "VC-02", "1", "0.01", "1.01", "20060201", "99991231", "", "20060201"},
    {"VT-5001", "VC-03", "1", "0", "1", "20060201", "99991231", "", "20060201"},
    {"VT-5002", "VC-01", "4", "0.08", "4.08", "20060301", "99991231", "", "20060301"},
    {"VT-5002", "VC-04", "1", "0", "1", "20060301", "99991231", "", "20060301"},
};

} // namespace demo

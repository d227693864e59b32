/*
 * Checks what open_source makes of raw bytes and a file name: either an opened source holding
 * sheets of text cells, or a refusal with a fixed code and message. CSV cases pass their text
 * straight in. Workbook cases are built in memory, either through the xlsx writer or, where the
 * exact stored form or the order of the parts matters, from handwritten XML zipped into a package.
 * The grid tests then read cells back by position, or compare whole sheets with one opened from a
 * plainer form of the same data. Each test builds its own input, so they can run in any order.
 */
#include "ledvik/ledger_source/mapping/source_opening.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Bytes;
using testing::to_bytes;
using testing::xlsx_bytes;

// Two records of three fields, 41 bytes in all. The trailing zeros of 10.00 show whether CSV text
// is left as written.
constexpr std::string_view kCommaText = "Date,Account,Debit\n2024-01-31,4000,10.00\n";

// Both positions count from zero and only two cells are written, yet the grid is the full
// rectangle between them. A call with (15624, 511) therefore stands for 15,625 rows by 512
// columns, exactly 8,000,000 cells, without the cost of writing them.
Bytes corner_workbook(std::uint32_t last_row, std::uint16_t last_column) {
  return xlsx_bytes([&](lxw_workbook* workbook) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "GL");
    worksheet_write_string(sheet, 0, 0, "Date", nullptr);
    worksheet_write_number(sheet, last_row, last_column, 1, nullptr);
  });
}

// One refused input. The name only labels a failure, the bytes and file name go to open_source,
// and both the code and the whole message must match to the letter.
struct Refusal {
  std::string name;
  Bytes bytes;
  std::string file_name;
  std::string code;
  std::string message;
};

TEST(SourceOpening, RefusesWithTheFixedCodesAndMessages) {
  const std::string unsupported =
      "This workbook format is not supported. Export a native .xlsx or OLE .xls workbook.";
  const std::string read_failed =
      "The source could not be read. Please choose an Excel file (.xlsx or .xls) or UTF-8 comma CSV (.csv) and try "
      "again.";
  const std::string limit =
      "This workbook exceeds the import resource limits. Export a narrower report with the same complete accounting "
      "scope; no rows have been imported.";
  Bytes raw_legacy{0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00};
  Bytes ole_header{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
  Bytes utf16{0xFF, 0xFE, 'a', 0, ',', 0, 'b', 0};
  const std::vector<Refusal> table = {
      {"comma text named .txt", to_bytes(kCommaText), "ledger.txt", "WORKBOOK_UNSUPPORTED", unsupported},
      {"a name that is only .csv", to_bytes(kCommaText), ".csv", "WORKBOOK_UNSUPPORTED", unsupported},
      {"an empty file not named csv", {}, "ledger.xlsx", "WORKBOOK_UNSUPPORTED", unsupported},
      {"an empty csv", {}, "ledger.csv", "CSV_MALFORMED",
       "CSV quoting or record endings are malformed at record 1, physical line 1. Use literal comma CSV with LF or "
       "CRLF endings; no text was repaired."},
      {"a quote left open", to_bytes("a,b\n\"c,d\n"), "ledger.csv", "CSV_MALFORMED",
       "CSV quoting or record endings are malformed at record 2, physical line 3. Use literal comma CSV with LF or "
       "CRLF endings; no text was repaired."},
      {"UTF-16 text", utf16, "ledger.csv", "CSV_ENCODING_UNSUPPORTED",
       "CSV input must be UTF-8, optionally with a UTF-8 BOM. UTF-16, invalid UTF-8 and NUL bytes are unsupported; "
       "no text was repaired."},
      {"more than 512 fields", to_bytes(std::string(513, ',') + "\n"), "ledger.csv", "WORKBOOK_RESOURCE_LIMIT",
       "CSV exceeds the existing source byte, record, column or rectangular grid-cell limits. No records were "
       "imported or truncated."},
      {"a heading and 300,000 postings", to_bytes([] {
         // The heading counts as a record, so 300,000 postings make 300,001 records, one more than
         // can be read.
         std::string text = "Date,Amount\n";
         for (int i = 0; i < 300'000; ++i) text += "2025-03-01,1\n";
         return text;
       }()),
       "ledger.csv", "WORKBOOK_RESOURCE_LIMIT",
       "The CSV holds 300,001 records; at most 300,000 can be read. No records were imported or truncated."},
      {"tab separated", to_bytes("a\tb\nc\td\n"), "ledger.csv", "CSV_DELIMITER_UNSUPPORTED",
       "This stage supports comma-separated CSV with more than one field. Tab, semicolon and single-column text "
       "remain unsupported; no delimiter was guessed."},
      {"a raw legacy stream", raw_legacy, "old.xls", "RAW_LEGACY_BIFF_UNSUPPORTED",
       "This older .xls is a raw legacy workbook stream. Re-export it as .xlsx or OLE .xls with all rows intact; "
       "wrapped source rows cannot be verified."},
      {"a truncated compound file", ole_header, "old.xls", "WORKBOOK_MALFORMED",
       "The workbook structure is damaged or incomplete. Re-export the source before importing."},
      {"the signed-source sheet",
       xlsx_bytes([](lxw_workbook* w) {
         // This workbook also holds the amount-basis sheet, which has a refusal of its own below.
         // Expecting the signed-source code fixes which of the two wins when both apply, and
         // hiding the sheet must not keep it from being found.
         workbook_add_worksheet(w, "GL");
         workbook_add_worksheet(w, "Source amount basis");
         worksheet_hide(workbook_add_worksheet(w, "_ledvik_signed_source"));
       }),
       "cleaned.xlsx", "SIGNED_SOURCE_INVALID",
       "This workbook retains signed source evidence. Open its versioned interchange JSON companion; a plain grid "
       "would lose the original sign convention and complete source population."},
      {"the amount-basis sheet",
       xlsx_bytes([](lxw_workbook* w) {
         workbook_add_worksheet(w, "GL");
         workbook_add_worksheet(w, "Source amount basis");
       }),
       "cleaned.xlsx", "AMOUNT_BASIS_REQUIRED",
       "This workbook contains the reserved Source amount basis sheet. Its amount-basis contract must not be "
       "stripped. Use its companion interchange JSON; re-cleaning it would lose the selected currency/unit basis."},
      // The container check counts the same grid and refuses first.
      {"512 columns by 15,626 rows", corner_workbook(15625, 511), "big.xlsx", "WORKBOOK_RESOURCE_LIMIT", limit},
      {"513 columns", corner_workbook(10, 512), "wide.xlsx", "WORKBOOK_RESOURCE_LIMIT", limit},
      {"a posting on row 300,001", corner_workbook(300'000, 3), "long.xlsx", "WORKBOOK_RESOURCE_LIMIT",
       "This workbook exceeds the import resource limits: a sheet runs to row 300,001; at most 300,000 rows can be "
       "read. Export a narrower report with the same complete accounting scope; no rows have been imported."},
  };
  for (const Refusal& c : table) {
    SCOPED_TRACE(c.name);
    auto opened = open_source(c.bytes, c.file_name);
    // Leaves the test at once if a source opens, because the lines below need an error to read.
    // Later table rows are then not run.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, c.code);
    EXPECT_EQ(opened.error().message, c.message);
  }
  // No row in the table leads to this refusal, so its wording is checked by calling its maker
  // directly.
  EXPECT_EQ(workbook_read_failed().message, read_failed);
}

// Only the extension marks comma text as CSV, since the same text named ledger.txt is refused
// above. The name is matched without regard to case but kept as given.
TEST(SourceOpening, ReadsCommaTextByItsCsvExtensionInAnyCase) {
  for (std::string name : {"a.CSV", "ledger.csv", "export.Csv"}) {
    SCOPED_TRACE(name);
    auto opened = open_source(to_bytes(kCommaText), name);
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_EQ(opened->sheets.size(), 1u);
    const SourceSheet& sheet = opened->sheets[0];
    // Comma text has no sheet of its own, so it is given one visible sheet under this fixed name.
    EXPECT_EQ(sheet.name(), "General Ledger");
    EXPECT_EQ(sheet.visibility(), SourceSheetVisibility::visible);
    ASSERT_EQ(sheet.row_count(), 2u);
    // Rows are indexed from zero but numbered from one, so index 1 is row 2.
    EXPECT_EQ(sheet.row(1).number(), 2u);
    // CSV text is neither reformatted nor read as a number: the zeros stay and there is no
    // day-number hint. A workbook number stored as 12.50 reads as 12.5 instead.
    EXPECT_EQ(sheet.row(1)[2].text, "10.00");
    EXPECT_FALSE(sheet.row(1)[2].excel_serial);
    EXPECT_EQ(opened->file_name, name);
    ASSERT_TRUE(opened->native_csv_read);
    EXPECT_EQ(opened->native_csv_read->size(), kCommaText.size());
    // The heading has a record entry too, so entries line up with the rows of the sheet by index.
    EXPECT_EQ(opened->csv_records.size(), 2u);
  }
}

TEST(SourceOpening, KeepsQuotedCsvFieldsExactlyWithTheirSpans) {
  // The quoted field holds a doubled quote, which stands for one, and a line feed, which belongs
  // to the field and does not end the record.
  const std::string text = "Date,Description,Debit\n2024-01-31,\"Said \"\"hi\"\"\nover two lines\", 12.50 \n";
  auto opened = open_source(to_bytes(text), "ledger.csv");
  ASSERT_TRUE(opened) << opened.error().message;
  RowView row = opened->sheets[0].row(1);
  EXPECT_EQ(row[1].text, "Said \"hi\"\nover two lines");
  EXPECT_EQ(row[2].text, " 12.50 ");  // nothing trimmed
  const core::CsvRecordSource& span = opened->csv_records[1];
  EXPECT_EQ(span.record_number, 2u);
  // One record covers two physical lines, so record numbers and line numbers part company after
  // it. The heading takes 23 bytes with its line feed, hence a start at offset 23, and the end is
  // the offset of the final line feed.
  EXPECT_EQ(span.start_line, 2u);
  EXPECT_EQ(span.end_line, 3u);
  EXPECT_EQ(span.start_byte, 23u);
  EXPECT_EQ(span.end_byte, text.size() - 1);
}

// The content is recognised before the name is considered: a workbook called ledger.csv still
// opens as a workbook, with no CSV bytes or records kept.
TEST(SourceOpening, ReadsAWorkbookWhateverItsNameAndListsHiddenSheets) {
  Bytes bytes = xlsx_bytes([](lxw_workbook* w) {
    lxw_worksheet* gl = workbook_add_worksheet(w, "GL");
    // The first used cell is B2, so row 1 is left out of the grid while the unused column A is
    // kept as blank cells. The outer spaces are trimmed here, unlike in CSV fields.
    worksheet_write_string(gl, 1, 1, "  Bank charges ", nullptr);
    worksheet_write_number(gl, 2, 2, 45000, nullptr);
    // As doubles, 0.1 + 0.2 is not exactly 0.3, yet the cell must read as 0.3.
    worksheet_write_number(gl, 2, 3, 0.1 + 0.2, nullptr);
    worksheet_write_boolean(gl, 3, 0, 1, nullptr);
    lxw_format* date = workbook_add_format(w);
    format_set_num_format(date, "yyyy-mm-dd");
    // The cell holds six in the evening, and only the calendar date is expected back.
    lxw_datetime when = {2023, 12, 31, 18, 0, 0};
    worksheet_write_datetime(gl, 3, 3, &when, date);
    // The formula comes back without its leading equals sign, and the stored result supplies the
    // cell's text.
    worksheet_write_formula_num(gl, 4, 2, "=SUM(C3:C3)", nullptr, 45000);
    worksheet_hide(workbook_add_worksheet(w, "notes"));
    workbook_add_worksheet(w, "source amount basis");  // differs in letter case only
  });
  auto opened = open_source(bytes, "ledger.csv");
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_EQ(opened->sheets.size(), 3u);
  EXPECT_FALSE(opened->native_csv_read);
  EXPECT_TRUE(opened->csv_records.empty());
  const SourceSheet& gl = opened->sheets[0];
  // Rows 2 to 5 (the first used row to the last), columns A to D.
  ASSERT_EQ(gl.row_count(), 4u);
  EXPECT_EQ(gl.row(0).number(), 2u);
  for (std::size_t r = 0; r < gl.row_count(); ++r) EXPECT_EQ(gl.row(r).size(), 4u);
  EXPECT_EQ(gl.row(0)[0].text, "");
  EXPECT_EQ(gl.row(0)[1].text, "Bank charges");
  EXPECT_EQ(gl.row(1)[2].text, "45000");
  EXPECT_EQ(gl.row(1)[2].excel_serial, 45000);
  EXPECT_EQ(gl.row(1)[3].text, "0.3");
  EXPECT_FALSE(gl.row(1)[3].excel_serial);
  EXPECT_EQ(gl.row(2)[0].text, "TRUE");
  EXPECT_EQ(gl.row(2)[3].text, "2023-12-31");
  EXPECT_EQ(gl.row(3)[2].text, "45000");
  ASSERT_TRUE(gl.row(3)[2].formula);
  EXPECT_EQ(*gl.row(3)[2].formula, "SUM(C3:C3)");
  EXPECT_EQ(opened->sheets[1].name(), "notes");
  EXPECT_EQ(opened->sheets[1].visibility(), SourceSheetVisibility::hidden);
  // A sheet without cells is still listed, so its name and visibility can be seen.
  EXPECT_TRUE(opened->sheets[1].empty());
}

// 15,625 rows by 512 columns is the limit itself, which is allowed. One more row is refused in the
// table above.
TEST(SourceOpening, OpensExactlyEightMillionCells) {
  auto opened = open_source(corner_workbook(15624, 511), "full.xlsx");
  ASSERT_TRUE(opened) << opened.error().message;
  const SourceSheet& sheet = opened->sheets[0];
  EXPECT_EQ(sheet.row_count(), 15625u);
  EXPECT_EQ(sheet.width(), 512u);
  EXPECT_EQ(sheet.row_count() * sheet.width(), 8'000'000u);
  EXPECT_EQ(sheet.row(0).size(), 512u);
  EXPECT_EQ(sheet.row(15624)[511].text, "1");
}

// One sheet holding every kind of cell the grid settles late or pads: shared
// strings (one with spaces to trim), a number in a date style read in the
// 1904 date system, a formula with and without a stored result, a row past
// an empty one and rows shorter than the sheet.
const std::vector<std::string> kMixedRows = {
    R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="C2" s="1"><v>1</v></c><c r="D2"><v>45000</v></c></row>)",
    R"(<row r="3"><c r="B3" t="s"><v>1</v></c><c r="D3"><f>SUM(D2:D2)</f><v>45000</v></c></row>)",
    R"(<row r="5"><c r="A5" t="b"><v>1</v></c><c r="B5" t="e"><v>#DIV/0!</v></c><c r="C5"><f>NOW()</f></c>)"
    R"(<c r="E5" t="inlineStr"><is><t> Rent paid </t></is></c></row>)",
    R"(<row r="6"><c r="A6" s="1" t="s"><v>0</v></c></row>)",
};
// A cell of type s stores a zero-based position in this list, so 0 is the padded bank charges text
// and 1 is Fee.
constexpr std::string_view kMixedStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>  Bank charges paid  </t></si>)"
    R"(<si><t>Fee</t></si></sst>)";
// A cell's s attribute picks one of these two formats by position. Style 1 uses number format 14,
// a built-in date format, so C2 reads as a date. A6 has the same style but is a shared string and
// stays text.
constexpr std::string_view kMixedStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="2">)"
    R"(<xf numFmtId="0" fontId="0"/><xf numFmtId="14" fontId="0"/></cellXfs></styleSheet>)";

// The package with its rows in the given order, the worksheet before or after
// the shared strings and styles.
Bytes mixed_workbook(const std::vector<std::string>& rows, bool worksheet_first) {
  std::string data;
  for (const std::string& row : rows) data += row;
  auto entries = import::testing::xlsx_entries({import::testing::worksheet_xml(data)}, kMixedStrings, kMixedStyles,
                                               R"(<workbookPr date1904="1"/>)");
  // Moves the last entry to third place and shifts those between one place later, leaving the
  // first two alone. This brings the worksheet forward only as long as xlsx_entries puts it last.
  if (worksheet_first) std::rotate(entries.begin() + 2, entries.end() - 1, entries.end());
  return import::testing::build_zip(entries);
}

// The rows run from 2 to 6 and the widest reaches column E, so the grid is 5 by 5. Row 4 is absent
// from the XML but must appear as a blank row, or every later row would sit at the wrong index. In
// the 1904 system day 0 is 1 January 1904, so the stored 1 reads as 1904-01-02.
TEST(SourceOpening, AWorkbookGridIsTheSameWhateverOrderTheFileGivesItsParts) {
  auto opened = open_source(mixed_workbook(kMixedRows, false), "mixed.xlsx");
  ASSERT_TRUE(opened) << opened.error().message;
  const SourceSheet& gl = opened->sheets.at(0);
  ASSERT_EQ(gl.row_count(), 5u);
  ASSERT_EQ(gl.width(), 5u);
  std::vector<std::vector<std::string>> texts;
  for (std::size_t r = 0; r < gl.row_count(); ++r) {
    EXPECT_EQ(gl.row(r).size(), 5u);
    auto& row = texts.emplace_back();
    for (std::size_t c = 0; c < gl.row(r).size(); ++c) row.emplace_back(gl.row(r)[c].text);
  }
  const std::vector<std::vector<std::string>> expected = {
      {"Bank charges paid", "", "1904-01-02", "45000", ""},
      {"", "Fee", "", "45000", ""},
      {"", "", "", "", ""},
      {"TRUE", "#DIV/0!", std::string(kFormulaWithoutCachedValue), "", "Rent paid"},
      {"Bank charges paid", "", "", "", ""},
  };
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(gl.row(0)[3].excel_serial, 45000);
  EXPECT_FALSE(gl.row(0)[2].excel_serial);  // a date-styled number gives no day-number hint
  EXPECT_EQ(gl.row(1)[3].formula, "SUM(D2:D2)");
  // A formula's stored result gives the same day-number hint as a plain number, while NOW(),
  // stored without a result, gives none.
  EXPECT_EQ(gl.row(1)[3].excel_serial, 45000);
  EXPECT_EQ(gl.row(3)[2].formula, "NOW()");
  EXPECT_FALSE(gl.row(3)[2].excel_serial);
  EXPECT_EQ(gl.row(4).number(), 6u);

  // The worksheet read before the strings and styles it names, and its rows
  // out of order (read through the sorted workbook model), give the same grid.
  std::vector<std::string> shuffled = {kMixedRows[2], kMixedRows[0], kMixedRows[3], kMixedRows[1]};
  for (const Bytes& bytes : {mixed_workbook(kMixedRows, true), mixed_workbook(shuffled, false),
                             mixed_workbook(shuffled, true)}) {
    auto again = open_source(bytes, "mixed.xlsx");
    ASSERT_TRUE(again) << again.error().message;
    ASSERT_EQ(again->sheets.size(), 1u);
    EXPECT_TRUE(again->sheets[0] == gl);
  }
}

// A number cell's text and day-number hint, whatever form its stored digits
// take: plain decimals as written less their trailing zeros, every other
// form as the number it stores.
TEST(SourceOpening, NumberCellsReadAsTheirStoredValue) {
  // The digits as they stand in the XML, the text expected for them, and the day-number hint,
  // which is empty where none should be given.
  struct Case {
    std::string stored;
    std::string text;
    std::optional<std::int64_t> serial;
  };
  // The hint follows the value and not the spelling: 12.00 and 1e3 have one because they are
  // whole, while 12.50 does not. Zero and negative numbers have none, and the upper edge lies
  // between 99999 and 100000. Negative zero loses its sign. The long last case is the double
  // nearest to 0.1 written out further, and reads as 0.1.
  const std::vector<Case> table = {
      {"1300", "1300", 1300},
      {"0", "0", std::nullopt},
      {"-5", "-5", std::nullopt},
      {"-0", "0", std::nullopt},
      {"-0.00", "0", std::nullopt},
      {"007", "7", 7},
      {"12.50", "12.5", std::nullopt},
      {"12.00", "12", 12},
      {"0.10", "0.1", std::nullopt},
      {"-1234.56", "-1234.56", std::nullopt},
      {"99999", "99999", 99999},
      {"100000", "100000", std::nullopt},
      {"1234567890123.45", "1234567890123.45", std::nullopt},
      {"1.005", "1.005", std::nullopt},
      {"1e3", "1000", 1000},
      {"5.", "5", 5},
      {"0.1000000000000000055511151231257827", "0.1", std::nullopt},
  };
  std::string data;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string ref = "A" + std::to_string(i + 1);
    // The digits go into the XML untouched. A writer taking a double could not pass on forms such
    // as 007, 5. or -0.00.
    data += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"" + ref + "\"><v>" + table[i].stored + "</v></c></row>";
  }
  auto opened = open_source(import::testing::build_zip(import::testing::xlsx_entries({import::testing::worksheet_xml(data)})),
                            "numbers.xlsx");
  ASSERT_TRUE(opened) << opened.error().message;
  const SourceSheet& sheet = opened->sheets.at(0);
  ASSERT_EQ(sheet.row_count(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].stored);
    ASSERT_EQ(sheet.row(i).size(), 1u);
    EXPECT_EQ(sheet.row(i)[0].text, table[i].text);
    EXPECT_EQ(sheet.row(i)[0].excel_serial, table[i].serial);
  }
}

// The extent a worksheet states only sizes its grid's storage: true, stale,
// false, huge or malformed, the grid read is the one without it.
TEST(SourceOpening, AStatedExtentNeverShapesTheGrid) {
  // The reference grid comes from the same rows with no stated extent.
  auto plain = open_source(mixed_workbook(kMixedRows, false), "mixed.xlsx");
  ASSERT_TRUE(plain) << plain.error().message;
  std::string data;
  for (const std::string& row : kMixedRows) data += row;
  const std::string worksheet = import::testing::worksheet_xml(data);
  const std::string open_tag = "spreadsheetml/2006/main\">";
  // The true extent is A2:E6. The others are too small, turned round, not valid references, or far
  // too large: column SR is the 512th, so A1:SR300000 claims 153,600,000 cells, well past the grid
  // limit. Refusing or allocating by that claim would turn away a small, readable sheet.
  for (std::string_view ref : {"A2:E6", "A1:A1", "C4", "A1:SR300000", "A1:XFD1048576", "E6:A2", "A0:B2", "", "x"}) {
    SCOPED_TRACE(ref);
    std::string stated = worksheet;
    // The dimension element goes straight after the worksheet's opening tag, ahead of the rows, so
    // the reader meets the claim before any cell.
    stated.insert(stated.find(open_tag) + open_tag.size(), "<dimension ref=\"" + std::string(ref) + "\"/>");
    auto entries = import::testing::xlsx_entries({stated}, kMixedStrings, kMixedStyles, R"(<workbookPr date1904="1"/>)");
    auto opened = open_source(import::testing::build_zip(entries), "mixed.xlsx");
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_EQ(opened->sheets.size(), 1u);
    EXPECT_TRUE(opened->sheets[0] == plain->sheets[0]);
  }
}

TEST(SourceOpening, TheSameBytesGiveTheSameSource) {
  const Bytes csv = to_bytes(kCommaText);
  auto a = open_source(csv, "a.csv");
  auto b = open_source(csv, "a.csv");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(same_source(*a, *b));
  EXPECT_EQ(a->native_fingerprint, b->native_fingerprint);
  // One digit differs and the file name is the same, so the bytes alone must change both the
  // comparison and the fingerprint.
  auto other = open_source(to_bytes("Date,Account,Debit\n2024-01-31,4000,10.01\n"), "a.csv");
  ASSERT_TRUE(other);
  EXPECT_FALSE(same_source(*a, *other));
  EXPECT_NE(a->native_fingerprint, other->native_fingerprint);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

/*
 * Reads xlsx packages through the public workbook reader and compares the cells, styles, sheet
 * properties or failure text with expected values. Input comes either from stored fixtures or from
 * packages zipped in memory, where read_sheets wraps hand-written row markup or a test alters the
 * zip entries before building. A failed read carries a description and, when the container or its
 * content is refused, a refusal code too; the failure tests tell these two forms apart. Tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/import/testing/hostile_fixtures.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Bytes;
using Expected = testing::ExpectedCell;
using testing::expect_cells;
using testing::open_workbook;
using testing::workbook_fixture;

// The ledger as openpyxl wrote it (inline strings, no formula results) and as
// LibreOffice saved it again (shared strings, computed results).
TEST(XlsxReader, ReadsTheLedgerWrittenByOtherPrograms) {
  // Both files must meet one set of expectations, so only what they agree on is listed here. Where
  // they differ, in stored formula results, the next test takes them one at a time.
  for (const std::string name : {"openpyxl_ledger.xlsx", "libreoffice_ledger.xlsx"}) {
    SCOPED_TRACE(name);
    Workbook book = open_workbook(workbook_fixture(name));
    // The sheets are indexed up to 2 below, so a wrong count has to end the test here.
    ASSERT_EQ(book.sheets().size(), 3u);
    EXPECT_EQ(book.format(), WorkbookFormat::xlsx);
    EXPECT_EQ(book.date_system(), DateSystem::from1900);
    const Sheet& ledger = book.sheets()[0];
    EXPECT_EQ(ledger.name(), "Ledger");
    EXPECT_EQ(ledger.visibility(), SheetVisibility::visible);
    EXPECT_EQ(book.sheets()[1].name(), "Notes");
    EXPECT_EQ(book.sheets()[1].visibility(), SheetVisibility::hidden);
    EXPECT_EQ(book.sheets()[2].name(), "Secret");
    // Places are zero-based, row first: {8, 1} is B9. The expected texts also pin down that a
    // duration past a day does not wrap (36:00:00), that small numbers show no exponent, and that
    // a trailing space is kept.
    expect_cells(ledger, {
                             {0, 0, CellKind::text, "Date"},
                             {1, 0, CellKind::date_time, "2024-03-31"},
                             {2, 0, CellKind::date_time, "2024-01-01 13:30:00"},
                             {3, 0, CellKind::date_time, "1900-02-28"},
                             {1, 1, CellKind::text, "4000 Sales"},
                             {1, 2, CellKind::number, "1234.56"},
                             {3, 2, CellKind::number, "-250000"},
                             {1, 3, CellKind::text, "R&D <test>"},
                             {3, 3, CellKind::text, "long text long text long text "},
                             {1, 4, CellKind::boolean, "TRUE"},
                             {2, 4, CellKind::boolean, "FALSE"},
                             {7, 4, CellKind::number, "0.0000001"},
                             {8, 1, CellKind::number, "45000"},
                             {8, 2, CellKind::date_time, "36:00:00"},
                         });
    EXPECT_TRUE(ledger.find(0, 0)->bold());
    EXPECT_FALSE(ledger.find(1, 1)->bold());
    // The number format decides whether a number is a date: 45000 would be 2023-03-15 under a date
    // format in the 1900 system, but under this one it stays a number.
    EXPECT_EQ(ledger.find(8, 1)->number_format(), "#,##0.00");
    EXPECT_EQ(ledger.find(1, 0)->style().format_class, FormatClass::date);
    EXPECT_EQ(ledger.find(1, 2)->stored_text(), "1234.56");
    // Formula text comes without the leading equals sign.
    EXPECT_EQ(ledger.find(4, 2)->formula(), "SUM(C2:C4)");
    EXPECT_EQ(ledger.find(4, 3)->formula(), "C2*2+C3/4-1");
    ASSERT_EQ(ledger.merged_ranges().size(), 1u);
    // A range is first row, first column, last row, last column, with both ends included, so this
    // one is A6:C6.
    EXPECT_EQ(ledger.merged_ranges()[0], (CellRange{5, 0, 5, 2}));
    EXPECT_TRUE(ledger.row_hidden(6));
    EXPECT_FALSE(ledger.row_hidden(5));
    EXPECT_TRUE(ledger.column_hidden(4));
    EXPECT_FALSE(ledger.column_hidden(3));
    // The layout codes come back as stored: &C and &R choose the centre and right sections, and &P
    // and &N stand for the page number and page count, so a caller must interpret them itself.
    EXPECT_EQ(ledger.header_footer().odd_header, "&CClient ledger");
    EXPECT_EQ(ledger.header_footer().odd_footer, "&RPage &P of &N");
    ASSERT_TRUE(ledger.used_range());
    // The corner need not be a cell: row 8 comes from B9 and C9, column 4 from cells such as E8.
    EXPECT_EQ(*ledger.used_range(), (CellRange{0, 0, 8, 4}));
  }
}

TEST(XlsxReader, FormulaResultsAreKeptOnlyWhenStored) {
  Workbook written = open_workbook(workbook_fixture("openpyxl_ledger.xlsx"));
  auto uncached = written.sheets()[0].find(4, 2);
  ASSERT_TRUE(uncached);
  // A formula without a stored result is still a cell that find returns. It has no value of its
  // own, because the reader does not work out the sum.
  EXPECT_EQ(uncached->kind(), CellKind::empty);
  EXPECT_EQ(uncached->display_text(), "");

  Workbook saved = open_workbook(workbook_fixture("libreoffice_ledger.xlsx"));
  auto cached = saved.sheets()[0].find(4, 2);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->kind(), CellKind::number);
  EXPECT_EQ(cached->stored_text(), "-248765.14");
  EXPECT_EQ(cached->formula(), "SUM(C2:C4)");
}

// openpyxl reads these cells as this reader does, except the escaped
// characters, which it keeps where spreadsheet programs decode them.
TEST(XlsxReader, ReadsValuesAsAnIndependentReaderDoesAndDecodesEscapes) {
  Workbook book = open_workbook(workbook_fixture("fidelity_values.xlsx"));
  // The list holds only the exceptions, by sheet name and zero-based place. The first shows an
  // escaped carriage return decoded; the second an escaped underscore that leaves "_x000D_" as
  // text, and sequences without four hex digits left alone; the third a surrogate pair joined into
  // one character, while a lone half becomes U+FFFD.
  testing::expect_cells_as_read_elsewhere(
      book, "fidelity_values.xlsx",
      {
          {{"Values", {0, 2}}, "line one\rline two"},
          {{"Values", {1, 2}}, "_x000D_ stays and _ too; _x00_ and _xZZZZ_ are plain"},
          {{"Values", {2, 2}}, "pair \xF0\x9F\x98\x80 lone \xEF\xBF\xBD"},
          {{"Values", {10, 1}}, "in\tline"},
          {{"Values", {10, 2}}, "a\rb"},
      });
  const Sheet& sheet = book.sheets()[0];
  // The date rows can be checked by hand. As a 1900-system serial, 12345.6789 is day 12345,
  // 1933-10-18, plus 0.6789 of 86,400 seconds, or 58,656.96. That rounds to 58,657 seconds,
  // 16:17:37; cutting the fraction off would give 16:17:36.
  expect_cells(sheet, {
                          {0, 1, CellKind::number, "12345.6789"},
                          {1, 1, CellKind::number, "12345.6789"},
                          {2, 1, CellKind::number, "0.000123"},
                          {3, 1, CellKind::date_time, "16:17:37"},
                          {4, 1, CellKind::date_time, "1933-10-18 16:17:37"},
                          {5, 1, CellKind::date_time, "36:00:00"},
                          {6, 1, CellKind::date_time, "1:30:00"},
                          {7, 1, CellKind::date_time, "2024-01-01 23:59:59"},
                          {8, 1, CellKind::number, "7.25"},
                          {11, 1, CellKind::number, "5"},
                      });
  EXPECT_EQ(sheet.find(10, 2)->formula(), "\"a\"&CHAR(13)&\"b\"");
  // A shared-string cell without an index holds nothing.
  EXPECT_FALSE(sheet.find(10, 0));
  EXPECT_FALSE(sheet.find(11, 0));
}

TEST(XlsxReader, VeryHiddenSheetsAndThe1904System) {
  Workbook book = open_workbook(workbook_fixture("openpyxl_ledger.xlsx"));
  // Very hidden is a state apart from hidden: spreadsheet programs do not offer such a sheet in
  // their unhide list, so the two must not be merged.
  EXPECT_EQ(book.sheets()[2].visibility(), SheetVisibility::veryHidden);
  Workbook mac = open_workbook(workbook_fixture("openpyxl_1904.xlsx"));
  EXPECT_EQ(mac.date_system(), DateSystem::from1904);
  // Day 0 of this system is 1904-01-01, and its serials are 1,462 lower than those of the 1900
  // system. 2024-03-31 is 43920 here and 45382 there, so the wrong system would show 2020-03-30.
  expect_cells(mac.sheets()[0], {{0, 0, CellKind::date_time, "2024-03-31"}, {1, 0, CellKind::date_time, "1904-01-01"}});
}

// Builds a package with one worksheet for each string of row markup and reads it under the default
// limits. The result is returned unchecked, so that callers can expect a failure as well as a
// book.
Result<Workbook, WorkbookReadFailure> read_sheets(const std::vector<std::string>& sheet_data,
                                                  std::string_view shared_strings = {},
                                                  std::string_view workbook_extra = {}) {
  std::vector<std::string> sheets;
  for (const auto& data : sheet_data) sheets.push_back(testing::worksheet_xml(data));
  return read_workbook(testing::build_zip(testing::xlsx_entries(sheets, shared_strings, {}, workbook_extra)),
                       SourceLimits{});
}

// Long texts reach the scanner in pieces; references, CR LF pairs and
// characters that straddle the pieces' ends are kept whole.
TEST(XlsxReader, LongTextsReadWholeAcrossTheScannersPieces) {
  // The lengths move the characters after the padding across multiples of 65,536. Counted from the
  // start of the text, a pad of 65,530 puts the CR at 65,535 and the LF at 65,536; a pad of 65,534
  // splits "&amp;" after "&a".
  for (std::size_t pad : {65'530u, 65'534u, 65'535u, 65'536u, 131'071u}) {
    SCOPED_TRACE(pad);
    std::string text(pad, 'a');
    std::string raw = text + "&amp;\r\n\xC3\xA9" + text + "\r\n";
    auto book = read_sheets({"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + raw + "</t></is></c></row>"});
    ASSERT_TRUE(book) << book.error().description;
    // XML turns a literal CR LF into a single LF, so no CR is left here, unlike one written as an
    // escape, which survives in the fidelity test.
    EXPECT_EQ(book->sheets()[0].find(0, 0)->display_text(), text + "&\n\xC3\xA9" + text + "\n");
  }
}

TEST(XlsxReader, CellTypesOfHandWrittenWorksheets) {
  // Cells without a reference take the column after the previous cell, so the first row runs from
  // A1 to G1. Row 2 is absent, and the next rows keep their stated numbers.
  auto book = read_sheets(
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
       "<c t=\"e\"><v>#DIV/0!</v></c><c t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c t=\"d\"><v>2024-03-31T00:00:00</v></c>"
       "<c><v><![CDATA[12.5]]></v></c><c t=\"s\"><v>0</v></c></row>"
       "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" ref=\"B3:B5\" si=\"0\">A3*2</f><v>4</v></c></row>"
       "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
       "<row r=\"5\"><c r=\"B5\"><f t=\"shared\" si=\"0\"/></c><c r=\"A5\"><v>1</v></c></row>"},
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>plain</t></si>"
      "<si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>phonetic</t></rPh></si></sst>");
  ASSERT_TRUE(book) << book.error().description;
  const Sheet& sheet = book->sheets()[0];
  // Shared string indexes count from zero, so A1 with index 1 is "rich": its runs are joined and
  // the phonetic text is left out. B5 has a formula but no value, and so is present and empty.
  expect_cells(sheet, {
                          {0, 0, CellKind::text, "rich"},
                          {0, 1, CellKind::text, "inline"},
                          {0, 2, CellKind::error, "#DIV/0!"},
                          {0, 3, CellKind::text, "ab"},
                          {0, 4, CellKind::iso_date, "2024-03-31T00:00:00"},
                          {0, 5, CellKind::number, "12.5"},
                          {0, 6, CellKind::text, "plain"},
                          {3, 1, CellKind::number, "6"},
                          {4, 1, CellKind::empty, ""},
                      });
  EXPECT_EQ(sheet.find(0, 3)->formula(), "\"a\"&\"b\"");
  // Only B3 carries the shared formula's text. The other cells name its group, and their relative
  // references move by their distance from B3: B5 is two rows down, so A3*2 becomes A5*2.
  EXPECT_EQ(sheet.find(2, 1)->formula(), "A3*2");
  EXPECT_EQ(sheet.find(3, 1)->formula(), "A4*2");
  EXPECT_EQ(sheet.find(4, 1)->formula(), "A5*2");
  // A5 came after B5 in the file; cells are still in row-major order.
  auto [first, last] = sheet.row_cells(4);
  // row_cells gives a half-open range of indexes into the sheet's cells, so the difference is the
  // number of cells in the row.
  ASSERT_EQ(last - first, 2u);
  EXPECT_EQ(sheet.cell(first).column(), 0u);
  EXPECT_EQ(sheet.cell(first + 1).column(), 1u);
}

TEST(XlsxReader, UnreadableWorkbooksFailWithTheReadersDescription) {
  struct Case {
    std::string name;
    Result<Workbook, WorkbookReadFailure> result;
    std::string needle;
  };
  std::vector<Case> cases;
  cases.push_back({"number cell holding text", read_sheets({"<row r=\"1\"><c r=\"A1\" t=\"n\"><v>Debit</v></c></row>"}),
                   "ParseFloat"});
  // Index 3 is past the end of a table holding one string; this must fail rather than give an
  // empty cell.
  cases.push_back({"shared string out of range",
                   read_sheets({"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"},
                               "<sst><si><t>only</t></si></sst>"),
                   "shared string"});
  cases.push_back({"unknown cell type", read_sheets({"<row r=\"1\"><c r=\"A1\" t=\"x\"><v>1</v></c></row>"}),
                   "unknown type"});
  {
    auto entries = testing::xlsx_entries({testing::worksheet_xml("")});
    // Only the part is renamed, so the workbook still refers to the worksheet under its former
    // name. This relies on xlsx_entries placing the worksheet last.
    entries.back().name = "xl/worksheets/other.xml";
    cases.push_back({"missing sheet part", read_workbook(testing::build_zip(entries), SourceLimits{}), "missing"});
  }
  {
    auto entries = testing::xlsx_entries({testing::worksheet_xml("")});
    // Relies on the workbook part being the third entry that xlsx_entries gives; a change of that
    // order would break this case.
    entries[2].data = "<workbook><sheets><sheet name=\"S\" state=\"odd\" r:id=\"rId1\"/></sheets></workbook>";
    cases.push_back({"unknown sheet state", read_workbook(testing::build_zip(entries), SourceLimits{}), "state"});
  }
  {
    auto entries = testing::xlsx_entries({testing::worksheet_xml("")});
    entries.push_back({"xl/styles.xml", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><styleSheet>&a;</styleSheet>"});
    cases.push_back({"styles declaring entities", read_workbook(testing::build_zip(entries), SourceLimits{}),
                     "document type"});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result);
    // These faults lie in the content as the reader parses it, so no refusal code is set and the
    // description alone says what went wrong.
    EXPECT_FALSE(c.result.error().refusal);
    EXPECT_NE(c.result.error().description.find(c.needle), std::string::npos) << c.result.error().description;
  }
}

// The reader checks the container in the same pass that reads it: it must
// refuse exactly what the check refuses.
TEST(XlsxReader, RefusesExactlyWhatTheContainerCheckRefuses) {
  for (const auto& c : testing::container_cases()) {
    SCOPED_TRACE(c.name);
    auto book = read_workbook(c.bytes, SourceLimits{});
    if (c.refusal) {
      ASSERT_FALSE(book);
      EXPECT_EQ(book.error().refusal, c.refusal) << book.error().description;
      LimitReached reached;
      // The check is run again to fill in which limit was reached, since the expected message is
      // made from it. The reader's own description must then match word for word.
      ASSERT_FALSE(sniff_workbook_container(c.bytes, SourceLimits{}, &reached));
      EXPECT_EQ(book.error().description, workbook_refusal_message(*c.refusal, reached));
    } else if (!book) {
      // A container that passes the check may still hold no readable workbook. Such a failure must
      // not be reported as a refusal, or the reader would be stricter than the check.
      EXPECT_FALSE(book.error().refusal) << book.error().description;
    }
  }
}

// Renders what a read gave: each cell's place and displayed text, or the
// failure's description.
std::string rendered(const Result<Workbook, WorkbookReadFailure>& book) {
  // The prefix keeps a failure from being mistaken for cells, which start with a row number, so
  // two reads can be compared as plain strings.
  if (!book) return "failed: " + book.error().description;
  std::string out;
  for (const Sheet& sheet : book->sheets()) {
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      Cell cell = sheet.cell(i);
      out += std::to_string(cell.row()) + ":" + std::to_string(cell.column()) + "=" + cell.display_text() + "\n";
    }
  }
  return out;
}

// The shared strings are read ahead when they lie after the worksheets; the
// reader gives the same cells and the same failures wherever they lie,
// whatever is wrong with them or with the sheet before them.
TEST(XlsxReader, SharedStringsAfterTheWorksheetsReadAsBeforeThem) {
  std::string rows;
  std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  // Row r uses string index r - 1, as indexes start at zero, and places do too: sheet row 3000
  // renders as "2999:0=Account & name 3000".
  for (int r = 1; r <= 3'000; ++r) {
    std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r - 1) + "</v></c><c r=\"B" + n +
            "\"><v>" + n + "</v></c></row>";
    strings += "<si><t>Account &amp; name " + n + "</t></si>";
  }
  strings += "</sst>";
  const std::string sheet = testing::worksheet_xml(rows);
  // The repeated A3001 follows 3,000 good rows, so the fault is met only at the end of the sheet.
  const std::string duplicate = testing::worksheet_xml(rows + "<row r=\"3001\"><c r=\"A3001\"><v>1</v></c>"
                                                       "<c r=\"A3001\"><v>2</v></c></row>");
  struct Case {
    std::string name;
    std::string sheet;
    std::string strings;
    bool strings_wrong_crc = false;
    std::int64_t strings_declared = -1;
    std::uint64_t budget = 0;  // over the expansion budget by this many bytes, when set
    std::string expected;      // a line of the rendering (strings last), or the failure
    // Whether the strings' place decides which fault is met first.
    bool place_decides = false;
  };
  // A wrongly declared size alone changes nothing, whether too small or too large. In the budget
  // case the strings declare only 10 bytes, so the stated sizes would fit, and the refusal has to
  // come from counting the bytes actually expanded. Dropping three characters cuts the closing tag
  // to "</s".
  const std::vector<Case> cases = {
      {"intact", sheet, strings, false, -1, 0, "2999:0=Account & name 3000\n"},
      {"strings with a bad check sum", sheet, strings, true, -1, 0,
       "failed: " + std::string(workbook_refusal_message(WorkbookRefusal::malformed))},
      {"strings stating fewer bytes than they hold", sheet, strings, false, 10, 0, "0:0=Account & name 1\n"},
      {"strings stating more bytes than they hold", sheet, strings, false,
       static_cast<std::int64_t>(strings.size()) + 1'000, 0, "2999:0=Account & name 3000\n"},
      {"strings beyond the expansion budget", sheet, strings, false, 10, 1,
       "failed: " + std::string(workbook_refusal_message(WorkbookRefusal::resource_limit))},
      {"strings that are not XML", sheet, strings.substr(0, strings.size() - 3), false, -1, 0,
       "failed: xl/sharedStrings.xml:"},
      {"a duplicate cell before intact strings", duplicate, strings, false, -1, 0,
       "failed: " + std::string(workbook_refusal_message(WorkbookRefusal::duplicate_cell))},
      {"a duplicate cell before strings with a bad check sum", duplicate, strings, true, -1, 0,
       "failed: " + std::string(workbook_refusal_message(WorkbookRefusal::duplicate_cell)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 0 holds the reading with the strings ahead of the worksheet, index 1 the one with them
    // last.
    std::string results[2];
    for (bool strings_last : {false, true}) {
      auto entries = testing::xlsx_entries({c.sheet}, c.strings);
      auto it = std::find_if(entries.begin(), entries.end(),
                             [](const testing::ZipEntry& e) { return e.name == "xl/sharedStrings.xml"; });
      ASSERT_NE(it, entries.end());
      it->wrong_crc = c.strings_wrong_crc;
      it->declared_size = c.strings_declared;
      // Copied after the faults are set and before the erase, which invalidates the iterator.
      testing::ZipEntry moved = *it;
      entries.erase(it);
      entries.insert(strings_last ? entries.end() : entries.begin() + 2, moved);
      SourceLimits limits;
      if (c.budget != 0) {
        // Sums the real data sizes, not the declared ones, so a budget of 1 puts the limit exactly
        // one byte below what the package expands to.
        std::uint64_t all = 0;
        for (const auto& e : entries) all += e.data.size();
        limits.max_expanded_bytes = all - c.budget;
      }
      results[strings_last ? 1 : 0] = rendered(read_workbook(testing::build_zip(entries), limits));
    }
    EXPECT_NE(results[1].find(c.expected), std::string::npos) << results[1].substr(0, 200);
    // With two faults present, the one met first is reported: the duplicate cell when the strings
    // come last, the bad check sum when they come first. The two readings then differ rightly, so
    // the first is compared with its own message.
    if (c.place_decides) {
      EXPECT_EQ(results[0], "failed: " + std::string(workbook_refusal_message(WorkbookRefusal::malformed)));
    } else {
      EXPECT_EQ(results[1], results[0]);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook

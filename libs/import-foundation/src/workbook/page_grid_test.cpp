/*
 * Tests the JSON text of page grids made from xls, xlsx and CSV bytes: the form of each cell,
 * hidden sheets and merges, refusals, and reading in batches or up to a malformed record. Simple
 * cases compare literal text, while the batch test parses each batch, joins the parts of each
 * sheet and compares the result with a grid read at once. Its workbook is built in memory so that
 * its rows have known widths. The JSON helpers report a missing member as a test failure and
 * return a harmless value, so the calling test can go on.
 */
#include "ledvik/import/workbook/page_grid.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::workbook_fixture;

// Views the text without copying it, so the bytes are good only as long as the text is.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PageGrid, AnXlsAndItsXlsxSaveGiveTheSameCells) {
  auto xls = read_workbook_page_grid(workbook_fixture("libreoffice_ledger.xls"));
  auto xlsx = read_workbook_page_grid(workbook_fixture("libreoffice_ledger.xlsx"));
  ASSERT_TRUE(xls) << xls.error();
  ASSERT_TRUE(xlsx) << xlsx.error();
  // The same cells, but for the one number LibreOffice wrote to the xlsx
  // with 15 significant digits where the xls keeps the whole double.
  auto same = [](std::string grid) {
    // 2468.1949999999997 needs 17 significant digits; cut to 15 it is 2468.195. The xls form is
    // rewritten to the xlsx form, text and number together, and every other difference still fails
    // the comparison.
    const std::string xls_form = R"("text":"2468.1949999999997","number":2468.1949999999997)";
    const auto at = grid.find(xls_form);
    if (at != std::string::npos) grid.replace(at, xls_form.size(), R"("text":"2468.195","number":2468.195)");
    return grid;
  };
  EXPECT_EQ(same(*xls), *xlsx);
  // The text spells the number out without an exponent, while the number member may keep the short
  // form 1e-7.
  EXPECT_NE(xls->find(R"({"row":8,"column":5,"text":"0.0000001","number":1e-7})"), std::string::npos);
  // A date as YYYY-MM-DD with its serial, a number its stored text, a text
  // as written, a boolean as TRUE, a date with a time of day.
  for (const char* cell : {
           R"({"row":1,"column":1,"text":"Date","number":null})",
           R"({"row":2,"column":1,"text":"2024-03-31","number":45382.0})",
           R"({"row":2,"column":3,"text":"1234.56","number":1234.56})",
           R"({"row":2,"column":4,"text":"R&D <test>","number":null})",
           R"({"row":2,"column":5,"text":"TRUE","number":null})",
           R"({"row":3,"column":1,"text":"2024-01-01 13:30:00","number":45292.5625})",
       }) {
    SCOPED_TRACE(cell);
    EXPECT_NE(xls->find(cell), std::string::npos) << *xls;
  }
  EXPECT_TRUE(xls->starts_with(R"({"sheets":[{"name":")")) << *xls;
}

TEST(PageGrid, ACsvFileIsOneUnnamedSheetOfTextCells) {
  // The literal is split after the byte order mark because a hex escape takes in all hex digits
  // that follow, and the D and a of "Date" are such digits. The expected first text is plain
  // "Date", so the mark must not reach the cell.
  auto grid = read_csv_page_grid(as_bytes("\xEF\xBB\xBF" "Date,Amount,Note\r\n2024-03-31,\"1,234.50\",\r\n,7,\"a \"\"b\"\"\"\n"));
  ASSERT_TRUE(grid) << grid.error();
  // Empty fields give no cell: record 2 ends after column 2, and record 3 starts at column 2. The
  // quoted amount keeps its comma, and the doubled quotes become single ones, escaped again for
  // JSON. Numbers stay null because CSV cells are texts.
  EXPECT_EQ(*grid,
            R"({"sheets":[{"name":"","cells":[)"
            R"({"row":1,"column":1,"text":"Date","number":null},{"row":1,"column":2,"text":"Amount","number":null},)"
            R"({"row":1,"column":3,"text":"Note","number":null},{"row":2,"column":1,"text":"2024-03-31","number":null},)"
            R"({"row":2,"column":2,"text":"1,234.50","number":null},{"row":3,"column":2,"text":"7","number":null},)"
            R"({"row":3,"column":3,"text":"a \"b\"","number":null}]}]})");
}

TEST(PageGrid, RefusalsAreTheReadersOwnSentences) {
  auto csv = read_csv_page_grid(as_bytes("a,\"b\nc"));
  ASSERT_FALSE(csv);
  // The expected sentence comes from the CSV reader run on the same bytes, so the test holds the
  // grid to the reader's words without repeating them.
  auto expected = read_literal_csv(as_bytes("a,\"b\nc"), SourceLimits{});
  ASSERT_FALSE(expected);
  EXPECT_EQ(csv.error(), csv_error_message(expected.error()));
  EXPECT_FALSE(csv.error().empty());

  auto book = read_workbook_page_grid(as_bytes("not a workbook"));
  ASSERT_FALSE(book);
  EXPECT_EQ(book.error(), workbook_refusal_message(WorkbookRefusal::unsupported));
}

TEST(PageGrid, EachSheetTellsWhetherItIsHiddenAndWhichRangesAreMerged) {
  auto grid = read_workbook_page_grid(workbook_fixture("openpyxl_ledger.xlsx"));
  ASSERT_TRUE(grid) << grid.error();
  // Rows and columns count from 1 and both ends belong to the range, so this is A6:C6.
  EXPECT_NE(grid->find(R"("hidden":false,"merges":[{"firstRow":6,"firstColumn":1,"lastRow":6,"lastColumn":3}]})"),
            std::string::npos)
      << *grid;
  EXPECT_NE(grid->find(R"({"name":"Notes","cells":[{"row":1,"column":1,"text":"hidden sheet","number":null}],)"
                       R"("hidden":true,"merges":[]})"),
            std::string::npos)
      << *grid;
  EXPECT_NE(grid->find(R"({"row":2,"column":2,"text":"7","number":7.0}],"hidden":true,"merges":[]})"), std::string::npos)
      << "a very hidden sheet is hidden too: " << *grid;
}

// Four sheets: ten rows of up to three cells (row 4 of two, row 6 of none, a
// formula without a result on row 3 and a merged range), an empty sheet, one
// row of nine cells and a sheet of two cells on one row.
std::vector<std::uint8_t> sheets_to_cut() {
  // The value goes into the XML unescaped, so it must not hold characters such as < or &.
  auto text = [](const std::string& ref, const std::string& value) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
  };
  std::string big;
  for (int row = 1; row <= 10; ++row) {
    // Row 6 is left out of the XML altogether, so the row numbers step from 5 to 7 within the
    // sheet.
    if (row == 6) continue;
    const std::string r = std::to_string(row);
    big += "<row r=\"" + r + "\">" + text("A" + r, "a" + r) + (row == 4 ? "" : text("B" + r, "b" + r)) +
           text("C" + r, "c" + r) + (row == 3 ? "<c r=\"D3\"><f>1+1</f></c>" : "") + "</row>";
  }
  std::string wide = "<row r=\"2\">";
  for (const char* column : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) wide += text(std::string(column) + "2", column);
  wide += "</row>";
  return testing::build_zip(testing::xlsx_entries({
      testing::worksheet_xml(big, R"(<mergeCells count="1"><mergeCell ref="A9:C9"/></mergeCells>)"),
      testing::worksheet_xml(""),
      testing::worksheet_xml(wide),
      testing::worksheet_xml("<row r=\"5\">" + text("A5", "x") + text("B5", "y") + "</row>"),
  }));
}

// Gives 0 for a cell without a usable row number. Rows count from 1, so 0 matches no real row.
std::uint64_t row_of(const json::Value& cell) {
  const json::Value* row = cell.find("row");
  return row != nullptr && row->as_unsigned() != nullptr ? *row->as_unsigned() : 0;
}

// Returns a reference, so the fallback list is static and outlives the call. ADD_FAILURE is used
// because the ASSERT macros return without a value and so do not compile in a function that
// returns one.
const json::Array& list_member(const json::Value& object, std::string_view name) {
  static const json::Array none;
  const json::Value* value = object.find(name);
  if (value == nullptr || value->as_array() == nullptr) {
    ADD_FAILURE() << name << " is not a list";
    return none;
  }
  return *value->as_array();
}

std::string text_member(const json::Value& object, std::string_view name) {
  const json::Value* value = object.find(name);
  if (value == nullptr || value->as_text() == nullptr) {
    ADD_FAILURE() << name << " is not a text";
    return {};
  }
  return *value->as_text();
}

// Writes a member back to compact text, so that values from two separately parsed answers can be
// compared whole, nested lists included.
std::string compact_member(const json::Value& object, std::string_view name) {
  const json::Value* value = object.find(name);
  if (value == nullptr) {
    ADD_FAILURE() << name << " is absent";
    return {};
  }
  return json::to_compact_text(*value).value_or("?");
}

// Taken in parts of any size, the sheets' parts join to the whole grid's
// sheets; a part says whether more of its sheet follows, and a batch stays
// within its limit unless it is one row wider than the limit.
TEST(PageGrid, ASheetTakenInPartsOfWholeRowsJoinsToTheWholeGrid) {
  const std::vector<std::uint8_t> bytes = sheets_to_cut();
  auto whole_text = read_workbook_page_grid(bytes, {});
  ASSERT_TRUE(whole_text) << whole_text.error();
  auto whole = json::read_strict_json_value(*whole_text);
  ASSERT_TRUE(whole) << *whole_text;
  const json::Array& whole_sheets = list_member(*whole, "sheets");
  ASSERT_EQ(whole_sheets.size(), 4U);
  // The limits meet different cases: 1 is less than any row with cells here, 7 is no multiple of
  // the three-cell rows and less than the nine-cell row, 12 holds that wide row, and the largest
  // value sets no practical limit.
  for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{12}, std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(limit);
    // A new reading for each limit, since taking sheets uses a reading up until all_taken is true.
    auto reading = PageGridReading::read(bytes, {});
    ASSERT_TRUE(reading) << reading.error();
    std::vector<std::string> names;           // of the sheets met, in order
    std::map<std::string, json::Array> cells;  // joined, by sheet
    std::map<std::string, bool> open;          // whether the sheet's last part said more
    for (int batch = 0; !reading->all_taken(); ++batch) {
      // Ends the loop if a reading makes no progress. The four sheets hold eleven rows with cells,
      // so even one row at a time stays far below 100 batches.
      ASSERT_LT(batch, 100) << "the parts never end";
      const std::vector<std::string> pieces = reading->next_sheets(limit);
      std::string text = R"({"sheets":[)";
      // Nothing is put between the pieces, so the commas between sheets must come with the pieces
      // themselves; otherwise the strict parse below fails.
      for (const std::string& piece : pieces) text += piece;
      text += "]}";
      auto parsed = json::read_strict_json_value(text);
      ASSERT_TRUE(parsed) << text;
      const json::Array& parts = list_member(*parsed, "sheets");
      // Each batch must bring at least one part while the reading is not all taken.
      ASSERT_FALSE(parts.empty()) << text;
      std::size_t batch_cells = 0;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        const json::Value& part = parts[p];
        const std::string name = text_member(part, "name");
        const json::Array& part_cells = list_member(part, "cells");
        const json::Value* more_member = part.find("more");
        ASSERT_TRUE(more_member != nullptr && more_member->as_bool() != nullptr) << text;
        const bool more = more_member->as_bool() != nullptr && *more_member->as_bool();
        // Only the last part of a batch may leave its sheet unfinished.
        EXPECT_TRUE(!more || p + 1 == parts.size()) << text;
        // A name unlike the last one starts a new sheet. The map makes a false entry for a name
        // not met before, so this fails when a sheet left open was interrupted by another one. A
        // finished sheet that returns is caught further down, where the count and the name are
        // held against the whole grid.
        if (names.empty() || names.back() != name) {
          EXPECT_FALSE(open[name]) << "a sheet came back after its last part: " << text;
          names.push_back(name);
        } else {
          ASSERT_TRUE(open[name]) << "a sheet continued after its last part: " << text;
          ASSERT_FALSE(part_cells.empty()) << text;
          // The last row joined so far must be strictly below the first row of the new part. Equal
          // numbers would mean that one row was divided between two parts.
          EXPECT_LT(row_of(cells[name].back()), row_of(part_cells.front())) << "a row was split: " << text;
        }
        open[name] = more;
        ASSERT_LE(names.size(), whole_sheets.size()) << text;
        // The sheet is looked up by the order in which names were met, so the batches must keep
        // the workbook's order of sheets.
        const json::Value& whole_sheet = whole_sheets[names.size() - 1];
        EXPECT_EQ(text_member(whole_sheet, "name"), name);
        // Hidden state and merges must be the whole sheet's in every part, even for a merge such
        // as A9:C9 whose row belongs to another part.
        EXPECT_EQ(compact_member(whole_sheet, "hidden"), compact_member(part, "hidden")) << text;
        EXPECT_EQ(compact_member(whole_sheet, "merges"), compact_member(part, "merges")) << text;
        cells[name].insert(cells[name].end(), part_cells.begin(), part_cells.end());
        batch_cells += part_cells.size();
      }
      // The limit may be passed only by a single row that is wider than it. With a limit of 7 the
      // nine-cell row must come alone; with 12 it fits and this check is not reached for it.
      if (batch_cells > limit) {
        // Its cells are all those of one row (sheets without cells aside).
        const json::Array& first = list_member(parts.front(), "cells");
        // The first part must hold all the cells of the batch, so further parts can only be sheets
        // without cells.
        EXPECT_EQ(first.size(), batch_cells) << text;
        EXPECT_EQ(row_of(first.front()), row_of(first.back())) << "a batch past its limit holds more than one row: " << text;
      }
    }
    // The sheet without cells counts too: it must have been given as a part of its own.
    ASSERT_EQ(names.size(), whole_sheets.size());
    for (const json::Value& sheet : whole_sheets) {
      const std::string name = text_member(sheet, "name");
      EXPECT_FALSE(open[name]) << name;
      // Comparing the joined list as text shows lost, repeated and reordered cells alike.
      EXPECT_EQ(json::to_compact_text(json::Value(cells[name])).value_or("?"), compact_member(sheet, "cells")) << name;
    }
  }
}

// One CSV input with the two pieces of the expected answer. The refusal may be just the start of
// the member, because the test compares a prefix.
struct CsvToRefusal {
  const char* name;
  std::string_view bytes;
  const char* cells;    // the sheet's cells as written
  const char* refusal;  // the refusal member as written
};

class CsvGridToRefusal : public ::testing::TestWithParam<CsvToRefusal> {};

TEST_P(CsvGridToRefusal, KeepsTheRecordsBeforeAMalformedRecordOnly) {
  const CsvToRefusal& c = GetParam();
  const std::string grid = read_csv_page_grid_to_refusal(as_bytes(c.bytes));
  EXPECT_TRUE(grid.starts_with(std::string(R"({"sheets":[{"name":"","cells":[)") + c.cells + R"(]}],"refusal":)" +
                               c.refusal))
      << grid;
  auto plain = read_csv_page_grid(as_bytes(c.bytes));
  if (plain) {
    // For a file without a malformed record the grid is the plain one with its last brace dropped,
    // the null refusal added and the object closed again.
    EXPECT_EQ(grid, plain->substr(0, plain->size() - 1) + R"(,"refusal":null})");
  } else {
    // The prefix check above does not see the end of the answer, so a strict parse shows that the
    // JSON is complete. The message must then equal the plain reader's error in full.
    auto value = json::read_strict_json_value(grid);
    ASSERT_TRUE(value) << grid;
    const json::Value* refusal = value->find("refusal");
    ASSERT_NE(refusal, nullptr);
    const json::Value* message = refusal->find("message");
    ASSERT_TRUE(message != nullptr && message->as_text() != nullptr) << grid;
    EXPECT_EQ(*message->as_text(), plain.error());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvGridToRefusal,
    ::testing::Values(
        CsvToRefusal{"whole", "a,b\n1,\n", R"({"row":1,"column":1,"text":"a","number":null},)"
                                              R"({"row":1,"column":2,"text":"b","number":null},)"
                                              R"({"row":2,"column":1,"text":"1","number":null})",
                     "null"},
        CsvToRefusal{"unclosed quote in record 3", "a,b\n1,2\n\"3,4\n",
                     R"({"row":1,"column":1,"text":"a","number":null},{"row":1,"column":2,"text":"b","number":null},)"
                     R"({"row":2,"column":1,"text":"1","number":null},{"row":2,"column":2,"text":"2","number":null})",
                     R"({"record":3,"message":"CSV quoting or record endings are malformed at record 3)"},
        CsvToRefusal{"semicolons", "a;b\n1;2\n", "", R"({"record":null,"message":"This stage supports)"}),
    [](const auto& c) {
      // GoogleTest allows only letters, digits and underscores here, so "unclosed quote in record
      // 3" becomes "unclosed_quote_in_record_3". The cast is needed because isalnum is undefined
      // for negative char values.
      std::string name;
      for (char ch : std::string(c.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook

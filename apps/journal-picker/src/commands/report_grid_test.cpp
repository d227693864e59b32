/*
 * Checks the reader that turns the first sheet of a journal workbook into rows of text, feeding it
 * small xlsx and xls containers built in memory by the import fixtures. The text of a number is
 * checked first on its own and then through whole workbooks, where dates, blanks, booleans and
 * errors join it. Refusals are compared by error code, and the background variant is run with a
 * reader that throws and then with the real one.
 */
#include "commands/report_grid.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <stdexcept>

#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/testing/hostile_fixtures.hpp"

namespace ledvik::journal_picker {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = import::testing;
using Rows = std::vector<std::vector<std::string>>;

// The double's bytes are copied as they lie in memory, which is the little-endian form BIFF stores
// only when the test runs on a little-endian machine.
t::Bytes number_record(std::uint16_t row, std::uint16_t column, double value) {
  t::Bytes rest(8);
  std::memcpy(rest.data(), &value, 8);
  return t::biff_cell(row, column, rest);
}

// An xlsx whose one style shows a date (built-in format 14).
t::Bytes dated_sheet(const std::string& sheet_data) {
  // Cells pick a format by index: s="1" takes the date format, while a cell without s takes index
  // 0 and stays a plain number.
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  return t::build_zip(t::xlsx_entries({t::worksheet_xml(sheet_data)}, {}, styles));
}

// A refusal is reported with its code and message, which a bare comparison of rows would hide; the
// empty rows returned then differ from what the caller expects.
Rows read_rows(const t::Bytes& bytes) {
  auto grid = read_report_grid(bytes);
  if (!grid) {
    ADD_FAILURE() << grid.error().code << ": " << grid.error().message;
    return {};
  }
  return grid->rows;
}

TEST(ReportNumberText, KeepsTwoDecimalsOnlyWhereTheValueIsTheirBinaryNeighbour) {
  struct Case {
    std::string stored;
    double value;
    std::string text;
  };
  // 1.005 and 0.1234 are no neighbours of a two-decimal value and keep their digits. The last case
  // pairs a long stored text with a shorter double: the answer follows the stored text, rounded
  // from 32 decimals to 28, so its final 8 followed by a 9 becomes 9.
  const std::vector<Case> cases = {
      {"0.30000000000000004", 0.1 + 0.2, "0.3"},
      {"1234.5600000000002", 1234.5600000000002, "1234.56"},
      {"1.005", 1.005, "1.005"},
      {"12.5", 12.5, "12.5"},
      {"45291", 45291, "45291"},
      {"-7.10", -7.1, "-7.1"},
      {"1.50E+3", 1500, "1500"},
      {"0.1234", 0.1234, "0.1234"},
      {"1E+40", 1e40, "[number outside supported decimal range]"},
      {"0.12345678901234567890123456789012", 0.123456789, "0.1234567890123456789012345679"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(report_number_text(c.stored, c.value), c.text);
  }
}

TEST(ReadReportGrid, ReadsTheFirstSheetFromA1AsRectangularTexts) {
  // Neither row 1 nor A2 is in the XML; both must still come out as empty texts, because the grid
  // starts at A1 and not at the first cell used. C3 has a formula but no stored value.
  const t::Bytes xlsx = t::one_sheet(
      "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>  Journal  </t></is></c>"
      "<c r=\"C2\"><v>0.30000000000000004</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"e\"><v>#REF!</v></c>"
      "<c r=\"C3\"><f>SUM(C1:C2)</f></c></row>");
  auto grid = read_report_grid(xlsx);
  ASSERT_TRUE(grid) << grid.error().message;
  EXPECT_EQ(grid->name, "Sheet1");
  EXPECT_EQ(grid->rows, (Rows{{"", "", ""}, {"", "Journal", "0.3"}, {"TRUE", "#REF!", "[formula without cached value]"}}));
  EXPECT_EQ(report_grid_json(*grid),
            R"({"name":"Sheet1","rows":[["","",""],["","Journal","0.3"],)"
            R"(["TRUE","#REF!","[formula without cached value]"]]})");
}

TEST(ReadReportGrid, ReadsBinaryNumbersOfALegacyWorkbook) {
  // Three cells for a grid of two by two: the missing B2 is filled with an empty text so that both
  // rows are equally wide.
  const t::Bytes xls = t::stream_with_sheet({{0x0203, number_record(0, 0, 0.1 + 0.2)},
                                             {0x0203, number_record(0, 1, 1234.5600000000002)},
                                             {0x0203, number_record(1, 0, 1.005)}});
  EXPECT_EQ(read_rows(xls), (Rows{{"0.3", "1234.56"}, {"1.005", ""}}));
}

TEST(ReadReportGrid, WritesSerialDaysByTheWorkbookDateSystem) {
  // The 1900 date system counts a 29 February 1900 that the calendar never had, so serial 60 is
  // that day and 61 is 1 March. In 45366.75 the fraction is a time of day, which the text leaves
  // out.
  const std::string cells =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>60</v></c><c r=\"B1\" s=\"1\"><v>61</v></c>"
      "<c r=\"C1\" s=\"1\"><v>45366.75</v></c><c r=\"D1\" s=\"1\"><v>1</v></c>"
      "<c r=\"E1\" s=\"1\"><v>-3</v></c></row>";
  EXPECT_EQ(read_rows(dated_sheet(cells)), (Rows{{"1900-02-29", "1900-03-01", "2024-03-15", "1900-01-01", "1899-12-31"}}));
}

TEST(ReadReportGrid, AnEmptyFirstSheetIsOneEmptyText) {
  auto grid = read_report_grid(t::one_sheet(""));
  ASSERT_TRUE(grid) << grid.error().message;
  EXPECT_EQ(grid->rows, (Rows{{""}}));
}

TEST(ReadReportGrid, RefusesHostileContainersBeforeOpeningThem) {
  // One byte over the 52'428'800 allowed. The first two bytes are those of a compound file, as a
  // legacy xls begins.
  t::Bytes oversized(52'428'801, 0);
  oversized[0] = 0xD0;
  oversized[1] = 0xCF;
  // The length is given because the text holds zero bytes, at which a C string would end.
  t::Bytes raw_biff = t::to_bytes(std::string("\x09\x04\x06\x00\x00\x06\x10\x00", 8));
  t::Bytes encrypted = t::build_compound(
      {{"Workbook", t::workbook_stream({{0x0809, t::biff_bof()}})}, {"EncryptedPackage", t::Bytes(100, 1)}});
  // IW is column 257 (9 * 26 + 23), one more than the 256 allowed.
  t::Bytes wide = t::one_sheet("<row r=\"1\"><c r=\"IW1\"><v>1</v></c></row>");
  t::Bytes duplicate = t::one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>");
  t::Bytes text = t::to_bytes("Date,Amount\n");
  // Pointers, so that the table does not copy the 50 MB buffer.
  const std::vector<std::pair<t::Bytes*, std::string>> cases = {
      {&oversized, "WORKBOOK_RESOURCE_LIMIT"}, {&raw_biff, "RAW_LEGACY_BIFF_UNSUPPORTED"},
      {&encrypted, "WORKBOOK_ENCRYPTED"},     {&wide, "WORKBOOK_RESOURCE_LIMIT"},
      {&duplicate, "WORKBOOK_DUPLICATE_CELL"}, {&text, "WORKBOOK_UNSUPPORTED"},
  };
  for (const auto& [bytes, code] : cases) {
    SCOPED_TRACE(code);
    auto grid = read_report_grid(*bytes);
    ASSERT_FALSE(grid);
    EXPECT_EQ(grid.error().code, code);
    EXPECT_FALSE(grid.error().message.empty());
  }
}

TEST(ReadReportGrid, AWorkerThatStopsAnswersBackgroundWorkerFailed) {
  const t::Bytes bytes = t::one_sheet("");
  // A lambda without captures converts to the plain function pointer that ReportGridReader is. Its
  // exception has to come back as an error value and not reach the caller.
  auto stopped = read_report_grid_in_background(
      bytes, [](std::span<const std::uint8_t>) -> Result<JournalReportGrid, CommandError> {
        throw std::runtime_error("stopped");
      });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), background_worker_failed());
  // The real reader runs next, to show that a reader that threw does not spoil the following call.
  auto read = read_report_grid_in_background(bytes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->rows, (Rows{{""}}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::journal_picker

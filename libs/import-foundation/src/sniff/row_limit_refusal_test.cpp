// A sheet past the row limit is refused naming how far it runs and how many
// rows can be read, by the container check and the reader alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = testing;

// The cases compare whole sentences, so a change to the wording of the row limit message must be
// made here as well.
const std::string kOpening = "This workbook exceeds the import resource limits";
const std::string kClosing =
    " Export a narrower report with the same complete accounting scope; no rows have been imported.";

// `rows` brings its own full stop, and the closing text starts with the space that follows it.
std::string refused_with(const std::string& rows) { return kOpening + ": " + rows + kClosing; }

// Rows 1 to `rows`, each numbered, one cell each.
std::string numbered_rows(std::uint32_t rows) {
  std::string data;
  for (std::uint32_t row = 1; row <= rows; ++row) {
    const std::string n = std::to_string(row);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c></row>";
  }
  return data;
}

// `rows` rows that take their numbers from their order.
std::string unnumbered_rows(std::uint32_t rows) {
  std::string data;
  for (std::uint32_t row = 1; row <= rows; ++row) data += "<row><c><v>1</v></c></row>";
  return data;
}

fx::Bytes xlsx(const std::string& sheet_data) { return fx::build_zip(fx::xlsx_entries({fx::worksheet_xml(sheet_data)})); }

// Rows count from 0, so xls_rows(6) writes rows 0 to 5, one more than a limit of five. The records
// in `head` come before the cells. A 16-bit count ends at 65,535, below the standard limit of
// 300,000 rows, which is why the case at that limit declares its rows in `head` instead.
fx::Bytes xls_rows(std::uint16_t rows, const std::vector<std::pair<std::uint16_t, fx::Bytes>>& head = {}) {
  std::vector<std::pair<std::uint16_t, fx::Bytes>> records = head;
  for (std::uint16_t row = 0; row < rows; ++row) records.push_back({0x0201, fx::biff_cell(row, 0)});
  return fx::stream_with_sheet(records);
}

// The ends are exclusive: 1,000,000 with a first row of 0 declares rows 0 to 999,999. The case
// using it writes just two rows of cells, so the refusal must come from the declaration.
fx::Bytes dimensions(std::uint32_t rows_after_last, std::uint16_t columns_after_last) {
  fx::Bytes data;
  fx::put32(data, 0);
  fx::put32(data, rows_after_last);
  fx::put16(data, 0);
  fx::put16(data, columns_after_last);
  fx::put16(data, 0);
  return data;
}

// The check's sentence and the reader's, which must be one and the same.
std::string refusal_of(const fx::Bytes& bytes, const SourceLimits& limits) {
  LimitReached reached;
  auto sniffed = sniff_workbook_container(bytes, limits, &reached);
  auto read = workbook::read_workbook(bytes, limits);
  // A disagreement is recorded here before either return below, so it fails the test even when the
  // returned text is the expected one. EXPECT is needed because ASSERT cannot be used in a
  // function that returns a value.
  EXPECT_EQ(sniffed.has_value(), read.has_value());
  if (sniffed) return "accepted";
  if (!read) {
    EXPECT_EQ(read.error().refusal, sniffed.error());
    // The reader's description is compared with a message built from the limit the check reported,
    // so both must have met the same limit with the same figures.
    EXPECT_EQ(read.error().description, workbook_refusal_message(sniffed.error(), reached));
  }
  return workbook_refusal_message(sniffed.error(), reached);
}

TEST(RowLimitRefusal, NamesHowFarTheSheetRunsAndTheLimit) {
  SourceLimits five;
  five.max_rows = 5;
  // Copied from `five`, so it also keeps the limit of 5 rows; its cases stay at row 1 and go past
  // the columns alone, D1 being the fourth of 3.
  SourceLimits narrow = five;
  narrow.max_columns = 3;
  struct Case {
    std::string name;
    fx::Bytes bytes;
    SourceLimits limits;
    std::string refusal;
  };
  // "Runs to row" gives the highest row number, not how many rows there are: three row elements,
  // the last numbered 300001, run to row 300,001. Rows without a value count too, so six full
  // rows, a row 7 with an empty cell and an empty row 8 run to row 8. With a damaged row after row
  // 7 the end is unknown, and the sentence falls back to "more than 5 rows".
  const std::vector<Case> cases = {
      {"xlsx at the limit", xlsx(numbered_rows(5)), five, "accepted"},
      {"xlsx one row past it", xlsx(numbered_rows(6)), five, refused_with("a sheet runs to row 6; at most 5 rows can be read.")},
      // The rows past the limit are counted to the sheet's end.
      {"xlsx far past it", xlsx(numbered_rows(40)), five, refused_with("a sheet runs to row 40; at most 5 rows can be read.")},
      {"xlsx rows numbered by their order", xlsx(unnumbered_rows(9)), five, refused_with("a sheet runs to row 9; at most 5 rows can be read.")},
      {"xlsx whose last cell lies below its last numbered row",
       xlsx(numbered_rows(6) + "<row r=\"7\"><c r=\"A7\"/></row><row r=\"8\"/>"), five,
       refused_with("a sheet runs to row 8; at most 5 rows can be read.")},
      {"xlsx one row far down", xlsx(numbered_rows(2) + "<row r=\"300001\"><c r=\"B300001\"><v>2</v></c></row>"),
       SourceLimits{}, refused_with("a sheet runs to row 300,001; at most 300,000 rows can be read.")},
      // What cannot be counted past the limit is told as more than it.
      {"xlsx damaged after the limit", xlsx(numbered_rows(7) + "<row r=\"x\"/>"), five,
       refused_with("a sheet holds more than 5 rows; at most 5 can be read.")},
      {"xls one row past it", xls_rows(6), five, refused_with("a sheet holds more than 5 rows; at most 5 can be read.")},
      {"xls declaring more rows", xls_rows(2, {{0x0200, dimensions(1'000'000, 1)}}), SourceLimits{},
       refused_with("a sheet holds more than 300,000 rows; at most 300,000 can be read.")},
      // Other limits keep the sentence as it stands.
      {"xlsx past the column limit", xlsx("<row r=\"1\"><c r=\"D1\"><v>1</v></c></row>"), narrow,
       std::string(workbook_refusal_message(WorkbookRefusal::resource_limit))},
      {"xls past the column limit", xls_rows(1, {{0x0201, fx::biff_cell(0, 9)}}), narrow,
       std::string(workbook_refusal_message(WorkbookRefusal::resource_limit))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal_of(c.bytes, c.limits), c.refusal);
  }
}

// Takes the default limits to their edge with every row present, unlike the case above that jumps
// to a single far row. The counts are tied to the default of 300,000 rows and must move with it.
TEST(RowLimitRefusal, ASheetOfOneRowTooManyAtTheStandardLimits) {
  const fx::Bytes bytes = xlsx(numbered_rows(300'001));
  EXPECT_EQ(refusal_of(bytes, SourceLimits{}),
            refused_with("a sheet runs to row 300,001; at most 300,000 rows can be read."));
  // Acceptance also needs the other default limits to leave room for 300,000 rows of one cell
  // each, in the check and in the reader.
  const fx::Bytes at_limit = xlsx(numbered_rows(300'000));
  EXPECT_EQ(refusal_of(at_limit, SourceLimits{}), "accepted");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

// The count of cells one worksheet gives, against `max_sheet_cells`, and the
// sheets of few cells spread over the largest extent a spreadsheet allows.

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

// A workbook of one sheet giving `cells` cells, row by row, five to a row,
// then `tail` (sheet XML, or BIFF records for the legacy form).
fx::Bytes xlsx_of(std::size_t cells, const std::string& tail = {}) {
  std::string data;
  for (std::size_t i = 0; i < cells; ++i) {
    if (i % 5 == 0) data += (i == 0 ? "" : "</row>") + std::string("<row r=\"") + std::to_string(i / 5 + 1) + "\">";
    data += "<c><v>1</v></c>";
  }
  if (cells > 0) data += "</row>";
  return fx::build_zip(fx::xlsx_entries({fx::worksheet_xml(data + tail)}));
}

fx::Bytes xls_of(std::size_t cells, const std::vector<std::pair<std::uint16_t, fx::Bytes>>& tail = {}) {
  std::vector<std::pair<std::uint16_t, fx::Bytes>> records;
  for (std::size_t i = 0; i < cells; ++i) {
    records.push_back({0x0201, fx::biff_cell(static_cast<std::uint16_t>(i / 5), static_cast<std::uint16_t>(i % 5))});
  }
  records.insert(records.end(), tail.begin(), tail.end());
  return fx::stream_with_sheet(records);
}

struct Verdict {
  std::optional<WorkbookRefusal> refusal;
  LimitMet limit = LimitMet::other;
};

// The container check's answer, and the reader's with the limit it names.
Verdict check(const fx::Bytes& bytes, const SourceLimits& limits) {
  auto sniffed = sniff_workbook_container(bytes, limits);
  auto read = workbook::read_workbook(bytes, limits);
  EXPECT_EQ(sniffed.has_value(), read.has_value());
  if (read) return {};
  EXPECT_EQ(read.error().refusal, sniffed.error());
  return {read.error().refusal, read.error().limit.limit};
}

TEST(SheetCellLimit, RefusesTheFirstCellPastTheLimitAndNamesIt) {
  SourceLimits limits;
  limits.max_sheet_cells = 12;
  const fx::Bytes duplicate_a1 = fx::biff_cell(0, 0);
  struct Case {
    std::string name;
    fx::Bytes bytes;
    std::optional<WorkbookRefusal> refusal;
    LimitMet limit;
  };
  const std::vector<Case> cases = {
      {"xlsx at the limit", xlsx_of(12), std::nullopt, LimitMet::other},
      {"xlsx one past it", xlsx_of(13), WorkbookRefusal::resource_limit, LimitMet::sheet_cells},
      // The count is of coordinates given: a repeat is told as a repeat.
      {"xlsx repeating a cell after the limit's last",
       xlsx_of(12, "<row r=\"1\"><c r=\"A1\"/></row>"), WorkbookRefusal::duplicate_cell, LimitMet::other},
      {"xlsx repeating a cell after one past the limit",
       xlsx_of(13, "<row r=\"1\"><c r=\"A1\"/></row>"), WorkbookRefusal::resource_limit, LimitMet::sheet_cells},
      {"xlsx with a row past the row limit", xlsx_of(3, "<row r=\"300001\"/>"), WorkbookRefusal::resource_limit,
       LimitMet::rows},
      {"xls at the limit", xls_of(12), std::nullopt, LimitMet::other},
      {"xls one past it", xls_of(13), WorkbookRefusal::resource_limit, LimitMet::sheet_cells},
      {"xls repeating a cell after the limit's last", xls_of(12, {{0x0201, duplicate_a1}}),
       WorkbookRefusal::duplicate_cell, LimitMet::other},
      {"xls repeating a cell after one past the limit", xls_of(13, {{0x0201, duplicate_a1}}),
       WorkbookRefusal::resource_limit, LimitMet::sheet_cells},
      {"xls with a cell past the column limit", xls_of(3, {{0x0201, fx::biff_cell(0, 600)}}),
       WorkbookRefusal::resource_limit, LimitMet::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verdict verdict = check(c.bytes, limits);
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_EQ(verdict.limit, c.limit);
  }
}

TEST(SheetCellLimit, StandardLimitsMeetTheGridCellLimitFirst) {
  // Within 8,000,000 cells of rectangle no sheet can give more cells.
  EXPECT_EQ(SourceLimits{}.max_sheet_cells, SourceLimits{}.max_grid_cells);
}

TEST(SheetCellLimit, ReadsFewCellsSpreadOverTheWholeSheet) {
  SourceLimits whole_sheet;
  whole_sheet.max_rows = 1'048'576;
  whole_sheet.max_columns = 16'384;
  whole_sheet.max_grid_cells = std::uint64_t{1'048'576} * 16'384;
  whole_sheet.max_sheet_cells = 4'000'000;
  const fx::Bytes corners = fx::far_apart_xlsx();
  const fx::Bytes trailing = fx::trailing_styled_rows_xlsx();
  for (const fx::Bytes* bytes : {&corners, &trailing}) {
    EXPECT_EQ(check(*bytes, whole_sheet).refusal, std::nullopt);
    // The standard limits refuse the extent, not the count.
    const Verdict standard = check(*bytes, SourceLimits{});
    EXPECT_EQ(standard.refusal, WorkbookRefusal::resource_limit);
    EXPECT_EQ(standard.limit, LimitMet::rows);
  }
  auto book = workbook::read_workbook(corners, whole_sheet);
  ASSERT_TRUE(book.has_value()) << book.error().description;
  ASSERT_EQ(book->sheets().size(), 1u);
  const workbook::Sheet& sheet = book->sheets().front();
  // A cell with neither a value nor a formula is checked but not kept.
  ASSERT_EQ(sheet.cell_count(), 1u);
  EXPECT_EQ(sheet.cell(0).stored_text(), "x");

  auto tail = workbook::read_workbook(trailing, whole_sheet);
  ASSERT_TRUE(tail.has_value()) << tail.error().description;
  EXPECT_EQ(tail->sheets().front().cell_count(), 22u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

#pragma once
// Shared set-up of the workbook reader tests: the sample workbooks kept
// beside the reader, opening one, and checking the cells a sheet holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::testing {

// A sample workbook from the reader's test data folder.
inline std::vector<std::uint8_t> workbook_fixture(const std::string& name) {
  std::ifstream in(std::string(LEDVIK_SOURCE_DIR) + "/libs/import-foundation/src/workbook/testdata/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The workbook the bytes hold under the default limits; a failure is reported
// and gives an empty workbook.
inline workbook::Workbook open_workbook(const std::vector<std::uint8_t>& bytes) {
  auto book = workbook::read_workbook(bytes, SourceLimits{});
  if (!book) ADD_FAILURE() << book.error().description;
  return book ? std::move(*book) : workbook::Workbook{};
}

// One cell a sheet must hold; the formula is checked only when given.
struct ExpectedCell {
  std::uint32_t row;
  std::uint32_t column;
  workbook::CellKind kind;
  std::string display;
  std::optional<std::string> formula = std::nullopt;
};

inline void expect_cells(const workbook::Sheet& sheet, const std::vector<ExpectedCell>& cells) {
  for (const ExpectedCell& e : cells) {
    SCOPED_TRACE(sheet.name() + " cell " + std::to_string(e.row) + "," + std::to_string(e.column));
    auto cell = sheet.find(e.row, e.column);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->kind(), e.kind);
    EXPECT_EQ(cell->display_text(), e.display);
    if (e.formula) {
      EXPECT_EQ(cell->formula(), e.formula);
    }
  }
}

}  // namespace ledvik::import::testing

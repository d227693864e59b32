#pragma once
// Shared set-up of the workbook reader tests: the sample workbooks kept
// beside the reader, opening one, and checking the cells a sheet holds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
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

// What another reader read in one cell: its kind ("text", "number",
// "date_time", "boolean", "error") and value (a number or date-time as the
// text of its double).
struct ReadElsewhere {
  std::string kind;
  std::string value;
};
using CellKey = std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>;  // sheet, (row, column)

// The cells an independent reader read from a fixture, from `<name>.cells`
// (written by testdata/expected_cells.py).
inline std::map<CellKey, ReadElsewhere> cells_read_elsewhere(const std::string& name) {
  std::ifstream in(std::string(LEDVIK_SOURCE_DIR) + "/libs/import-foundation/src/workbook/testdata/" + name + ".cells");
  std::map<CellKey, ReadElsewhere> out;
  auto unescape = [](const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\' || i + 1 == text.size()) {
        result.push_back(text[i]);
        continue;
      }
      char next = text[++i];
      result.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    }
    return result;
  };
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 4) fields.emplace_back();
    if (fields.size() != 5) {
      ADD_FAILURE() << name << ".cells: " << line;
      continue;
    }
    out[{unescape(fields[0]), {static_cast<std::uint32_t>(std::stoul(fields[1])),
                               static_cast<std::uint32_t>(std::stoul(fields[2]))}}] = {fields[3], unescape(fields[4])};
  }
  if (out.empty()) ADD_FAILURE() << name << ".cells holds no cells";
  return out;
}

// Every cell with a value agrees with the cells another reader read, except
// those `ours` names, which this reader reads as given there (where the
// other reader keeps what spreadsheet programs decode). No cell is read
// twice, left out or added.
inline void expect_cells_as_read_elsewhere(const workbook::Workbook& book, const std::string& name,
                                           const std::map<CellKey, std::string>& ours = {}) {
  auto elsewhere = cells_read_elsewhere(name);
  std::size_t ours_seen = 0;
  for (const auto& sheet : book.sheets()) {
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      workbook::Cell cell = sheet.cell(i);
      if (cell.kind() == workbook::CellKind::empty) continue;
      CellKey key{sheet.name(), {cell.row(), cell.column()}};
      SCOPED_TRACE(name + " " + sheet.name() + " cell " + std::to_string(cell.row()) + "," + std::to_string(cell.column()));
      if (i > 0 && sheet.cell(i - 1).row() == cell.row() && sheet.cell(i - 1).column() == cell.column()) {
        ADD_FAILURE() << "the cell is read twice";
      }
      auto mine = ours.find(key);
      if (mine != ours.end()) {
        ++ours_seen;
        EXPECT_EQ(cell.display_text(), mine->second);
        elsewhere.erase(key);
        continue;
      }
      auto other = elsewhere.find(key);
      if (other == elsewhere.end()) {
        ADD_FAILURE() << "only this reader reads the cell: " << cell.display_text();
        continue;
      }
      const ReadElsewhere expected = other->second;
      elsewhere.erase(other);
      switch (cell.kind()) {
        case workbook::CellKind::number:
        case workbook::CellKind::date_time: {
          EXPECT_EQ(expected.kind, cell.kind() == workbook::CellKind::number ? "number" : "date_time");
          auto value = cell.number_value();
          ASSERT_TRUE(value);
          // The other reader's date-time goes through its own calendar; a
          // serial agrees to well within a millisecond.
          double other_value = std::stod(expected.value);
          EXPECT_NEAR(*value, other_value, cell.kind() == workbook::CellKind::number ? 0.0 : 1e-8);
          break;
        }
        case workbook::CellKind::text: EXPECT_EQ(expected.kind, "text"); EXPECT_EQ(cell.stored_text(), expected.value); break;
        case workbook::CellKind::boolean: EXPECT_EQ(expected.kind, "boolean"); EXPECT_EQ(cell.display_text(), expected.value); break;
        case workbook::CellKind::error: EXPECT_EQ(expected.kind, "error"); EXPECT_EQ(cell.display_text(), expected.value); break;
        default: ADD_FAILURE() << "a cell of a kind the other reader does not have"; break;
      }
    }
  }
  EXPECT_EQ(ours_seen, ours.size()) << "a cell this reader should read differently is missing";
  for (const auto& [key, cell] : elsewhere) {
    ADD_FAILURE() << name << ": this reader left out " << key.first << " " << key.second.first << ","
                  << key.second.second << " = " << cell.value;
  }
}

}  // namespace ledvik::import::testing

/*
 * Checks the run-based coordinate set from two sides. One test feeds the same sequence to it and
 * to a std::set, comparing the answer and size after each insert, then membership of the
 * coordinates and their four neighbours. The other gives each coordinate once and bounds how many
 * runs the set needs for them. Both draw on sequences written out by hand or built by loops here,
 * so a case is a name plus an ordered list, and that order decides which insertion path is taken.
 */
#include "sniff/coordinate_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ledvik::import::sniff {
namespace {
namespace LEDVIK_UNITY_ID {

using Coordinate = std::pair<std::uint32_t, std::uint32_t>;

// Inserts every coordinate into the set and into a plain ordered set, and
// checks that the two agree on each answer, on the size and on membership.
void agrees_with_a_plain_set(const std::vector<Coordinate>& coordinates) {
  CoordinateSet set;
  std::set<Coordinate> plain;
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    const auto [row, column] = coordinates[i];
    const bool added = plain.insert(coordinates[i]).second;
    // The assertion leaves only this function, so after a mismatch the caller still goes on to its
    // next case.
    ASSERT_EQ(set.insert(row, column), added) << "coordinate " << i << ": (" << row << ", " << column << ")";
    ASSERT_EQ(set.size(), plain.size());
  }
  for (const auto& [row, column] : coordinates) {
    EXPECT_TRUE(set.contains(row, column));
    // Neighbours are members exactly when the plain set holds them.
    for (const Coordinate& near : {Coordinate{row, column - 1}, Coordinate{row, column + 1},
                                   Coordinate{row - 1, column}, Coordinate{row + 1, column}}) {
      // Unsigned arithmetic wraps: beside (UINT32_MAX, UINT32_MAX) this asks for column 0 and row
      // 0. The same wrapped pair goes to both sets, so the comparison still holds.
      EXPECT_EQ(set.contains(near.first, near.second), plain.count(near) == 1)
          << "(" << near.first << ", " << near.second << ")";
    }
  }
}

// A repeatable sequence of coordinates within rows by columns, repeats included.
std::vector<Coordinate> scattered(std::size_t count, std::uint32_t rows, std::uint32_t columns, std::uint64_t seed) {
  std::vector<Coordinate> out;
  std::uint64_t state = seed;
  auto next = [&] {
    // A linear congruential step modulo 2^64. Its low bits repeat after short cycles, so the shift
    // below keeps the upper 31.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(next() % rows + 1, next() % columns + 1);
  return out;
}

// Each cell of the grid once, counted from 1. With `column_major` the outer loop walks the
// columns: grid(2, 3, true, false) gives (1,1), (2,1), (1,2), (2,2), (1,3), (2,3).
std::vector<Coordinate> grid(std::uint32_t rows, std::uint32_t columns, bool column_major, bool reversed) {
  std::vector<Coordinate> out;
  for (std::uint32_t a = 1; a <= (column_major ? columns : rows); ++a) {
    for (std::uint32_t b = 1; b <= (column_major ? rows : columns); ++b) {
      out.emplace_back(column_major ? b : a, column_major ? a : b);
    }
  }
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

TEST(CoordinateSet, TellsRepeatedCoordinatesInAnyOrder) {
  struct Case {
    std::string name;
    std::vector<Coordinate> coordinates;
  };
  // The case of filled gaps traces the joins: columns 1, 3 and 5 start as three runs, 2 joins the
  // first two into 1-3, 4 makes that 1-5, and 6 extends it to 1-6, while the second 3 and 1 are
  // refused. Cells scattered over the whole sheet rarely touch, so their runs outgrow one block
  // and force splits. The largest coordinates would expose a 32-bit "column + 1" that wraps to 0.
  std::vector<Case> cases = {
      {"row by row", grid(40, 70, false, false)},
      {"row by row, then the first cell again", [] {
         auto c = grid(40, 70, false, false);
         c.emplace_back(1, 1);
         return c;
       }()},
      {"last cell first", grid(40, 70, false, true)},
      {"column by column", grid(70, 40, true, false)},
      {"column by column, last first", grid(70, 40, true, true)},
      {"every cell twice", [] {
         auto c = grid(30, 30, false, false);
         auto again = grid(30, 30, true, true);
         c.insert(c.end(), again.begin(), again.end());
         return c;
       }()},
      {"scattered over a small sheet, many repeats", scattered(20'000, 50, 60, 1)},
      {"scattered over the whole sheet", scattered(20'000, 1'048'576, 16'384, 2)},
      {"scattered in one row", scattered(20'000, 1, 16'384, 3)},
      {"scattered in one column", scattered(20'000, 1'048'576, 1, 4)},
      {"gaps filled between neighbours", {{1, 1}, {1, 3}, {1, 5}, {1, 2}, {1, 4}, {1, 3}, {1, 6}, {1, 1}}},
      {"the largest coordinates",
       {{UINT32_MAX, UINT32_MAX}, {UINT32_MAX, UINT32_MAX - 1}, {1, UINT32_MAX}, {UINT32_MAX, 1},
        {UINT32_MAX, UINT32_MAX}, {1'048'576, 16'384}, {1, 1}, {1'048'576, 16'384}}},
      {"the opposite corners of a sheet", {{1, 1}, {1'048'576, 16'384}, {1, 1}, {1'048'576, 16'384}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agrees_with_a_plain_set(c.coordinates);
  }
}

TEST(CoordinateSet, KeepsNeighboursInARowAsOneRun) {
  struct Case {
    std::string name;
    std::vector<Coordinate> coordinates;
    std::uint64_t size;
    std::size_t runs;
  };
  std::vector<Coordinate> three_full_rows;
  for (std::uint32_t row = 1'048'574; row <= 1'048'576; ++row) {
    for (std::uint32_t column = 1; column <= 16'384; ++column) three_full_rows.emplace_back(row, column);
  }
  std::vector<Coordinate> checkerboard;
  for (std::uint32_t row = 1; row <= 100; ++row) {
    // Odd rows start at column 2 and even rows at 1, so no two cells in a row touch: 100 rows of
    // 100 cells are 10,000 runs.
    for (std::uint32_t column = 1 + row % 2; column <= 200; column += 2) checkerboard.emplace_back(row, column);
  }
  const std::vector<Case> cases = {
      {"nothing", {}, 0, 0},
      {"the opposite corners of a sheet", {{1, 1}, {1'048'576, 16'384}}, 2, 2},
      {"three full rows at the foot of a sheet", three_full_rows, 49'152, 3},
      {"a block of 1,000 rows by 50 columns", grid(1'000, 50, false, false), 50'000, 1'000},
      {"the same block column by column", grid(1'000, 50, true, false), 50'000, 1'000},
      {"the same block last cell first", grid(1'000, 50, false, true), 50'000, 1'000},
      {"a checkerboard", checkerboard, 10'000, 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoordinateSet set;
    for (const auto& [row, column] : c.coordinates) ASSERT_TRUE(set.insert(row, column));
    EXPECT_EQ(set.size(), c.size);
    // A block's edge may keep two neighbours apart: at most one more run per block.
    EXPECT_GE(set.run_count(), c.runs);
    // A block split at 1,025 runs leaves 512 and 513, hence one spare run for each half block
    // expected, plus one: 10,000 runs may become 10,000 + 19 + 1 = 10,020.
    EXPECT_LE(set.run_count(), c.runs + c.runs / (CoordinateSet::kBlockRuns / 2) + 1);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::sniff

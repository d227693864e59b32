#pragma once
// The cell coordinates one worksheet (or one sub-stream of a legacy workbook
// stream) has given, to tell a coordinate given twice.
//
// The set keeps runs of neighbouring columns within a row, sorted by row and
// first column, in blocks of at most `kBlockRuns` runs, so its memory follows
// the cells given and not how far apart they lie: two cells at A1 and
// XFD1048576 are two runs, and a full row is one. A sheet given row by row,
// as spreadsheets write them, only ever extends its last run or adds one at
// the end; a coordinate given out of that order is placed by binary search,
// moving the runs of one block at most.
//
//   CoordinateSet seen;
//   if (!seen.insert(row, column)) return WorkbookRefusal::duplicate_cell;
//   if (seen.size() > limits.max_sheet_cells) return WorkbookRefusal::resource_limit;

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ledvik::import::sniff {

class CoordinateSet {
 public:
  static constexpr std::size_t kBlockRuns = 1024;

  // Adds (row, column); false when it was already there, the set unchanged.
  bool insert(std::uint32_t row, std::uint32_t column);
  [[nodiscard]] bool contains(std::uint32_t row, std::uint32_t column) const;

  // The coordinates held.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
  // The runs the coordinates are kept as (neighbours in a row share one).
  [[nodiscard]] std::size_t run_count() const noexcept;

 private:
  struct Run {
    std::uint32_t row;
    std::uint32_t first;
    std::uint32_t last;
  };
  using Block = std::vector<Run>;

  // The block that would hold (row, column): the last whose first run begins
  // at or before it, or the first block.
  [[nodiscard]] std::size_t block_for(std::uint32_t row, std::uint32_t column) const;
  void add_run(std::size_t block, std::size_t at, std::uint32_t row, std::uint32_t column);

  std::vector<Block> blocks_;
  std::uint64_t size_ = 0;
};

}  // namespace ledvik::import::sniff

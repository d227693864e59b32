#include "sniff/coordinate_set.hpp"

#include <algorithm>

namespace ledvik::import::sniff {

namespace {

// Whether (row, column) comes before the run's first coordinate.
template <typename RunT>
bool begins_after(std::uint32_t row, std::uint32_t column, const RunT& run) noexcept {
  return row < run.row || (row == run.row && column < run.first);
}

}  // namespace

std::size_t CoordinateSet::block_for(std::uint32_t row, std::uint32_t column) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), 0, [&](int, const Block& block) {
    return begins_after(row, column, block.front());
  });
  return after == blocks_.begin() ? 0 : static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

bool CoordinateSet::contains(std::uint32_t row, std::uint32_t column) const {
  if (blocks_.empty()) return false;
  const Block& block = blocks_[block_for(row, column)];
  auto after = std::upper_bound(block.begin(), block.end(), 0,
                                [&](int, const Run& run) { return begins_after(row, column, run); });
  if (after == block.begin()) return false;
  const Run& before = *(after - 1);
  return before.row == row && before.last >= column;
}

std::size_t CoordinateSet::run_count() const noexcept {
  std::size_t count = 0;
  for (const Block& block : blocks_) count += block.size();
  return count;
}

void CoordinateSet::add_run(std::size_t block, std::size_t at, std::uint32_t row, std::uint32_t column) {
  Block& runs = blocks_[block];
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), Run{row, column, column});
  if (runs.size() <= kBlockRuns) return;
  // A full block is split in two halves; each block keeps room for one more
  // run than it may hold, so it is never moved to grow.
  Block upper;
  upper.reserve(kBlockRuns + 1);
  upper.assign(runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2), runs.end());
  runs.resize(runs.size() / 2);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
}

bool CoordinateSet::insert(std::uint32_t row, std::uint32_t column) {
  if (blocks_.empty()) {
    blocks_.emplace_back().reserve(kBlockRuns + 1);
  } else {
    // Past every coordinate held: the common order of a sheet.
    Run& last = blocks_.back().back();
    if (row > last.row || (row == last.row && column > last.last)) {
      if (row == last.row && column == std::uint64_t{last.last} + 1) {
        last.last = column;
      } else if (blocks_.back().size() < kBlockRuns) {
        blocks_.back().push_back(Run{row, column, column});
      } else {
        blocks_.emplace_back().reserve(kBlockRuns + 1);
        blocks_.back().push_back(Run{row, column, column});
      }
      ++size_;
      return true;
    }
  }
  const std::size_t index = block_for(row, column);
  Block& block = blocks_[index];
  auto after = std::upper_bound(block.begin(), block.end(), 0,
                                [&](int, const Run& run) { return begins_after(row, column, run); });
  Run* before = after == block.begin() ? nullptr : &*(after - 1);
  if (before != nullptr && before->row == row && before->last >= column) return false;
  // Runs of the same row that the coordinate touches are joined (within one
  // block; runs on either side of a block's edge may stay apart).
  const bool joins_before = before != nullptr && before->row == row && std::uint64_t{before->last} + 1 == column;
  const bool joins_after = after != block.end() && after->row == row && after->first == std::uint64_t{column} + 1;
  if (joins_before && joins_after) {
    before->last = after->last;
    block.erase(after);
  } else if (joins_before) {
    before->last = column;
  } else if (joins_after) {
    after->first = column;
  } else {
    add_run(index, static_cast<std::size_t>(after - block.begin()), row, column);
  }
  ++size_;
  return true;
}

}  // namespace ledvik::import::sniff

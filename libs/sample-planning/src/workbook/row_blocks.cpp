/*
 * Decides how many blocks to split rows into: one per full 16384 rows, at least one, at most four
 * or the machine's thread count.
 */
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

#include <algorithm>
#include <thread>

namespace ledvik::sample_planning::workbook {

std::size_t row_block_count(std::size_t rows) {
  static constexpr std::size_t kRowsPerBlock = 16384;
  static constexpr std::size_t kMostBlocks = 4;
  // hardware_concurrency may return 0 when the count is unknown.
  const std::size_t hardware = std::max(1U, std::thread::hardware_concurrency());
  return std::min({kMostBlocks, hardware, std::max<std::size_t>(1, rows / kRowsPerBlock)});
}

}  // namespace ledvik::sample_planning::workbook

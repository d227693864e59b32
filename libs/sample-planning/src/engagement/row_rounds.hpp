#pragma once
// A long list of rows written a round at a time: each round's rows are cut
// into up to three blocks written at once (`core::run_in_blocks`), then
// handed on in order, so the text held at once is a few blocks long and the
// bytes are those of writing the rows one after another (a row's text does
// not hang on the rows around it).
//
//   in_row_rounds(rows.size(), 1024,
//                 [&](std::size_t block, std::size_t begin, std::size_t end) { ...write rows[begin, end)... },
//                 [&](std::size_t block) { ...hand block's text on; false stops... });

#include <algorithm>
#include <cstddef>

#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning::engagement {

inline constexpr std::size_t most_row_blocks = 3;

// `write(block, begin, end)` writes rows [begin, end) as the text of block
// `block` (below most_row_blocks), on any thread; `hand(block)` hands that
// text on, on the caller's, in order, and answers false to stop there. True
// when every block was handed on.
template <class Write, class Hand>
bool in_row_rounds(std::size_t rows, std::size_t block_rows, const Write& write, const Hand& hand) {
  block_rows = std::max<std::size_t>(block_rows, 1);
  const std::size_t blocks = std::clamp<std::size_t>((rows + block_rows - 1) / block_rows, 1, most_row_blocks);
  for (std::size_t round = 0; round < rows; round += blocks * block_rows) {
    const std::size_t round_end = std::min(rows, round + blocks * block_rows);
    core::run_in_blocks(round_end - round, blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
      write(block, round + begin, round + end);
    });
    for (std::size_t block = 0; block < blocks; ++block) {
      if (!hand(block)) return false;
    }
  }
  return true;
}

}  // namespace ledvik::sample_planning::engagement

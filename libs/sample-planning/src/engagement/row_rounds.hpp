#pragma once
// A long list of rows written a round at a time: each round's rows are cut
// into up to six blocks written at once (`core::run_in_blocks`), then
// handed on in order, so the text held at once is a few blocks long and the
// bytes are those of writing the rows one after another (a row's text does
// not hang on the rows around it). A round is handed on, on a second thread,
// while the next one is written, so its blocks live in one of two sets of
// slots, taken in turn.
//
//   in_row_rounds(rows.size(), 1024,
//                 [&](std::size_t slot, std::size_t begin, std::size_t end) { ...write rows[begin, end)... },
//                 [&](std::size_t slot) { ...hand slot's text on; false stops... });

#include <algorithm>
#include <cstddef>

#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning::engagement {

inline constexpr std::size_t most_row_blocks = 6;
inline constexpr std::size_t row_block_slots = 2 * most_row_blocks;

// `write(slot, begin, end)` writes rows [begin, end) as the text of slot
// `slot` (below row_block_slots), on any thread; `hand(slot)` hands that
// text on, in order and one call at a time, on the caller's thread or on one
// beside it while the next round is written, and answers false to stop
// there (the round being written then is dropped). A slot is written again
// only once it was handed on. True when every block was handed on.
template <class Write, class Hand>
bool in_row_rounds(std::size_t rows, std::size_t block_rows, const Write& write, const Hand& hand) {
  block_rows = std::max<std::size_t>(block_rows, 1);
  const std::size_t blocks = std::clamp<std::size_t>((rows + block_rows - 1) / block_rows, 1, most_row_blocks);
  bool going = true;
  const auto hand_round = [&](std::size_t first_slot) {
    for (std::size_t block = 0; block < blocks && going; ++block) going = hand(first_slot + block);
  };
  bool written_before = false;
  std::size_t before = 0;  // the first slot of the round written before this one
  for (std::size_t round = 0; round < rows; round += blocks * block_rows) {
    const std::size_t round_end = std::min(rows, round + blocks * block_rows);
    const std::size_t first_slot = written_before && before == 0 ? most_row_blocks : 0;
    const auto write_round = [&] {
      core::run_in_blocks(round_end - round, blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
        write(first_slot + block, round + begin, round + end);
      });
    };
    if (written_before) {
      core::run_beside([&] { hand_round(before); }, write_round);
    } else {
      write_round();
    }
    if (!going) return false;
    written_before = true;
    before = first_slot;
  }
  if (written_before) hand_round(before);
  return going;
}

}  // namespace ledvik::sample_planning::engagement

#pragma once
// How many blocks a large sheet's rows are cut into for work that runs at
// once (`core::run_in_blocks`, `core::run_in_chunks`), and a list of rows
// made ready for them:
//
//   const std::size_t blocks = row_block_count(rows.size());
//   core::run_in_blocks(rows.size(), blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
//     for (std::size_t i = begin; i < end; ++i) out[i] = convert(rows[i]);
//   });

#include <cstddef>
#include <vector>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/platform/memory/large_block.hpp"

namespace ledvik::sample_planning::workbook {

// One block for every 16,384 rows, at least one, at most four and at most
// the machine's hardware threads.
[[nodiscard]] std::size_t row_block_count(std::size_t rows);

// `count` default-made items for `blocks` blocks to fill. A list of more
// than one block has its memory mapped by the blocks side by side before the
// items are made, rather than page by page as they are made one after
// another.
template <class T>
[[nodiscard]] std::vector<T> list_for_blocks(std::size_t count, std::size_t blocks) {
  std::vector<T> items;
  if (blocks > 1) {
    items.reserve(count);
    auto* const storage = reinterpret_cast<unsigned char*>(items.data());
    core::run_in_blocks(count, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
      platform::map_for_writing(storage + begin * sizeof(T), (end - begin) * sizeof(T));
    });
  }
  items.resize(count);
  return items;
}

}  // namespace ledvik::sample_planning::workbook

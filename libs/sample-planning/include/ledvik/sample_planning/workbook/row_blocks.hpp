#pragma once
// Work on a large sheet's rows cut into a few blocks that run at once, for
// work whose rows are independent of each other (each block writes only its
// own rows' results).
//
//   const std::size_t blocks = row_block_count(rows.size());
//   run_row_blocks(rows.size(), blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
//     for (std::size_t i = begin; i < end; ++i) out[i] = convert(rows[i]);
//   });

#include <cstddef>
#include <functional>
#include <vector>

#include "ledvik/platform/memory/large_block.hpp"

namespace ledvik::sample_planning::workbook {

// One block for every 16,384 rows, at least one, at most four and at most
// the machine's hardware threads.
[[nodiscard]] std::size_t row_block_count(std::size_t rows);

// Calls work(block, begin, end) once for each of `blocks` consecutive blocks
// of the rows [0, rows): block 0 on the calling thread and each other block
// on a thread of its own (where no thread can be started, on the calling
// thread after block 0). Returns once every block is done; what a block
// throws is then thrown again on the calling thread (the first block's first).
void run_row_blocks(std::size_t rows, std::size_t blocks,
                    const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work);

// The same rows and threads, but each block takes the rows a chunk at a time
// (`chunk` rows, the last fewer) from those no block has taken yet, until
// none are left: a block that runs slower takes fewer rows instead of
// holding up the rest. Calls work(block, begin, end) once for each chunk, in
// no fixed order, so only for work whose rows need nothing of their
// neighbours (a chunk starts anywhere).
void run_row_chunks(std::size_t rows, std::size_t blocks, std::size_t chunk,
                    const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work);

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
    run_row_blocks(count, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
      platform::map_for_writing(storage + begin * sizeof(T), (end - begin) * sizeof(T));
    });
  }
  items.resize(count);
  return items;
}

}  // namespace ledvik::sample_planning::workbook

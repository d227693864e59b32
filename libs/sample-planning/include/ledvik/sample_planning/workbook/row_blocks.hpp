#pragma once
// How many blocks a large sheet's rows are cut into for work that runs at
// once (`core::run_in_blocks`, `core::run_in_chunks`), and a list of rows
// made ready for them:
//
//   const std::size_t blocks = row_block_count(rows.size());
//   core::run_in_blocks(rows.size(), blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
//     for (std::size_t i = begin; i < end; ++i) out[i] = convert(rows[i]);
//   });

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/platform/memory/large_block.hpp"

namespace ledvik::sample_planning::workbook {

// One block for every 16,384 rows, at least one, at most four and at most
// the machine's hardware threads.
[[nodiscard]] std::size_t row_block_count(std::size_t rows);

// `count` default-made items filled in blocks at once, a chunk at a time as
// `core::run_in_chunks` hands them out: `fill(block, begin, end, items)`
// fills items[begin, end) of `items` (the list's first item). The items are
// made in order, a chunk at a time, by one more thread beside the filling
// (into room the blocks map side by side first), and a chunk is filled only
// once its items are made: the filling need not wait for the whole list.
// The items made never move, so the filling reads and writes them in place.
template <class T, class Fill>
[[nodiscard]] std::vector<T> fill_list_in_chunks(std::size_t count, std::size_t blocks, std::size_t chunk,
                                                 const Fill& fill) {
  chunk = std::max<std::size_t>(chunk, 1);
  if (blocks <= 1 || count <= chunk) {
    std::vector<T> items(count);
    core::run_in_chunks(count, 1, chunk, [&](std::size_t block, std::size_t begin, std::size_t end) {
      fill(block, begin, end, items.data());
    });
    return items;
  }
  std::vector<T> items;
  items.reserve(count);
  T* const first = items.data();
  auto* const storage = reinterpret_cast<unsigned char*>(first);
  core::run_in_blocks(count, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
    platform::map_for_writing(storage + begin * sizeof(T), (end - begin) * sizeof(T));
  });
  // Within the room reserved, growing the list makes the new items and
  // leaves those made before where they are.
  std::atomic<std::size_t> made{0};
  core::run_beside(
      [&] {
        for (std::size_t at = 0; at < count;) {
          at = std::min(count, at + chunk);
          items.resize(at);
          made.store(at, std::memory_order_release);
          made.notify_all();
        }
      },
      [&] {
        core::run_in_chunks(count, blocks, chunk, [&](std::size_t block, std::size_t begin, std::size_t end) {
          for (std::size_t seen = made.load(std::memory_order_acquire); seen < end;
               seen = made.load(std::memory_order_acquire)) {
            made.wait(seen, std::memory_order_acquire);
          }
          fill(block, begin, end, first);
        });
      });
  return items;
}

}  // namespace ledvik::sample_planning::workbook

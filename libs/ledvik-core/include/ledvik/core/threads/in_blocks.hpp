#pragma once
// Work over positions [0, count) cut into a few blocks that run at once, for
// work whose positions share nothing they write (each block writes only its
// own positions' results):
//
//   core::run_in_blocks(rows.size(), 4, [&](std::size_t block, std::size_t begin, std::size_t end) {
//     for (std::size_t i = begin; i < end; ++i) out[i] = convert(rows[i]);
//   });
//
// Block 0 runs on the calling thread and each other block on a thread of its
// own; a block whose thread cannot start runs on the caller's after block 0.
// Every thread is joined before these return; what a block throws is then
// thrown again on the calling thread (the first block's first).

#include <cstddef>
#include <functional>

namespace ledvik::core {

// Calls work(block, begin, end) once for each of `blocks` consecutive blocks
// (at least one) of [0, count): block b is [count * b / blocks,
// count * (b + 1) / blocks).
void run_in_blocks(std::size_t count, std::size_t blocks,
                   const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work);

// The same threads, but each block takes the positions a chunk at a time
// (`chunk` positions, the last fewer) from those no block has taken yet,
// until none are left: a block that runs slower takes fewer instead of
// holding up the rest. Calls work(block, begin, end) once for each chunk, in
// no fixed order, so only for work whose positions need nothing of their
// neighbours (a chunk starts anywhere).
void run_in_chunks(std::size_t count, std::size_t blocks, std::size_t chunk,
                   const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work);

// Four blocks, for work that needs only its range:
//
//   core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
//     for (std::size_t i = from; i < to; ++i) check(rows[i]);
//   });
template <class Work>
void run_in_quarters(std::size_t count, const Work& work) {
  run_in_blocks(count, 4, [&](std::size_t, std::size_t from, std::size_t to) { work(from, to); });
}

}  // namespace ledvik::core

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

}  // namespace ledvik::sample_planning::workbook

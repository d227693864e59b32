#include "ledvik/sample_planning/workbook/row_blocks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace ledvik::sample_planning::workbook {

std::size_t row_block_count(std::size_t rows) {
  static constexpr std::size_t kRowsPerBlock = 16384;
  static constexpr std::size_t kMostBlocks = 4;
  const std::size_t hardware = std::max(1U, std::thread::hardware_concurrency());
  return std::min({kMostBlocks, hardware, std::max<std::size_t>(1, rows / kRowsPerBlock)});
}

void run_row_blocks(std::size_t rows, std::size_t blocks,
                    const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work) {
  if (blocks == 0) blocks = 1;
  const auto run = [&](std::size_t block) { work(block, rows * block / blocks, rows * (block + 1) / blocks); };
  // What a block throws is thrown again here once every thread has ended.
  std::vector<std::exception_ptr> thrown(blocks);
  const auto guarded = [&](std::size_t block) {
    try {
      run(block);
    } catch (...) {
      thrown[block] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  std::vector<std::size_t> left;  // blocks no thread could be started for
  for (std::size_t block = 1; block < blocks; ++block) {
    try {
      helpers.emplace_back(guarded, block);
    } catch (const std::system_error&) {
      left.push_back(block);
    }
  }
  guarded(0);
  for (const std::size_t block : left) guarded(block);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

void run_row_chunks(std::size_t rows, std::size_t blocks, std::size_t chunk,
                    const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work) {
  if (blocks == 0) blocks = 1;
  if (chunk == 0) chunk = 1;
  std::atomic<std::size_t> next{0};
  run_row_blocks(blocks, blocks, [&](std::size_t block, std::size_t, std::size_t) {
    for (;;) {
      // Taken one chunk at a time, so `next` never passes the rows by more
      // than a chunk and cannot wrap.
      std::size_t begin = next.load();
      std::size_t end = 0;
      do {
        if (begin >= rows) return;
        end = rows - begin < chunk ? rows : begin + chunk;
      } while (!next.compare_exchange_weak(begin, end));
      work(block, begin, end);
    }
  });
}

}  // namespace ledvik::sample_planning::workbook

#include "ledvik/core/threads/in_blocks.hpp"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace ledvik::core {

void run_in_blocks(std::size_t count, std::size_t blocks,
                   const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work) {
  if (blocks == 0) blocks = 1;
  const auto run = [&](std::size_t block) { work(block, count * block / blocks, count * (block + 1) / blocks); };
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

void run_in_chunks(std::size_t count, std::size_t blocks, std::size_t chunk,
                   const std::function<void(std::size_t block, std::size_t begin, std::size_t end)>& work) {
  if (blocks == 0) blocks = 1;
  if (chunk == 0) chunk = 1;
  std::atomic<std::size_t> next{0};
  run_in_blocks(blocks, blocks, [&](std::size_t block, std::size_t, std::size_t) {
    for (;;) {
      // Taken one chunk at a time, so `next` never passes the count by more
      // than a chunk and cannot wrap.
      std::size_t begin = next.load();
      std::size_t end = 0;
      do {
        if (begin >= count) return;
        end = count - begin < chunk ? count : begin + chunk;
      } while (!next.compare_exchange_weak(begin, end));
      work(block, begin, end);
    }
  });
}

}  // namespace ledvik::core

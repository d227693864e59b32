/*
 * Asks the kernel to map or drop the pages of a caller's block, both through one helper that
 * rounds the range inwards, so that a page shared with neighbouring memory is left out.
 */
#include "ledvik/platform/memory/large_block.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace ledvik::platform {

namespace {

// The pages that lie wholly inside [begin, begin + bytes), as [from, to);
// empty for a block that holds none.
[[maybe_unused]] std::pair<std::uintptr_t, std::uintptr_t> whole_pages(const void* begin, std::size_t bytes) noexcept {
  const long size = ::sysconf(_SC_PAGESIZE);
  const std::uintptr_t page = size > 0 ? static_cast<std::uintptr_t>(size) : 4096U;
  const auto first = reinterpret_cast<std::uintptr_t>(begin);
  if (begin == nullptr || bytes == 0 || first > UINTPTR_MAX - bytes) return {0, 0};
  // The start rounds up and the end down: with 4096-byte pages, address 5000 and 10000 bytes give
  // [8192, 12288), one page.
  return {(first + page - 1) / page * page, (first + bytes) / page * page};
}

}  // namespace

void map_for_writing(void* begin, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  const auto [from, to] = whole_pages(begin, bytes);
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

void give_back_pages(const void* begin, std::size_t bytes) noexcept {
  const auto [from, to] = whole_pages(begin, bytes);
  // The contents are discarded: private anonymous pages read as zeros afterwards, so a block's
  // bytes must no longer be needed.
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace ledvik::platform

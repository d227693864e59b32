#include "ledvik/platform/memory/large_block.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ledvik::platform {

void map_for_writing(void* begin, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  const long size = ::sysconf(_SC_PAGESIZE);
  const std::uintptr_t page = size > 0 ? static_cast<std::uintptr_t>(size) : 4096U;
  const auto first = reinterpret_cast<std::uintptr_t>(begin);
  if (begin == nullptr || bytes == 0 || first > UINTPTR_MAX - bytes) return;
  // Only the pages that lie wholly inside the block.
  const std::uintptr_t from = (first + page - 1) / page * page;
  const std::uintptr_t to = (first + bytes) / page * page;
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace ledvik::platform

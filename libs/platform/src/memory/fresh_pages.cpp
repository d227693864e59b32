#include "ledvik/platform/memory/fresh_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ledvik::platform {

void supply_pages(void* start, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (start == nullptr || bytes == 0) return;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  // Only the pages the range touches: the first and last may be shared with
  // the memory around it, which is held and mapped as well.
  const std::uintptr_t from = first & ~(page - 1);
  const std::uintptr_t to = (first + bytes + page - 1) & ~(page - 1);
  // Refused by an older system or on memory it cannot populate: the pages
  // then come on first write, as without this call.
  (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace ledvik::platform

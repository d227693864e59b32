/*
 * Hands freed heap pages back to the system once the process has grown enough. A watcher notes the
 * resident size when it is made; at the end, growth since then and growth since the shared floor
 * are each compared with one step. The floor is set after each trim and lowered when the process
 * shrinks, so small growths over several commands add up.
 */
#include "ledvik/program_kit/memory/memory_return.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <charconv>

namespace ledvik::program_kit {

namespace {

// The resident size just after this process last gave pages back.
std::atomic<std::uint64_t> resident_floor{0};

bool grew_by_step(std::uint64_t from, std::uint64_t to) noexcept {
  // The order test comes first because the unsigned difference would wrap when the size fell.
  return to > from && to - from >= memory_return_step;
}

}  // namespace

bool should_return_memory(std::optional<std::uint64_t> at_start, std::optional<std::uint64_t> at_end,
                          std::uint64_t floor) noexcept {
  // An unknown size counts as growth, so a false result guarantees that both sizes are known.
  if (!at_start || !at_end) return true;
  return grew_by_step(*at_start, *at_end) || grew_by_step(floor, *at_end);
}

std::optional<std::uint64_t> resident_bytes() noexcept {
  // "size resident shared text lib data dt", in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  const char* end = text + got;
  const char* p = text;
  while (p < end && *p != ' ') ++p;  // past the total size
  if (p == end) return std::nullopt;
  std::uint64_t pages = 0;
  const auto read = std::from_chars(p + 1, end, pages);
  if (read.ec != std::errc() || read.ptr == p + 1) return std::nullopt;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return std::nullopt;
  return pages * static_cast<std::uint64_t>(page_size);
}

void give_memory_back() noexcept {
  malloc_trim(0);
  if (auto after = resident_bytes()) resident_floor.store(*after);
}

MemoryReturn::MemoryReturn() noexcept : at_start_(resident_bytes()) {}

void MemoryReturn::finish() noexcept {
  const std::optional<std::uint64_t> at_end = resident_bytes();
  std::uint64_t floor = resident_floor.load();
  // Both sizes hold values inside this branch. A failed exchange reloads the floor, so a lower one
  // set by another thread is kept.
  if (!should_return_memory(at_start_, at_end, floor)) {
    // A process that shrank on its own measures later growth from there.
    while (*at_end < floor && !resident_floor.compare_exchange_weak(floor, *at_end)) {
    }
    return;
  }
  malloc_trim(0);
  if (auto after = resident_bytes()) resident_floor.store(*after);
}

}  // namespace ledvik::program_kit

#pragma once
// Giving the pages a task command freed back to the system (for a program
// whose commands read and write large documents).
//
// The allocator keeps freed heap pages resident for reuse. Handing them back
// after every command (malloc_trim) makes each later command fault its pages
// in again, which costs a small command more than its own work; keeping them
// after a big one lets the process climb to gigabytes between calls. So a
// command gives pages back only when the process grew by `memory_return_step`
// over the command, or since pages last went back.
//
//   MemoryReturn watch;            // as the task starts
//   ... run the command, free its arguments ...
//   watch.finish();

#include <cstdint>
#include <optional>

namespace ledvik::program_kit {

inline constexpr std::uint64_t memory_return_step = std::uint64_t{64} << 20;

// Whether a command that found the process `at_start` bytes resident and left
// it `at_end` gives its pages back, `floor` being the resident size just after
// pages last went back (0 before the first time). A size that could not be
// read gives them back.
[[nodiscard]] bool should_return_memory(std::optional<std::uint64_t> at_start, std::optional<std::uint64_t> at_end,
                                        std::uint64_t floor) noexcept;

// The process's resident bytes now, if the system tells them.
[[nodiscard]] std::optional<std::uint64_t> resident_bytes() noexcept;

// Gives the freed pages back now, whatever the process's growth: for what a
// command's answer held until it was sent, freed after the command's watch.
void give_memory_back() noexcept;

// One task command's watch: its resident size at the start, and at finish()
// the pages handed back when should_return_memory says so.
class MemoryReturn {
 public:
  MemoryReturn() noexcept;
  void finish() noexcept;

 private:
  std::optional<std::uint64_t> at_start_;
};

}  // namespace ledvik::program_kit

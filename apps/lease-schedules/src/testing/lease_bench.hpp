#pragma once
// What the lease program's benchmarks share: a wall-clock timer and a
// scratch data folder that the program's files go to for the run.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace ledvik::lease::testing {

// The wall-clock time `work` took, in milliseconds.
template <class Work>
double milliseconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// A new folder under /tmp named from `stem`, made the local application-data
// folder of this process; nothing when it cannot be made.
inline std::optional<std::filesystem::path> scratch_app_data(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  ::setenv("LOCALAPPDATA", pattern.c_str(), 1);
  return std::filesystem::path(pattern);
}

}  // namespace ledvik::lease::testing

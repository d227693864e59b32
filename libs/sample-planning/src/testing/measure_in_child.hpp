#pragma once
// Measuring one step of a benchmark in a forked child: its wall time and its
// peak resident memory above what the child held when the step began (the
// peak reset through /proc/self/clear_refs), so that steps run one after
// another in the same benchmark do not see each other's memory.
//
//   const Measure m = measure([&] { /* set up, not measured */ },
//                             [&] { return fingerprint_of(import); });

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace ledvik::sample_planning::testing {

inline std::uint64_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtoull(line.c_str() + prefix.size(), nullptr, 10);
  }
  return 0;
}

struct Measure {
  double seconds = 0;
  double peak_mib = 0;
  char note[80] = {};  // what the step reports back (a fingerprint, a count)
};

// Runs `prepare` (not measured) and then `work` in a child process.
inline Measure measure(const std::function<void()>& prepare, const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    prepare();
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::uint64_t before = status_kib("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const std::string note = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::uint64_t peak = status_kib("VmHWM");
    Measure m;
    m.seconds = took.count();
    m.peak_mib = static_cast<double>(peak > before ? peak - before : 0) / 1024.0;
    std::snprintf(m.note, sizeof m.note, "%s", note.c_str());
    if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Measure m;
  if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) std::abort();
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return m;
}

}  // namespace ledvik::sample_planning::testing

#pragma once
// For the program's benchmarks: one piece of work run in a child process of
// its own, so that its peak memory is its own, with its time and status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ledvik::records_review {

struct BenchRun {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// `work` answers whether it succeeded; the child ends with status 0 or 1.
template <class Work>
BenchRun in_child(Work work) {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(work() ? 0 : 1);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  BenchRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Both runs' time and peak memory, and the ratio of `run` to `baseline`;
// false (after saying so) when either run failed.
inline bool print_against(const char* baseline_label, const BenchRun& baseline, const char* run_label,
                          const BenchRun& run) {
  if (baseline.status != 0 || run.status != 0) {
    std::fprintf(stderr, "a run failed (%d, %d)\n", baseline.status, run.status);
    return false;
  }
  std::printf("%s: %.3f s, peak %.1f MiB\n", baseline_label, baseline.seconds,
              static_cast<double>(baseline.peak_kib) / 1024.0);
  std::printf("%s: %.3f s, peak %.1f MiB\n", run_label, run.seconds, static_cast<double>(run.peak_kib) / 1024.0);
  std::printf("ratio (%s / %s): %.2f time, %.2f peak memory\n", run_label, baseline_label,
              run.seconds / baseline.seconds,
              static_cast<double>(run.peak_kib) / static_cast<double>(baseline.peak_kib));
  return true;
}

}  // namespace ledvik::records_review

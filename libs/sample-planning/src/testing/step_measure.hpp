#pragma once
// Measuring one benchmark step in a child process forked after the inputs
// are made: its wall time and its peak memory, the child's resident peak
// above its resident size when the step starts (the peak reset through
// /proc/self/clear_refs), and a short note the step reports back.
//
// Before the clock starts, the child gives the kernel back the free memory
// the allocator holds from making the inputs, and takes its own copy of
// every resident page it still shares with the parent (own_inherited_pages).
// The program a step stands for owns its memory: a step must not pay a
// copy-on-write fault, with a TLB shootdown across every CPU its threads run
// on, for each page of the inputs' heap its allocations write to. And a step
// on the calling thread must not reuse, without a fault, free pages left by
// the inputs that a step run on another thread (the commands' workers, with
// their own allocator arenas) cannot reach: in both, new memory comes fresh
// from the kernel.

#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Returns the allocator's free pages to the kernel, then writes back one byte
// of every resident page of each private writable mapping, so that none is
// shared copy-on-write with the parent any more. Only for a freshly forked
// child, which runs a single thread.
inline void own_inherited_pages() {
  malloc_trim(0);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto page = static_cast<std::uintmax_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident;
  while (std::getline(maps, line)) {
    // "start-end perms offset dev inode [name]"
    char perms[5] = {};
    std::uintmax_t start = 0;
    std::uintmax_t end = 0;
    if (std::sscanf(line.c_str(), "%jx-%jx %4s", &start, &end, perms) != 3 || end <= start) continue;
    if (std::string_view(perms) != "rw-p" || line.find("[v") != std::string::npos) continue;
    resident.assign((end - start) / page, 0);
    if (mincore(reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)), end - start, resident.data()) != 0) {
      continue;
    }
    for (std::size_t i = 0; i < resident.size(); ++i) {
      if ((resident[i] & 1) == 0) continue;
      volatile unsigned char* byte = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(start + i * page));
      *byte = *byte;
    }
  }
}

struct Measure {
  double seconds = 0;
  double peak_mib = 0;
  char note[80] = {};  // what the step reports back (a fingerprint, a count)
};

// Runs `prepare` (not measured), then `work`, then `note` (not measured,
// after the clock and the peak are read) in a child process.
inline Measure measure(const std::function<void()>& prepare, const std::function<void()>& work,
                       const std::function<std::string()>& note) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    prepare();
    own_inherited_pages();
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::uint64_t before = status_kib("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::uint64_t peak = status_kib("VmHWM");
    Measure m;
    m.seconds = took.count();
    m.peak_mib = static_cast<double>(peak > before ? peak - before : 0) / 1024.0;
    std::snprintf(m.note, sizeof m.note, "%s", note().c_str());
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

// As above, with `work` giving the note itself (its time measured with it).
inline Measure measure(const std::function<void()>& prepare, const std::function<std::string()>& work) {
  std::string note;
  return measure(prepare, [&] { note = work(); }, [&] { return note; });
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct PairedMedians {
  double first_seconds = 0;
  double first_peak_mib = 0;
  double second_seconds = 0;
  double second_peak_mib = 0;
};

// Measures two steps alternately, `rounds` times, printing each round under
// the steps' names, then their medians and the second's time over the first's.
inline PairedMedians measure_paired(int rounds, const char* first_name, const std::function<Measure()>& first,
                                    const char* second_name, const std::function<Measure()>& second) {
  std::vector<double> first_s, first_mib, second_s, second_mib;
  for (int round = 0; round < rounds; ++round) {
    const Measure a = first();
    const Measure b = second();
    std::printf("  round %d: %s %.3f s (+%.0f MiB, %s); %s %.3f s (+%.0f MiB, %s)\n", round + 1, first_name,
                a.seconds, a.peak_mib, a.note, second_name, b.seconds, b.peak_mib, b.note);
    first_s.push_back(a.seconds);
    first_mib.push_back(a.peak_mib);
    second_s.push_back(b.seconds);
    second_mib.push_back(b.peak_mib);
  }
  const PairedMedians m{median(first_s), median(first_mib), median(second_s), median(second_mib)};
  std::printf("medians of %d: %s %.3f s (+%.0f MiB); %s %.3f s (+%.0f MiB); ratio %.2f\n", rounds, first_name,
              m.first_seconds, m.first_peak_mib, second_name, m.second_seconds, m.second_peak_mib,
              m.second_seconds / m.first_seconds);
  return m;
}

}  // namespace ledvik::sample_planning::testing

// Benchmark (one run, not a test): a paper holding a 250,000-row receipt and
// 20,000 journal lines, read from its text and written back in its stored
// form, against the strict JSON reader reading the same text alone. Each
// side runs in a child process of its own, so its peak memory is its own.
//
//   build/bin/records_documents_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/bench_paper.hpp"
#include "model/paper.hpp"

namespace {

using namespace ledvik;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

template <class Work>
Run in_child(Work work) {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(work() ? 0 : 1);
  const auto start = Clock::now();
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

int main() {
  const std::string text = records_review::bench_paper_text();
  std::printf("paper text: %.1f MiB\n", static_cast<double>(text.size()) / (1024.0 * 1024.0));
  const Run baseline = in_child([&] { return json::read_strict_json_value(text).has_value(); });
  const Run records = in_child([&] {
    auto paper = records_review::parse_records_paper_json(text);
    if (!paper) {
      std::fprintf(stderr, "%s\n", paper.error().c_str());
      return false;
    }
    json::TextWriter out;
    out.value(records_review::paper_to_value(*paper));
    auto written = std::move(out).finish();
    return written.has_value() && !written->empty();
  });
  if (baseline.status != 0 || records.status != 0) {
    std::fprintf(stderr, "a run failed (%d, %d)\n", baseline.status, records.status);
    return 1;
  }
  std::printf("strict JSON reader alone:     %.3f s, peak %.1f MiB\n", baseline.seconds,
              static_cast<double>(baseline.peak_kib) / 1024.0);
  std::printf("paper read and written back: %.3f s, peak %.1f MiB\n", records.seconds,
              static_cast<double>(records.peak_kib) / 1024.0);
  std::printf("ratio (paper / strict reader): %.2f time, %.2f peak memory\n", records.seconds / baseline.seconds,
              static_cast<double>(records.peak_kib) / static_cast<double>(baseline.peak_kib));
  return 0;
}

// Benchmark (one run, not a test): a paper holding a 250,000-row receipt and
// 20,000 journal lines, read from its text and written back in its stored
// form, against the strict JSON reader reading the same text alone. Each
// side runs in a child process of its own, so its peak memory is its own.
//
//   build/bin/records_documents_bench
#include <cstdio>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/bench_child.hpp"
#include "model/bench_paper.hpp"
#include "model/paper.hpp"

using namespace ledvik;
using records_review::in_child;

int main() {
  const std::string text = records_review::bench_paper_text();
  std::printf("paper text: %.1f MiB\n", static_cast<double>(text.size()) / (1024.0 * 1024.0));
  const records_review::BenchRun baseline = in_child([&] { return json::read_strict_json_value(text).has_value(); });
  const records_review::BenchRun records = in_child([&] {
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
  return records_review::print_against("strict JSON reader alone", baseline, "paper read and written back", records)
             ? 0
             : 1;
}

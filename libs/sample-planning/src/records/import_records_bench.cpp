// An accepted import of generated rows (300,000 by default): typed compact
// writing against writing its JSON value with json::to_compact_text, decoding
// the record from the parsed value and reading it straight from the text
// against the strict parse itself, and the peak resident memory of the run.
//
//   build/bin/import_records_bench [rows]

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "testing/generated_import.hpp"

namespace {

using namespace ledvik::sample_planning;

// Returns the shortest of the repeats, which is the one least disturbed by other work on the
// machine. With no repeats the starting 1e300 comes back.
double seconds(const std::function<void()>& work, int repeats) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that does not begin with a number gives 0 rows, because atoi returns 0 for it.
  const std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const AcceptedImport accepted = testing::generated_accepted_import(count);

  std::string typed;
  const double write_typed = seconds([&] { typed = *ledvik::records::to_compact_text(accepted); }, 3);
  const ledvik::json::Value value = accepted_import_to_value(accepted);
  std::string from_value;
  const double write_value =
      seconds([&] { from_value = *ledvik::json::to_compact_text(value); }, 3);
  // Declared outside the timed work because the decoding below reads the value left by the last
  // repeat.
  ledvik::json::Value parsed;
  const double parse = seconds([&] { parsed = *ledvik::json::read_strict_json_value(typed); }, 3);
  bool equal = false;
  // The time includes comparing the record with the original and freeing it, not decoding alone;
  // the reading from text below carries the same extra cost, so the two stay comparable.
  const double decode = seconds(
      [&] {
        auto back = read_accepted_import(parsed);
        equal = back && *back == accepted;
      },
      3);
  bool equal_from_text = false;
  const double from_text = seconds(
      [&] {
        auto back = read_accepted_import_from_text(typed);
        equal_from_text = back && *back == accepted;
      },
      3);
  // Taken after the last stage, so the peak spans the whole run, including the generated import
  // and the texts and values still held. Linux gives ru_maxrss in KiB, hence the division by 1024
  // when printing.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rows %u, compact text %zu bytes, read back equal: %s, from text: %s\n", count,
              typed.size(), equal ? "yes" : "NO", equal_from_text ? "yes" : "NO");
  std::printf("typed compact write       %.3f s\n", write_typed);
  std::printf("json::to_compact_text     %.3f s (its value; ratio typed/value %.2f)\n", write_value,
              write_typed / write_value);
  std::printf("strict parse              %.3f s\n", parse);
  std::printf("record decoding           %.3f s (ratio decode/parse %.2f)\n", decode,
              decode / parse);
  std::printf("record from text (tokens)  %.3f s (ratio read/parse %.2f)\n", from_text,
              from_text / parse);
  std::printf("peak resident memory      %ld MiB\n", usage.ru_maxrss / 1024);
  // The exit status depends on equality alone; slow timings do not fail the run.
  return equal && equal_from_text ? 0 : 1;
}

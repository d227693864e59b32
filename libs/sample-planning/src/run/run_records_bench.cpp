// A sample run of generated selected units (100,000 by default, the MUS
// maximum), each with two reasons and two source rows: every compact writer
// (buffer, SHA-256 stream, counter) against json::to_compact_text of the
// run's value, and reading the run from its parsed value against the strict
// parse of its text, in MB/s of the compact text.
//
//   build/bin/run_records_bench [units]
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"
#include "run_records_fixture.hpp"

namespace {

namespace r = ledvik::records;
using namespace ledvik::sample_planning::run;

// Times each pass on its own with a monotonic clock and keeps the shortest, so one pass slowed by
// other load does not count. The work runs in full every time and must therefore reset whatever it
// writes. With zero repeats the result stays 1e300.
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
  const std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 100000;
  SampleRun run = testing::plain_run();
  run.selected_units.clear();
  run.selected_units.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) {
    // Counting from 1000000 keeps the ids at one width, "unit-1000000" then "unit-1000001", for
    // any n below 9,000,000.
    SelectedUnit u = testing::unit("unit-" + std::to_string(1000000 + n));
    // Neighbouring units overlap by one row: n = 0 takes rows 2 and 3, n = 1 takes rows 3 and 4.
    u.underlying_source_rows = {testing::source_row(n + 2), testing::source_row(n + 3)};
    // The fraction runs from 10 to 99, so it has two digits without padding: n = 123 gives
    // "123.43".
    u.absolute_exposure = std::to_string(n % 100000) + "." + std::to_string(10 + n % 90);
    run.selected_units.push_back(std::move(u));
  }

  std::string bytes;
  // The sink is made inside the timed work, so its allocations are part of the figure. The text
  // kept in bytes is what the strict parse reads later and what every rate is measured against.
  const double buffer = seconds(
      [&] {
        r::TextBuffer sink;
        if (!write_sample_run_json(sink, run)) std::abort();
        bytes = std::move(sink).take();
      },
      3);
  std::string digest;
  const double stream = seconds(
      [&] {
        r::DigestStream sink;
        if (!serialize_sample_run(sink, run)) std::abort();
        digest = *sink.finish();
      },
      3);
  std::uint64_t counted = 0;
  const double count_pass = seconds(
      [&] {
        r::LengthCounter sink;
        if (!count_sample_run_json(sink, run)) std::abort();
        counted = sink.count();
      },
      3);
  // The value is built outside the timing, so the next figure covers only turning a finished tree
  // into text.
  const ledvik::json::Value value = sample_run_to_value(run);
  std::string from_value;
  const double value_text = seconds([&] { from_value = *ledvik::json::to_compact_text(value); }, 3);
  ledvik::json::Value parsed;
  const double parse = seconds([&] { parsed = *ledvik::json::read_strict_json_value(bytes); }, 3);
  bool equal = false;
  // The comparison with the original run is inside the timed work, so this figure holds both the
  // decoding and the equality check.
  const double decode = seconds(
      [&] {
        auto back = read_sample_run_from_value(parsed);
        equal = back && *back == run;
      },
      3);
  // Agreement here is by length: the counter's total and the value's text, each against the
  // buffer's text.
  const bool same = counted == bytes.size() && from_value.size() == bytes.size();
  // A megabyte is 1e6 bytes, so 50,000,000 bytes in 0.5 s prints as 100.0 MB/s.
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  std::printf("units %u, compact text %zu bytes, read back equal: %s, sinks agree: %s\n", count,
              bytes.size(), equal ? "yes" : "NO", same ? "yes" : "NO");
  std::printf("buffer write              %.3f s  %7.1f MB/s (ratio to value text %.2f)\n", buffer,
              mb / buffer, buffer / value_text);
  std::printf("SHA-256 stream write      %.3f s  %7.1f MB/s (ratio to value text %.2f)\n", stream,
              mb / stream, stream / value_text);
  std::printf("counting pass             %.3f s  %7.1f MB/s (ratio to value text %.2f)\n", count_pass,
              mb / count_pass, count_pass / value_text);
  std::printf("json::to_compact_text     %.3f s  %7.1f MB/s (the run's value)\n", value_text,
              mb / value_text);
  std::printf("strict parse              %.3f s  %7.1f MB/s\n", parse, mb / parse);
  std::printf("read from the value       %.3f s  %7.1f MB/s (ratio to parse %.2f)\n", decode, mb / decode,
              decode / parse);
  // Only the read-back and the lengths decide the exit status; no speed makes it fail.
  return equal && same ? 0 : 1;
}

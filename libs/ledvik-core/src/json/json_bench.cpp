// Reading and pretty-writing a generated document of about 50 MB, with our
// strict reader and writer and with nlohmann-json for comparison.
//
//   build/bin/json_bench [megabytes]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace {

// A ledger-like document: objects with texts, integers, decimals as text,
// floats and nested arrays, written compactly with some white space.
std::string make_document(std::size_t target_bytes) {
  std::string out = "{\"schemaVersion\": 3, \"rows\": [\n";
  std::uint64_t state = 12345;
  // A fixed start value gives the same sequence on each run of a build, so timings can be
  // compared. The unsigned product wraps modulo 2^64, and the shift keeps the top 31 bits, so
  // every number drawn is below 2^31.
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  bool first = true;
  // The size is tested before a row is added, so the text ends up to one row, plus the closing
  // brackets, past the target. A target of 0 gives an empty `rows` list.
  for (std::uint64_t row = 0; out.size() < target_bytes; ++row) {
    if (!first) out += ",\n";
    first = false;
    out += "  {\"rowNumber\": " + std::to_string(row);
    out += ", \"account\": \"" + std::to_string(1000 + next() % 9000) + "/" +
           std::to_string(next() % 100) + "\"";
    // The escaped quotes and the two-byte UTF-8 letter keep this text from being plain ASCII that
    // could be copied as it stands.
    out += ", \"description\": \"Payment to supplier \\\"Acme\\\" caf\xC3\xA9 no. " +
           std::to_string(next()) + "\"";
    // Adding 10 keeps two digits after the point: a remainder of 5 gives 15, and 89 gives 99.
    out += ", \"amount\": \"" + std::to_string(next() % 1000000) + "." +
           std::to_string(10 + next() % 90) + "\"";
    out += ", \"balance\": -" + std::to_string(next());
    out += ", \"ratio\": " + std::to_string(static_cast<double>(next() % 100000) / 997.0);
    out += ", \"flags\": [true, false, null]";
    out += ", \"cells\": [[" + std::to_string(next() % 50) + ", \"B" +
           std::to_string(next() % 500) + "\"], [], {\"sheet\": \"TB\", \"col\": " +
           std::to_string(next() % 26) + "}]}";
  }
  out += "\n]}";
  return out;
}

// Best of three runs, in MB/s over `bytes`.
double measure(std::size_t bytes, const std::function<void()>& work) {
  // Longer than any real run, so the first one always replaces it. The shortest time is kept
  // because other load on the machine can only lengthen a run.
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  // 50,000,000 bytes in 0.25 s give 200 MB/s.
  return static_cast<double>(bytes) / 1e6 / best;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that does not start with a number becomes 0.
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::string text = make_document(megabytes * 1000 * 1000);
  std::printf("document: %.1f MB\n", static_cast<double>(text.size()) / 1e6);

  // Read once untimed: a refusal stops the program before any measuring, and the value is reused
  // by the write runs.
  auto ours = ledvik::json::read_strict_json_value(text);
  if (!ours) {
    std::printf("read failed: %s\n", ours.error().c_str());
    return 1;
  }
  const std::string ours_pretty = *ledvik::json::to_pretty_text(*ours);
  const nlohmann::json theirs = nlohmann::json::parse(text);
  const std::string theirs_pretty = theirs.dump(2);
  std::printf("pretty text: ours %.1f MB, nlohmann %.1f MB\n",
              static_cast<double>(ours_pretty.size()) / 1e6,
              static_cast<double>(theirs_pretty.size()) / 1e6);

  // Every timed result adds to this, and the exit code depends on it, so the compiler cannot drop
  // the work as unused.
  std::size_t sink = 0;
  // The value is destroyed inside the lambda, so freeing the tree counts towards the read time,
  // here and for nlohmann.
  const double read_ours = measure(text.size(), [&] {
    auto v = ledvik::json::read_strict_json_value(text);
    sink += v.has_value() ? 1 : 0;
  });
  const double read_theirs = measure(text.size(), [&] {
    auto v = nlohmann::json::parse(text);
    sink += v.size();
  });
  // Each writer is rated over the size of its own output, as the two pretty texts may differ in
  // length.
  const double write_ours = measure(ours_pretty.size(), [&] {
    auto t = ledvik::json::to_pretty_text(*ours);
    sink += t.has_value() ? t->size() : 0;
  });
  const double write_theirs = measure(theirs_pretty.size(), [&] {
    auto t = theirs.dump(2);
    sink += t.size();
  });
  std::printf("read  (strict): ours %7.1f MB/s   nlohmann %7.1f MB/s\n", read_ours, read_theirs);
  std::printf("write (pretty): ours %7.1f MB/s   nlohmann %7.1f MB/s\n", write_ours, write_theirs);
  return sink == 0 ? 1 : 0;
}

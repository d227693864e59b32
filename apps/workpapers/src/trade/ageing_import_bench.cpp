// Benchmark (one run, not a test): `trade_import_ageing`'s work on a CSV age
// analysis against its baseline in the same run, the reader started directly
// on the same file (request on standard input, result to a file, nothing
// else). Two files: one of about 50 MiB (395,000 rows of ten cells, within
// the reader's cell budget) and one of 25,000 rows, whose reading fits the
// 50 MiB result limit. Prints both times, their ratio and the reply's size
// (or the refusal); then checks the 512 MiB request bound with a stand-in
// reader: a request of exactly 536,870,912 bytes runs, one byte more is
// refused.
//
//   build/bin/ageing_import_bench

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/ageing_bench_files.hpp"
#include "trade/ageing_import.hpp"
#include "trade/held_sources.hpp"
#include "trade/ageing_reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ledvik;
using namespace ledvik::workpapers;
using bench::seconds_since;

}  // namespace

// One file: the reader run directly, then the import; false when either failed to run.
bool measure(const fs::path& program, const fs::path& reader, const fs::path& folder, int rows) {
  const fs::path csv = folder / "aged.csv";
  const std::string text = bench::ageing_csv(age_analysis_read_limit, rows);
  std::ofstream(csv, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  std::printf("csv: %zu bytes, %d rows\n", text.size(), rows);
  const std::string options = R"({"sheet":"","thresholdDays":90,"dateOrder":null,"reviewed":{}})";

  // Baseline: the reader on the same file, started directly.
  std::string path_json;
  json::append_quoted_text(path_json, csv.string());
  std::ofstream(folder / "request.json", std::ios::binary | std::ios::trunc)
      << R"({"path":)" << path_json << R"(,"options":)" << options << "}";
  const int in = ::open((folder / "request.json").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((folder / "result.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  platform::ChildSpec spec;
  spec.program = reader.string();
  spec.stdin_mode = platform::ChildStdio::File;
  spec.stdin_file = in;
  spec.stdout_mode = platform::ChildStdio::File;
  spec.stdout_file = out;
  auto start = std::chrono::steady_clock::now();
  auto child = platform::start_child(spec);
  ::close(in);
  ::close(out);
  if (!child || !child->wait_for(std::nullopt)) {
    std::printf("failed: the reader did not run\n");
    return false;
  }
  const double direct = seconds_since(start);
  std::printf("  reader run directly (baseline): %.3f s, result %ju bytes\n", direct,
              static_cast<std::uintmax_t>(fs::file_size(folder / "result.json")));
  fs::remove(folder / "result.json");

  start = std::chrono::steady_clock::now();
  auto reply = import_ageing(program, csv.string(), json::read_strict_json_value(options).value());
  const double imported = seconds_since(start);
  if (!reply) {
    std::printf("  import_ageing: %.3f s, refused: %s\n", imported, reply.error().c_str());
  } else {
    // What the command answers: the source held, its records in columns.
    const std::size_t sent = json::to_compact_text(held_source_for_page({"debtors", "Acme Trading", "2026-02-28"}, std::move(reply).value()).value()).value().size();
    std::printf("  import_ageing: %.3f s, reply %zu bytes with the source held (%.2f x the file)\n", imported, sent,
                static_cast<double>(sent) / static_cast<double>(text.size()));
  }
  std::printf("  ratio import / direct reader: %.2f\n", imported / direct);
  return true;
}

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto folder_here = program_folder();
  auto reader = folder_here ? locate_ageing_reader(*folder_here) : Result<fs::path>(fail(folder_here.error()));
  if (!reader) {
    std::printf("failed: %s\n", reader.error().c_str());
    return 1;
  }
  char pattern[] = "/tmp/ageing-import-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  // About 50 MiB (3,950,000 cells, the reader's budget), then a file whose
  // reading fits the 50 MiB result limit.
  if (!measure(*folder_here, *reader, folder, 395'000) || !measure(*folder_here, *reader, folder, 25'000)) return 1;

  // The request bound, with a reader that only drains its input.
  const fs::path stand_in = folder / "drain.sh";
  std::ofstream(stand_in) << "#!/bin/sh\ncat > /dev/null\nprintf '{\"reader_build\":\"" << ageing_reader_fingerprint()
                          << "\"}'\n";
  fs::permissions(stand_in, fs::perms::owner_all);
  std::string request = R"({"pad":")";
  request.append(reader_request_limit - request.size() - 2, 'x');
  request += "\"}";
  auto start = std::chrono::steady_clock::now();
  auto at_limit = run_ageing_reader_text(request, stand_in);
  std::printf("request of exactly %zu bytes: %s (%.3f s)\n", request.size(), at_limit ? "run" : at_limit.error().c_str(),
              seconds_since(start));
  request.insert(8, "x");
  auto over = run_ageing_reader_text(request, stand_in);
  std::printf("request of %zu bytes: %s\n", request.size(), over ? "run (wrong)" : over.error().c_str());
  fs::remove_all(folder);
  return at_limit && !over ? 0 : 1;
}

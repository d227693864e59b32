// Time of the reader program end to end, one run, against a baseline
// measured in the same run: the executable started as a child with a read
// request on standard input and the result on standard output, over the
// 4,000,000-cell CSV export of engine/bench_csv.hpp, against `read_report`
// of the same file in this process.
//
//   reader_exchange_bench

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/bench_csv.hpp"
#include "engine/grid_reading.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::ageing;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  char pattern[] = "/tmp/ageing-exchange-bench-XXXXXX";
  // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
  // array.
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  const std::filesystem::path csv = folder / "bench.csv";
  {
    // The block frees the text before either timing starts. The temporary stream closes the file
    // at the end of its statement, so both readers find it complete.
    const std::string text = bench::csv_text();
    std::ofstream(csv, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    // The three extra rows are the title, the headings and the grand total: 399,997 + 3 = 400,000
    // rows, times 10 cells is 4,000,000.
    std::printf("csv: %zu bytes, %zu rows of 10 cells\n", text.size(), bench::kCustomers + 3);
  }
  std::string quoted;
  // The path goes through the JSON writer, which supplies the quotes and escapes; the request text
  // below adds none around it.
  json::append_quoted_text(quoted, csv.string());
  {
    std::ofstream(folder / "request.json", std::ios::binary)
        << R"({"path":)" << quoted << R"(,"options":{"sheet":"","thresholdDays":90,"dateOrder":"","reviewed":{}}})";
  }

  auto start = std::chrono::steady_clock::now();
  ReportRequest request;
  request.path = csv;
  request.date_order = "strict";
  auto reading = read_report(request);
  const double in_process = seconds_since(start);
  std::printf("read_report in process (baseline): %.3f s\n", in_process);

  // The child gets these files as descriptors 0 and 1 through `extra_fds`; close-on-exec keeps the
  // original descriptors from staying open in it as well.
  const int in = ::open((folder / "request.json").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((folder / "result.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  platform::ChildSpec spec;
  spec.program = LEDVIK_AGEING_READER;
  spec.stdin_mode = platform::ChildStdio::Inherit;
  spec.stdout_mode = platform::ChildStdio::Inherit;
  spec.extra_fds = {{0, in}, {1, out}};
  // The clock restarts before the child does, so process start-up counts towards the end-to-end
  // time.
  start = std::chrono::steady_clock::now();
  auto child = platform::start_child(spec);
  ::close(in);
  ::close(out);
  if (!child) {
    std::printf("failed: %s\n", child.error().c_str());
    return 1;
  }
  // The result has two layers: the wait can fail, or it can give no exit status. `**status` may be
  // read only after both have been checked below.
  auto status = child->wait_for(std::nullopt);
  const double end_to_end = seconds_since(start);
  // The size has to be taken before the folder is removed on the next line.
  const auto result_bytes = std::filesystem::file_size(folder / "result.json");
  std::filesystem::remove_all(folder);
  if (!reading || !status || !*status) {
    std::printf("failed: %s\n", reading ? "the reader did not end" : reading.error().message.c_str());
    return 1;
  }
  const auto* record_status = reading->find("status");
  std::printf("read_report status %s\n",
              record_status && record_status->as_text() ? record_status->as_text()->c_str() : "?");
  std::printf("ledvik_ageing_reader end to end: %.3f s, exit %d, result %llu bytes\n", end_to_end, **status,
              static_cast<unsigned long long>(result_bytes));
  // Above 1 is the cost of the separate process and the exchange: 3.0 s against 2.0 s prints 1.50.
  std::printf("ratio (executable end to end / read_report in process): %.2f\n", end_to_end / in_process);
  return 0;
}

// Two measures of the setup paper's storage, each against its baseline in the
// same run:
//
//   setup_save_bench [ROWS]   (100000 by default)
//
// 1. Saving a paper with two ROWS-row client sources (the current one and the
//    one it replaced) over the stored paper that held the first, through the
//    whole save (root, identity, validation, locks, stored read, history
//    checks, backup, write), against the strict parse and pretty write of the
//    same paper's file text. Peak memory of the process is printed after it.
// 2. The read reply of a 25 MiB workbook (the store's copy written as a JSON
//    array of numbers) against a bare loop writing the same bytes as numbers.
// Each is run 7 times after one warm-up; the medians and the ratios are printed.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "opening_balance/commands/workbook_store.hpp"
#include "opening_balance/source/bench_timing.hpp"
#include "opening_balance/source/validation_fixtures.hpp"
#include "opening_balance/storage/setup_store.hpp"

namespace ob = ledvik::engagement_setup::opening_balance;
namespace fs = std::filesystem;
using ob::median_seconds;

namespace {

ob::PriorSource large_client_source(std::uint32_t rows, std::uint64_t revision) {
  ob::PriorSource source = ob::fixtures::client_source();
  std::vector<std::string> lines;
  lines.reserve(rows);
  for (std::uint32_t n = 2; n < rows + 2; ++n)
    lines.push_back(ob::fixtures::client_account(static_cast<int>(n), "C" + std::to_string(n), "Account " + std::to_string(n), "1.25"));
  source.rows = ob::fixtures::rows(lines);
  std::string total = std::to_string(static_cast<std::uint64_t>(rows) * 125);
  total.insert(total.size() - 2, ".");
  source.accepted_total = total;
  source.source_revision = revision;
  return source;
}

ob::SetupPaper paper_with(const ob::PriorSource& source) {
  ob::SetupPaper p;
  p.schema_version = 2;
  p.client_name = "Acme";
  p.year_end = "2025-02-28";
  p.prior_closing_date = "2024-02-29";
  p.year_end_confirmed = true;
  p.client_source = source;
  return p;
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const auto rows = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000);
  ledvik::platform::testing::TempFolder temp;
  const fs::path root = temp.path() / "Ledvik";
  const fs::path folder = root / "engagements" / "Acme-2025-02-28";
  ledvik::platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  ::setenv("LEDVIK_PAPERS_ROOT", root.c_str(), 1);
  ::setenv("LOCALAPPDATA", (temp.path() / "local").c_str(), 1);

  const ob::PriorSource first = large_client_source(rows, 1);
  ob::PriorSource second = large_client_source(rows, 2);
  second.basename = "Client TB 2.xlsx";
  ob::SetupPaper stored = paper_with(first);
  stored.revision = 1;
  const std::string stored_text = ledvik::json::to_pretty_text(ob::serialize_setup_paper(stored)).value();
  ob::SetupPaper incoming = paper_with(second);
  incoming.revision = 1;
  incoming.client_source_history = {first};
  const std::string incoming_text = ledvik::json::to_pretty_text(ob::serialize_setup_paper(incoming)).value();

  std::size_t sink = 0;
  const long before = peak_kib();
  const double save = median_seconds([&] {
    ledvik::platform::testing::write_text(folder / ob::setup_paper_file_name, stored_text);
    auto saved = ob::save_setup_paper(root, "Acme", "2025-02-28", incoming);
    if (!saved) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
      std::abort();
    }
    sink += saved->revision;
  });
  const long after = peak_kib();
  const double rewrite = median_seconds([&] {
    ledvik::platform::testing::write_text(folder / ob::setup_paper_file_name, stored_text);
    auto value = ledvik::json::read_strict_json_value(incoming_text);
    if (!value) std::abort();
    sink += ledvik::json::to_pretty_text(*value).value().size();
  });
  // Both runs above first put the stored file back; that write alone:
  const double reset = median_seconds(
      [&] { ledvik::platform::testing::write_text(folder / ob::setup_paper_file_name, stored_text); });
  std::printf("save of two %u-row sources over a stored one: %.3f s; strict parse and pretty write: %.3f s; ratio %.2f\n",
              rows, save, rewrite, save / rewrite);
  std::printf("without putting the stored file back (%.3f s): %.3f s against %.3f s; ratio %.2f\n", reset,
              save - reset, rewrite - reset, (save - reset) / (rewrite - reset));
  std::printf("paper file %zu bytes; peak memory %ld KiB before the saves, %ld KiB after\n", incoming_text.size(),
              before, after);

  // The read reply of a workbook at the size limit.
  const fs::path workbook = temp.path() / "limit.xlsx";
  std::string bytes(ob::workbook_size_limit, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) & 0xFF);
  bytes.replace(0, 4, std::string("PK\x03\x04", 4));
  ledvik::platform::testing::write_text(workbook, bytes);
  ob::SelectedWorkbookStore store;
  const auto picked = store.keep(workbook, "/r", "Acme", "2025-02-28");
  if (!picked) std::abort();
  const double reply = median_seconds([&] { sink += store.read_bytes(picked->token, "/r", "Acme", "2025-02-28").value().size(); });
  const double bare = median_seconds([&] {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    out += ']';
    sink += out.size();
  });
  std::printf("25 MiB read reply, its raw bytes: %.3f s; the same bytes written as numbers: %.3f s; ratio %.2f\n", reply, bare,
              reply / bare);
  return sink == 0 ? 1 : 0;
}

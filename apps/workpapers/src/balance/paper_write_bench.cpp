// Benchmark (one run, not a test): the balance paper write against the
// plain work it cannot avoid, in the same run.
//
//   write_paper_file of a prepayments paper of 64 MiB encoded (items with
//   their procedure responses, reconciling items and service allocations),
//   a first save and then a save over it (stale check and backup);
//   baseline: write_file_atomic of the same encoded bytes, one SHA-256 of
//   them and one strict JSON read of them.
//
// One run of each, in this order.
//
//   build/bin/paper_write_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "balance/paper_write.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "shared_files/shared_files.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;

bool report(const Result<SavedBalancePaper>& saved) {
  if (!saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
  return bool(saved);
}

// The seconds one run of `work` takes; a failed run ends the benchmark.
template <class Work>
double seconds_of(Work work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

json::Object procedure() {
  return {{"work", "Agreed to invoice"}, {"result", "No exception"}, {"evidence", "INV-1"}, {"status", "completed"},
          {"basis", ""}};
}

json::Value item(std::size_t n) {
  json::Object out{{"id", "item-" + std::to_string(n)},
                   {"responses", json::Object{{"existence", procedure()}, {"valuation", procedure()}}},
                   {"confirmation", json::Object{{"generated", ""}, {"sent", ""}, {"returned", ""}, {"reviewed", ""},
                                                 {"differencesResolved", ""}, {"addressee", ""}, {"replyTo", ""}}},
                   {"reconcilingItems", json::Array{json::Object{{"id", "r1"}, {"amount", "-12.50"},
                                                                 {"explanation", "Timing"}, {"evidence", "Bank"}}}},
                   {"prepayment", json::Object{{"method", "daily"}, {"cost", "1200.00"}, {"evidence", "Contract"},
                                               {"allocations", json::Array{}}}}};
  for (const char* key : {"accountCode", "counterparty", "relationship", "purpose", "selectionReason", "agreement",
                          "security", "terms", "opening", "advances", "repayments", "interest", "fees",
                          "otherMovement", "closing", "openingEvidence", "externalDate", "externalBalance",
                          "externalEvidence", "serviceStart", "serviceEnd", "servicePattern", "amendments",
                          "conclusion", "signoff", "signoffBasis"}) {
    out.emplace(key, "1400");
  }
  return json::Value(std::move(out));
}

// A paper whose encoding is just under `limit` bytes.
json::Value paper_of(std::size_t limit) {
  json::Object paper{{"schema", "ledvik.balancePaper.v1"}, {"kind", "prepayments"}, {"client", "Acme Trading"},
                     {"yearEnd", "2025-02-28"}, {"accounts", json::Array{"1400"}}, {"history", json::Array{}},
                     {"completeness", procedure()}, {"framework", "ifrs"}, {"earlyAdoption", false},
                     {"sampling", json::Object{{"normalSign", "debit"}, {"specificMateriality", ""}, {"assertion", ""},
                                               {"rmm", ""}, {"assurance", ""}, {"seed", ""}}}};
  for (const char* key : {"periodStart", "edition", "overallMateriality", "performanceMateriality", "currency",
                          "scope", "conclusion", "reviewer", "reviewedBasis"}) {
    paper.emplace(key, "");
  }
  const auto size_with = [&](std::size_t count) {
    json::Object sized = paper;
    json::Array items;
    for (std::size_t n = 0; n < count; ++n) items.push_back(item(n));
    sized.emplace("items", std::move(items));
    return write_json_indented(json::Value(std::move(sized))).value().size();
  };
  const std::size_t base = size_with(1);
  const std::size_t one = size_with(2) - base;  // item numbers grow a digit now and then: leave room
  json::Array items;
  for (std::size_t n = 0; base + (n + 2) * (one + 6) < limit; ++n) items.push_back(item(n));
  paper.emplace("items", std::move(items));
  return json::Value(std::move(paper));
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("ledvik-paper-write-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path paper_path = folder / "balance-prepayments-paper.json";
  const fs::path plain_path = folder / "plain.json";
  const json::Value paper = paper_of(balance_paper_size_limit);
  const std::string encoded = write_json_indented(paper).value();

  const double baseline = seconds_of([&] {
    return files::write_file_atomic(plain_path, encoded) && core::source_sha256_hex(encoded) &&
           json::read_strict_json_value(encoded);
  });
  const double first = seconds_of([&] {
    return report(write_paper_file(paper_path, paper, std::nullopt, "prepayments", "Acme Trading", "2025-02-28"));
  });
  const std::string token = core::source_sha256_hex(encoded).value();
  const double over = seconds_of([&] {
    return report(write_paper_file(paper_path, paper, token, "prepayments", "Acme Trading", "2025-02-28"));
  });
  fs::remove_all(folder);

  std::printf("balance paper of %zu encoded bytes\n", encoded.size());
  std::printf("  write_file_atomic + SHA-256 + strict JSON read (baseline): %.1f ms\n", baseline * 1000);
  std::printf("  write_paper_file, first save: %.1f ms (%.2f x baseline)\n", first * 1000, first / baseline);
  std::printf("  write_paper_file over the first (stale check, backup): %.1f ms (%.2f x baseline)\n", over * 1000,
              over / baseline);
  return 0;
}

// Time of the signed retention check on a statement paper of many selected
// items, beside reading and proving its population alone (the check's first
// step, which re-reads the CSV source and rebuilds every occurrence).
//
//   paper_retention_bench [--items N]   (default 100000; half credits, half debits)
//
// One run of each, in this process; the ratio is check / population read.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "sample_packets/signed_ledger_source.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = ledvik::import::testing;
using ledvik::json::Array;
using ledvik::json::Object;
using ledvik::json::Value;

// The steady clock is never set back, so a change of system time cannot distort a span.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t items = 100'000;
  // Arguments are read in pairs: an unknown name is skipped with its value, and a last name
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--items") == 0) items = std::strtoull(argv[i + 1], nullptr, 10);
  }
  std::string pattern = (fs::temp_directory_path() / "ledvik-retention-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the folder path
  // may be taken from pattern only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;

  // Odd rows post a credit, even rows a debit, every amount distinct.
  std::string csv = "Date,Account,Description,Net Amount (debit positive),Currency\n";
  for (std::size_t i = 0; i < items; ++i) {
    // The whole part i + 1 makes each amount distinct, and the cents run from 10 to 99, so they
    // always have two digits. Row 0 gives 1.10, row 89 gives 90.99 and row 90 gives 91.10.
    const std::string amount = std::to_string(i + 1) + "." + std::to_string(10 + i % 90);
    csv += "2024-03-01,4000,Line " + std::to_string(i) + "," + (i % 2 == 0 ? "-" : "") + amount + ",ZAR\n";
  }
  const t::Bytes bytes = t::bytes_of(csv);
  const fs::path path = folder / "ledger.csv";
  // The file must exist before the timed calls, since reading the population opens the source
  // again.
  t::write_file(path, bytes);
  ledvik::core::SignedPopulation population;
  // The basis comes first because the occurrences are derived from it.
  population.signed_amount_basis = t::debit_positive_basis(bytes);
  population.occurrences = t::occurrences_of(bytes, population.signed_amount_basis);
  population.source_path = path.string();
  const Value population_value = ledvik::core::signed_population_to_value(population);

  Array credits;
  Array debits;
  for (const ledvik::core::SignedOccurrence& occurrence : population.occurrences) {
    const std::string& projected = occurrence.projected.signed_value;
    const bool credit = !projected.empty() && projected.front() == '-';
    // The check wants the amount without its sign: a projection of "-1.10" becomes "1.10" under
    // credits.
    Value item(Object{{"amount", credit ? projected.substr(1) : projected},
                      {"sourceSignedOccurrence", ledvik::core::signed_occurrence_to_value(occurrence)}});
    (credit ? credits : debits).push_back(std::move(item));
  }
  const Value paper(Object{{"signedSourcePopulation", population_value},
                           {"credits", std::move(credits)},
                           {"debits", std::move(debits)}});

  auto start = std::chrono::steady_clock::now();
  // The check below repeats this read within itself, so the ratio shows what matching the items
  // adds.
  const auto read = ledvik::import::read_signed_population(population_value);
  const double read_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  const auto checked = ledvik::import::check_signed_source_retention(paper);
  const double check_seconds = seconds_since(start);
  // Removed only after both timed calls have read the source, but before the results are examined,
  // so the failure returns leave no folder behind.
  fs::remove_all(folder);

  if (!read) {
    std::fprintf(stderr, "population read failed: %s\n", read.error().c_str());
    return 1;
  }
  // Opposite in sense to read above: a value here is a refusal.
  if (checked) {
    std::fprintf(stderr, "check failed: %s\n", checked->c_str());
    return 1;
  }
  std::printf("selected items:                 %zu\n", items);
  std::printf("read_signed_population alone:   %.3f s\n", read_seconds);
  std::printf("check_signed_source_retention:  %.3f s\n", check_seconds);
  std::printf("ratio (check / population read): %.2f\n", check_seconds / read_seconds);
  return 0;
}

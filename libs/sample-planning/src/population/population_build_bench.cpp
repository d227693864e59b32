// The population build over a generated accepted import (1,000,000 rows by
// default), as line units and as journals of ten lines: time and peak memory
// of build_population plus validate_integrity, against
//   floor  the built units' compact text written once and hashed;
//   naive  a build copying each row into every stage list and its group, the
//          units into a map of copies, and the fingerprint text built whole
//          before hashing.
// Each step runs in a child forked after the import is generated; its peak
// memory is the child's resident peak above its resident size when the step
// starts (the peak reset through /proc/self/clear_refs).
//
//   build/bin/population_build_bench [rows] [naive: 1 or 0]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik::sample_planning;
using ledvik::sample_planning::testing::Measure;
using ledvik::sample_planning::testing::measure;
using ledvik::Decimal;

// Everything in a row follows from n, so a given row count yields the same import on each run.
// Even n are debits and odd n are credits.
ImportedRow make_row(std::uint32_t n, bool journals) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = "9f3a51c2d4e6b8a0";
  row.identity.sheet_name = "General Ledger";
  row.identity.original_row_number = n + 2;
  row.identity.normalized_row_id = compute_source_row_id("9f3a51c2d4e6b8a0", "GL", n + 2);
  // n = 123 gives "123.43": 123 % 100000, then 10 + 123 % 90 = 43. The second part stays within 10
  // to 99, so it is two digits without padding.
  const std::string amount = std::to_string(n % 100000) + "." + std::to_string(10 + n % 90);
  const bool credit = n % 2 == 1;
  // The month runs from 1 to 9, which is why a fixed "0" in front of it gives a valid date.
  row.normalized.dates = {{DateRole::Transaction, "2024-0" + std::to_string(1 + n % 9) + "-15"}};
  row.normalized.description = "Payment " + std::to_string(n);
  row.normalized.account_code = std::to_string(1000 + n % 50);
  // Integer division puts ten neighbouring rows in one journal, as rows 20 to 29 in J2; otherwise
  // each row has a journal number of its own.
  row.normalized.journal_number = journals ? "J" + std::to_string(n / 10) : "J" + std::to_string(n);
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive,
                                           credit ? "-" + amount : amount, amount,
                                           credit ? "0" : amount, credit ? amount : "0"};
  if (n % 7 == 0) {
    row.issues.push_back(ImportIssue{ImportIssueCode::BlankDescription, ImportIssueSeverity::Review,
                                     MappedField{MappedFieldKind::Description, {}},
                                     "Description is blank and should be reviewed."});
    row.classification = RowClassification::Review;
  }
  // Comes after the step for every seventh row, so it wins where both apply: row 707 keeps its
  // issue but ends as StructuralExcluded.
  if (n % 101 == 0) row.classification = RowClassification::StructuralExcluded;
  return row;
}

PopulationLine copy_line(const ImportedRow& r) {
  return PopulationLine{r.identity, r.normalized, r.issues, r.user_exclusion_decision.to_optional(),
                        r.structural_inclusion_override.to_optional(), r.classification};
}

// The member pointer picks which amount text is summed. Rows without an amount add nothing.
// Neither the parse nor the addition is checked before use, so the rows must hold valid decimals
// whose sum stays in range, as the generated ones do.
std::string total(const std::vector<ImportedRow>& rows, std::string NormalizedAmount::*member) {
  Decimal sum;
  for (const ImportedRow& r : rows) {
    if (r.normalized.amount) sum = *sum.checked_add(*Decimal::parse((*r.normalized.amount).*member));
  }
  return sum.to_normalized_text();
}

// The naive build: copies everywhere, the whole text before the hash.
std::string naive_build(const ImportResult& import, SamplingUnitKind unit) {
  std::vector<ImportedRow> source(import.rows->begin(), import.rows->end());
  std::vector<ImportedRow> structural;
  std::vector<ImportedRow> eligible;
  for (const ImportedRow& r : source) {
    (r.classification == RowClassification::StructuralExcluded ? structural : eligible).push_back(r);
  }
  std::map<std::string, std::vector<ImportedRow>> groups;
  for (const ImportedRow& r : eligible) {
    // The journal number is read without a test for absence; make_row sets it on each row.
    groups[unit == SamplingUnitKind::Line ? r.identity.normalized_row_id : *r.normalized.journal_number]
        .push_back(r);
  }
  // An ordered map, so the units come out sorted by group key.
  std::map<std::string, PopulationUnit> units;
  for (const auto& [key, rows] : groups) {
    PopulationUnit u;
    u.group_key = key;
    for (const ImportedRow& r : rows) u.underlying_lines.push_back(copy_line(r));
    u.unit_id = population_unit_id(import.workbook_fingerprint, import.sheet_name, unit, key,
                                   u.underlying_lines);
    u.metrics.underlying_line_count = rows.size();
    u.metrics.gross_debits = total(rows, &NormalizedAmount::debit);
    u.metrics.gross_credits = total(rows, &NormalizedAmount::credit);
    u.metrics.net_amount = total(rows, &NormalizedAmount::signed_amount);
    u.metrics.absolute_exposure = total(rows, &NormalizedAmount::absolute);
    units.emplace(key, std::move(u));
  }
  // Just a few figures of the bridge are filled in. The hash made from this result is not compared
  // with the fingerprint of build_population; run prints only the time and the peak of this build.
  PopulationResult result;
  result.bridge.source_rows.row_count = source.size();
  result.bridge.source_rows.debit_total = total(source, &NormalizedAmount::debit);
  result.bridge.structural_exclusions.row_count = structural.size();
  result.bridge.eligible_rows.row_count = eligible.size();
  result.bridge.eligible_rows.debit_total = total(eligible, &NormalizedAmount::debit);
  std::vector<PopulationUnit> list;
  for (const auto& [key, u] : units) list.push_back(u);
  result.units = SharedUnits(std::move(list));
  // The whole text exists beside the result, the unit map and the row copies, so all of them count
  // towards the peak.
  const std::string text = *ledvik::records::to_compact_text(result);
  return *ledvik::core::source_sha256_hex(text);
}

// Makes one import, then measures the real build, the floor and, if asked, the naive build over
// the same rows, so their figures can be set against each other.
void run(std::uint32_t count, bool journals, bool with_naive) {
  std::vector<ImportedRow> rows;
  rows.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) rows.push_back(make_row(n, journals));
  const SamplingUnitKind unit = journals ? SamplingUnitKind::Journal : SamplingUnitKind::Line;
  ImportResult import;
  import.workbook_fingerprint = "9f3a51c2d4e6b8a0";
  import.sheet_name = "GL";
  import.header_row = 1;
  import.mapping_fingerprint = std::string(64, 'c');
  import.requirements.sampling_unit = unit;
  import.rows = SharedRows(std::move(rows));
  PopulationDefinition definition;
  // Has to equal the unit in the import's requirements, or build_population refuses with
  // SamplingUnitMismatch.
  definition.sampling_unit = unit;
  // A net that differs from "0" does not stop the build; it is reported as a control total status.
  definition.control_total = ControlTotalCompare{"0", std::nullopt};
  definition.request_full_gl_balance_check = true;

  const auto build = [&] {
    auto built = build_population(import, definition);
    // A refused build or a failed integrity check ends the process, so a step that did not do its
    // work cannot pass for a fast one.
    if (!built || !validate_integrity(*built)) std::abort();
    return built;
  };
  const Measure ours = measure([] {}, [&] {
    auto built = build();
    return built->population_fingerprint + " " + std::to_string(built->units->size());
  });
  std::optional<PopulationResult> kept;
  // The population is built in the first function, before the measured step, so the floor covers
  // writing and hashing the units' text and not the build.
  const Measure floor = measure([&] { kept = *build(); }, [&] {
    ledvik::records::TextBuffer buffer;
    if (!ledvik::records::write_compact_with(buffer, units_codec, kept->units)) std::abort();
    return *ledvik::core::source_sha256_hex(buffer.bytes());
  });
  std::printf("%s, %u rows (fingerprint and units: %.24s...)\n",
              journals ? "journals of ten" : "line units", count, ours.note);
  std::printf("  build + integrity  %8.3f s  peak %8.1f MiB\n", ours.seconds, ours.peak_mib);
  std::printf("  floor (units text) %8.3f s  peak %8.1f MiB   build/floor time %.2fx\n",
              floor.seconds, floor.peak_mib, ours.seconds / floor.seconds);
  if (!with_naive) return;
  const Measure naive = measure([] {}, [&] { return naive_build(import, unit); });
  // A peak ratio below 1 means the build needs less memory than the naive one; 0.25 would be a
  // quarter of it.
  std::printf("  naive build        %8.3f s  peak %8.1f MiB   build/naive peak %.2f\n",
              naive.seconds, naive.peak_mib, ours.peak_mib / naive.peak_mib);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi reads text without leading digits as 0, so the row count should be a plain positive
  // number. By the same rule a word as the second argument turns the naive build off.
  const auto count = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 1000000);
  const bool with_naive = argc > 2 ? std::atoi(argv[2]) != 0 : true;
  run(count, false, with_naive);
  run(count, true, with_naive);
  return 0;
}

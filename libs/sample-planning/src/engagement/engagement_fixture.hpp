/*
 * Builds ready-made engagement data for tests and benchmarks, from single units up to a whole
 * engagement and its stored text. The builders nest: an engagement holds a project, the project
 * holds snapshots of itself, and each of these draws on the same import, population and details
 * builders, so their ids, dates and sizes agree. Instants and ids are fixed or counted rather than
 * taken from the clock. Parsed values and results are dereferenced without a check, so the inputs
 * must be valid. A scoped temporary folder takes the files a test needs on disk.
 */
#pragma once
// Engagements for the tests and benchmarks of this module: engagement "E1"
// with a Revenue account whose project holds an accepted import, a population
// and two finalised snapshots of the same import (equal rows, held apart), a
// second account without a project, and a ledger reference; stored forms with
// or without an evidence store.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "population/population_fixture.hpp"
#include "run/run_records_fixture.hpp"
#include "testing/generated_import.hpp"

namespace ledvik::sample_planning::engagement::testing {

// The text must be a valid RFC 3339 instant, because the parse result is dereferenced unchecked.
inline records::UtcInstant at(std::string_view text) { return *records::parse_rfc3339(text); }

// Shared by the engagement and its project, so both carry the same details. The amounts keep their
// usual order: 5,000 clearly trivial is below 75,000 performance, which is below 100,000 overall.
inline EngagementDetails details() {
  EngagementDetails d;
  d.entity_name = "Acme (Pty) Ltd";
  d.financial_year_end = *Date::from_ymd(2025, 2, 28);
  d.engagement_reference = "ACME-25";
  d.preparer = "Ana";
  d.overall_materiality = *Decimal::parse("100000.00");
  d.performance_materiality = *Decimal::parse("75000.00");
  d.clearly_trivial = *Decimal::parse("5000.00");
  return d;
}

// Ids are the prefix and a counter from 0, so a count of 2 gives "u0" and "u1". They are unique
// within one list only; joining two lists needs two prefixes. These units have no underlying
// lines.
inline std::vector<PopulationUnit> units(std::uint32_t count, std::string_view prefix = "u") {
  std::vector<PopulationUnit> out;
  out.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) {
    PopulationUnit unit;
    unit.unit_id = std::string(prefix) + std::to_string(n);
    unit.group_key = "1000";
    out.push_back(std::move(unit));
  }
  return out;
}

// `count` units, each with one to three lines made from generated rows (a
// unit's lines are its rows' identities and fields), every fourth one's
// description a text to escape, with metrics and dates; each unit its own id.
inline std::vector<PopulationUnit> units_with_lines(std::uint32_t count) {
  // 64 generated rows serve any count, since the index below wraps round the list. The lines take
  // their values from these rows, which live only as long as this call.
  const AcceptedImport rows = sample_planning::testing::generated_accepted_import(64);
  const std::vector<ImportedRow>& from = rows.import.rows.get();
  std::vector<PopulationUnit> out;
  out.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) {
    PopulationUnit unit;
    unit.unit_id = "unit-" + std::to_string(n);
    unit.group_key = "J" + std::to_string(n / 3);
    // The number of lines cycles 1, 2, 3 with n % 3. Unit 5 gets three lines, from rows 5, 6 and
    // 7, and falls in group "J1" because 5 / 3 is 1.
    for (std::uint32_t l = 0; l <= n % 3; ++l) {
      const ImportedRow& r = from[(n + l) % from.size()];
      PopulationLine line{r.identity, r.normalized, r.issues, r.user_exclusion_decision,
                          r.structural_inclusion_override, r.classification};
      // Neighbouring units reuse rows: row 2 is a line of unit 1 and of unit 2. The suffix keeps
      // their row ids apart, as "-1" and "-2".
      line.identity.normalized_row_id += "-" + std::to_string(n);
      // Tab, quotes and a non-ASCII letter make a JSON writer take its escaping and UTF-8 paths,
      // for units 1, 5, 9 and so on.
      if (n % 4 == 1) line.normalized.edit().description = "Tab\there, \"quoted\", caf\u00e9 " + std::to_string(n);
      unit.underlying_lines.push_back(std::move(line));
    }
    // Taken after the loop, so that the count matches the lines really added.
    unit.metrics.underlying_line_count = unit.underlying_lines.size();
    unit.metrics.gross_debits = std::to_string(n) + ".50";
    unit.metrics.net_amount = std::to_string(n) + ".50";
    unit.metrics.absolute_exposure = std::to_string(n) + ".50";
    unit.metrics.accounts_affected = {"4000", "40" + std::to_string(n % 7)};
    // 1 + n % 9 stays within 1 to 9, so the fixed "0" before it always gives a two-digit day: unit
    // 8 has 2025-01-09 and unit 9 starts again at 2025-01-01.
    unit.metrics.earliest_date = "2025-01-0" + std::to_string(1 + n % 9);
    // Odd units leave the latest date unset, so both the present and the absent form occur.
    if (n % 2 == 0) unit.metrics.latest_date = "2025-02-01";
    out.push_back(std::move(unit));
  }
  return out;
}

// The fingerprint is taken as passed and not worked out from the rows. A test that checks it
// against the rows must pass the matching one.
inline AcceptedImport accepted_import(std::uint32_t rows, std::string fingerprint = std::string(64, 'c')) {
  AcceptedImport accepted = sample_planning::testing::generated_accepted_import(rows);
  accepted.full_import_fingerprint = std::move(fingerprint);
  accepted.accepted_at = at("2025-03-01T10:00:00Z");
  return accepted;
}

// As with the import, the fingerprint does not follow from the units: two populations of different
// sizes have equal fingerprints unless the caller passes others.
inline PopulationResult population(std::uint32_t count, std::string fingerprint = std::string(64, 'd')) {
  PopulationResult p;
  p.population_fingerprint = std::move(fingerprint);
  p.units = SharedUnits(units(count));
  return p;
}

// A snapshot of `project` over its own copy of the import (equal rows, another list).
inline project::FinalisedSelectionSnapshot snapshot(const project::AuditProject& p, std::uint32_t rows,
                                                    std::uint32_t units_count, std::string run_suffix) {
  project::FinalisedSelectionSnapshot s;
  s.snapshot_version = std::string(project::snapshot_version);
  s.sample_run = run::testing::plain_run();
  // The suffix has to be added before the snapshot id and the preview are made, since both are
  // derived from the run. With "-0" and "-1" the snapshots of one project get different ids.
  s.sample_run.run_id += run_suffix;
  s.snapshot_id = std::string(project::snapshot_id_prefix) + s.sample_run.run_id;
  // Revision, details and engagement are copied from the project as it stands now; later changes
  // to the project do not reach the snapshot.
  s.project_revision = p.revision;
  s.finalised_at = at("2025-03-02T08:00:00Z");
  s.finalised_by = "Ana";
  s.project_details = p.details;
  s.engagement = p.engagement;
  s.accepted_import = accepted_import(rows);
  s.population_definition = fixture::definition();
  s.population = population(units_count);
  s.selection_preview = run::testing::preview_of(s.sample_run);
  // Comes last because it is worked out from the filled snapshot. A test that changes a member
  // afterwards has to work it out again if the two should match.
  s.snapshot_fingerprint = *project::snapshot_fingerprint(s);
  return s;
}

inline project::AuditProject project_with_evidence(std::uint32_t rows = 3, std::uint32_t units_count = 2,
                                                   std::uint32_t snapshots = 2) {
  project::AuditProject p;
  p.project_id = "p1";
  p.status = project::ProjectStatus::InProgress;
  p.details = {"GL 2025", "Revenue", "Occurrence", std::nullopt, std::string("revenue")};
  // These ids are the ones engagement() gives itself and its Revenue account. Change them in both
  // places, or the project no longer points at its owner.
  p.engagement.engagement_id = "E1";
  p.engagement.account_id = "acc-rev";
  p.engagement.account_name = "Revenue";
  p.engagement.details = details();
  p.created_at = at("2025-03-01T09:30:00Z");
  p.last_modified_at = p.created_at;
  // The first history entry has the project's creation instant, and last_modified_at above is
  // equal to it, so the project reads as untouched since it was created.
  p.history.push_back({1, project::HistoryEventKind::Created, p.created_at, "Ana", 1,
                       std::string(project::project_created_note), std::nullopt, std::nullopt});
  p.accepted_import = accepted_import(rows);
  p.population_definition = fixture::definition();
  p.population = population(units_count);
  // Each snapshot copies members of the project, so the import, population and details must be set
  // before this loop. The snapshots already in the list are not copied into the next one.
  for (std::uint32_t i = 0; i < snapshots; ++i) p.finalised_snapshots.push_back(snapshot(p, rows, units_count, "-" + std::to_string(i)));
  (void)project::refresh_history_fingerprint(p);
  (void)project::refresh_project_fingerprint(p);
  return p;
}

// Sets only what both accounts have in common. The project, ledger codes and specific materiality
// stay unset until the caller adds them.
inline EngagementAccount account(std::string id, std::string name) {
  EngagementAccount a;
  a.account_id = std::move(id);
  a.account_name = std::move(name);
  a.audit_objective = "Occurrence of revenue";
  a.sampling_unit_description = "One invoice line";
  a.judgements = {{mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::High, mus::AssuranceLevel::Low}};
  return a;
}

// The two accounts differ on purpose in their optional members: Revenue has ledger codes and a
// project, while the other has its own materiality and a completeness text instead. Between them,
// both states of these members get written and read.
inline Engagement engagement(std::uint32_t rows = 3, std::uint32_t units_count = 2, std::uint32_t snapshots = 2) {
  Engagement e;
  e.engagement_id = "E1";
  e.details = details();
  EngagementAccount revenue = account("acc-rev", "Revenue");
  revenue.gl_account_codes = {"4000", "4010"};
  revenue.project = project_with_evidence(rows, units_count, snapshots);
  e.accounts.push_back(std::move(revenue));
  EngagementAccount ppe = account("acc-ppe", "Property, plant and equipment");
  // 50,000 lies below the engagement's performance materiality of 75,000, in keeping with the
  // reason given beside it.
  ppe.specific_materiality = OverrideMateriality{*Decimal::parse("50000.00"), "Lower for PPE"};
  ppe.completeness_consideration = "Fixed asset register agreed to the ledger";
  e.accounts.push_back(std::move(ppe));
  EngagementLedgerRef ledger;
  ledger.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
  ledger.ledger_fingerprint = std::string(64, 'c');
  ledger.workbook_fingerprint = std::string(64, 'a');
  ledger.source_file_name = "ledger.xlsx";
  // The file name repeats the ledger fingerprint set above, so the two have to be changed
  // together.
  ledger.sidecar_file_name = "audit-engagement." + std::string(64, 'c') + ".ledger.json";
  ledger.imported_at = at("2025-03-01T09:00:00Z");
  ledger.imported_by = "Ana";
  ledger.account_count = 2;
  // The same count the project's import is generated with, so the reference and the import agree.
  ledger.row_count = rows;
  e.ledger = ledger;
  (void)seal_engagement_fingerprint(e);
  return e;
}

// No project is faulted.
inline std::vector<ValidationIssue> sound(const project::AuditProject&) { return {}; }

// The stored file's bytes: the value form with every list moved into
// "evidenceStore" (or inline), compact, members in key order.
inline std::string stored_text(const Engagement& e, bool with_store = true) {
  // The value form starts with its lists inline. Without a store it is written just so; with one,
  // the lists are moved out first and the filled store is then added as a field of the same
  // document.
  json::Value value = engagement_to_value(e);
  if (with_store) {
    EvidenceStore store;
    move_evidence_to_store(value, store);
    write_evidence_store_field(value, std::move(store));
  }
  return *json::to_compact_text(value);
}

// A fresh folder under the system's temporary folder, removed with its files.
class Folder {
 public:
  Folder() {
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("ledvik-engagement-" + std::to_string(random()) + "-" +
                                                      std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable, because the first copy to be destroyed would delete the folder while the other
  // still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    // Binary mode keeps line endings as given, so sizes and digests of the file match the bytes
    // passed. A file of the same name is replaced, and the stream is closed on return, before the
    // caller opens the path.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ledvik::sample_planning::engagement::testing

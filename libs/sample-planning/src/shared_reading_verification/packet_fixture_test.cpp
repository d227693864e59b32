// The packet checks' fixture, compiled once for every test that uses it.
#include "shared_reading_verification/packet_fixture.hpp"

#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::shared_reading_verification::testing {

// The row id is built from the same fingerprint and sheet name as the fields above it, so row 12
// gives "beef:GL:12". Continuation rows and CSV records are left empty, so source_value writes an
// empty continuationRows list and no csvRecords key for these rows.
RowIdentity row_identity(std::uint32_t row) {
  RowIdentity identity;
  identity.workbook_fingerprint = core::NativeFingerprint{"beef"};
  identity.sheet_name = "GL";
  identity.original_row_number = row;
  identity.normalized_row_id = "beef:GL:" + std::to_string(row);
  return identity;
}

// The row number is the only thing that sets one line's ids apart from another's: row 10 gives
// "INV-10" and "beef:GL:10". No source row identity is set, so selection_evidence_rows falls back
// to the line's own identity for the source position.
PopulationLine line_fixture(std::uint32_t row, std::string amount, std::string description) {
  PopulationLine line;
  line.identity = row_identity(row);
  line.normalized.edit().currency = "ZAR";
  line.normalized.edit().account_code = "4100";
  line.normalized.edit().document_number = "INV-" + std::to_string(row);
  line.normalized.edit().dates[DateRole::Transaction] = "2025-02-10";
  line.normalized.edit().description = std::move(description);
  // The amount has to exist before the next line can write through it. Without this step the line
  // would have no amount to dereference.
  line.normalized.edit().amount = NormalizedAmount{};
  line.normalized.edit().amount->signed_amount = std::move(amount);
  return line;
}

// A snapshot of `units` units, unit k with k lines, all selected.
FinalisedSelectionSnapshot snapshot_fixture(const std::string& run_id, SignScope scope,
                                                   std::optional<std::string> pair_id, std::size_t units) {
  FinalisedSelectionSnapshot s;
  s.snapshot_id = "snap-" + run_id;
  // Fingerprints that carry the run id differ between runs. Tests with several snapshots in one
  // project depend on that, because intended_export_snapshot_ids matches records to snapshots by
  // this value.
  s.snapshot_fingerprint = "fp-snap-" + run_id;
  s.pair_id = std::move(pair_id);
  s.project_details.purpose = "revenue";
  s.engagement.details.entity_name = "Acme (Pty) Ltd";
  s.engagement.details.financial_year_end = *Date::from_ymd(2025, 2, 28);
  s.population_definition.sign_scope = scope;
  s.accepted_import.import.file_name = "ledger.xlsx";
  // Three different workbook fingerprints are in play: "book-hash" here reaches the manifest,
  // "source-fp" below becomes the source workbook hash, and "beef" sits on each row. Keeping them
  // distinct makes a mix-up between the fields show as a mismatch.
  s.accepted_import.import.workbook_fingerprint = "book-hash";
  s.accepted_import.import.mapping_fingerprint = "map-fp";
  s.population.population_fingerprint = "pop-" + run_id;
  s.population.sheet_name = "GL";
  s.population.source_workbook_fingerprint = "source-fp";
  s.sample_run.run_id = run_id;
  s.sample_run.record_fingerprint = "record-" + run_id;
  s.sample_run.selection_fingerprint = "sel-" + run_id;
  std::vector<PopulationUnit> population;
  // The counter runs on across units, so no two lines share a row. With two units, the first holds
  // row 10 and the second rows 11 and 12.
  std::uint32_t row = 10;
  for (std::size_t u = 0; u < units; ++u) {
    PopulationUnit unit;
    unit.unit_id = run_id + "-unit-" + std::to_string(u + 1);
    // The bound is inclusive, so the unit at index 0 gets one line and the unit at index 1 gets
    // two. A unit is therefore never without a line.
    for (std::size_t l = 0; l <= u; ++l) unit.underlying_lines.push_back(line_fixture(row++, "100.00", "Sale"));
    run::SelectedUnit selected;
    selected.unit_id = unit.unit_id;
    // The exposure is fixed and is deliberately not the sum of the 100.00 lines, so an item amount
    // taken from the lines instead of the selection would not match.
    selected.absolute_exposure = "1500.00";
    s.sample_run.selected_units.push_back(selected);
    // The move comes last because the selected unit above still needed to copy the unit's id.
    population.push_back(std::move(unit));
  }
  s.population.units = SharedUnits(std::move(population));
  return s;
}

// Continuation rows are written even when empty, while csvRecords appears only when the identity
// has records. A reader of the packet therefore has to treat that key as optional.
json::Value source_value(const RowIdentity& identity) {
  json::Object source{{"workbookName", "ledger.xlsx"},
                      {"worksheetName", identity.sheet_name},
                      {"rowNumber", static_cast<std::uint64_t>(identity.original_row_number)},
                      {"sourceRowId", identity.normalized_row_id},
                      {"workbookFingerprint", identity.workbook_fingerprint.hex},
                      {"continuationRows", records::list(records::u32).to_value(identity.continuation_rows)}};
  if (!identity.csv_records.empty()) {
    source["csvRecords"] = records::list(records::record<core::CsvRecordSource>).to_value(identity.csv_records);
  }
  return source;
}

// An absent text becomes an explicit JSON null, so the key stays in the object instead of
// disappearing.
json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// The side the page builds for a snapshot.
json::Value side_for(const std::string& project_id, const FinalisedSelectionSnapshot& s) {
  // The rows come from selection_evidence_rows itself, so the packet agrees with the evidence by
  // construction. The result is dereferenced directly, which makes it a precondition that each
  // selected unit is in the population and has at least one line.
  const SelectionEvidence evidence = *selection_evidence_rows(project_id, s);
  json::Array items;
  for (std::size_t k = 0; k < evidence.side.selected_items.size(); ++k) {
    // Items, line counts and item sources are parallel lists, so the same k must index all three.
    const auto& item = evidence.side.selected_items[k];
    items.push_back(json::Object{{"selectedItemId", item.selected_item_id},
                                 {"populationItemId", item.population_item_id},
                                 {"selectionMethod", *item.selection_method},
                                 {"amount", item.amount},
                                 {"currency", item.currency},
                                 {"transactionDate", optional_text(item.transaction_date)},
                                 {"account", optional_text(item.account)},
                                 {"reference", optional_text(item.reference)},
                                 {"description", optional_text(item.description)},
                                 {"underlyingLineCount", static_cast<std::uint64_t>(evidence.item_line_counts[k])},
                                 {"source", source_value(evidence.item_sources[k])}});
  }
  json::Array lines;
  for (std::size_t k = 0; k < evidence.side.underlying_lines.size(); ++k) {
    // Lines of all items lie in one flat list in step with line_sources. The selectedItemId on
    // each line ties it back to its item.
    const auto& line = evidence.side.underlying_lines[k];
    lines.push_back(json::Object{{"selectedItemId", line.selected_item_id},
                                 {"populationItemId", line.population_item_id},
                                 {"lineId", line.line_id},
                                 {"amount", line.amount},
                                 {"currency", line.currency},
                                 {"transactionDate", optional_text(line.transaction_date)},
                                 {"account", optional_text(line.account)},
                                 {"reference", optional_text(line.reference)},
                                 {"description", optional_text(line.description)},
                                 {"source", source_value(evidence.line_sources[k])}});
  }
  // Identity and memo fields are copied from the snapshot, while the workbook name, sheet and hash
  // come from the evidence. The item and line arrays are moved in, so they must be complete by
  // this point.
  json::Object workbook{
      {"project", json::Object{{"projectId", project_id},
                               {"entityName", s.engagement.details.entity_name},
                               {"financialYearEnd", s.engagement.details.financial_year_end.to_iso()},
                               {"sourceWorkbookName", evidence.source_workbook_name},
                               {"sourceWorksheetName", evidence.source_worksheet_name},
                               {"sourceWorkbookHash", evidence.source_workbook_hash}}},
      {"selectionMemo", json::Object{{"runId", s.sample_run.run_id},
                                     {"finalisedSnapshotFingerprint", s.snapshot_fingerprint},
                                     {"sampleRunRecordFingerprint", s.sample_run.record_fingerprint},
                                     {"selectionFingerprint", s.sample_run.selection_fingerprint},
                                     {"populationFingerprint", s.population.population_fingerprint},
                                     {"mappingFingerprint", s.accepted_import.import.mapping_fingerprint}}},
      {"selectedItems", std::move(items)},
      {"underlyingLines", std::move(lines)}};
  // The key is left out altogether when the import carried no such population; it is not written
  // as null.
  if (evidence.side.legacy_population) {
    workbook["legacyAlignmentPopulation"] = records::record_to_value(*evidence.side.legacy_population);
  }
  // Every scope other than Credits is written as debits, so an unpaired snapshot with
  // SignScope::All also gives a "debits" side.
  const bool credits = s.population_definition.sign_scope == SignScope::Credits;
  return json::Object{{"side", credits ? "credits" : "debits"}, {"workbook", std::move(workbook)}};
}

// A snapshot of "revenue-project" reconciled on movement against reading
// "aaa...a" (version 3) of accounts 4100 and 4200.
FinalisedSelectionSnapshot reconciled_snapshot(const std::string& run_id, SignScope scope,
                                                      std::optional<std::string> pair_id) {
  FinalisedSelectionSnapshot s = snapshot_fixture(run_id, scope, std::move(pair_id), 2);
  s.engagement.account_id = "revenue";
  // "full-1" is repeated in the reading reference and in the reconciliation below, and the account
  // codes are repeated in the same way. Change them together, or the snapshot no longer agrees
  // with its own reconciliation.
  s.accepted_import.full_import_fingerprint = "full-1";
  trialbalance::StoredTrialBalanceRecon recon;
  import::ReadingReference reference;
  reference.version = 3;
  reference.reading_id = std::string(64, 'a');
  reference.client_name = "Acme (Pty) Ltd";
  reference.year_end = "2025-02-28";
  reference.project_id = "revenue-project";
  reference.account_id = "revenue";
  reference.destination = "revenue";
  reference.basis = "movement";
  reference.scope_account_codes = {"4100", "4200"};
  reference.accepted_import_fingerprint = "full-1";
  // The reference is copied here, so its fields must all be set before this line.
  recon.reading_reference = reference;
  // The evidence must be created before its selection can be given a role on the next line.
  recon.measure_evidence = core::SelectedEvidence{};
  recon.measure_evidence->selection.current_role = "movement";
  recon.source_file = "tb.xlsx";
  recon.sheet_name = "TB";
  recon.actor = "AB";
  recon.reconciled_at = "2025-03-10T09:00:00+02:00";
  recon.accepted_import_fingerprint = "full-1";
  recon.scope_account_codes = std::vector<std::string>{"4100", "4200"};
  // One comparison is added for each code in the scope. Trial balance and ledger movement are both
  // -1000.00, so neither account shows a difference between them.
  for (const char* code : {"4100", "4200"}) {
    trialbalance::AccountComparison account;
    account.account_code = code;
    account.trial_balance = "-1000.00";
    account.prior_balance = "-900.00";
    account.ledger_movement = "-1000.00";
    recon.report.accounts.push_back(account);
  }
  s.trial_balance_reconciliation = recon;
  return s;
}

// Sides follow the order of run_ids, not the order in which the project stores its snapshots:
// {"run-dr", "run-cr"} gives debits, then credits. A run id with no matching snapshot adds no side
// and raises no error, so a misspelt id shows up only as a shorter list. The pair id is written as
// passed and is not read from the snapshots, so the caller must supply the one they carry.
json::Value packet_for(const AuditProject& project, const std::vector<std::string>& run_ids,
                              std::optional<std::string> pair_id) {
  json::Array sides;
  for (const std::string& run_id : run_ids) {
    for (const FinalisedSelectionSnapshot& s : project.finalised_snapshots) {
      if (s.sample_run.run_id == run_id) sides.push_back(side_for(project.project_id, s));
    }
  }
  return json::Object{{"schema", "ledvik.auditSample.v1"},
                      {"destination", "revenue"},
                      {"pairId", pair_id ? json::Value(*pair_id) : json::Value(nullptr)},
                      {"sides", std::move(sides)}};
}

}  // namespace ledvik::sample_planning::shared_reading_verification::testing

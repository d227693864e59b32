/*
 * Turns finalised snapshots into the rows and manifest values that an exported working paper is
 * expected to hold. Selected units are joined to the frozen population by unit id, and each yields
 * one item row plus one row per underlying line. For a project, the last stored snapshot decides
 * what is exported: that snapshot alone, or all those sharing its pair id. The resulting records
 * are then shaped into either one unlabelled side or a list of sides labelled DR and CR. A unit
 * that cannot be traced to its lines fails the whole build, so no partial evidence is returned.
 */
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"

#include <unordered_map>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/trust/unit_evidence.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace sw = selection_workbook;

namespace {

CommandError evidence_error(std::string message) {
  return CommandError(std::string(selection_evidence_invalid), std::move(message));
}

// The identity a line's source position is read from: its source row's when
// it has one, else its own.
const RowIdentity& source_identity(const PopulationLine& line) {
  // Both branches give a reference into the line, so the result is valid only while the line
  // lives.
  return line.normalized->source_row_identity ? *line.normalized->source_row_identity : line.identity;
}

// No records gives an absent value, not an empty array, so the two cases stay distinct for whoever
// compares the expected line.
std::optional<json::Array> csv_records_of(const RowIdentity& identity) {
  if (identity.csv_records.empty()) return std::nullopt;
  json::Value value = records::list(records::record<core::CsvRecordSource>).to_value(identity.csv_records);
  // A list is always written as an array.
  json::Array* array = value.as_array();
  if (array == nullptr) return std::nullopt;
  return std::move(*array);
}

// The variant's index picks the name, so this table must keep the order of the alternatives in
// plan::SamplingMethod. Adding or reordering an alternative without changing the table would give
// a wrong name or read past its end.
std::string_view method_name(const plan::SamplingMethod& method) {
  constexpr std::string_view names[] = {"entire_population", "random", "stratified", "monetary_unit",
                                        "material_entries_only"};
  return names[method.index()];
}

}  // namespace

// The pointer refers into the caller's span and is null when no id matches. With duplicate ids the
// earliest snapshot wins.
const FinalisedSelectionSnapshot* find_snapshot_by_id(std::span<const FinalisedSelectionSnapshot> snapshots,
                                                      std::string_view snapshot_id) {
  for (const FinalisedSelectionSnapshot& snapshot : snapshots) {
    if (snapshot.snapshot_id == snapshot_id) return &snapshot;
  }
  return nullptr;
}

// Each pass scans all of the unit's reasons before the next begins, so precedence comes from the
// order of the passes and not from the order of the reasons. A unit with a manual addition
// followed by a material entry is "material".
std::string selection_category(const run::SelectedUnit& unit, const plan::SamplingPlan& plan) {
  const auto any = [&unit](auto matches) {
    for (const run::SelectionReason& reason : unit.reasons) {
      if (matches(reason)) return true;
    }
    return false;
  };
  if (any([](const run::SelectionReason& r) { return std::holds_alternative<run::MaterialEntryReason>(r); })) {
    return "material";
  }
  if (any([](const run::SelectionReason& r) { return std::holds_alternative<plan::ManualAdditionReason>(r); })) {
    return "manual";
  }
  if (any([](const run::SelectionReason& r) {
        if (std::holds_alternative<run::RiskScoreThresholdReason>(r)) return true;
        // The lookup gives null for other kinds of reason. A rule that only flags does not count
        // as targeting, so a unit with nothing else falls through to the method name.
        const auto* rule = std::get_if<RiskRuleReason>(&r);
        return rule != nullptr && rule->matched.category != RiskMatchCategory::FlagOnly;
      })) {
    return "targeted";
  }
  return std::string(method_name(plan.method));
}

// Walks the selected units in run order, so item and line rows keep that order whatever the order
// of the population. The first unit that fails ends the call with an error naming it.
Result<SelectionEvidence, CommandError> selection_evidence_rows(std::string_view project_id,
                                                                const FinalisedSelectionSnapshot& snapshot) {
  const run::SampleRun& run = snapshot.sample_run;
  const PopulationResult& population = snapshot.population;
  const ImportResult& imported = snapshot.accepted_import.import;

  SelectionEvidence evidence;
  evidence.snapshot_id = snapshot.snapshot_id;
  evidence.pair_id = snapshot.pair_id;
  evidence.credits = snapshot.population_definition.sign_scope == SignScope::Credits;
  evidence.source_workbook_name = imported.file_name;
  evidence.source_worksheet_name = population.sheet_name;
  evidence.source_workbook_hash = population.source_workbook_fingerprint;
  // These values are positional and are all text, so two swapped entries would still compile. Keep
  // them in the order in which ManifestValues declares its fields.
  evidence.side.manifest = sw::ManifestValues{std::string(project_id),
                                              run.run_id,
                                              snapshot.snapshot_fingerprint,
                                              run.record_fingerprint,
                                              run.selection_fingerprint,
                                              population.population_fingerprint,
                                              imported.mapping_fingerprint,
                                              imported.workbook_fingerprint};
  evidence.side.legacy_population = imported.legacy_alignment_population;

  // Keys and pointers refer to the snapshot's own units, which must stay unchanged while the map
  // is in use. If two units share an id, emplace keeps the first.
  std::unordered_map<std::string_view, const PopulationUnit*> units;
  for (const PopulationUnit& unit : population.units.get()) units.emplace(unit.unit_id, &unit);

  for (const run::SelectedUnit& selected : run.selected_units) {
    const auto found = units.find(selected.unit_id);
    if (found == units.end()) {
      return fail(evidence_error("Selected unit '" + selected.unit_id + "' is absent from the frozen population."));
    }
    const PopulationUnit& unit = *found->second;
    // The check must come before front() is called below, which is undefined on an empty list.
    if (unit.underlying_lines.empty()) {
      return fail(evidence_error("Selected unit '" + selected.unit_id + "' has no underlying source line."));
    }
    // The run id goes in front of the unit id, so run "run-1" with unit "run-1-unit-2" gives
    // "run-1-run-1-unit-2". The unit's lines carry the same key, which links them to the item.
    const std::string item_key = run.run_id + "-" + unit.unit_id;
    const std::string category = selection_category(selected, snapshot.sampling_plan);

    // The first line stands for the whole unit in the texts and source position, while the amount
    // is the unit's selected exposure. A unit with rows 11 and 12 is therefore listed at row 11.
    const PopulationLine& first = unit.underlying_lines.front();
    const UnitEvidenceTexts texts = unit_evidence_text(first.normalized);
    const RowIdentity& first_source = source_identity(first);
    sw::ExpectedSelectedItem item;
    item.selected_item_id = item_key;
    item.population_item_id = unit.unit_id;
    item.amount = selected.absolute_exposure;
    item.currency = texts.currency;
    item.transaction_date = texts.transaction_date;
    item.account = texts.account;
    item.reference = texts.reference;
    item.description = texts.description;
    item.selection_method = category;
    item.source_row = first_source.original_row_number;
    item.source_row_id = first_source.normalized_row_id;
    evidence.side.selected_items.push_back(std::move(item));
    // Categories, sources and line counts are parallel to selected_items. Each must get exactly
    // one entry per selected unit, or indexes go out of step.
    evidence.categories.push_back(category);
    evidence.item_sources.push_back(first_source);
    evidence.item_line_counts.push_back(unit.underlying_lines.size());

    for (const PopulationLine& line : unit.underlying_lines) {
      const UnitEvidenceTexts line_texts = unit_evidence_text(line.normalized);
      const RowIdentity& source = source_identity(line);
      sw::ExpectedUnderlyingLine expected;
      expected.selected_item_id = item_key;
      expected.population_item_id = unit.unit_id;
      // The line id comes from the line's own identity, whereas the source fields below come from
      // its source row when it has one. The two can therefore name different rows.
      expected.line_id = line.identity.normalized_row_id;
      // A line without an amount is listed as "0.00" instead of being dropped, and a present
      // amount keeps its sign, unlike the item's absolute exposure.
      expected.amount = line.normalized->amount ? line.normalized->amount->signed_amount : std::string("0.00");
      expected.currency = line_texts.currency;
      expected.transaction_date = line_texts.transaction_date;
      expected.account = line_texts.account;
      expected.reference = line_texts.reference;
      expected.description = line_texts.description;
      expected.source_row = source.original_row_number;
      expected.source_row_id = source.normalized_row_id;
      expected.original_workbook_fingerprint = source.workbook_fingerprint.hex;
      expected.continuation_rows = source.continuation_rows;
      expected.csv_records = csv_records_of(source);
      evidence.side.underlying_lines.push_back(std::move(expected));
      // One source per line across all items, in step with underlying_lines.
      evidence.line_sources.push_back(source);
    }
  }
  return evidence;
}

// Newest means last in the stored list; no date is compared. Appending order therefore decides
// what is exported.
Result<std::vector<SelectionEvidence>, CommandError> intended_selection_evidence(const AuditProject& project) {
  const auto& snapshots = project.finalised_snapshots;
  if (snapshots.empty()) {
    return fail(CommandError("AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION",
                             "Finalise a selection before exporting its working paper."));
  }
  const FinalisedSelectionSnapshot& newest = snapshots.back();
  std::vector<SelectionEvidence> records;
  for (const FinalisedSelectionSnapshot& snapshot : snapshots) {
    // For a pair, every snapshot with the newest one's pair id is taken, in stored order. Without
    // a pair id the comparison is by address, so only the last element itself qualifies and other
    // unpaired snapshots are left out.
    const bool intended = newest.pair_id ? snapshot.pair_id == newest.pair_id : &snapshot == &newest;
    if (!intended) continue;
    LEDVIK_TRY(SelectionEvidence record, selection_evidence_rows(project.project_id, snapshot));
    records.push_back(std::move(record));
  }
  return records;
}

// The evidence is built first, so a selection that cannot be evidenced fails here too and gives no
// ids. The break keeps a snapshot from being listed twice when several records share its
// fingerprint.
Result<std::vector<std::string>, CommandError> intended_export_snapshot_ids(const AuditProject& project) {
  LEDVIK_TRY(const std::vector<SelectionEvidence> records, intended_selection_evidence(project));
  std::vector<std::string> ids;
  for (const FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
    for (const SelectionEvidence& record : records) {
      if (record.side.manifest.snapshot_fingerprint == snapshot.snapshot_fingerprint) {
        ids.push_back(snapshot.snapshot_id);
        break;
      }
    }
  }
  return ids;
}

// The single form needs both exactly one record and no pair id. One record that does carry a pair
// id still gives a list, holding one labelled side.
sw::ExportExpectation export_expectation(const std::vector<SelectionEvidence>& records) {
  if (records.size() == 1 && !records.front().pair_id) return sw::ExportExpectation{records.front().side};
  std::vector<sw::ExpectedSide> sides;
  for (const SelectionEvidence& record : records) {
    // The side is copied because the label is added for the export only and the caller's records
    // must stay as they are.
    sw::ExpectedSide side = record.side;
    side.label = record.credits ? "CR" : "DR";
    sides.push_back(std::move(side));
  }
  return sw::ExportExpectation{std::move(sides)};
}

}  // namespace ledvik::sample_planning::shared_reading_verification

/*
 * Proves that a directed sample still rests on the trial-balance evidence frozen in its finalised
 * snapshot. Evidence arrives as JSON, is decoded and shape-checked, and then goes to the selection
 * check, which rebuilds the same record from the snapshot and compares the two before it looks at
 * the workbook. Separately, a reading kept on disk is proved against its identifier, and the
 * packet that comes back can be given to the reconciliation check. That check works on a project
 * assembled from the snapshot, so the live project plays no part in it. Nothing here is cached or
 * changed; results depend on the arguments and, for a retained reading, on the file.
 */
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "ledvik/sample_planning/storage/trial_balance_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace {

using project::AuditProject;
using project::FinalisedSelectionSnapshot;

// The result type defaults to the evidence record; a caller returning something else, such as the
// account-code reader at the end, names its type so that the same error code is used.
template <class T = FrozenTrialBalanceEvidence>
Result<T, CommandError> refuse_frozen(std::string_view message) {
  return fail(CommandError(std::string(shared_context_invalid), std::string(message)));
}

// A missing key and a value that is not text both give null. The pointer aims into the JSON value,
// which must outlive it.
const std::string* text_member(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  return found == nullptr ? nullptr : found->as_text();
}

// An absent or non-text member never matches, even when the expected text is empty.
bool text_equals(const json::Value& value, std::string_view key, std::string_view expected) {
  const std::string* found = text_member(value, key);
  return found != nullptr && *found == expected;
}

// The account a population unit shows: its first line's account code, else
// its account name.
std::optional<std::string> unit_account(const PopulationUnit& unit) {
  // A unit without lines has no account, and the selection check then requires its item to show
  // none.
  if (unit.underlying_lines.empty()) return std::nullopt;
  const NormalizedFields& fields = unit.underlying_lines.front().normalized;
  // Presence decides, not content: a code that is present but empty is still preferred to the
  // name.
  return fields.account_code ? fields.account_code : fields.account_name;
}

// The error names no field, because these failures concern a stored file and not an input.
Failure<ProjectError> stage_failure(std::string_view message) {
  return fail(field_error(storage::stage_failed_code, message));
}

// The project as the snapshot froze it: the details, engagement facts,
// ledger, section scope and population scope a reconciliation is checked
// against. The ledger's rows are shared, not copied.
AuditProject project_as_frozen(std::string_view project_id, const FinalisedSelectionSnapshot& snapshot) {
  // Members not assigned below keep their defaults. If the reconciliation check comes to read
  // another part of the project, that part must be copied here too.
  AuditProject frozen;
  frozen.project_id = std::string(project_id);
  frozen.details = snapshot.project_details;
  frozen.engagement = snapshot.engagement;
  frozen.accepted_import = snapshot.accepted_import;
  frozen.section_scope = snapshot.section_scope;
  frozen.population_definition = snapshot.population_definition;
  frozen.trial_balance_reconciliation = snapshot.trial_balance_reconciliation;
  return frozen;
}

}  // namespace

// The checks run from cheap to complete: the identifier's form, the file's bytes, whether they
// parse, the identifier inside, and last the exact bytes. The packet is returned when all of them
// hold.
Result<core::TrialBalanceV2Packet, ProjectError> verify_retained_reading_identity(
    const std::filesystem::path& engagement_folder, std::string_view reading_id) {
  // The identifier becomes a file name on the next step, so its form is settled first; text such
  // as "../" never reaches the path.
  if (!is_lower_sha256_hex(reading_id)) return stage_failure(retained_identity_invalid);
  // Yields the file's bytes, despite the call's name. A failure to reach or read the file is
  // passed on as it stands.
  LEDVIK_TRY(std::string bytes, native_trial_balance::trial_balance_evidence_folder(
                                    engagement_folder, "readings", std::string(reading_id) + ".json"));
  auto packet = import::load_trial_balance_reading(bytes);
  if (!packet) return stage_failure(import::fault_message(packet.error()));
  // Catches a well-formed reading that was filed under another reading's identifier.
  if (packet->reading_id.hex != reading_id) return stage_failure(retained_reading_differs);
  LEDVIK_TRY(std::string canonical, native_trial_balance::load_retained_reading(*packet));
  // Parsing forgives spacing, so the packet is written out again and compared byte for byte. A
  // file starting "{ " where the canonical text starts "{" parses to the same reading but is
  // refused.
  if (canonical != bytes) return stage_failure(retained_reading_differs);
  return std::move(packet).value();
}

// The caller supplies the reading, while everything it is checked against comes from the snapshot.
// Later edits to the live project therefore cannot change the outcome.
Result<void, ProjectError> require_frozen_reconciliation(std::string_view project_id,
                                                         const FinalisedSelectionSnapshot& snapshot,
                                                         const core::TrialBalanceV2Packet& reading) {
  // Must come first, since the call below dereferences the reconciliation.
  if (!snapshot.trial_balance_reconciliation) return fail(trialbalance::recon_stale(frozen_reconciliation_missing));
  return trialbalance::verify_saved_reconciliation(project_as_frozen(project_id, snapshot),
                                                   *snapshot.trial_balance_reconciliation, reading);
}

// Judges shape, not truth: a context or record of version 2 can decode here and is refused later,
// when it is compared with the rebuilt evidence.
Result<FrozenTrialBalanceEvidence> decode_frozen_reading_context(const json::Value& value) {
  return records::read_record<FrozenTrialBalanceEvidence>(value);
}

// The decoder's own error is dropped, so callers see one code and message however the record is
// malformed.
Result<FrozenTrialBalanceEvidence, CommandError> require_valid_reading_context(Result<FrozenTrialBalanceEvidence> decoded) {
  if (!decoded) return refuse_frozen(frozen_reading_invalid);
  return std::move(decoded).value();
}

// Derives the evidence from the snapshot alone. The result is empty when the reconciliation, its
// reading reference or its measure evidence is absent, so callers must test it or have checked
// those three beforehand.
std::optional<FrozenTrialBalanceEvidence> frozen_evidence_of(std::string_view project_id,
                                                             const FinalisedSelectionSnapshot& snapshot) {
  const auto& recon = snapshot.trial_balance_reconciliation;
  if (!recon || !recon->reading_reference || !recon->measure_evidence) return std::nullopt;
  const import::ReadingReference& reference = *recon->reading_reference;
  FrozenTrialBalanceEvidence evidence;
  // The account comes from the reading reference and the project from the caller. Neither is
  // compared with the snapshot's engagement here; the selection check does that before it calls.
  evidence.context = FrozenReadingContext{1, std::string(project_id), reference.account_id, snapshot.snapshot_id,
                                          snapshot.snapshot_fingerprint};
  evidence.reading_reference = reference;
  evidence.measure_evidence = *recon->measure_evidence;
  evidence.source_file = recon->source_file;
  evidence.sheet_name = recon->sheet_name;
  evidence.actor = recon->actor;
  evidence.reconciled_at = recon->reconciled_at;
  const std::string& role = recon->measure_evidence->selection.current_role;
  // The report holds one prior balance per account, and these two switches decide where it is
  // shown. With -900.00, basis "movement" and role "movement" give prior -900.00 and no opening;
  // "opening_plus_movement" with "closing" gives both; "movement" with "movementFromBalances"
  // gives opening -900.00 and no prior.
  const bool opening_from_prior = reference.basis == "opening_plus_movement" || role == "movementFromBalances";
  const bool no_prior = reference.basis == "movement" && role == "movementFromBalances";
  std::vector<FrozenTrialBalanceAccount> rows;
  for (const trialbalance::AccountComparison& account : recon->report.accounts) {
    FrozenTrialBalanceAccount row;
    row.account_code = account.account_code;
    row.account_name = account.account_name;
    row.current = account.trial_balance;
    if (!no_prior) row.prior = account.prior_balance;
    if (opening_from_prior) row.opening = account.prior_balance;
    row.ledger_movement = account.ledger_movement;
    row.expected_closing = account.expected_closing;
    row.opening_blank_read_as_nil = account.opening_blank_read_as_nil;
    rows.push_back(std::move(row));
  }
  // Set even when the report has no accounts, because an empty list and an absent one compare as
  // different.
  evidence.comparisons = std::move(rows);
  return evidence;
}

// First tests the snapshot against itself, then the evidence against the snapshot, then the
// workbook's project, memo and items. Later steps rely on earlier ones, so the order matters.
// Success returns the rebuilt evidence, which includes the comparisons even if the caller left
// them out.
Result<FrozenTrialBalanceEvidence, CommandError> verify_frozen_selection(const AuditProject& project,
                                                                         const FrozenTrialBalanceEvidence& evidence,
                                                                         const json::Value& workbook,
                                                                         const std::optional<std::string>& pair_id) {
  const FinalisedSelectionSnapshot* snapshot = find_snapshot_by_id(project.finalised_snapshots, evidence.context.snapshot_id);
  if (snapshot == nullptr) return refuse_frozen("The native frozen snapshot is missing.");
  const auto& recon = snapshot->trial_balance_reconciliation;
  if (!recon || !recon->reading_reference) return refuse_frozen("This frozen snapshot has no accepted reading reference.");
  // Together with the check above, this guarantees that the evidence rebuilt below is not empty
  // before it is dereferenced.
  if (!recon->measure_evidence) return refuse_frozen("The frozen reading has no selected evidence.");

  const import::ReadingReference& reference = *recon->reading_reference;
  const auto& facts = snapshot->engagement;
  const bool opening_basis = recon->report.basis == trialbalance::ComparisonBasis::OpeningPlusMovement;
  // The import fingerprint is compared twice, reference with snapshot and reconciliation with
  // reference, so that all three name the same ledger. A report basis other than opening plus
  // movement must be written as "movement".
  const bool agrees = (reference.version == 2 || reference.version == 3) && reference.project_id == project.project_id &&
                      reference.account_id == facts.account_id && reference.client_name == facts.details.entity_name &&
                      reference.year_end == facts.details.financial_year_end.to_iso() &&
                      snapshot->project_details.purpose == reference.destination &&
                      reference.accepted_import_fingerprint == snapshot->accepted_import.full_import_fingerprint &&
                      recon->accepted_import_fingerprint == reference.accepted_import_fingerprint &&
                      recon->scope_account_codes == reference.scope_account_codes &&
                      reference.basis == (opening_basis ? "opening_plus_movement" : "movement");
  if (!agrees) return refuse_frozen("The frozen reconciliation does not match its reading context.");

  FrozenTrialBalanceEvidence rebuilt = *frozen_evidence_of(project.project_id, *snapshot);
  FrozenTrialBalanceEvidence compared = rebuilt;
  // Evidence may omit its comparisons, and the rest is then compared without them. A list that is
  // given must match in full, so [] is refused when the report has accounts.
  if (!evidence.comparisons) compared.comparisons.reset();
  // The pair must agree in both directions: an identifier on one side and none on the other is a
  // mismatch.
  if (evidence != compared || snapshot->pair_id != pair_id) {
    return refuse_frozen("The sample's reading, figures or paired context differ from the native frozen snapshot.");
  }

  // A workbook that is not an object is refused here, which is why the lookups further down can
  // call find on it directly.
  const json::Value* project_meta = workbook.is_object() ? workbook.find("project") : nullptr;
  if (project_meta == nullptr) return refuse_frozen("Frozen project metadata is missing.");
  const json::Value* memo = workbook.find("selectionMemo");
  if (memo == nullptr) return refuse_frozen("Frozen selection metadata is missing.");
  // The reference's name and year were matched to the engagement above, so they can stand for it.
  // Dates are compared as text: "2025-2-28" does not equal "2025-02-28".
  if (!project_meta->is_object() || !text_equals(*project_meta, "projectId", project.project_id) ||
      !text_equals(*project_meta, "entityName", reference.client_name) ||
      !text_equals(*project_meta, "financialYearEnd", reference.year_end)) {
    return refuse_frozen("The directed sample belongs to another frozen project or reporting year.");
  }
  const run::SampleRun& run = snapshot->sample_run;
  // Ties the workbook to one run, snapshot, selection, population and column mapping; a single
  // differing or missing text refuses it.
  if (!memo->is_object() || !text_equals(*memo, "runId", run.run_id) ||
      !text_equals(*memo, "finalisedSnapshotFingerprint", snapshot->snapshot_fingerprint) ||
      !text_equals(*memo, "sampleRunRecordFingerprint", run.record_fingerprint) ||
      !text_equals(*memo, "selectionFingerprint", run.selection_fingerprint) ||
      !text_equals(*memo, "populationFingerprint", snapshot->population.population_fingerprint) ||
      !text_equals(*memo, "mappingFingerprint", snapshot->accepted_import.import.mapping_fingerprint)) {
    return refuse_frozen("The directed sample's native run context changed.");
  }
  const json::Value* items_value = workbook.find("selectedItems");
  const json::Array* items = items_value == nullptr ? nullptr : items_value->as_array();
  if (items == nullptr) return refuse_frozen("The frozen selected items are missing.");
  // Equal counts, with the membership and repeat checks below, mean that no selected unit can be
  // left out.
  if (items->size() != run.selected_units.size()) return refuse_frozen("The frozen selected-item set changed.");

  // The population unit each item names (the first with its id), found in
  // one pass over the population however many items the sample holds.
  std::unordered_map<std::string_view, const PopulationUnit*> units;
  // The map's keys view text inside the workbook. Items without a text identifier are passed over
  // here and refused in the second loop.
  for (const json::Value& item : *items) {
    const std::string* unit_id = item.is_object() ? text_member(item, "populationItemId") : nullptr;
    if (unit_id != nullptr) units.emplace(*unit_id, nullptr);
  }
  // Counts distinct identifiers, so the scan can stop as soon as the last one is found.
  std::size_t unfound = units.size();
  for (const PopulationUnit& candidate : snapshot->population.units.get()) {
    if (unfound == 0) break;
    const auto named = units.find(candidate.unit_id);
    // Skipping a unit already found also protects the count. If a repeat lowered it again, the
    // scan could end before another named unit was reached.
    if (named == units.end() || named->second != nullptr) continue;
    named->second = &candidate;
    --unfound;
  }

  std::unordered_set<std::string> seen;
  for (const json::Value& item : *items) {
    const std::string* unit_id = item.is_object() ? text_member(item, "populationItemId") : nullptr;
    if (unit_id == nullptr) return refuse_frozen("A bound sample item has no native population identity.");
    const run::SelectedUnit* selected = nullptr;
    for (const run::SelectedUnit& candidate : run.selected_units) {
      if (candidate.unit_id == *unit_id) {
        selected = &candidate;
        break;
      }
    }
    if (selected == nullptr) return refuse_frozen("The sample contains an item outside its native selection.");
    // The first loop entered each text identifier, so the lookup always succeeds; a null pointer
    // means the population has no such unit.
    const PopulationUnit* unit = units.find(*unit_id)->second;
    if (unit == nullptr) return refuse_frozen("The selected native unit is missing.");
    const std::optional<std::string> account = unit_account(*unit);
    const std::string* shown_account = text_member(item, "account");
    // A unit with an account needs the same text on its item; a unit without one needs an item
    // with no account text.
    const bool account_agrees = account ? shown_account != nullptr && *shown_account == *account : shown_account == nullptr;
    // The insert runs first, so a repeated unit is refused even if the rest agrees. Run "run-1"
    // with unit "run-1-unit-1" must show "run-1-run-1-unit-1". Amounts are compared as text, so
    // "100" and "100.00" differ.
    if (!seen.insert(*unit_id).second || !text_equals(item, "selectedItemId", run.run_id + "-" + *unit_id) ||
        !text_equals(item, "amount", selected->absolute_exposure) || !account_agrees) {
      return refuse_frozen("A frozen selected item's identity, account or amount changed.");
    }
  }
  return rebuilt;
}

// One entry that is not text refuses the whole list. Texts are kept exactly, spaces included, and
// an empty list gives an empty result.
Result<std::vector<std::string>, CommandError> read_sampling_account_codes(const json::Array& codes) {
  std::vector<std::string> read;
  for (const json::Value& code : codes) {
    const std::string* text = code.as_text();
    if (text == nullptr) return refuse_frozen<std::vector<std::string>>("The sampling scope is invalid.");
    read.push_back(*text);
  }
  return read;
}

}  // namespace ledvik::sample_planning::shared_reading_verification

/*
 * Turns a trial-balance preview the auditor has accepted into a reconciliation stored in the
 * project. The submitted figures are matched with the preview kept for their token, then the
 * workbook is read again and the comparison with the accepted ledger is repeated, so what is
 * stored has been reproduced from its sources. For a purpose that is a known destination, a
 * reading packet is also built and its reference stored with the record. The work is done on a
 * copy of the project, and the fresh reading is registered last, after the updated copy has passed
 * its origin check.
 */
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"

#include <time.h>

#include <algorithm>
#include <set>
#include <utility>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::native_trial_balance {

namespace {

using trialbalance::recon_stale;
using trialbalance::TrialBalanceAccountLine;

// Shorthand for the refusal that asks the auditor to reconcile again, used when an input no longer
// matches what was previewed.
Failure<ProjectError> stale(std::string_view message) { return fail(recon_stale(message)); }

constexpr std::string_view kUnchanged =
    "The source, measures, scope, purpose, year or accepted ledger changed. Reconcile again.";

// Passing through a set gives sorted codes without duplicates, so two scopes can be compared as
// plain vectors whatever order their accounts came in.
std::vector<std::string> folded_report_codes(const trialbalance::TrialBalanceReport& report, bool literal) {
  std::set<std::string> codes;
  for (const auto& account : report.accounts) codes.insert(text::fold_match_text(account.account_code, literal));
  return {codes.begin(), codes.end()};
}

bool same_policy(const std::optional<core::BlankBalancePolicy>& a, const std::optional<core::BlankBalancePolicy>& b) {
  // Two absent policies agree, and one absent policy never agrees with a present one. When both
  // are present, the version and the source fingerprint decide.
  if (!a || !b) return !a && !b;
  return a->version == b->version && a->source_fingerprint.hex == b->source_fingerprint.hex;
}

// Step 5 of the recording: the first stated account code met twice.
Result<void, ProjectError> refuse_duplicate_accounts(const trialbalance::TrialBalanceSheetReading& reading,
                                                     const workbook::SourceSheet& sheet) {
  const core::SelectedEvidence& evidence = reading.measure_evidence;
  std::set<std::string> seen;
  for (const TrialBalanceAccountLine& line : reading.lines) {
    // A line without a stated current balance does not count, so a code that appears once blank
    // and once with a figure is not a duplicate.
    if (line.current_not_stated) continue;
    std::string code = text::fold_match_text(line.code, true);
    if (seen.insert(code).second) continue;
    std::string rows;
    // In the combined layout one cell holds more than the bare code, so the code has to be split
    // out before it can be compared.
    const bool combined = evidence.identity_layout && *evidence.identity_layout == "combined";
    // A second pass over the raw sheet finds row numbers for the message. It has no say in whether
    // the duplicate is refused, and it may also list a matching row that states no balance.
    for (const workbook::SheetRow& row : sheet.rows) {
      // The code column counts from 1, and 0 leaves nothing to look up. Rows up to the header and
      // rows too short to reach the column are skipped, which keeps the index below in range.
      if (row.original_row_number <= evidence.header_row || evidence.code_column == 0 ||
          row.cells.size() < evidence.code_column) {
        continue;
      }
      std::string cell(text::trim_white_space(row.cells[evidence.code_column - 1].text));
      if (combined) {
        auto split = import::resolve_combined_accounts({cell});
        // A cell that cannot be split into a code is left out of the list of rows; the refusal
        // itself stands.
        if (!split || split->empty() || split->front().code.empty()) continue;
        cell = split->front().code;
      }
      if (text::fold_match_text(cell, true) != code) continue;
      rows += (rows.empty() ? "" : ", ") + std::to_string(row.original_row_number);
    }
    // Matches in rows 4 and 9 read "at source rows 4, 9". If none can be located, a general phrase
    // is used instead of an empty list.
    const std::string where = rows.empty() ? "in the selected source account list" : "at source rows " + rows;
    return fail(field_error("AUDIT_TRIAL_BALANCE_DUPLICATE_ACCOUNT",
                            "Account code '" + code + "' occurs more than once " + where + " on sheet '" +
                                evidence.selection.sheet_name +
                                "'. Export one unambiguous row per account or correct the source, then import it "
                                "again. No reconciliation or sample was recorded.",
                            trialbalance::kReconField));
  }
  return ok();
}

// Chooses the snapshot that the new acceptance will carry. If the saved reconciliation's reading
// is registered but not yet retained, its own snapshot is passed on, so recording twice in a row
// still points to the state before the first recording. Otherwise the project's present identity
// is the starting point.
Result<json::Value, ProjectError> originating_snapshot(const project::AuditProject& project,
                                                       const ProjectValidator& validate, const NativeState& state) {
  const auto& saved = project.trial_balance_reconciliation;
  if (saved && saved->reading_reference) {
    // The entry is copied out, so the check below, which is given the same registry through state,
    // runs after this access has ended.
    std::optional<AcceptanceEntry> entry;
    const bool available = state.acceptances.with([&](std::map<std::string, AcceptanceEntry>& entries) {
      const auto found = entries.find(saved->reading_reference->reading_id);
      if (found != entries.end()) entry = found->second;
    });
    // An unavailable registry is a refusal. Going on would look the same as having found no entry
    // and could lose an earlier snapshot.
    if (!available) return stale(kAcceptanceUnavailable);
    if (entry && !entry->retained) {
      // The earlier reading must still stand against the project before its snapshot is carried
      // forward.
      LEDVIK_TRY_VOID(check_originating_reconciliation(project, entry->reading, validate, state));
      return entry->originating_snapshot;
    }
  }
  return originating_identity(project);
}

// Gathers the reading from three places: client, year and origin from the project, the path from
// the submitted result, and lines and evidence from the reread sheet. The project must have an
// accepted import, which is dereferenced here and checked by the caller.
core::TrialBalanceReading hand_off_reading(const project::AuditProject& project, const TrialBalanceResult& result,
                                           const trialbalance::TrialBalanceSheetReading& reread,
                                           const std::string& destination, std::vector<std::string> scope_codes,
                                           std::string actor, std::string recorded_at) {
  core::TrialBalanceReading reading;
  reading.version = 3;
  reading.value_semantics = "selectedSourceValues";
  reading.client_name = project.engagement.details.entity_name;
  reading.year_end = project.engagement.details.financial_year_end.to_iso();
  reading.source_path = result.path;
  reading.sheet_name = reread.measure_evidence.selection.sheet_name;
  reading.skipped_rows = reread.skipped_rows;
  for (const TrialBalanceAccountLine& line : reread.lines) {
    // Leaves out lines with no stated current balance, so a blank is not handed on as a figure.
    if (line.current_not_stated) continue;
    // Amounts travel as decimal text. A missing prior balance stays absent and does not become
    // zero.
    reading.lines.push_back(core::SharedTrialBalanceLine{
        line.code, line.name, decimal_text(line.current),
        line.prior ? std::optional<std::string>(decimal_text(*line.prior)) : std::nullopt});
  }
  reading.measure_evidence = reread.measure_evidence;
  reading.origin.project_id = project.project_id;
  reading.origin.account_id = project.engagement.account_id;
  reading.origin.destination = destination;
  // Balance-sheet destinations are compared as opening balance plus movement, other destinations
  // by movement alone.
  reading.origin.basis = std::string(trialbalance::comparison_basis_word(
      trialbalance::is_balance_sheet_destination(destination) ? trialbalance::ComparisonBasis::OpeningPlusMovement
                                                              : trialbalance::ComparisonBasis::Movement));
  reading.origin.scope_account_codes = std::move(scope_codes);
  reading.origin.accepted_import_fingerprint = core::Sha256Fingerprint{project.accepted_import->full_import_fingerprint};
  reading.origin.actor = std::move(actor);
  reading.origin.recorded_at = std::move(recorded_at);
  return reading;
}

// Step 10: the record checked and stored in the project.
Result<void, ProjectError> store_reconciliation(project::AuditProject& project,
                                                trialbalance::StoredTrialBalanceRecon record,
                                                const records::UtcInstant& now) {
  // Comes first, so a finalised project is refused whatever the record contains.
  if (project.status == project::ProjectStatus::Finalised) {
    return fail(field_error("AUDIT_PROJECT_FINALISED_IMMUTABLE",
                            "Reopen the project before changing current working state; prior snapshots remain "
                            "immutable.",
                            std::string_view("status")));
  }
  if (!project.accepted_import) return fail(trialbalance::require_project_state("acceptedImport"));
  LEDVIK_TRY_VOID(require_nonblank_value("reconciliation source file", record.source_file));
  LEDVIK_TRY_VOID(require_nonblank_value("reconciliation sheet", record.sheet_name));
  LEDVIK_TRY_VOID(require_nonblank_value("reconciliation actor", record.actor));
  // The caller formats this timestamp itself, but the record is checked on its own terms before it
  // is stored.
  if (!records::parse_rfc3339(record.reconciled_at)) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_TIMESTAMP_INVALID", "The reconciliation timestamp must be RFC 3339.",
                            trialbalance::kReconField));
  }
  // Besides validating the record, this tells whether its account codes are compared literally,
  // and the folding on the next line has to follow the same rule.
  LEDVIK_TRY(const bool literal, trialbalance::require_reconciliation(record));
  const std::vector<std::string> codes = folded_report_codes(record.report, literal);
  LEDVIK_TRY_VOID(trialbalance::check_reconciliation_basis(project, record.report.basis));
  LEDVIK_TRY_VOID(
      trialbalance::check_trial_balance_report_complete(record, project.accepted_import->import.rows.get(), codes));
  // The fingerprint and scope codes are set here from the project and the checked report,
  // replacing whatever the record arrived with, so they describe the ledger it was checked
  // against.
  record.accepted_import_fingerprint = project.accepted_import->full_import_fingerprint;
  record.scope_account_codes = codes;
  // Copied before the record is moved into the project, because the history event still needs the
  // name.
  const std::string actor = record.actor;
  project.trial_balance_reconciliation = std::move(record);
  // A preview made under the previous reconciliation no longer applies, and the history text below
  // tells the auditor that it was cleared.
  project.current_preview.reset();
  return project::append_history_event(project, project::HistoryEventKind::TrialBalanceReconciled, actor, now,
                                       "Trial balance reconciliation recorded for the accepted ledger and selected "
                                       "accounts; any previous preview was cleared.");
}

// Step 12: the new reading becomes the section's one fresh acceptance.
Result<void, ProjectError> register_fresh_reading(const project::AuditProject& project,
                                                  const core::TrialBalanceV2Packet& packet, json::Value snapshot,
                                                  AcceptanceRegistry& registry) {
  // Collects the readings that finalised snapshots refer to. These must stay in the registry even
  // when they were not retained, since the snapshots still point to them.
  std::set<std::string> held;
  for (const auto& finalised : project.finalised_snapshots) {
    const auto& recon = finalised.trial_balance_reconciliation;
    if (recon && recon->reading_reference) held.insert(recon->reading_reference->reading_id);
  }
  const auto& origin = packet.reading.origin;
  const bool available = registry.with([&](std::map<std::string, AcceptanceEntry>& entries) {
    // The loop advances by hand because erase returns the next valid iterator; a regular increment
    // after an erase would use an invalid one.
    for (auto it = entries.begin(); it != entries.end();) {
      const auto& other = it->second.reading.reading.origin;
      // Only entries of the same project and account are touched, so other sections keep their own
      // fresh acceptance.
      if (other.project_id == origin.project_id && other.account_id == origin.account_id) {
        it->second.fresh = false;
        // An older reading that was neither retained nor named by a finalised snapshot is dropped.
        // The rest stay but are no longer fresh.
        if (!it->second.retained && !held.contains(it->first)) {
          it = entries.erase(it);
          continue;
        }
      }
      ++it;
    }
    // Inserted after the loop; before it, the new entry would be marked stale and erased like the
    // older ones. It starts with no retained location, not retained and fresh, and replaces an
    // entry that already has this id.
    entries.insert_or_assign(packet.reading_id.hex,
                             AcceptanceEntry{packet, std::nullopt, std::move(snapshot), false, true});
  });
  if (!available) return stale(kAcceptanceUnavailable);
  return ok();
}

}  // namespace

// Combines the section context with the current reconciliation, written as null when there is
// none, so a first recording can be told from a later one.
Result<json::Value, ProjectError> originating_identity(const project::AuditProject& project) {
  LEDVIK_TRY(json::Value context, section_context(project));
  json::Object snapshot;
  snapshot.emplace("context", std::move(context));
  snapshot.emplace("reconciliation", project.trial_balance_reconciliation
                                         ? trialbalance::stored_trial_balance_recon_to_value(
                                               *project.trial_balance_reconciliation)
                                         : json::Value(nullptr));
  return json::Value(std::move(snapshot));
}


// Matches the purpose exactly against the known destinations. An empty result is not an error: the
// reconciliation is then recorded without a reading packet.
std::optional<std::string> destination_of(const std::optional<std::string>& purpose) {
  if (!purpose) return std::nullopt;
  for (std::string_view destination : kDestinations) {
    if (*purpose == destination) return *purpose;
  }
  return std::nullopt;
}

std::string local_recorded_at(const records::UtcInstant& now) {
  const time_t seconds = static_cast<time_t>(now.seconds);
  struct tm local {};
  int offset_minutes = 0;
  // The offset comes in seconds, so two hours ahead of UTC is 7200 / 60 = 120 minutes. If the
  // conversion to local time fails, the offset stays 0 and the time is written as UTC.
  if (::localtime_r(&seconds, &local) != nullptr) offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  return records::format_rfc3339_with_offset(now, offset_minutes);
}

Result<project::AuditProject, ProjectError> record_reconciliation(const project::AuditProject& project,
                                                                  const TrialBalanceResult& result,
                                                                  std::string_view actor_text,
                                                                  const records::UtcInstant& now,
                                                                  const ProjectValidator& validate,
                                                                  const RecordingState& state) {
  // The ledger is summed by several of the checks below: once is enough.
  std::optional<trialbalance::SharedRowMovements> movements;
  // Built only when there is an import to take rows from, and held in this scope until the
  // function returns.
  if (project.accepted_import) movements.emplace(project.accepted_import->import.rows);
  if (validate) {
    // Only the first issue is returned, as the result holds a single error.
    if (auto issues = validate(project); !issues.empty()) return fail(std::move(issues.front()));
  }
  // Trimmed before the check, so a name made of spaces counts as missing and the stored name has
  // no stray blanks.
  const std::string actor(text::trim_white_space(actor_text));
  if (actor.empty()) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_ACTOR_REQUIRED", "A reconciliation needs its auditor's name."));
  }
  const std::string year_end = project.engagement.details.financial_year_end.to_iso();
  // A result without period information passes this point and is refused further down, where it is
  // compared with the reread period.
  if (result.period_info && result.period_info->current_year_end != year_end) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_PERIOD_MISMATCH",
                            "The engagement year changed. Reconcile the correct year again."));
  }
  if (!result.acceptance_token) return stale("Reconcile a fresh native preview before recording.");

  // The preview binding, under the store's lock only (nothing is read from
  // disk while it is held).
  const TrialBalanceResult figures = preview_figures(result);
  // Unknown and Changed are kept apart because they lead to different messages: a token that is
  // not held here, or one whose context or figures have moved on.
  enum class Binding { Unknown, Changed, Same } binding = Binding::Unknown;
  std::optional<ProjectError> context_refusal;
  const bool available = state.previews.with([&](std::map<std::string, PreviewEntry>& entries) {
    const auto found = entries.find(*result.acceptance_token);
    if (found == entries.end()) return;
    auto context = section_context(project);
    if (!context) {
      // The callback cannot return an error to the caller, so a failed context is carried out
      // through this variable and reported once the store has been released.
      context_refusal = std::move(context).error();
      return;
    }
    binding = found->second.context == *context && preview_figures_equal(found->second.figures, figures)
                  ? Binding::Same
                  : Binding::Changed;
  });
  // Tested first, because when the store is unavailable the callback's findings mean nothing and
  // binding still has its initial value.
  if (!available) return stale("Native preview is unavailable.");
  // A failed context also leaves binding at Unknown. Without the second condition its own error
  // would be hidden behind the message about an obsolete preview.
  if (binding == Binding::Unknown && !context_refusal) {
    return stale("This preview is obsolete or was not read in this native session.");
  }
  if (context_refusal) return fail(std::move(*context_refusal));
  if (binding == Binding::Changed) return stale("The native preview context or figures changed. Reconcile again.");

  if (!result.measure_evidence) return stale("Confirm the source measures before recording.");
  const core::SelectedEvidence& evidence = *result.measure_evidence;
  auto validated = project::validate_workbook_path(result.path);
  if (!validated) return fail(field_error(validated.error().code, validated.error().message));
  // Reads the workbook from disk again, as the file may have changed since the preview was made.
  auto sheet = workbook::load_source_workbook(*validated, evidence.selection.sheet_name);
  if (!sheet) return stale("The selected workbook could not be reread: " + sheet.error().text());

  // The reread with the retained blank-balance evidence.
  const auto& retained = evidence.blank_balance_policy;
  // Retained evidence counts only for the workbook it was taken from, so its binding is checked
  // against the file just read.
  if (retained && !import::is_blank_balance_evidence_bound(*retained, sheet->workbook_fingerprint)) {
    return stale("The retained blank-balance evidence is invalid.");
  }
  // Uses the selection confirmed in the preview, and passes on whether a blank-balance policy was
  // retained then.
  auto reread =
      trialbalance::read_trial_balance_workbook(*sheet, evidence.selection, year_end, retained.has_value(), true);
  if (!reread) return stale(reread.error());
  // Also catches a policy that is present on one side only.
  if (!same_policy(reread->measure_evidence.blank_balance_policy, retained)) {
    return stale("The source no longer supports its retained blank-balance evidence.");
  }
  // The rows and the fingerprint of the import are dereferenced below, so this has to stay ahead
  // of them.
  if (!project.accepted_import) return stale("Accept the ledger first.");

  const std::vector<std::string> report_codes = folded_report_codes(result.report, true);
  std::vector<std::string> line_codes;
  for (const auto& line : reread->lines) line_codes.push_back(line.code);
  // A prepared section scope takes precedence over a population definition. When neither names
  // accounts, the report's own codes are used without a scope comparison.
  if (project.section_scope) {
    const auto& scope = *project.section_scope;
    LEDVIK_TRY_VOID(trialbalance::require_native_section_scope(project, state.native.scopes));
    LEDVIK_TRY(const bool literal, section_scope::ppe_scope_identity_version(scope.version));
    // The report's codes were folded literally above, so a scope prepared under the other identity
    // rule cannot be compared with them and has to be prepared again.
    if (!literal) return stale("Prepare the PPE scope again for a new literal-identity reading.");
    LEDVIK_TRY_VOID(trialbalance::check_tb_only_review_current(scope, reread->measure_evidence, line_codes));
    // Derives the scope from the report again and requires exactly the same codes, so an account
    // that has entered or left the scope since the preview stops the recording.
    if (section_scope::canonical_codes_in_scope(result.report, scope.reconciliation_account_codes, true) !=
        report_codes) {
      return stale("The full PPE reconciliation scope changed. Reconcile again.");
    }
  } else if (project.population_definition && !project.population_definition->account_codes.empty()) {
    if (section_scope::canonical_codes_in_scope(result.report, project.population_definition->account_codes,
                                                true) != report_codes) {
      return stale("The population scope changed. Reconcile again.");
    }
  }

  // The basis comes from the project's current purpose and not from the submitted report, so a
  // report made on another basis has to match a comparison it was not built for.
  const trialbalance::ComparisonBasis basis = trialbalance::basis_for_purpose(project.details.purpose);
  auto tie_out = trialbalance::tie_out_lines_for_basis(reread->lines, reread->measure_evidence, basis);
  if (!tie_out) return stale(tie_out.error());
  // Evidence, sheet name, period and skipped rows must each equal what the reread gave. The period
  // is tested for presence before it is dereferenced.
  if (!(reread->measure_evidence == evidence) || result.sheet_name != reread->measure_evidence.selection.sheet_name ||
      !result.period_info || !(*result.period_info == reread->period_info) ||
      result.skipped_rows != reread->skipped_rows) {
    return stale(kUnchanged);
  }
  auto summaries = trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
  if (!summaries) return stale(summaries.error());
  // Repeats the whole comparison from the ledger and the reread lines. The submitted report is
  // accepted only if it equals this result, which is why it can be stored as it is later on.
  auto again = trialbalance::compare_trial_balance_accounts(*summaries, *tie_out, report_codes, basis, true);
  if (!again || !trialbalance::trial_balance_reports_equal(*again, result.report)) return stale(kUnchanged);

  const std::optional<std::string> destination = destination_of(project.details.purpose);
  // Asked only for destinations, because only then are the individual lines handed on as a
  // reading. Other purposes store the report without them.
  if (destination) LEDVIK_TRY_VOID(refuse_duplicate_accounts(*reread, *sheet));
  // Taken from the project as it was passed in, before the new reconciliation is stored;
  // afterwards the snapshot would describe the new state and not the one it started from.
  LEDVIK_TRY(json::Value snapshot, originating_snapshot(project, validate, state.native));
  // Formatted once and used for both the packet's origin and the record, so the two cannot differ.
  const std::string recorded_at = local_recorded_at(now);
  std::optional<core::TrialBalanceV2Packet> packet;
  trialbalance::StoredTrialBalanceRecon record;
  if (destination) {
    auto built = import::build_trial_balance_packet(
        hand_off_reading(project, result, *reread, *destination, report_codes, actor, recorded_at));
    if (!built) return stale(import::fault_message(built.error()));
    // The reference is read back from the finished packet, so the record names the reading exactly
    // as a later check will derive it.
    auto reference = import::read_trial_balance_packet(*built);
    if (!reference) return stale(import::fault_message(reference.error()));
    record.reading_reference = std::move(reference).value();
    packet = std::move(built).value();
  }
  record.measure_evidence = reread->measure_evidence;
  record.report = result.report;
  record.source_file = result.path;
  record.sheet_name = result.sheet_name;
  record.reconciled_at = recorded_at;
  record.actor = actor;

  // Changes are made to a copy, so a refusal from here on leaves the caller's project as it was.
  project::AuditProject updated = project;
  LEDVIK_TRY_VOID(store_reconciliation(updated, std::move(record), now));
  if (packet) {
    // The packet is checked against the updated project, which already holds the new record and
    // its reference. The returned outcome is not needed; only a refusal matters.
    LEDVIK_TRY(OriginOutcome checked, check_originating_reconciliation(updated, *packet, validate, state.native));
    (void)checked;
    // Comes last, because registering drops older acceptances of this section. If an earlier step
    // refuses, that replacement has not taken place.
    LEDVIK_TRY_VOID(register_fresh_reading(updated, *packet, std::move(snapshot), state.native.acceptances));
  }
  return updated;
}

}  // namespace ledvik::sample_planning::native_trial_balance

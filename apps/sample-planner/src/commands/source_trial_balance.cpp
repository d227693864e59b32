/*
 * Answers two commands about trial balances: comparing a project's section with a chosen workbook,
 * and publishing a pending reading again. Both entry points check what they can from the decoded
 * arguments, hand the slow part to run_worker, and turn its outcome into a stopped-worker answer,
 * a refusal or compact JSON. The comparison has two routes: without an engagement the preview is
 * bound to the project, with one the preview also lists the accounts that the ledger does not
 * post. The retry holds the storage, folder and document locks from before it reads the engagement
 * until its answer is built.
 */
#include "commands/source_trial_balance.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/project/lifecycle/section_scope.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace fs = std::filesystem;
namespace ntb = sample_planning::native_trial_balance;
using sp::engagement::Engagement;
using sp::project::AuditProject;
using ntb::TrialBalanceResult;
using sp::ValidationIssue;

// Binding, loading and publishing each take this function as their validator, so a project is
// judged by the same rule on all these paths.
std::vector<ValidationIssue> validate_source_project(const AuditProject& project) {
  return sp::project::validate_project_document(project);
}

// ---- Reconciliation -------------------------------------------------------------

constexpr std::string_view scope_stale_code = "AUDIT_SECTION_SCOPE_STALE";

// The TB-only route also wraps workbook, movement and preview errors in this, keeping their
// message but replacing their own code.
ValidationIssue scope_stale(std::string_view message) {
  return sp::field_error(scope_stale_code, message, "sectionScope");
}

CommandError from_record(sp::ErrorRecord record) { return CommandError{std::move(record.code), std::move(record.message)}; }

// What the worker is given: every argument the body reads, moved in.
struct ReconcileWork {
  AuditProject project;
  std::optional<std::vector<std::string>> account_codes;
  std::string path;
  core::Selection selection;
  // Its presence chooses the TB-only route. The path below without it is refused.
  std::optional<Engagement> engagement;
  std::optional<std::string> engagement_path;
};

// Needs work.engagement to be set, since it is dereferenced unchecked; reconcile sees to that. The
// engagement's identity, its path and its ledger reference are checked in that order before the
// ledger is opened, so the first one missing decides the message.
Result<TrialBalanceResult, CommandError> review_tb_only_accounts(const ReconcileWork& work) {
  const AuditProject& project = work.project;
  const Engagement& engagement = *work.engagement;
  const std::string& engagement_id = project.engagement.engagement_id;
  if (engagement.engagement_id != engagement_id) {
    return fail(issue_error(scope_stale("The TB-only review belongs to another engagement.")));
  }
  if (!work.engagement_path) {
    return fail(issue_error(scope_stale("Save the engagement before reviewing TB-only accounts.")));
  }
  if (!engagement.ledger) return fail(issue_error(scope_stale("Import the engagement GL first.")));
  auto opened = sp::storage::load_active_ledger(*work.engagement_path, *engagement.ledger);
  if (!opened) return fail(from_record(std::move(opened).error()));
  // This refers into opened, and rows below refers into the ledger, so opened has to live until
  // the preview is built.
  const sp::engagement::EngagementLedger& ledger = opened->document;
  if (auto issues = validate_source_project(project); !issues.empty()) return fail(issue_error(std::move(issues.front())));
  // The seal is verified before the ledger's identity or rows are used.
  if (auto sealed = sp::engagement::verify_engagement_ledger_fingerprint(ledger); !sealed) {
    return fail(issue_error(std::move(sealed).error()));
  }
  // The stored ledger names its own engagement, so it can differ even when the project and the
  // engagement passed in agree, as when both say eng-1 and the ledger says eng-2.
  if (ledger.engagement_id != engagement_id) {
    return fail(issue_error(scope_stale("The TB-only source belongs to another engagement.")));
  }
  const std::vector<sp::ImportedRow>& rows = ledger.accepted.import.rows.get();
  auto accounts = sp::project::read_tb_only_accounts(project, rows, work.path, work.selection);
  if (!accounts) return fail(issue_error(std::move(accounts).error()));
  auto checked = sp::project::validate_workbook_path(work.path);
  if (!checked) return fail(issue_error(scope_stale(checked.error().message)));
  auto movements = sp::trialbalance::ordered_account_movements(rows);
  if (!movements) return fail(issue_error(scope_stale(movements.error())));
  auto preview = ntb::build_trial_balance_preview(*checked, project.engagement.details.financial_year_end.to_iso(),
                                                  *movements, work.account_codes, work.selection, true);
  if (!preview) return fail(issue_error(scope_stale(preview.error().message)));
  std::vector<ntb::TbOnlyScopeAccount> listed;
  listed.reserve(accounts->size());
  for (auto& a : *accounts) {
    listed.push_back({std::move(a.account_code), std::move(a.account_name), std::move(a.opening_balance),
                      std::move(a.closing_balance), a.no_movement});
  }
  // Set even when no account was found, so the answer then carries an empty list; the bound route
  // leaves the member out altogether.
  preview->tb_only_accounts = std::move(listed);
  return std::move(preview).value();
}

// An engagement selects the TB-only review; neither engagement nor path selects the binding route.
// A path alone is refused rather than treated as an ordinary comparison.
Result<TrialBalanceResult, CommandError> reconcile(const ReconcileWork& work) {
  if (!work.engagement) {
    if (work.engagement_path) {
      return fail(issue_error(scope_stale("A TB-only review needs its native engagement context.")));
    }
    auto bound =
        ntb::bind_trial_balance_preview(work.project, work.path, work.selection, work.account_codes, validate_source_project);
    if (!bound) return fail(issue_error(std::move(bound).error()));
    return std::move(bound).value();
  }
  return review_tb_only_accounts(work);
}

// ---- Publication retry --------------------------------------------------------------

constexpr std::string_view stage_failed_code = "AUDIT_TRIAL_BALANCE_STAGE_FAILED";

CommandError stage_failed(std::string message) { return CommandError{std::string(stage_failed_code), std::move(message)}; }

// A refusal of the evidence steps as a record without issues.
CommandError plain(ValidationIssue refusal) { return CommandError{std::move(refusal.code), std::move(refusal.message)}; }

// Accepts exactly 64 lowercase hex digits. The ID becomes part of a file name in publish_again, so
// separators and dots must not get through; 63 digits or a capital A also fail.
bool is_reading_id(std::string_view id) {
  if (id.size() != 64) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The token of the reading, checked against this document, then handed to
// the publication with the folder locks this retry holds.
Result<std::string, CommandError> publish_again(std::string_view current_path, const std::string& reading_id) {
  using sp::project::engagement_document;
  // The storage lock comes first and stays in this local until the function returns, so the path
  // is validated and the other locks are taken while it is held.
  auto storage = sp::storage::lock_document_storage(engagement_document, "Document storage is busy.");
  if (!storage) return fail(stage_failed("Document storage is busy."));
  LEDVIK_TRY(std::string checked, sp::project::validate_local_document_path(current_path));
  const fs::path path = checked;
  auto folder_locks = sp::storage::check_engagement_folder_identity(engagement_document, path, std::nullopt);
  if (!folder_locks) return fail(from_record(std::move(folder_locks).error()));
  auto document_lock = sp::storage::take_document_lock(engagement_document, path);
  if (!document_lock) return fail(from_record(std::move(document_lock).error()));

  auto loaded = sp::engagement::load_engagement_document(path, validate_source_project);
  if (!loaded) return fail(stage_failed(std::move(loaded).error()));
  const Engagement& engagement = loaded->engagement;
  auto managed = ntb::verify_reading_managed_root(path, engagement.details.entity_name,
                                                  engagement.details.financial_year_end.to_iso());
  if (!managed) return fail(plain(std::move(managed).error()));
  // An empty value without an error means that the document has no managed root, so there is no
  // folder to publish into.
  if (!*managed) return fail(stage_failed("Standalone/save-as files cannot publish managed evidence."));
  const fs::path& folder = **managed;
  auto token_bytes = ntb::trial_balance_evidence_folder(folder, "pending", reading_id + ".json");
  if (!token_bytes) return fail(plain(std::move(token_bytes).error()));
  auto token = ntb::read_pending_publication_from_text(*token_bytes);
  if (!token) return fail(stage_failed(std::move(token).error()));
  // The file was found by its name, so the ID stated inside it must agree with the one asked for.
  if (token->reference.reading_id != reading_id) return fail(stage_failed("The pending reference changed."));

  ntb::PublicationContext context;
  context.load_engagement = [](const fs::path& at) { return ntb::load_origin_engagement(at, validate_source_project); };
  context.validate = validate_source_project;
  // Borrowed from folder_locks, which must outlive the publication; null when the folder check
  // returned no locks.
  context.held_locks = *folder_locks ? &**folder_locks : nullptr;
  const auto outcome = ntb::publish_trial_balance_reading(path, folder, *token, context);
  // The outcome is not tested here: whatever the publication reports becomes the text of a
  // successful answer.
  auto text = records::to_compact_text(outcome);
  if (!text) return fail(stage_failed(std::move(text).error()));
  // The locks are released as they were declared, in reverse: the
  // document's, the folder's, then the storage lock.
  return std::move(text).value();
}

}  // namespace

CommandAnswer reconcile_trial_balance(const PlannerCommand& command, DecodedArguments& args) {
  // Both are required before the path is looked at, so a missing selection is reported even when
  // the path is bad too.
  if (!args.given(2) || !args.given(3)) {
    return fail(coded_error("AUDIT_TRIAL_BALANCE_SELECTION_REQUIRED",
                            "Choose a workbook and confirm its accounting measures before reconciling."));
  }
  // Must run before argument 2 is taken below. A bad path is refused here without starting a
  // worker.
  LEDVIK_TRY(std::string checked, sp::project::validate_workbook_path(args.text(2)));
  (void)checked;  // the worker checks the path again as it reads it
  ReconcileWork work;
  work.project = args.take<AuditProject>(0);
  if (args.given(1)) work.account_codes = args.take<std::vector<std::string>>(1);
  work.path = args.take<std::string>(2);
  work.selection = args.take<core::Selection>(3);
  if (args.given(4)) work.engagement = args.take<Engagement>(4);
  if (args.given(5)) work.engagement_path = args.take<std::string>(5);
  // The closure owns the arguments, so nothing the worker reads depends on args.
  auto outcome = run_worker([work = std::move(work)] { return reconcile(work); });
  // Two layers: the outer failure means the worker stopped, the inner one is a refusal by the
  // comparison itself.
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(outcome->error());
  auto text = records::to_compact_text(**outcome);
  if (!text) return fail(audit_error("AUDIT_TRIAL_BALANCE_RECON_STALE", text.error()));
  return std::move(text).value();
}

CommandAnswer retry_shared_trial_balance(const DecodedArguments& args) {
  const std::string& reading_id = args.text(1);
  // Refused before a worker starts or any lock is taken.
  if (!is_reading_id(reading_id)) return fail(stage_failed("Invalid reading ID."));
  // The rest runs on the blocking pool: it waits for the storage lock and reads files.
  auto outcome = run_worker([&] { return publish_again(args.text(0), reading_id); });
  if (!outcome) return fail(stage_failed(std::string(platform::step_stopped_message)));
  // The inner result goes on whole, so a refusal from publish_again keeps its own code and
  // message.
  return text_answer(std::move(*outcome));
}

}  // namespace ledvik::sample_planner

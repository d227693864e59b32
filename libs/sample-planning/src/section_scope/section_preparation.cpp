#include "ledvik/sample_planning/section_scope/section_preparation.hpp"

#include <algorithm>
#include <future>
#include <optional>
#include <set>
#include <span>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/section_scope.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"

namespace ledvik::sample_planning::section_scope {

namespace {

using engagement::EngagementLedger;
using project::AuditProject;

constexpr std::string_view stale_code = "AUDIT_SECTION_SCOPE_STALE";

CommandError stale_preparation(std::string_view message) { return issue_error(field_error(stale_code, message, "sectionScope")); }

std::set<std::string> canonical(std::span<const std::string> codes) {
  return core::canonical_account_codes(codes, text::MatchFold::Plain);
}

Result<void, CommandError> validated(const AuditProject& project) {
  std::vector<ValidationIssue> issues = project::validate_project_document(project);
  if (!issues.empty()) return fail(command_error_from_issues(std::move(issues)));
  return ok();
}

template <class T>
Result<void, CommandError> passed(Result<T, ValidationIssue> outcome) {
  if (!outcome) return fail(issue_error(std::move(outcome).error()));
  return ok();
}

using Cut = Result<ImportResult, std::vector<std::string>>;
using Opened = Result<storage::OpenOutcome<EngagementLedger>, ErrorRecord>;

// The members of the cut of `import` to the rows `kept`, foreseen from those
// rows: the import's members with the decisions on those rows alone and their
// tallies (its rows stay the import's). Nothing for an import whose cut holds
// an account scope.
std::optional<ImportResult> foreseen_cut_head(const ImportResult& import, const std::set<std::string>& codes,
                                              const std::vector<const ImportedRow*>& kept) {
  if (codes.empty()) return import;
  if (import.signed_source_population || import.legacy_alignment_population) return std::nullopt;
  std::set<std::uint32_t> numbers;
  for (const ImportedRow* row : kept) numbers.insert(row->identity.original_row_number);
  ImportResult head = import;
  head.signed_source_account_scope.reset();
  head.legacy_alignment_account_scope.reset();
  head.summary = summarize_import_rows(kept);
  head.date_distribution_by_month = date_distribution_by_month(kept, import.conventions.dates.required_field);
  for (auto* list : {&head.decisions.user_exclusions, &head.decisions.structural_inclusion_overrides}) {
    std::erase_if(*list, [&](const RowDecision& d) { return !numbers.contains(d.row_number); });
  }
  return head;
}

// The ordinary road's cut, made from the ledger this process last decoded for
// the sidecar while a second thread opens the file (and digests it). Beside
// the cut, a third writes the compact text of the rows it copies, once for
// every digest of the cut's rows, and digests it for the cut's acceptance
// fingerprint after the cut's members as foreseen, then, with the acceptance
// fingerprint those members and that text give, the accepted section's state
// digest up to and past the rows; each digest is picked up only where the
// real text before the cut's rows is the same. The cut, and
// with it the text, is kept only when the ledger opened holds an import
// equal to the one it was cut from; it depends on nothing else.
struct CutAhead {
  std::optional<EngagementLedger> source;
  std::optional<Cut> cut;
  std::optional<project::HeldRowsText> text;
  std::unique_ptr<project::KeptDigestStream> acceptance;
  // The accepted section's state digest past the text, made with the
  // acceptance fingerprint foreseen from the cut's members and that text.
  std::unique_ptr<project::KeptDigestStream> state;
  std::optional<std::string> state_fingerprint;

  void foresee_section_state(ImportResult& head, const AuditProject& project, const SectionRequest& request) {
    state_fingerprint = project::acceptance_fingerprint_past_text(*acceptance, head);
    if (!state_fingerprint) return;
    state = project::foreseen_acceptance_digest(project, head, request.actor, request.now, *state_fingerprint);
    if (state) state->take_text(*text);
  }

  void make(const std::set<std::string>& codes, const AuditProject& project, const SectionRequest& request) {
    const ImportResult& import = source->accepted.import;
    core::run_beside(
        [&] {
          const auto chosen = [&](const ImportedRow& row) {
            return codes.empty() || (row.normalized.account_code && codes.contains(*row.normalized.account_code));
          };
          text = project::write_chosen_rows_text(import.rows.get(), chosen);
          if (!text) return;
          std::vector<const ImportedRow*> kept;
          kept.reserve(text->numbers.size());
          for (const ImportedRow& row : import.rows.get()) {
            if (chosen(row)) kept.push_back(&row);
          }
          if (auto head = foreseen_cut_head(import, codes, kept)) {
            acceptance = project::acceptance_digest_before_rows(*head);
            acceptance->take_text(*text);
            foresee_section_state(*head, project, request);
          }
        },
        [&] { cut = slice_import_to_codes(import, codes); });
  }

  // Whether the section's state digest past the cut's rows was kept ahead
  // for an acceptance fingerprint of `fingerprint`.
  [[nodiscard]] bool foresaw_state(std::string_view fingerprint) const {
    return state && state_fingerprint && *state_fingerprint == fingerprint;
  }

  // The cut of `import` to `codes`.
  Cut of(const ImportResult& import, const std::set<std::string>& codes) {
    // Rows held in common compare by identity, so an import opened from the
    // same slot compares without walking its rows.
    if (cut && source && source->accepted.import == import) {
      if (*cut && text) {
        if (acceptance) acceptance->keep_past((*cut)->rows);
        if (state) state->keep_past((*cut)->rows);
        static_cast<void>(project::hold_list_text((*cut)->rows, std::move(*text)));
      }
      return std::move(*cut);
    }
    return slice_import_to_codes(import, codes);
  }
};

Result<void, CommandError> ordinary_road(AuditProject& project, const EngagementLedger& ledger,
                                         const SectionRequest& request, CutAhead& ahead) {
  if (request.tb_only_review != nullptr) return fail(stale_preparation("The explicit TB-only route is for PPE section scope."));
  auto cut = ahead.of(ledger.accepted.import, std::set<std::string>(request.codes.begin(), request.codes.end()));
  if (!cut) return fail(audit_error("AUDIT_SECTION_SLICE_FAILED", missing_account_code_message(cut.error())));
  LEDVIK_TRY_VOID(validated(project));
  // The accepted section's state digest is made up to past the rows while
  // the cut's record is checked (it holds the acceptance fingerprint, which
  // is known first), unless it was made beside the cut already.
  const auto fingerprint = project::kept_accepted_import_fingerprint(*cut);
  core::run_beside(
      [&] {
        if (!fingerprint || ahead.foresaw_state(*fingerprint)) return;
        ImportResult accepted = *cut;
        auto foreseen = project::foreseen_acceptance_digest(project, accepted, request.actor, request.now, *fingerprint);
        if (foreseen) foreseen->take_held_text();
      },
      [&] {
        // The cut's rows copy rows of the opened ledger's accepted import,
        // which its opening proved.
        const auto copies = checked_row_copies(ledger.accepted.import, cut->rows);
        // The acceptance refuses a failure.
        static_cast<void>(project::fingerprint_and_check_import(*cut, nullptr, copies ? &*copies : nullptr));
      });
  AuditProject changed = project;
  LEDVIK_TRY_VOID(passed(project::apply_accepted_import(changed, std::move(cut).value(), request.actor, request.now)));
  project = std::move(changed);
  return ok();
}

// The review a new TB-only review records, after proving it against its source.
Result<ReviewedTbOnlyScope, CommandError> new_review(const AuditProject& project, const EngagementLedger& ledger,
                                                     const TbOnlyScopeReview& review, const SectionRequest& request) {
  if (review.source_scope != SourceScope::FullGeneralLedger) {
    return fail(stale_preparation(
        "A filtered GL extract cannot establish no postings for TB-only accounts. Confirm that the imported GL covers "
        "these accounts and this year."));
  }
  auto accounts = project::read_tb_only_accounts(project, ledger.accepted.import.rows.get(), review.path,
                                                 review.selection);
  if (!accounts) return fail(issue_error(std::move(accounts).error()));
  const std::set<std::string> source = canonical(project::tb_only_account_codes(*accounts));
  const std::set<std::string> chosen = canonical(review.account_codes);
  if (review.account_codes.empty() || !std::includes(source.begin(), source.end(), chosen.begin(), chosen.end())) {
    return fail(stale_preparation("Choose TB-only accounts from the confirmed source; an unknown code is not accepted."));
  }
  if (project::select_reviewed_tb_only_codes(*accounts, review.account_codes) != review.account_codes) {
    return fail(stale_preparation("Keep the TB-only account identities exactly as the selected source states them."));
  }
  return ReviewedTbOnlyScope{review, std::string(text::trim_white_space(request.actor)),
                             records::format_rfc3339_with_offset(request.now, 0)};
}

// The retained review, kept only while the GL, the scope version and the
// saved reconciliation still match it.
Result<void, CommandError> check_retained_review(const AuditProject& project, const EngagementLedger& ledger,
                                                 const ReviewedTbOnlyScope& retained,
                                                 const engagement::EngagementLedgerRef& reference) {
  const SectionAccountScope& stored = *project.section_scope;
  if (stored.version != 2) {
    return fail(stale_preparation("Review the TB-only source again before preparing a new literal-identity scope."));
  }
  if (!project.accepted_import) return fail(stale_preparation("Accept the section GL first."));
  if (auto reproduced = check_section_import_reproduces(stored, *project.accepted_import, ledger.accepted);
      !reproduced) {
    return fail(issue_error(std::move(reproduced).error()));
  }
  if (stored.ledger != reference) return fail(stale_preparation("The GL changed. Review the TB-only account source coverage again."));
  if (!project.trial_balance_reconciliation) {
    return fail(stale_preparation("Review the TB-only source again before reconciling this unfinished scope."));
  }
  const auto& evidence = project.trial_balance_reconciliation->measure_evidence;
  if (!evidence || evidence->selection != retained.review.selection) {
    return fail(stale_preparation("The retained TB-only review needs a saved matching native reading."));
  }
  return ok();
}

Result<void, CommandError> ppe_road(AuditProject& project, const EngagementLedger& ledger,
                                    const SectionRequest& request) {
  LEDVIK_TRY_VOID(validated(project));
  const engagement::Engagement& engagement = request.engagement;
  if (engagement.engagement_id != project.engagement.engagement_id ||
      engagement.engagement_id != ledger.engagement_id) {
    return fail(stale_preparation("The section and GL belong to different engagements."));
  }
  const auto account = std::find_if(engagement.accounts.begin(), engagement.accounts.end(), [&](const auto& a) {
    return a.account_id == project.engagement.account_id;
  });
  if (account == engagement.accounts.end()) return fail(stale_preparation("The originating section was removed."));
  if (canonical(account->gl_account_codes) != canonical(request.codes)) {
    return fail(stale_preparation("Save the full approved section account scope before preparing it."));
  }
  if (!account->ppe_plan) return fail(stale_preparation("Confirm the PPE sampling plan first."));
  auto eligible = validate_ppe_sampling_plan(*account->ppe_plan, request.codes, true);
  if (!eligible) return fail(issue_error(std::move(eligible).error()));

  const std::optional<ReviewedTbOnlyScope> retained = project::restrict_tb_only_review(
      project.section_scope ? project.section_scope->tb_only_review : std::nullopt, request.codes);
  std::optional<ReviewedTbOnlyScope> recorded;
  if (request.tb_only_review != nullptr) {
    LEDVIK_TRY(ReviewedTbOnlyScope fresh, new_review(project, ledger, *request.tb_only_review, request));
    recorded = std::move(fresh);
  } else if (retained) {
    LEDVIK_TRY_VOID(check_retained_review(project, ledger, *retained, *engagement.ledger));
    recorded = retained;
  }
  const std::set<std::string> tb_only =
      recorded ? canonical(recorded->review.account_codes) : std::set<std::string>{};
  auto section = check_section_accounts_posted(ledger.accepted, request.codes, tb_only, true);
  if (!section) return fail(issue_error(std::move(section).error()));

  SectionAccountScope scope;
  scope.version = 2;
  scope.reconciliation_account_codes = request.codes;
  scope.sampling_account_codes = std::move(eligible).value();
  scope.ppe_plan = *account->ppe_plan;
  scope.ledger = *engagement.ledger;
  scope.tb_only_review = std::move(recorded);
  if (auto verified = verify_section_scope(scope); !verified) return fail(issue_error(std::move(verified).error()));

  // The old key leaves the register first: a refusal from here on leaves the
  // section to be prepared again.
  project::revoke_native_section_scope(project);
  static_cast<void>(project::fingerprint_and_check_import(*section));  // the acceptance below refuses a failure
  AuditProject changed = project;
  LEDVIK_TRY_VOID(
      passed(project::apply_accepted_import(changed, std::move(section).value(), request.actor, request.now)));
  LEDVIK_TRY_VOID(passed(project::record_section_scope(changed, std::move(scope), request.actor, request.now)));
  if (auto registered = require_native_scope_verification(changed); !registered) {
    return fail(issue_error(std::move(registered).error()));
  }
  project = std::move(changed);
  return ok();
}

}  // namespace

Result<void, CommandError> slice_engagement_ledger_to_section(AuditProject& project, const SectionRequest& request) {
  const project::KeptDigestScope kept;  // the cut's rows digested once for its acceptance
  if (!request.engagement.ledger) {
    return fail(coded_error(ledger_not_imported_code,
                            "Import the engagement's general ledger before scoping a section to it."));
  }
  const bool ppe = project.details.purpose && *project.details.purpose == "ppe";
  const auto open = [&] { return storage::load_active_ledger(request.engagement_path, *request.engagement.ledger); };
  CutAhead ahead;
  if (!ppe && request.tb_only_review == nullptr) {
    ahead.source = engagement::peek_cached_engagement_ledger(request.engagement_path.parent_path() /
                                                             request.engagement.ledger->sidecar_file_name);
  }
  std::future<Opened> opening;
  if (ahead.source) {
    try {
      opening = std::async(std::launch::async, open);
    } catch (...) {
      // No second thread: the file is opened first and the cut made after.
    }
  }
  if (opening.valid()) ahead.make(std::set<std::string>(request.codes.begin(), request.codes.end()), project, request);
  Opened opened = opening.valid() ? opening.get() : open();
  if (!opened) return fail(CommandError(opened.error().code, opened.error().message));
  const EngagementLedger& ledger = opened->document;
  if (ppe) return ppe_road(project, ledger, request);
  return ordinary_road(project, ledger, request, ahead);
}

}  // namespace ledvik::sample_planning::section_scope

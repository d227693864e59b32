/*
 * Decides whether a section scope still agrees with its PPE plan, its TB-only review and the full
 * general ledger it was cut from. The sidecar check finds the ledger file beside the project
 * document, loads it, and then cuts the section out again to compare fingerprints. The scope's
 * version picks literal or loose matching of account codes, and that choice has to be the same for
 * all lists being compared. Separately, the digest of a project's recorded scope is computed and
 * put into a registry shared by the process.
 */
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/import/advice/headings.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"

namespace ledvik::sample_planning::section_scope {

namespace {

constexpr std::string_view kStaleCode = "AUDIT_SECTION_SCOPE_STALE";
constexpr std::string_view kStageFailed = "AUDIT_TRIAL_BALANCE_STAGE_FAILED";

// Ties the error to the sectionScope field; the two helpers below name no field.
Failure<ProjectError> stale(std::string_view message) {
  return fail(field_error(kStaleCode, message, std::string_view("sectionScope")));
}

Failure<ProjectError> stage_failure(std::string_view message) { return fail(field_error(kStageFailed, message)); }

Failure<ProjectError> plain(std::string_view code, std::string_view message) { return fail(field_error(code, message)); }

Failure<ProjectError> from_record(const ErrorRecord& record) { return plain(record.code, record.message); }

// Needs a named actor, a readable time, a full-ledger source, a confirmed selection with a path,
// and at least one code. The codes must also lie within the reconciliation scope under the same
// kind of matching.
bool tb_only_review_holds(const SectionAccountScope& scope, const ReviewedTbOnlyScope& reviewed, bool literal) {
  const TbOnlyScopeReview& review = reviewed.review;
  if (text::is_blank(reviewed.actor)) return false;
  if (!records::parse_rfc3339(reviewed.reviewed_at)) return false;
  if (review.source_scope != SourceScope::FullGeneralLedger) return false;
  if (!review.selection.scope_confirmed) return false;
  if (text::is_blank(review.path)) return false;
  if (review.account_codes.empty()) return false;
  const auto tb_only = canonical_code_list(review.account_codes, literal);
  const auto reconciled = canonical_code_list(scope.reconciliation_account_codes, literal);
  // Both ranges must be sorted for this test; canonical_code_list ensures it by going through a
  // set.
  if (!std::includes(reconciled.begin(), reconciled.end(), tb_only.begin(), tb_only.end())) return false;
  // Codes that fall together make the canonical list shorter than the stored one. Storing 1020
  // twice leaves one entry against two, and the review is refused.
  return tb_only.size() == review.account_codes.size();
}

// A name that is one plain component: no folder, no root, not "." or "..".
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

// Built on the first call and then shared by all callers for the life of the process.
NativeScopeRegistry& native_scope_registry() {
  static NativeScopeRegistry registry;
  return registry;
}

// Returns whether codes are matched literally: false for version 1, true for version 2. Other
// numbers, such as 0 or 3, can be read from JSON but are refused here.
Result<bool, ProjectError> ppe_scope_identity_version(std::uint32_t version) {
  if (version == 1) return false;
  if (version == 2) return true;
  return stale("Unsupported PPE scope identity version.");
}

// Folds the codes and passes them through a set, so the result is sorted and free of duplicates.
// The comparisons in this code depend on that order.
std::vector<std::string> canonical_code_list(const std::vector<std::string>& codes, bool literal) {
  const std::set<std::string> set =
      core::canonical_account_codes(codes, literal ? text::MatchFold::Plain : text::MatchFold::Compact);
  return {set.begin(), set.end()};
}

// Treats any version other than 2 as loose instead of refusing it, so an unsupported version has
// to be caught beforehand, as verify_section_scope does.
std::vector<std::string> validated_ppe_scope(std::uint32_t version, const std::vector<std::string>& codes) {
  return canonical_code_list(codes, version == 2);
}

// Maps codes to the account codes the report states. Loose matching only folds them. In literal
// mode a code the report states is kept; otherwise it is looked up among the ledger account codes.
// If 77 is the ledger code of account 1020 alone, it becomes 1020; if accounts 1020 and 1030 both
// carry it, it stays 77.
std::vector<std::string> canonical_codes_in_scope(const trialbalance::TrialBalanceReport& report,
                                                  const std::vector<std::string>& codes, bool literal) {
  std::set<std::string> mapped;
  for (const std::string& code : codes) {
    std::string folded = text::fold_match_text(code, literal);
    if (!literal) {
      mapped.insert(std::move(folded));
      continue;
    }
    const bool stated = std::any_of(report.accounts.begin(), report.accounts.end(), [&](const auto& account) {
      return text::fold_match_text(account.account_code, true) == folded;
    });
    if (stated) {
      mapped.insert(std::move(folded));
      continue;
    }
    const trialbalance::AccountComparison* only = nullptr;
    std::size_t matches = 0;
    for (const auto& account : report.accounts) {
      if (account_code_matches(true, folded, account.ledger_account_code)) {
        ++matches;
        only = &account;
      }
    }
    // The pointer is read only when there was exactly one match, so it is set by then. No match or
    // several leave the folded code as it was, because no single account can be chosen.
    mapped.insert(matches == 1 ? text::fold_match_text(only->account_code, true) : std::move(folded));
  }
  return {mapped.begin(), mapped.end()};
}

// Settles the version first, since the plan and review checks both need to know how codes are
// matched. A scope without a review is accepted once its sampling codes agree with the plan.
Result<void, ProjectError> verify_section_scope(const SectionAccountScope& scope) {
  LEDVIK_TRY(const bool literal, ppe_scope_identity_version(scope.version));
  LEDVIK_TRY(std::vector<std::string> eligible,
             validate_ppe_sampling_plan(scope.ppe_plan, scope.reconciliation_account_codes, literal));
  // Compares the lists element by element, so the stored sampling codes must have the order and
  // spelling the plan check returns, not just the same members.
  if (eligible != scope.sampling_account_codes) {
    return stale("The PPE full reconciliation and eligible sampling scopes disagree.");
  }
  if (!scope.tb_only_review) return ok();
  if (!tb_only_review_holds(scope, *scope.tb_only_review, literal)) {
    return stale("TB-only accounts require an explicit source-scope review and retained source identity.");
  }
  return ok();
}

// Splits the requested codes into posted and absent ones, and requires the absent ones to be
// exactly the TB-only codes. With 1000 and 1010 posted out of 1000, 1010 and 1020, the TB-only set
// must be 1020 alone. An empty set is refused, and so is one naming a code that has postings. The
// caller must canonicalise that set with the same matching mode.
Result<ImportResult, ProjectError> check_section_accounts_posted(const AcceptedImport& full_ledger,
                                                                 const std::vector<std::string>& requested_codes,
                                                                 const std::set<std::string>& tb_only_codes,
                                                                 bool literal) {
  const std::vector<ImportedRow>& rows = full_ledger.import.rows.get();
  const std::set<std::string> posted = folded_ledger_account_codes(rows, literal);
  std::vector<std::string> absent;
  std::set<std::string> present;
  for (const std::string& code : requested_codes) {
    if (posted.contains(text::fold_match_text(code, literal))) {
      // Only the test uses the folded form; the slice is asked for the code as it was requested.
      present.insert(code);
    } else {
      absent.push_back(code);
    }
  }
  const auto absent_set = canonical_code_list(absent, literal);
  if (!std::equal(absent_set.begin(), absent_set.end(), tb_only_codes.begin(), tb_only_codes.end())) {
    return stale(
        "The imported GL carries no requested account. Use the explicit reviewed TB-only route; unknown codes are "
        "never silently omitted.");
  }
  // This further check of the rows matters only when the scope relies on accounts without
  // postings.
  if (!tb_only_codes.empty()) {
    LEDVIK_TRY_VOID(check_section_scope_current(rows));
  }
  if (present.empty()) {
    return stale(
        "This sampling section needs a posted GL account; a wholly dormant section has no transaction population "
        "to sample.");
  }
  auto slice = slice_import_to_codes(full_ledger.import, present);
  if (!slice) return stale(missing_account_code_message(slice.error()));
  return std::move(slice).value();
}

// Proves the section by making it again: check the scope, match both ledger fingerprints, cut the
// same codes out of the full ledger, and compare the new import's fingerprint with the stored one.
Result<void, ProjectError> check_section_import_reproduces(const SectionAccountScope& scope,
                                                           const AcceptedImport& section,
                                                           const AcceptedImport& full_ledger) {
  LEDVIK_TRY_VOID(verify_section_scope(scope));
  if (full_ledger.full_import_fingerprint != scope.ledger.ledger_fingerprint ||
      full_ledger.import.workbook_fingerprint != scope.ledger.workbook_fingerprint) {
    return stale("The full GL does not match the reviewed section scope.");
  }
  std::set<std::string> tb_only;
  if (scope.tb_only_review) {
    const auto codes = validated_ppe_scope(scope.version, scope.tb_only_review->review.account_codes);
    tb_only.insert(codes.begin(), codes.end());
  }
  // Gives the same matching mode as validated_ppe_scope above, because the scope check has already
  // turned away versions other than 1 and 2.
  LEDVIK_TRY(const bool literal, ppe_scope_identity_version(scope.version));
  LEDVIK_TRY(ImportResult slice,
             check_section_accounts_posted(full_ledger, scope.reconciliation_account_codes, tb_only, literal));
  // Reuses the section's own accepter and time, so the rebuilt record cannot differ from the
  // stored one in those two values.
  LEDVIK_TRY(AcceptedImport again, accept_import_record(slice, section.accepted_by, section.accepted_at));
  if (again.full_import_fingerprint != section.full_import_fingerprint) {
    return stale("The section import no longer reproduces from its full native GL scope.");
  }
  return ok();
}

// Checks the text of the path before touching the disk, then resolves the folder. The result is
// the resolved folder plus the file name as given. The file itself need not exist, but its folder
// must.
Result<std::filesystem::path, ProjectError> resolve_project_location(std::string_view path_text) {
  const std::filesystem::path path{std::string(path_text)};
  if (path_text.empty() || path_text.front() != '/') {
    return plain("AUDIT_LEDGER_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local Sample Planner engagement ledger path.");
  }
  // Refuses these components outright, even where the path would resolve: /a/../b.json is turned
  // down and not shortened to /b.json.
  for (const auto& part : path) {
    if (part == "." || part == "..") {
      return plain("AUDIT_LEDGER_PATH_TRAVERSAL_REJECTED",
                   "engagement ledger paths must not contain traversal components.");
    }
  }
  // Empty when the path ends in a slash, so a bare folder is refused here.
  const std::string name = path.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) {
    return plain("AUDIT_LEDGER_FILE_NAME_INVALID", "The engagement ledger file requires a valid local filename.");
  }
  // A lowered copy for the extension test only: Ledger.JSON passes and keeps its capitals in the
  // returned path.
  std::string lowered = name;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return text::ascii_lower(c); });
  if (lowered.size() < 5 || !lowered.ends_with(".json")) {
    return plain("AUDIT_LEDGER_FILE_EXTENSION_INVALID", "Sample Planner engagement ledgers must use the .json extension.");
  }
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) {
    return plain("AUDIT_LEDGER_PARENT_MISSING", "The engagement ledger file must have a parent folder.");
  }
  std::error_code error;
  // The error-code form reports a missing or unreadable folder as a value instead of throwing.
  // Links in the folder part are resolved here, before the path checks below see it.
  const std::filesystem::path canonical = std::filesystem::canonical(parent, error);
  if (error) {
    return plain("AUDIT_LEDGER_PARENT_UNAVAILABLE",
                 "The selected engagement ledger folder is unavailable: " + error.message());
  }
  if (!std::filesystem::is_directory(canonical, error)) {
    return plain("AUDIT_LEDGER_PARENT_NOT_DIRECTORY", "The selected engagement ledger parent is not a directory.");
  }
  const std::filesystem::path file = canonical / name;
  if (auto checked = project::path_error(file.string(), "AUDIT_LEDGER_PATH"); !checked) {
    return from_record(checked.error());
  }
  // The name with .bak added is checked as well, under its own code prefix, so a path is refused
  // if only the backup name fails.
  if (auto checked = project::path_error(file.string() + ".bak", "AUDIT_LEDGER_BACKUP"); !checked) {
    return from_record(checked.error());
  }
  return file;
}

Result<void, ProjectError> verify_full_gl_sidecar(const std::filesystem::path& document_path,
                                                  std::string_view engagement_id, const SectionAccountScope& scope,
                                                  const AcceptedImport& section) {
  const std::string& name = scope.ledger.sidecar_file_name;
  // Must come before the join below: a name starting with a slash would replace the project folder
  // instead of being added to it.
  if (!is_plain_file_name(name)) return stage_failure("The retained full GL sidecar name is invalid.");
  const std::filesystem::path sidecar = document_path.parent_path() / name;
  LEDVIK_TRY(std::filesystem::path located, resolve_project_location(sidecar.string()));
  // A sidecar this process already read and hashed, unchanged since, is not read again.
  std::optional<engagement::EngagementLedger> ledger = engagement::find_unchanged_engagement_ledger(located);
  if (!ledger) {
    auto loaded = engagement::load_engagement_ledger_file(located);
    if (!loaded) return stage_failure(loaded.error());
    ledger = std::move(loaded->ledger);
  }
  // Compared before the import is rebuilt, so a ledger of another engagement is reported as such
  // and not as a fingerprint mismatch.
  if (ledger->engagement_id != engagement_id) {
    return stage_failure("The reviewed full GL belongs to another engagement.");
  }
  return check_section_import_reproduces(scope, section, ledger->accepted);
}

// Needs both a recorded scope and an accepted import, because the digest covers the import's
// fingerprint. It does not run verify_section_scope or open the ledger file.
Result<std::string, ProjectError> check_recorded_section_scope(const project::AuditProject& project) {
  if (!project.section_scope) return stale("No native section scope is recorded.");
  if (!project.accepted_import) return stale("Accept the section GL first.");
  auto digest = section_scope_digest(project.project_id, project.engagement.account_id,
                                     project.accepted_import->full_import_fingerprint, *project.section_scope);
  if (!digest) return stale(digest.error());
  return std::move(digest).value();
}

Result<void, ProjectError> require_native_scope_verification(const project::AuditProject& project,
                                                             NativeScopeRegistry& registry) {
  if (!project.section_scope) return ok();
  // The callback returns nothing, so a refusal is carried out of it through this variable. It is
  // looked at only after the registry has reported itself available.
  std::optional<ProjectError> refusal;
  const bool available = registry.with([&](std::set<std::string>& digests) {
    auto digest = check_recorded_section_scope(project);
    if (!digest) {
      refusal = std::move(digest).error();
      return;
    }
    digests.insert(std::move(digest).value());
  });
  if (!available) return stale(kScopeRegistryUnavailable);
  if (refusal) return fail(std::move(*refusal));
  return ok();
}

}  // namespace ledvik::sample_planning::section_scope

/*
 * Saves an engagement document together with write-once evidence of the trial balance readings it
 * relies on, and proves that evidence again from disk. The freezing save takes its locks, compares
 * each project with the engagement as last saved, writes new readings and a pending token, saves
 * the document, then runs the retained-evidence verification on the result and shares the reading
 * if that passes. Both entry points work on one NativeState, whose registries hold the scopes and
 * readings this process has verified. The order matters: evidence precedes the document that
 * refers to it, and sharing comes last.
 */
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/proved_engagements.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/trial_balance_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;
namespace ntb = native_trial_balance;
using engagement::Engagement;
using engagement::EngagementAccount;
using engagement::ProjectValidator;
using project::AuditProject;
using project::FinalisedSelectionSnapshot;

namespace {

// The storage helpers fail with an ErrorRecord while the functions here return a ValidationIssue.
// The record is taken by value so that both strings can be moved out, and the third member stays
// empty because the record supplies nothing for it.
ValidationIssue from_record(ErrorRecord error) {
  return ValidationIssue{std::move(error.code), std::move(error.message), std::nullopt};
}
// Gives the refusals raised in this unit one shared code, so that callers can match on the code
// while the message names the particular reason.
ValidationIssue stage_failed(std::string_view message) {
  return ValidationIssue{std::string(stage_failed_code), std::string(message), std::nullopt};
}

// A project without a reconciliation gives an empty result, so callers need a single test before
// using the reading id.
std::optional<import::ReadingReference> reading_reference_of(const AuditProject& project) {
  if (!project.trial_balance_reconciliation) return std::nullopt;
  return project.trial_balance_reconciliation->reading_reference;
}

// The reference a snapshot was frozen with, which may name another reading than the project's live
// one. This is why callers look up and verify the two separately.
std::optional<import::ReadingReference> frozen_reference_of(const FinalisedSelectionSnapshot& snapshot) {
  if (!snapshot.trial_balance_reconciliation) return std::nullopt;
  return snapshot.trial_balance_reconciliation->reading_reference;
}

// The account's scope now: its approved codes and confirmed PPE plan, and the
// engagement's GL, against a scope's.
bool scope_matches_account(const section_scope::SectionAccountScope& scope, const EngagementAccount& account,
                           const Engagement& engagement) {
  // Both code lists pass through validated_ppe_scope with the scope's own version, so they are
  // compared in the same form. An account without a plan, or an engagement without a ledger,
  // counts as a mismatch. For example, a scope made for codes 1000 and 1010 no longer matches once
  // the account holds just 1000.
  return section_scope::validated_ppe_scope(scope.version, account.gl_account_codes) ==
             section_scope::validated_ppe_scope(scope.version, scope.reconciliation_account_codes) &&
         account.ppe_plan && *account.ppe_plan == scope.ppe_plan && engagement.ledger && *engagement.ledger == scope.ledger;
}

// Matches on account_id, so a renamed account still finds its earlier project. Null means there is
// no earlier engagement, the account is new, or it had no project then. The pointer leads into
// `previous`, which must outlive it.
const AuditProject* previous_project(const std::optional<Engagement>& previous, const EngagementAccount& account) {
  if (!previous) return nullptr;
  for (const EngagementAccount& before : previous->accounts) {
    if (before.account_id == account.account_id) return before.project ? &*before.project : nullptr;
  }
  return nullptr;
}

bool same_section_import(const AuditProject& project, const AuditProject& before) {
  // Imports absent on both sides count as the same, and one present on one side only counts as a
  // change. This test also makes the dereference of before.accepted_import below valid, since from
  // here on both exist or neither does.
  if (project.accepted_import.has_value() != before.accepted_import.has_value()) return false;
  return !project.accepted_import ||
         project.accepted_import->full_import_fingerprint == before.accepted_import->full_import_fingerprint;
}

// The acceptance entry of a new reading, copied under the registry's lock.
Result<ntb::AcceptanceEntry, ValidationIssue> accepted_entry(ntb::AcceptanceRegistry& registry, const std::string& id,
                                                             bool must_be_fresh, std::string_view missing) {
  // `held` keeps the registry until the function returns, and the entry is returned as a copy, so
  // the caller can go on using it after the registry is released.
  auto held = registry.take();
  if (!held) return fail(trialbalance::recon_stale(ntb::kAcceptanceUnavailable));
  const auto entry = (*held)->find(id);
  // A retained entry is refused in either mode, while freshness is asked for only with
  // must_be_fresh. An entry with retained false and fresh false therefore serves a snapshot's
  // reading but is refused as a project's new live reading.
  if (entry == (*held)->end() || entry->second.retained || (must_be_fresh && !entry->second.fresh)) {
    return fail(trialbalance::recon_stale(missing));
  }
  return entry->second;
}

// Withdraws the project's native scope authority from this registry (the
// process's own, unless a caller hands in another).
void withdraw_scope(const AuditProject& project, section_scope::NativeScopeRegistry& scopes) {
  // Authority is keyed by a digest computed from the project's recorded scope, so without a scope,
  // an import or a computable digest there is no key to erase and the call does nothing.
  if (!project.section_scope || !project.accepted_import) return;
  auto digest = section_scope::check_recorded_section_scope(project);
  if (!digest) return;
  (void)scopes.with([&](auto& digests) { digests.erase(*digest); });
}

// A publication token already written to the pending folder, kept until the saved document has
// been verified and the reading may be shared.
struct Staged {
  PendingPublication token;
};

// Turns the typed handoff status into its word, so that published and unpublished readings reach
// the caller in the same outcome form.
PublicationOutcome outcome_of(const trialbalance::TrialBalanceHandoffOutcome& outcome) {
  return publication_outcome(outcome.reading_id, trialbalance::handoff_status_codec.word(outcome.status),
                             outcome.message);
}

}  // namespace

// Checks sidecars, scopes, live readings and frozen readings account by account, and stops at the
// first failure. Scope authority is renewed or withdrawn along the way, so a failing call may
// already have changed state.scopes. Readings are only collected in the loop and meet the
// acceptance registry after it, once the checks on all accounts have passed.
Result<void, ValidationIssue> verify_retained_trial_balance_evidence(const fs::path& path, const Engagement& engagement,
                                                                    const ProjectValidator& validate,
                                                                    const ntb::NativeState& state) {
  // An engagement that retains no scope and no reading has nothing to prove
  // (and its folder may hold no evidence yet).
  const bool retains_evidence = std::any_of(engagement.accounts.begin(), engagement.accounts.end(), [](const EngagementAccount& account) {
    if (!account.project) return false;
    const AuditProject& project = *account.project;
    if (project.section_scope || reading_reference_of(project)) return true;
    // A project whose live scope and reading are gone can still hold evidence through an earlier
    // snapshot, so the snapshots are searched too.
    return std::any_of(project.finalised_snapshots.begin(), project.finalised_snapshots.end(),
                       [](const FinalisedSelectionSnapshot& snapshot) {
                         return snapshot.section_scope || frozen_reference_of(snapshot);
                       });
  });
  if (!retains_evidence) return ok();
  LEDVIK_TRY(std::optional<fs::path> folder,
             ntb::verify_reading_managed_root(path, engagement.details.entity_name,
                                              engagement.details.financial_year_end.to_iso()));
  // Outside a managed root there is no evidence folder to check against. This agrees with the
  // freezing save, which saves such a document plainly.
  if (!folder) return ok();
  // Keyed by reading id, so a reading named by a project and several snapshots is checked against
  // the acceptances once.
  std::map<std::string, core::TrialBalanceV2Packet> verified;
  for (const EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    const AuditProject& project = *account.project;
    if (project.section_scope) {
      const section_scope::SectionAccountScope& scope = *project.section_scope;
      // The sidecar check below needs the import as well as the scope, so a scope on its own is
      // refused before the import is dereferenced.
      if (!project.accepted_import) return fail(stage_failed("The section import is missing."));
      LEDVIK_TRY_VOID(
          section_scope::verify_full_gl_sidecar(path, project.engagement.engagement_id, scope, *project.accepted_import));
      // Says whether the scope is compared with the account below. It is cleared just for a
      // TB-only scope that has no native authority and cannot regain it from its retained reading.
      bool compare = true;
      if (scope.tb_only_review && !trialbalance::require_native_section_scope(project, state.scopes)) {
        // Authority lost with the program: it comes back only through the retained reading.
        const auto reference = reading_reference_of(project);
        bool authorised = false;
        if (reference) {
          // A reading that fails here is not yet an error and simply leaves `authorised` false.
          // The same reference is verified again further down, where a failure does end the
          // verification.
          if (auto reading = shared_reading_verification::verify_retained_reading_identity(*folder, reference->reading_id)) {
            authorised = ntb::check_originating_reconciliation(project, *reading, validate, state).has_value();
          }
        }
        // The comparison must be skipped after the withdrawal: its matching branch calls
        // require_native_scope_verification, which would give the scope its authority back without
        // the reading that has to support it.
        if (!authorised) {
          withdraw_scope(project, state.scopes);
          compare = false;
        }
      }
      if (compare) {
        // A match renews the authority. A mismatch withdraws it without failing, because the
        // retained evidence can still be intact although the account has moved on; new work on
        // that scope then needs a fresh verification.
        if (scope_matches_account(scope, account, engagement)) {
          LEDVIK_TRY_VOID(section_scope::require_native_scope_verification(project, state.scopes));
        } else {
          withdraw_scope(project, state.scopes);
        }
      }
    }
    if (const auto reference = reading_reference_of(project)) {
      LEDVIK_TRY(core::TrialBalanceV2Packet reading,
                 shared_reading_verification::verify_retained_reading_identity(*folder, reference->reading_id));
      LEDVIK_TRY_VOID(check_retained_reconciliation(project, reading));
      verified.insert_or_assign(reference->reading_id, std::move(reading));
    }
    // Snapshots are proved against the scope and import frozen inside them rather than the
    // project's live ones, so a later change to the project does not invalidate an earlier freeze.
    for (const FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
      if (!snapshot.section_scope) continue;
      LEDVIK_TRY_VOID(section_scope::verify_full_gl_sidecar(path, project.engagement.engagement_id,
                                                            *snapshot.section_scope, snapshot.accepted_import));
      if (const auto reference = frozen_reference_of(snapshot)) {
        LEDVIK_TRY(core::TrialBalanceV2Packet reading,
                   shared_reading_verification::verify_retained_reading_identity(*folder, reference->reading_id));
        LEDVIK_TRY_VOID(shared_reading_verification::require_frozen_reconciliation(project.project_id, snapshot, reading));
        verified.insert_or_assign(reference->reading_id, std::move(reading));
      }
    }
  }
  // Reached once the account loop has passed, so a bad reading in the last account keeps the
  // readings of the earlier accounts from this step as well.
  for (const auto& [id, reading] : verified) {
    LEDVIK_TRY_VOID(ntb::check_reading_against_native_acceptance(reading, *folder, state.acceptances));
  }
  return ok();
}

// Failures up to and including the save come back as an error. Once the document is saved, a
// refused verification or sharing is reported in the result's trial_balance_handoff instead, so
// that a caller can tell a save that stands from one that did not happen.
Result<SaveResult, ValidationIssue> freeze_trial_balance_reference(const fs::path& given, const Engagement& engagement,
                                                                   const ProjectValidator& validate,
                                                                   const ntb::NativeState& state) {
  // The engagement verified as it is written is not verified again in the
  // read-back where the file decodes to the same engagement.
  const engagement::ProvedEngagementScope proving;
  // The conflict checks before and after the document is prepared hash the
  // same unchanged file once.
  const KeptFileDigestScope hashed;
  // 1-3: the locks, the path, the folder's identity and the save conflict.
  auto storage = lock_document_storage(engagement_document, freeze_busy_message);
  if (!storage) return fail(from_record(std::move(storage).error()));
  // The path is validated before the folder and document locks are taken, because both are taken
  // on the validated path and not on the one given.
  auto checked = project::validate_local_document_path(given.native(), engagement_document);
  if (!checked) return fail(ValidationIssue{checked.error().code, checked.error().message, std::nullopt});
  const fs::path path(std::move(checked).value());
  auto folder_locks = check_engagement_folder_identity(engagement_document, path, engagement_identity(engagement));
  if (!folder_locks) return fail(from_record(std::move(folder_locks).error()));
  auto document_lock = take_document_lock(engagement_document, path);
  if (!document_lock) return fail(from_record(std::move(document_lock).error()));
  // One object now owns the three locks, so every return below releases them. They stay held
  // through staging, saving, read-back and sharing.
  DocumentHold held{std::move(storage).value(), std::move(folder_locks).value(), std::move(document_lock).value()};
  OpenDocumentRegistry& registry = held.registry();
  // A conflicting save is refused here, before any evidence is staged for a document that could
  // not be written.
  if (auto conflict = check_save_conflict(engagement_document, registry, path); !conflict) {
    return fail(from_record(std::move(conflict).error()));
  }

  // 4: a document outside any managed audit root is saved plainly.
  LEDVIK_TRY(std::optional<fs::path> managed,
             ntb::verify_reading_managed_root(path, engagement.details.entity_name,
                                              engagement.details.financial_year_end.to_iso()));
  // No acceptance, scope authority or origin is asked for on this path, and the result carries no
  // handoff outcomes from here.
  if (!managed) {
    auto saved = save_engagement_document(registry, path, engagement, validate);
    if (!saved) return fail(from_record(std::move(saved).error()));
    return std::move(saved).value();
  }
  const fs::path& folder = *managed;

  // 5: the engagement as last saved.
  std::optional<Engagement> previous;
  // Stays empty together with `previous` on a first save. Otherwise both come from the same
  // source, so the save is told about the very file the projects are compared with below.
  std::optional<ExpectedPrior> prior;
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is missing still counts as an
  // existing document and is not mistaken for a first save.
  if (fs::exists(fs::symlink_status(path, error))) {
    // The file as this process last saved or read it is known without
    // reading it again; its bytes are read only for a backup that cannot be
    // the file itself.
    if (auto known = engagement::find_known_engagement(path)) {
      prior = ExpectedPrior{std::move(known->digest), std::nullopt};
      previous = std::move(known->engagement);
    } else {
      auto loaded = engagement::load_engagement_document(path, validate);
      // An existing file that cannot be loaded stops the save, since without it there is no
      // telling which scopes, readings and snapshots are new.
      if (!loaded) return fail(stage_failed(loaded.error()));
      prior = ExpectedPrior{std::move(loaded->digest), std::move(loaded->bytes)};
      previous = std::move(loaded->engagement);
    }
  }

  // 6: every project against it.
  std::vector<ntb::AcceptanceEntry> pending;
  // Readings that first appear through a snapshot. Unlike those in `pending`, they are written as
  // evidence but get no token and are not shared.
  std::map<std::string, core::TrialBalanceV2Packet> frozen;
  // Taken once from the engagement being saved, so the origin check here and its repeat before
  // staging measure against the same facts.
  const ntb::OriginEngagement origin = ntb::origin_engagement_of(engagement);
  for (const EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    const AuditProject& project = *account.project;
    const AuditProject* before = previous_project(previous, account);
    const std::optional<AuditProject> originating = before ? std::optional<AuditProject>(*before) : std::nullopt;

    if (project.section_scope) {
      if (!project.accepted_import) return fail(stage_failed("The section import is missing."));
      LEDVIK_TRY_VOID(section_scope::verify_full_gl_sidecar(path, project.engagement.engagement_id,
                                                            *project.section_scope, *project.accepted_import));
      // Native authority is asked for here only when the scope or its import is new or changed. An
      // unchanged scope passes this check without it, so an unrelated edit after a restart is not
      // refused for that reason.
      if (before == nullptr || section_scope_differs(before->section_scope, *project.section_scope) ||
          !same_section_import(project, *before)) {
        LEDVIK_TRY_VOID(trialbalance::require_native_section_scope(project, state.scopes));
      }
    }

    if (const auto reference = reading_reference_of(project)) {
      const auto kept = before ? reading_reference_of(*before) : std::nullopt;
      // The reading was the live one at the last save, so it is proved from the evidence folder
      // and needs no acceptance. It is not added to `pending`, which is why saving the same
      // engagement twice stages and shares nothing the second time.
      if (kept && *kept == *reference) {
        LEDVIK_TRY(core::TrialBalanceV2Packet reading,
                   shared_reading_verification::verify_retained_reading_identity(folder, reference->reading_id));
        LEDVIK_TRY_VOID(check_retained_reconciliation(project, reading));
      } else {
        // A reading this process no longer knows (lost with a restart) or
        // already froze cannot be frozen as new.
        LEDVIK_TRY(ntb::AcceptanceEntry entry,
                   accepted_entry(state.acceptances, reference->reading_id, true, no_fresh_acceptance_message));
        LEDVIK_TRY_VOID(check_native_acceptance(reference->reading_id, originating, state.acceptances));
        LEDVIK_TRY(ntb::OriginOutcome checked_origin,
                   ntb::check_trial_balance_origin(path, origin, entry.reading, validate, state));
        (void)checked_origin;
        // Entries are not merged by reading id: two accounts that bring the same new reading add
        // two entries and are refused at step 7.
        pending.push_back(std::move(entry));
      }
    }

    // Readings the last saved project already relied on, live or frozen. Their bytes are expected
    // in the evidence folder, so they are read from there below.
    const std::set<std::string> retained =
        before ? retained_reading_ids(reading_reference_of(*before), before->finalised_snapshots) : std::set<std::string>{};
    for (const FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
      bool known = false;
      if (snapshot.section_scope) {
        LEDVIK_TRY_VOID(section_scope::verify_full_gl_sidecar(path, project.engagement.engagement_id,
                                                              *snapshot.section_scope, snapshot.accepted_import));
        // A snapshot is known when both its id and its fingerprint match an earlier one. One that
        // keeps its id but has other content counts as new and must pass the live checks.
        if (before != nullptr) {
          for (const FinalisedSelectionSnapshot& earlier : before->finalised_snapshots) {
            known = known || (earlier.snapshot_id == snapshot.snapshot_id &&
                              earlier.snapshot_fingerprint == snapshot.snapshot_fingerprint);
          }
        }
        // A new freeze must agree with the present in three ways: its scope equals the project's
        // live scope, that scope has native authority, and the account still has the same codes,
        // plan and ledger. Known snapshots skip this, since the live state may have changed since
        // they were frozen.
        if (!known) {
          if (section_scope_differs(project.section_scope, *snapshot.section_scope)) {
            return fail(stage_failed("This new freeze does not match its live native PPE section scope."));
          }
          LEDVIK_TRY_VOID(trialbalance::require_native_section_scope(project, state.scopes));
          if (!scope_matches_account(*snapshot.section_scope, account, engagement)) {
            return fail(stage_failed("The full PPE section or sampling plan changed before this new freeze was saved."));
          }
        }
      }
      const auto reference = frozen_reference_of(snapshot);
      if (!reference) continue;
      const std::string& id = reference->reading_id;
      core::TrialBalanceV2Packet reading;
      const auto staged = std::find_if(pending.begin(), pending.end(),
                                       [&](const ntb::AcceptanceEntry& e) { return e.reading.reading_id.hex == id; });
      // The sources are tried in order: the evidence folder, the reading about to be staged, one
      // already taken for another snapshot, and last the acceptance registry. Testing `pending`
      // before the registry keeps a reading that is both live and newly frozen from being
      // collected a second time in `frozen`.
      if (retained.contains(id)) {
        LEDVIK_TRY(reading, shared_reading_verification::verify_retained_reading_identity(folder, id));
      } else if (staged != pending.end()) {
        reading = staged->reading;
      } else if (const auto already = frozen.find(id); already != frozen.end()) {
        reading = already->second;
      } else {
        LEDVIK_TRY_VOID(check_native_acceptance(id, originating, state.acceptances));
        // Freshness is not required here because the reading is not being put forward as the new
        // live one, but an entry already marked retained is still refused.
        LEDVIK_TRY(ntb::AcceptanceEntry entry, accepted_entry(state.acceptances, id, false, no_frozen_acceptance_message));
        reading = entry.reading;
        frozen.emplace(id, entry.reading);
      }
      // Wherever the reading came from, the snapshot's frozen reconciliation has to agree with it
      // before anything is written.
      LEDVIK_TRY_VOID(shared_reading_verification::require_frozen_reconciliation(project.project_id, snapshot, reading));
    }
  }

  // 7: one new reading at most; nothing is written before this point.
  if (pending.size() > 1) return fail(stage_failed(one_reading_at_a_time_message));

  // 8, 9: the staged reading and the first frozen readings, written once.
  std::vector<Staged> staged;
  // The file is named by the reading's id and holds the bytes load_retained_reading gives. Writing
  // the same reading again succeeds, which lets a save be retried after it failed between staging
  // and the document.
  const auto write_reading = [&](const core::TrialBalanceV2Packet& reading) -> Result<void, ValidationIssue> {
    LEDVIK_TRY(std::string bytes, ntb::load_retained_reading(reading));
    auto readings = evidence_folder(folder, "readings");
    if (!readings) return fail(from_record(std::move(readings).error()));
    if (auto written = write_immutable_evidence(*readings / (reading.reading_id.hex + ".json"), bytes); !written) {
      return fail(from_record(std::move(written).error()));
    }
    return ok();
  };
  if (!pending.empty()) {
    const ntb::AcceptanceEntry& entry = pending.front();
    // `slot` holds the content of the shared trial balance file, not its path: it is hashed and
    // copied below. It is empty when no file has been shared yet.
    LEDVIK_TRY(std::optional<std::string> slot, ntb::trial_balance_slot_path(folder));
    // The origin is checked again directly before the first write, so a source that changed since
    // step 6 still stops the save with no evidence left behind.
    LEDVIK_TRY(ntb::OriginOutcome again, ntb::check_trial_balance_origin(path, origin, entry.reading, validate, state));
    (void)again;
    std::optional<std::string> slot_digest;
    if (slot) {
      slot_digest = core::source_sha256_hex(*slot).value_or(std::string());
      auto previous_folder = evidence_folder(folder, "previous");
      if (!previous_folder) return fail(from_record(std::move(previous_folder).error()));
      // The copy is named by the digest of its content, so the shared file that the new reading is
      // to replace stays available and equal content leads to the same name.
      if (auto kept = write_immutable_evidence(*previous_folder / (*slot_digest + ".bin"), *slot); !kept) {
        return fail(from_record(std::move(kept).error()));
      }
    }
    // The reading is written before its token, so a token in the pending folder refers to a
    // reading that is already in place.
    LEDVIK_TRY_VOID(write_reading(entry.reading));
    auto reference = import::read_trial_balance_packet(entry.reading);
    if (!reference) return fail(stage_failed(import::fault_message(reference.error())));
    PendingPublication token;
    token.engagement_id = engagement.engagement_id;
    token.document_name = project::file_label_or_default(path.native());
    token.reference = *reference;
    // Records which shared content this reading was staged over. An empty value says there was
    // none, and is written to the token as null.
    token.expected_slot = slot_digest;
    auto text = serialize_pending_publication(token);
    if (!text) return fail(from_record(std::move(text).error()));
    auto pending_folder = evidence_folder(folder, "pending");
    if (!pending_folder) return fail(from_record(std::move(pending_folder).error()));
    if (auto written = write_immutable_evidence(*pending_folder / (entry.reading.reading_id.hex + ".json"), *text);
        !written) {
      return fail(from_record(std::move(written).error()));
    }
    staged.push_back(Staged{std::move(token)});
  }
  for (const auto& [id, reading] : frozen) LEDVIK_TRY_VOID(write_reading(reading));

  // 10: the save.
  auto saved = save_engagement_document(registry, path, engagement, validate, std::move(prior));
  // Evidence staged above is left in place when the save fails. A retry with the same reading
  // finds the same files and goes on from them.
  if (!saved) return fail(from_record(std::move(saved).error()));
  SaveResult result = std::move(saved).value();

  // 11: what was saved, verified again, and only then shared.
  // The file the save just wrote is known by the digest of the bytes it
  // wrote, and the engagement they were written from (the save remembers it
  // where the loader would read those bytes back to it): it is not read and
  // decoded again.
  std::optional<std::string> refused;
  std::optional<Engagement> reloaded;
  if (auto known = engagement::find_known_engagement(path)) {
    reloaded = std::move(known->engagement);
  } else if (auto loaded = engagement::load_engagement_document(path, validate)) {
    reloaded = std::move(loaded->engagement);
  } else {
    refused = loaded.error();
  }
  // The verification runs on the engagement as the file holds it, not on the argument. From here
  // on a problem is kept in `refused` and not returned, because the document is already on disk.
  if (reloaded) {
    if (auto verified = verify_retained_trial_balance_evidence(path, *reloaded, validate, state); !verified) {
      refused = verified.error().message;
    }
  }
  // Returning here skips publishing, so the shared file keeps its old content while the saved
  // document stands. The reason is reported for the readings of the engagement.
  if (refused) {
    result.trial_balance_handoff = collect_saved_unpublished(engagement, *refused);
    return result;
  }
  // The callback lets the publishing step obtain the engagement's origin from a path by itself. It
  // captures `validate` by reference, which holds because the context is used only within this
  // call. The folder lock is lent as a pointer, null when none is held.
  const ntb::PublicationContext context{
      [&validate](const fs::path& at) -> Result<ntb::OriginEngagement> {
        auto loaded = engagement::load_engagement_document(at, validate);
        if (!loaded) return fail(std::move(loaded).error());
        return ntb::origin_engagement_of(loaded->engagement);
      },
      validate, state, held.folder ? &*held.folder : nullptr};
  // Runs at most once, since step 7 allows a single pending reading, and not at all when nothing
  // was staged, which leaves the outcome list empty.
  for (const Staged& item : staged) {
    result.trial_balance_handoff.push_back(
        outcome_of(ntb::publish_trial_balance_reading(path, folder, item.token, context)));
  }
  return result;
  // 12: the locks go with `held`, the storage lock first.
}

}  // namespace ledvik::sample_planning::storage

// The freezing save: readings frozen as write-once evidence before the
// document is saved, at most one new reading shared, nothing written when a
// check refuses, and a failed verification after the save reported per reading.
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/trial_balance_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace ntb = native_trial_balance;
namespace t = sample_planning::testing;
using engagement::Engagement;
using platform::testing::read_file_text;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// A project validator that finds no issues, so a refusal in these tests comes from the evidence,
// scope or acceptance checks and not from the validator passed in.
std::vector<ValidationIssue> sound(const project::AuditProject&) { return {}; }

// Every file under the folder with its bytes.
std::map<std::string, std::string> tree(const fs::path& folder) {
  // Two of these maps taken before and after a save show whether any file was added, removed or
  // changed. Keys are relative to the folder, and a missing folder gives the same empty map as an
  // empty one.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = read_text(entry.path());
  }
  return files;
}

// The reconciled PPE section's project in its engagement, saved at
// <papers root>/engagements/Acme-(Pty)-Ltd-2025-02-28/audit-engagement.json
// (or outside any papers root), with its scope natively verified and its
// reading freshly accepted in this process.
struct FreezeFolder {
  TempFolder root;
  fs::path folder;
  fs::path path;
  t::PpeSection section = t::ppe_section();
  section_scope::NativeScopeRegistry scopes;
  ntb::AcceptanceRegistry acceptances;
  // Works on the fixture's own registries and not the process's, so clearing `scopes` or
  // `acceptances` in a test stands for a restart in calls that are given this state.
  ntb::NativeState state{scopes, acceptances};
  project::AuditProject project;
  Engagement engagement;

  // `valid`: the project as the lifecycle leaves it, so that it also passes
  // the project validation the saved evidence is verified with.
  explicit FreezeFolder(bool valid = true, bool managed = true) {
    // canonical() resolves links in the temporary path before the papers folder is derived from
    // it. The unmanaged variant is an ordinary directory without an engagement.json, for which the
    // save finds no managed root.
    folder = managed ? papers::engagement_folder(fs::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value()
                     : root.path() / "work";
    fs::create_directories(folder);
    if (managed) write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
    path = folder / "audit-engagement.json";
    // The save checks the full GL sidecar next to the document, so it has to exist before the
    // first freeze.
    t::write_sidecar(folder, section.scope.ledger.sidecar_file_name, section.full);

    project = section.project;
    // Takes over the lifecycle's timestamps, history and engagement facts, and leaves the
    // section's scope, import and reconciliation untouched, as these are what the tests exercise.
    if (valid) {
      const project::AuditProject created = project::lifecycle_fixture::new_project(project.project_id);
      project.created_at = created.created_at;
      project.last_modified_at = created.last_modified_at;
      project.history = created.history;
      const auto facts = project::lifecycle_fixture::facts();
      project.engagement.engagement_revision = facts.engagement_revision;
      project.engagement.details.engagement_reference = facts.details.engagement_reference;
      project.engagement.details.preparer = facts.details.preparer;
      project.engagement.details.overall_materiality = facts.details.overall_materiality;
      project.engagement.details.performance_materiality = facts.details.performance_materiality;
      project.engagement.specific_materiality = facts.specific_materiality;
    }
    // Done after the last change to the project, since the fingerprints must describe its final
    // content. Setup failures abort because a gtest ASSERT cannot be used in a constructor.
    if (!project::refresh_history_fingerprint(project) || !project::refresh_project_fingerprint(project)) std::abort();

    engagement.engagement_id = "e1";
    // Details and ledger are taken from the project and its scope, so that the engagement agrees
    // with both; a different ledger would make the account no longer match the scope.
    engagement.details = project.engagement.details;
    engagement.ledger = section.scope.ledger;
    engagement.accounts = {ppe_account("a1")};
    if (!refresh_engagement_fingerprint(engagement)) std::abort();

    // Gives the scope its native authority in this fixture's registry. A first save requires it,
    // because without an earlier project the scope counts as new.
    if (!section_scope::require_native_scope_verification(project, scopes)) std::abort();
    // Stands for a reading accepted a moment ago: `fresh` is set and `retained` is left alone,
    // which is what a new live reading needs to be staged. The null originating snapshot goes with
    // a first save, where there is no earlier project.
    if (!acceptances.with([&](auto& entries) {
          ntb::AcceptanceEntry entry;
          entry.reading = section.packet;
          entry.originating_snapshot = json::Value(nullptr);
          entry.fresh = true;
          entries.insert_or_assign(reading_id(), std::move(entry));
        })) {
      std::abort();
    }
  }

  // Each call copies the same project, so two accounts made here differ only in their id and name
  // the same reading.
  [[nodiscard]] engagement::EngagementAccount ppe_account(std::string id) const {
    engagement::EngagementAccount account;
    account.account_id = std::move(id);
    account.account_name = "Property, plant and equipment";
    // These codes have to agree with the scope's reconciliation codes. Dropping 1010, as a later
    // test does, is enough to break the match.
    account.gl_account_codes = {"1000", "1010"};
    account.ppe_plan = section.scope.ppe_plan;
    account.project = project;
    return account;
  }

  // The same hex id is the key in the acceptance registry and the file name under both readings
  // and pending.
  [[nodiscard]] std::string reading_id() const { return section.packet.reading_id.hex; }
  [[nodiscard]] fs::path evidence() const { return folder / "trial-balance-evidence"; }
  [[nodiscard]] fs::path slot() const { return folder / "trial-balance.v1.json"; }
  Result<SaveResult, ValidationIssue> freeze(const Engagement& e) {
    return freeze_trial_balance_reference(path, e, sound, state);
  }
};

// With no accounts there is no project to check and no reading to stage, so the save goes through
// without creating the evidence folder.
TEST(TrialBalanceFreeze, AnEngagementWithoutTrialBalanceEvidenceIsSavedWithNoOutcomes) {
  FreezeFolder f;
  Engagement bare = f.engagement;
  bare.accounts.clear();
  ASSERT_TRUE(refresh_engagement_fingerprint(bare));
  auto saved = f.freeze(bare);
  ASSERT_TRUE(saved) << saved.error().code << ": " << saved.error().message;
  EXPECT_TRUE(saved->trial_balance_handoff.empty());
  EXPECT_TRUE(fs::is_regular_file(f.path));
  EXPECT_FALSE(fs::exists(f.evidence()));
}

TEST(TrialBalanceFreeze, OutsideAnyPapersRootTheSaveIsPlain) {
  FreezeFolder f(true, false);
  // In a managed folder the cleared registry would refuse this engagement as having no fresh
  // acceptance. Success here shows that the plain path returns before the projects are looked at.
  ASSERT_TRUE(f.acceptances.with([](auto& entries) { entries.clear(); }));  // no acceptance is even asked for
  auto saved = f.freeze(f.engagement);
  ASSERT_TRUE(saved) << saved.error().code << ": " << saved.error().message;
  EXPECT_TRUE(saved->trial_balance_handoff.empty());
  EXPECT_TRUE(fs::is_regular_file(f.path));
  EXPECT_FALSE(fs::exists(f.evidence()));
}

// The first save finds no earlier document, so the reading goes through staging and sharing. The
// second finds the same reference already saved, proves the reading from disk and has nothing
// pending.
TEST(TrialBalanceFreeze, TheFirstSaveStagesAndSharesTheReadingAndASecondWritesNothing) {
  FreezeFolder f;
  auto first = f.freeze(f.engagement);
  ASSERT_TRUE(first) << first.error().code << ": " << first.error().message;
  const std::string id = f.reading_id();
  // The expected bytes for both the frozen file and the shared file, so the two comparisons below
  // also show that sharing passes the evidence on unchanged.
  const std::string reading = ntb::load_retained_reading(f.section.packet).value();
  const fs::path frozen = f.evidence() / "readings" / (id + ".json");
  EXPECT_EQ(read_file_text(frozen), reading);
  ASSERT_EQ(first->trial_balance_handoff.size(), 1u);
  EXPECT_EQ(first->trial_balance_handoff[0],
            publication_outcome(id, "published", "The durably accepted reading was shared."));
  EXPECT_EQ(read_file_text(f.slot()), reading);  // byte for byte

  // No shared file was there to keep, and the token says so.
  EXPECT_FALSE(fs::exists(f.evidence() / "previous"));
  auto token = json::read_strict_json_value(read_text(f.evidence() / "pending" / (id + ".json")));
  ASSERT_TRUE(token);
  ASSERT_NE(token->find("expectedSlot"), nullptr);
  // The key must be present with a null value; a missing key would already have failed the line
  // above.
  EXPECT_TRUE(token->find("expectedSlot")->is_null());

  // Taken after the first save has also shared its reading, so any difference found below would
  // come from the second save alone.
  const auto before = tree(f.evidence());
  auto second = f.freeze(f.engagement);
  ASSERT_TRUE(second) << second.error().code << ": " << second.error().message;
  EXPECT_TRUE(second->trial_balance_handoff.empty());
  EXPECT_EQ(tree(f.evidence()), before);
}

// A save knows the file the last save wrote, and the file it writes, by the
// engagement written: neither the engagement as last saved nor the read-back
// (nor the sharing's look at the engagement) is decoded from the file again,
// and the outcomes are those of reading it.
TEST(TrialBalanceFreeze, ASaveDecodesNeitherTheFileItReplacesNorTheFileItWrote) {
  FreezeFolder f;
  // The load cache belongs to the process and may already have counted decodes in other tests, so
  // the starting value is kept and compared rather than expecting zero.
  const std::uint64_t decodes = engagement::engagement_load_cache().decodes();
  auto first = f.freeze(f.engagement);
  ASSERT_TRUE(first) << first.error().code << ": " << first.error().message;
  ASSERT_EQ(first->trial_balance_handoff.size(), 1u);
  EXPECT_EQ(first->trial_balance_handoff[0].status, "published");
  Engagement changed = f.engagement;
  // Changes the engagement's details but not the project, so the reading reference stays the same
  // and the second save has real content to write without a reading to stage.
  changed.details.preparer = "Ben Botha";
  ASSERT_TRUE(refresh_engagement_fingerprint(changed));
  auto second = f.freeze(changed);
  ASSERT_TRUE(second) << second.error().code << ": " << second.error().message;
  EXPECT_TRUE(second->trial_balance_handoff.empty());
  // The replaced file was backed up even though the save knew it by digest and had not loaded its
  // bytes.
  EXPECT_TRUE(second->prior_valid_backup_written);
  // The unchanged count spans both saves, including the read-back after each and the sharing in
  // the first.
  EXPECT_EQ(engagement::engagement_load_cache().decodes(), decodes);

  // What a fresh reading of the file gives is what the save knew.
  engagement::EngagementLoadCache fresh;
  // An empty cache of its own forces a real decode of the file, which checks the remembered
  // engagement against what is actually on disk.
  auto read = engagement::load_engagement_document(f.path, sound, fresh);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->engagement, changed);
}

TEST(TrialBalanceFreeze, RefusalsBeforeStagingWriteNothing) {
  // `engagement` returns what is to be saved and may first alter the fixture's registries, so a
  // case can break either the input or what the process knows. `code` and `message` are the exact
  // refusal expected.
  struct Case {
    const char* name;
    std::function<Engagement(FreezeFolder&)> engagement;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"two new readings in one save",
       [](FreezeFolder& f) {
         Engagement two = f.engagement;
         // The second account repeats the first one's project. Each account adds the same fresh
         // reading to the pending list, giving two entries where one is allowed.
         two.accounts.push_back(f.ppe_account("a2"));
         if (!refresh_engagement_fingerprint(two)) std::abort();
         return two;
       },
       std::string(stage_failed_code), std::string(one_reading_at_a_time_message)},
      {"an acceptance lost with a restart",
       [](FreezeFolder& f) {
         // With the entry gone the lookup by reading id finds nothing, as in a process that never
         // accepted the reading.
         if (!f.acceptances.with([](auto& entries) { entries.clear(); })) std::abort();
         return f.engagement;
       },
       "AUDIT_TRIAL_BALANCE_RECON_STALE", std::string(no_fresh_acceptance_message)},
      {"an acceptance already frozen",
       [](FreezeFolder& f) {
         // `fresh` stays true, so this shows that `retained` alone is enough to refuse the entry.
         if (!f.acceptances.with([](auto& entries) { entries.begin()->second.retained = true; })) std::abort();
         return f.engagement;
       },
       "AUDIT_TRIAL_BALANCE_RECON_STALE", std::string(no_fresh_acceptance_message)},
      {"a new snapshot frozen on another scope than the live one",
       [](FreezeFolder& f) {
         Engagement changed = f.engagement;
         project::AuditProject& p = *changed.accounts[0].project;
         project::FinalisedSelectionSnapshot snapshot;
         snapshot.snapshot_id = "s1";
         snapshot.accepted_import = *p.accepted_import;
         snapshot.section_scope = p.section_scope;
         // One differing ledger field in the snapshot's scope makes it differ from the live scope.
         // The live scope itself is untouched and passes its own checks first. The fingerprint is
         // not refreshed, as the refusal comes before the save.
         snapshot.section_scope->ledger.imported_by = "someone else";
         p.finalised_snapshots.push_back(snapshot);
         return changed;
       },
       std::string(stage_failed_code), "This new freeze does not match its live native PPE section scope."},
      {"a scope without native authority",
       [](FreezeFolder& f) {
         // The acceptance is still fresh, but scope authority is checked before the reading, so
         // the scope's refusal is the one reported.
         if (!f.scopes.with([](auto& digests) { digests.clear(); })) std::abort();
         return f.engagement;
       },
       "AUDIT_SECTION_SCOPE_STALE",
       "The section scope has no native source authority. Prepare it from the engagement GL and reviewed TB source "
       "again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, since the cases alter registries and the checks below rely on a
    // folder without a document, evidence or shared file.
    FreezeFolder f;
    const Engagement engagement = c.engagement(f);
    auto saved = f.freeze(engagement);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, c.code);
    EXPECT_EQ(saved.error().message, c.message);
    // The evidence folder, the document and the shared file must all be missing: the refusal has
    // to come before the first write and not be cleaned up after it.
    EXPECT_FALSE(fs::exists(f.evidence()));
    EXPECT_FALSE(fs::exists(f.path));
    EXPECT_FALSE(fs::exists(f.slot()));
  }
}

// The injected fault hits the document's write after the evidence has been staged. With no
// document saved, the retry treats the reading as new again and stages the same files.
TEST(TrialBalanceFreeze, EvidenceStagedBeforeAFailedSaveStaysAndTheRetryRewritesNothing) {
  FreezeFolder f;
  storage::testing::set_fault_hook([](std::string_view step) -> std::optional<std::string> {
    if (step == "write") return std::string("No space left on device");
    return std::nullopt;
  });
  auto failed = f.freeze(f.engagement);
  // Removed before the first assertion, which could leave the test early and let the fault reach
  // the retry or later tests.
  storage::testing::set_fault_hook(nullptr);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(fs::exists(f.path));  // the document is untouched
  const auto staged = tree(f.evidence());
  const std::string id = f.reading_id();
  ASSERT_TRUE(staged.contains("readings/" + id + ".json"));
  ASSERT_TRUE(staged.contains("pending/" + id + ".json"));

  auto retried = f.freeze(f.engagement);
  ASSERT_TRUE(retried) << retried.error().code << ": " << retried.error().message;
  ASSERT_EQ(retried->trial_balance_handoff.size(), 1u);
  EXPECT_EQ(retried->trial_balance_handoff[0].status, "published");
  // Equality covers the token too: nothing had been shared in between, so the retry records the
  // same empty expected slot and produces the same bytes.
  EXPECT_EQ(tree(f.evidence()), staged);
}

TEST(TrialBalanceFreeze, AFailedVerificationAfterTheSaveKeepsItAndSharesNothing) {
  // On a first save the reading is new, so the check of a retained reconciliation is not run
  // beforehand. The project's faults therefore come to light in the verification after the save,
  // which is the path under test.
  FreezeFolder f(false);  // saved evidence that the project validation refuses
  // Written before the freeze, so staging finds a shared file to keep a copy of and to record in
  // the token.
  write_text(f.slot(), "the shared trial balance before");
  const std::string old_slot = "the shared trial balance before";
  // The digest is expected twice below: as the name of the kept copy and as the token's expected
  // slot.
  const std::string digest = *core::source_sha256_hex(old_slot);

  auto saved = f.freeze(f.engagement);
  ASSERT_TRUE(saved) << saved.error().code << ": " << saved.error().message;
  // The expected message is taken from the project validation itself, so the test follows its
  // wording and first finding instead of repeating them.
  const std::vector<ValidationIssue> issues = project::validate_project_document(f.project);
  ASSERT_FALSE(issues.empty());
  EXPECT_EQ(saved->trial_balance_handoff, collect_saved_unpublished(f.engagement, issues.front().message));
  ASSERT_EQ(saved->trial_balance_handoff.size(), 1u);
  EXPECT_EQ(saved->trial_balance_handoff[0].status, "savedUnpublished");
  EXPECT_TRUE(fs::is_regular_file(f.path));  // the save stands
  EXPECT_EQ(read_text(f.slot()), old_slot);  // nothing was shared

  // Staged over the shared file as it was.
  EXPECT_EQ(read_file_text(f.evidence() / "previous" / (digest + ".bin")), old_slot);
  auto token = json::read_strict_json_value(read_text(f.evidence() / "pending" / (f.reading_id() + ".json")));
  ASSERT_TRUE(token);
  ASSERT_NE(token->find("expectedSlot"), nullptr);
  // A slot that is not text is compared as an empty string, so a wrong type shows up as a failed
  // expectation and not as a null dereference.
  EXPECT_EQ(token->find("expectedSlot")->as_text() != nullptr ? *token->find("expectedSlot")->as_text() : "", digest);
}

TEST(RetainedEvidenceVerification, RenewsTheScopeAuthorityOnlyWhileTheAccountStillMatches) {
  FreezeFolder f;
  auto saved = f.freeze(f.engagement);
  ASSERT_TRUE(saved) << saved.error().code << ": " << saved.error().message;
  bool consumed = false;
  // After a successful freeze the entry is marked retained, so this process cannot put the same
  // reading forward as new again.
  ASSERT_TRUE(f.acceptances.with([&](auto& entries) { consumed = entries.at(f.reading_id()).retained; }));
  EXPECT_TRUE(consumed);

  // A restart forgets every native authority; the saved evidence brings the scope's back.
  ASSERT_TRUE(f.scopes.with([](auto& digests) { digests.clear(); }));
  ASSERT_TRUE(verify_retained_trial_balance_evidence(f.path, f.engagement, sound, f.state));
  // The authority is back although nothing called the scope verification directly: the saved
  // evidence was proved and the account still matched.
  EXPECT_TRUE(trialbalance::require_native_section_scope(f.project, f.scopes));

  // An account whose approved codes moved away from the scope loses it.
  Engagement moved = f.engagement;
  // The scope was made for 1000 and 1010, so an account with 1000 alone no longer matches it.
  moved.accounts[0].gl_account_codes = {"1000"};
  auto verified = verify_retained_trial_balance_evidence(f.path, moved, sound, f.state);
  // The verification itself still succeeds, because the stored evidence is intact; the mismatch
  // costs the scope its authority and nothing else.
  EXPECT_TRUE(verified) << verified.error().message;
  EXPECT_FALSE(trialbalance::require_native_section_scope(f.project, f.scopes));

  // A retained reading that is gone fails the verification.
  fs::remove(f.evidence() / "readings" / (f.reading_id() + ".json"));
  // Uses the original engagement again, so the missing file and not the changed codes is what
  // makes this fail.
  auto missing = verify_retained_trial_balance_evidence(f.path, f.engagement, sound, f.state);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, stage_failed_code);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

// Opening a saved engagement proves its retained evidence again under the
// folder's locks: a reading this process never accepted (as after a restart)
// becomes known as retained, and a frozen reading changed on disk refuses the
// open.
TEST(RetainedEvidenceVerification, OpeningProvesTheFrozenReadingsAndKnowsThemAsRetained) {
  // The freeze records its acceptance in the fixture's registries, while opening uses the
  // process's own. To the opening code the reading is therefore one it did not see accepted, as
  // after a restart.
  FreezeFolder f;
  auto saved = f.freeze(f.engagement);
  ASSERT_TRUE(saved) << saved.error().code << ": " << saved.error().message;

  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().code << ": " << opened.error().message;
  bool retained = false;
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](std::map<std::string, ntb::AcceptanceEntry>& entries) {
    const auto found = entries.find(f.reading_id());
    // An entry that is missing and one that is present but not retained both leave the flag false,
    // so the expectation below covers either failure.
    retained = found != entries.end() && found->second.retained;
  }));
  EXPECT_TRUE(retained);

  const fs::path frozen = f.evidence() / "readings" / (f.reading_id() + ".json");
  // Write permission is added first so that the change below can reach the file even if the
  // evidence was stored read-only.
  fs::permissions(frozen, fs::perms::owner_write, fs::perm_options::add);
  // One trailing space leaves the JSON's meaning as it was, so the refusal shows that the frozen
  // reading is held to its exact bytes.
  write_text(frozen, read_text(frozen) + " ");
  auto refused = open_project_with_recovery(f.path, sound);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The immutable reading differs from its identity or canonical bytes.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage

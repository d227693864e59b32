// Write-once trial-balance evidence: identical bytes accepted, different ones
// refused and kept, folders that are links refused, and no partial file
// after a failed write.
#include "ledvik/sample_planning/storage/trial_balance_evidence.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Sorted because a directory is listed in no fixed order. Temporary files are listed too, so a
// leftover one fails the comparison.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first write creates the file and the second finds it and compares. The listing then shows
// that neither left a temporary file or a second copy, and the last read shows that the refused
// bytes did not touch the stored ones.
TEST(ImmutableEvidence, SameBytesTwiceAreOneFileAndDifferentBytesAreRefusedAndKept) {
  TempFolder engagement;
  auto readings = evidence_folder(engagement.path(), "readings");
  ASSERT_TRUE(readings);
  EXPECT_EQ(*readings, engagement / "trial-balance-evidence" / "readings");
  const fs::path file = *readings / "reading-1.json";
  ASSERT_TRUE(write_immutable_evidence(file, R"({"readingId":"reading-1"})"));
  ASSERT_TRUE(write_immutable_evidence(file, R"({"readingId":"reading-1"})"));
  EXPECT_EQ(names_in(*readings), std::vector<std::string>{"reading-1.json"});
  auto refused = write_immutable_evidence(file, R"({"readingId":"reading-2"})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), error_record(stage_failed_code, evidence_differs_message));
  EXPECT_EQ(read_text(file), R"({"readingId":"reading-1"})");
}

TEST(ImmutableEvidence, EvidenceFoldersMustBeOrdinaryFolders) {
  TempFolder engagement;
  TempFolder elsewhere;
  // The link points to a real, writable folder, so only the check on the name itself can refuse
  // it. The target staying empty shows that "readings" was not created through the link.
  fs::create_directory_symlink(elsewhere.path(), engagement / "trial-balance-evidence");
  auto linked = evidence_folder(engagement.path(), "readings");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), error_record(stage_failed_code, not_ordinary_folder_message));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  TempFolder other;
  // A plain file stands where the evidence root belongs. It already exists, so no folder creation
  // is tried and the check of its kind refuses it.
  write_text(other / "trial-balance-evidence", "a file");
  auto plain = evidence_folder(other.path(), "pending");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message, not_ordinary_folder_message);

  // A folder at the evidence file's own path is refused by the path check, before any comparison.
  // That is why the code starts with the prefix given to that check and is not the stage code.
  fs::create_directory(other / "target.json");
  auto folder_target = write_immutable_evidence(other / "target.json", "x");
  ASSERT_FALSE(folder_target);
  EXPECT_EQ(folder_target.error(),
            error_record(std::string_view("AUDIT_TRIAL_BALANCE_EVIDENCE_NOT_REGULAR_FILE"), "'target.json' is not a regular file."));
}

// The two steps fail at different points: at the flush the temporary file is written and still
// open, at the link it is flushed and closed. Both must remove it and report the injected text as
// the message.
TEST(ImmutableEvidence, AFailedWriteLeavesNoFileAndTheRetryWritesIt) {
  for (const char* step : {"evidence-flush", "evidence-link"}) {
    SCOPED_TRACE(step);
    TempFolder engagement;
    auto pending = evidence_folder(engagement.path(), "pending");
    ASSERT_TRUE(pending);
    const fs::path file = *pending / "reading-1.json";
    // Fails only at the step under test and lets the others pass, so the link case really gets
    // through its flush first.
    testing::set_fault_hook([step](std::string_view at) -> std::optional<std::string> {
      if (at == step) return std::string("No space left on device");
      return std::nullopt;
    });
    auto failed = write_immutable_evidence(file, "token");
    // Cleared before the assertions, because a failed ASSERT leaves the test at once and the hook
    // would stay set for later tests. The retry below also needs it gone.
    testing::set_fault_hook(nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), error_record(stage_failed_code, "No space left on device"));
    EXPECT_TRUE(names_in(*pending).empty());  // neither the file nor a temporary one
    ASSERT_TRUE(write_immutable_evidence(file, "token"));
    EXPECT_EQ(read_text(file), "token");
  }
}

// Only the start and the end of the text are compared, so the reference's own members can differ
// without failing this test. The missing slot must be written as null, not left out.
TEST(PendingPublication, IsCompactInItsOwnKeyOrderWithANullSlot) {
  PendingPublication token;
  token.engagement_id = "eng-1";
  token.document_name = "audit-engagement.json";
  token.reference.reading_id = "reading-1";
  auto text = serialize_pending_publication(token);
  ASSERT_TRUE(text);
  const std::string start = R"({"version":1,"engagementId":"eng-1","documentName":"audit-engagement.json","reference":{)";
  const std::string end = R"(},"expectedSlot":null})";
  EXPECT_EQ(text->substr(0, start.size()), start);
  EXPECT_EQ(text->substr(text->size() - end.size()), end);
}

// Tokens staged by earlier builds (whose freeze wrote the version as a
// 64-bit count) still read with the one record, and write back unchanged.
TEST(PendingPublication, ATokenStagedByAnEarlierBuildReadsAndWritesBackTheSameBytes) {
  const std::string reference =
      R"({"version":3,"readingId":"r1","clientName":"Acme","yearEnd":"2025-02-28","projectId":"p1",)"
      R"("accountId":"a1","destination":"ppe","basis":"movement","scopeAccountCodes":["1000"],)"
      R"("acceptedImportFingerprint":"f"})";
  // Sixty-four letters that occur in the second token only, which lets the loop below tell from
  // the bytes whether a slot is expected.
  const std::string slot(64, 'a');
  const std::string staged[] = {
      R"({"version":1,"engagementId":"e1","documentName":"audit-engagement.json","reference":)" + reference +
          R"(,"expectedSlot":null})",
      R"({"version":1,"engagementId":"e1","documentName":"audit-engagement.json","reference":)" + reference +
          R"(,"expectedSlot":")" + slot + R"("})",
  };
  for (const std::string& bytes : staged) {
    SCOPED_TRACE(bytes);
    auto token = read_pending_publication_from_text(bytes);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(token->version, 1u);
    EXPECT_EQ(token->engagement_id, "e1");
    EXPECT_EQ(token->reference.reading_id, "r1");
    EXPECT_EQ(token->reference.scope_account_codes, std::vector<std::string>{"1000"});
    // The null slot must read as no value and the other as a value; the search finds the slot text
    // only in the second token.
    EXPECT_EQ(token->expected_slot.has_value(), bytes.find(slot) != std::string::npos);
    auto again = serialize_pending_publication(*token);
    ASSERT_TRUE(again);
    // Equality of the bytes also holds the order of the members, the null slot and the absence of
    // blanks, none of which the member checks above would notice.
    EXPECT_EQ(*again, bytes);
  }
}

// Each case changes at most one member of a copy, so a failure names the member whose change went
// unnoticed. The codes 1100, 1110 swapped to 1110, 1100 count as different, as does "1100" against
// "1100 ": nothing is sorted or trimmed before comparing.
TEST(SectionScopeDiffers, ComparesEveryMemberExactly) {
  section_scope::SectionAccountScope scope;
  scope.reconciliation_account_codes = {"1100", "1110"};
  scope.sampling_account_codes = {"1100"};
  scope.ppe_plan.treatment = "exclude-accumulated-depreciation";
  scope.ledger.ledger_id = "ledger-1";
  struct Case {
    const char* what;
    std::function<void(section_scope::SectionAccountScope&)> change;
    bool differs;
  };
  const Case cases[] = {
      {"the same", [](section_scope::SectionAccountScope&) {}, false},
      {"the version", [](section_scope::SectionAccountScope& s) { s.version = 1; }, true},
      {"codes in another order", [](section_scope::SectionAccountScope& s) { std::swap(s.reconciliation_account_codes[0], s.reconciliation_account_codes[1]); }, true},
      {"a sampling code with a trailing blank", [](section_scope::SectionAccountScope& s) { s.sampling_account_codes = {"1100 "}; }, true},
      {"the treatment", [](section_scope::SectionAccountScope& s) { s.ppe_plan.treatment = "include-accumulated-depreciation"; }, true},
      {"the ledger", [](section_scope::SectionAccountScope& s) { s.ledger.ledger_id = "ledger-2"; }, true},
      {"a review on one side", [](section_scope::SectionAccountScope& s) { s.tb_only_review.emplace(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so one change does not carry over into the next.
    section_scope::SectionAccountScope changed = scope;
    c.change(changed);
    EXPECT_EQ(section_scope_differs(scope, changed), c.differs);
  }
  // With no earlier scope there is nothing to equal, so even an unchanged scope counts as
  // different.
  EXPECT_TRUE(section_scope_differs(std::nullopt, scope));
}

TEST(RetainedReadings, AreTheDistinctIdsOfTheReconciliationAndTheSnapshots) {
  import::ReadingReference reference;
  reference.reading_id = "r-2";
  // Three snapshots, of which the first two hold the same id and the third has no reconciliation.
  // With r-2 from the reference, the four sources give two ids.
  std::vector<project::FinalisedSelectionSnapshot> snapshots(3);
  for (auto* s : {&snapshots[0], &snapshots[1]}) {
    s->trial_balance_reconciliation.emplace();
    s->trial_balance_reconciliation->reading_reference.emplace();
    s->trial_balance_reconciliation->reading_reference->reading_id = "r-1";
  }
  EXPECT_EQ(retained_reading_ids(reference, snapshots), (std::set<std::string>{"r-1", "r-2"}));
  EXPECT_TRUE(retained_reading_ids(std::nullopt, {}).empty());
}

// The first account ends with only a frozen reading, r-5, the second with r-1, and the third has
// no project. The expected order, r-5 before r-1, is that of the accounts; sorting all ids
// together would turn it round.
TEST(SavedUnpublished, GivesEachRetainedReadingOfEveryProjectAccountByAccount) {
  engagement::Engagement engagement;
  for (const char* id : {"r-9", "r-1"}) {
    engagement::EngagementAccount account;
    account.project.emplace();
    account.project->trial_balance_reconciliation.emplace();
    account.project->trial_balance_reconciliation->reading_reference.emplace();
    account.project->trial_balance_reconciliation->reading_reference->reading_id = id;
    engagement.accounts.push_back(account);
  }
  engagement.accounts.emplace_back();  // no project
  // Takes r-9 away again but leaves the reconciliation in place, so the case covers a
  // reconciliation that has no reference. The id must then come from the snapshot alone.
  engagement.accounts[0].project->trial_balance_reconciliation->reading_reference.reset();  // no reference
  engagement.accounts[0].project->finalised_snapshots.resize(1);
  auto& frozen = engagement.accounts[0].project->finalised_snapshots[0].trial_balance_reconciliation.emplace();
  frozen.reading_reference.emplace().reading_id = "r-5";
  EXPECT_EQ(collect_saved_unpublished(engagement, "why"),
            (std::vector<PublicationOutcome>{{"r-5", "savedUnpublished", "why"}, {"r-1", "savedUnpublished", "why"}}));
}


TEST(NativeAcceptance, StandsOnlyForAnEntryWhoseOriginIsUnchanged) {
  const sample_planning::testing::PpeSection section = sample_planning::testing::ppe_section();
  const json::Value identity = native_trial_balance::originating_identity(section.project).value();
  project::AuditProject moved = section.project;
  // Switches to whichever purpose the fixture does not have, so the project differs from the
  // remembered identity whatever the fixture starts with.
  moved.details.purpose = moved.details.purpose == std::optional<std::string>("ppe") ? "revenue" : "ppe";
  // The check asks only whether the member is null, so a plain string is enough to stand for a
  // saved reconciliation.
  json::Object with_reconciliation{{"reconciliation", json::Value("saved")}};
  json::Object null_reconciliation{{"reconciliation", json::Value(nullptr)}};
  struct Case {
    std::string name;
    std::optional<json::Value> stored;  // the entry under "reading-1", none for no entry
    std::optional<project::AuditProject> originating;
    bool poisoned;
    std::string message;  // empty when it passes
  };
  const std::vector<Case> cases = {
      {"the same origin", identity, section.project, false, ""},
      {"a changed origin", identity, moved,
       false, "The saved originating section changed after this native preview. Reopen and reconcile again."},
      {"no entry", std::nullopt, section.project, false, "This acceptance is obsolete."},
      {"a poisoned registry", identity, section.project, true, "Native acceptance is unavailable."},
      {"no originating project, a saved reconciliation expected", json::Value(with_reconciliation), std::nullopt,
       false, "The expected saved originating reconciliation is missing."},
      {"no originating project, a null reconciliation", json::Value(null_reconciliation), std::nullopt, false, ""},
      {"no originating project, accepted on retained bytes", json::Value(nullptr), std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, so that neither an entry nor the poisoning reaches the next
    // one.
    native_trial_balance::AcceptanceRegistry registry;
    // Without a stored value the registry stays empty, which is the case of an obsolete
    // acceptance.
    if (c.stored) {
      ASSERT_TRUE(registry.with([&](auto& entries) {
        native_trial_balance::AcceptanceEntry entry;
        entry.originating_snapshot = *c.stored;
        entries.emplace("reading-1", std::move(entry));
      }));
    }
    if (c.poisoned) {
      // An exception thrown inside the registry's callback comes out to the caller and leaves the
      // registry unusable. The entry under "reading-1" is present and its origin unchanged, so the
      // refusal that follows can only come from the poisoning.
      EXPECT_THROW((void)registry.with([](auto&) { throw std::runtime_error("injected failure"); }),
                   std::runtime_error);
    }
    auto checked = check_native_acceptance("reading-1", c.originating, registry);
    if (c.message.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a result that passed.
      EXPECT_TRUE(checked.has_value()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.has_value());
      // The whole error is compared, including the field it names, since these refusals share one
      // code and differ only in their message.
      EXPECT_EQ(checked.error(),
                (ProjectError{"AUDIT_TRIAL_BALANCE_RECON_STALE", c.message, "trialBalanceReconciliation"}));
    }
  }
}

TEST(RetainedReconciliation, StandsOnlyForAValidProjectWhoseReadingStillReproducesIt) {
  const sample_planning::testing::PpeSection section = sample_planning::testing::ppe_section();
  // Builds the refusal as this check words it. The cases that leave the exact refusal empty
  // compare the code alone, as their wording comes from the validation or the verification it
  // calls.
  const auto stale = [](std::string message) {
    return ProjectError{"AUDIT_TRIAL_BALANCE_RECON_STALE", std::move(message), "trialBalanceReconciliation"};
  };
  struct Case {
    std::string name;
    std::function<void(project::AuditProject&, core::TrialBalanceV2Packet&)> change;
    std::optional<std::string> code;  // the refusal's code, none when it passes
    std::optional<ProjectError> refusal;  // the exact refusal where this check words it
  };
  const std::vector<Case> cases = {
      {"the saved reconciliation and its reading", [](auto&, auto&) {}, std::nullopt, std::nullopt},
      {"an invalid project", [](project::AuditProject& p, auto&) { p.details.audit_objective.clear(); },
       "AUDIT_PROJECT_REQUIRED_FIELD", std::nullopt},
      {"no reconciliation", [](project::AuditProject& p, auto&) { p.trial_balance_reconciliation.reset(); },
       "AUDIT_TRIAL_BALANCE_RECON_STALE", stale("The retained reconciliation is missing.")},
      {"a reading with other figures",
       [](auto&, core::TrialBalanceV2Packet& r) { r.reading.lines.front().balance = "1501"; },
       "AUDIT_TRIAL_BALANCE_RECON_STALE", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The section's project as creation leaves it, with the engagement's figures.
    project::AuditProject project = section.project;
    // Created under the same project id, so the history taken over below belongs to this project.
    // The times and history are copied together to keep them in step with one another.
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
    // A copy, like the project above, so that a case changing the reading's figures leaves the
    // shared section intact for the next.
    core::TrialBalanceV2Packet reading = section.packet;
    c.change(project, reading);
    // Refreshed after the case's change, so that a refusal comes from the change itself and not
    // from a fingerprint taken before it.
    ASSERT_TRUE(project::refresh_history_fingerprint(project));
    ASSERT_TRUE(project::refresh_project_fingerprint(project));
    auto checked = check_retained_reconciliation(project, reading);
    if (!c.code) {
      EXPECT_TRUE(checked.has_value()) << checked.error().code << ": " << checked.error().message;
      // A passing case has no refusal to compare, and the assertion below would fail on it.
      continue;
    }
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, *c.code);
    if (c.refusal) {
      EXPECT_EQ(checked.error(), *c.refusal);
    }
    if (c.name == "an invalid project") {
      // Runs the validation again on the same project and expects its first issue unchanged, which
      // shows that the check passes the issue on without rewording it or adding a code of its own.
      EXPECT_EQ(checked.error(), project::validate_project_document(project).front());
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage

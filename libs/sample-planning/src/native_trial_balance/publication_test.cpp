/*
 * Runs publications against a real temporary engagement folder and checks both the reported
 * outcome and the bytes left in the shared slot. A fixture builds a state in which publishing
 * succeeds, and each test or table row then disturbs one thing before calling publish. Outcomes
 * are compared as "status|message", so a refusal for the wrong reason fails too. Further tests
 * replace the stub loader with the real document loader, inject a write failure, hold the locks
 * from outside and check the pending record's JSON form.
 */
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::native_trial_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;
namespace fs = std::filesystem;

using Status = trialbalance::HandoffStatus;


// A managed engagement in a temporary papers root, its reading frozen and a
// publication staged over whatever the shared slot held.
struct Staged {
  // Declared first, so it is destroyed last and the folder outlives the other members.
  platform::testing::TempFolder root;
  fs::path folder;
  fs::path document;
  t::PpeSection section;
  std::string bytes;
  PendingPublication pending;
  // The two registries are declared before context because members are initialised in declaration
  // order and context's initialiser uses both. Publishing through the context is seen in
  // acceptances afterwards.
  section_scope::NativeScopeRegistry scopes;
  AcceptanceRegistry acceptances;
  PublicationContext context;

  explicit Staged(std::vector<core::SharedTrialBalanceLine> lines = t::ppe_tb_lines(),
                  std::optional<std::string> slot = std::nullopt)
      : section(t::ppe_section(std::move(lines))), context{nullptr, nullptr, NativeState{scopes, acceptances}} {
    // The root is made canonical because the managed-root check compares the document's folder
    // with a resolved path. A temporary directory reached through a link would otherwise fail
    // every publication.
    folder = papers::engagement_folder(fs::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value();
    fs::create_directories(folder / "trial-balance-evidence" / "readings");
    fs::create_directories(folder / "trial-balance-evidence" / "pending");
    document = folder / "audit-engagement.json";
    // The content does not matter here, since the stub loader below ignores the path. Tests of the
    // real loader overwrite this file.
    platform::testing::write_text(document, "{}");
    t::write_sidecar(folder, section.scope.ledger.sidecar_file_name, section.full);
    // These are the bytes publish rebuilds for its own comparison, so the retained file starts out
    // in canonical form.
    bytes = load_retained_reading(section.packet).value();
    platform::testing::write_text(readings(), bytes);
    if (slot) platform::testing::write_text(folder / "trial-balance.v1.json", *slot);
    // This id has to equal the one in the origin engagement, or publish stops at its engagement
    // check. The version keeps its default, which publish accepts.
    pending.engagement_id = "e1";
    pending.document_name = "audit-engagement.json";
    pending.reference = import::read_trial_balance_packet(section.packet).value();
    // With no slot text the expected state stays empty, meaning that no shared file existed at
    // staging. Otherwise it is the digest of exactly the text written above.
    if (slot) pending.expected_slot = core::source_sha256_hex(*slot).value();
    // The lambda captures the engagement by value, so it does not depend on this local after the
    // constructor returns.
    const OriginEngagement engagement = t::origin_engagement(section);
    context.load_engagement = [engagement](const fs::path&) -> Result<OriginEngagement> { return engagement; };
  }
  fs::path readings() const { return folder / "trial-balance-evidence" / "readings" / (section.packet.reading_id.hex + ".json"); }
  fs::path slot() const { return folder / "trial-balance.v1.json"; }
  trialbalance::TrialBalanceHandoffOutcome publish() {
    return publish_trial_balance_reading(document, folder, pending, context);
  }
};

// Joins the status word and the message, for example "blocked|Saved, ...", so one comparison
// covers both.
std::string describe(const trialbalance::TrialBalanceHandoffOutcome& o) {
  return std::string(trialbalance::handoff_status_codec.word(o.status)) + "|" + o.message;
}

// The second publish uses the same pending record, whose expected slot is still empty although the
// file now exists. It succeeds as already published because identical bytes are recognised before
// the expected state is compared.
TEST(PublishTrialBalanceReading, SharesTheRetainedBytesOnceAndThenFindsThemShared) {
  Staged s;
  auto first = s.publish();
  EXPECT_EQ(first.reading_id, s.section.packet.reading_id.hex);
  EXPECT_EQ(describe(first), "published|The durably accepted reading was shared.");
  EXPECT_EQ(platform::testing::read_file_text(s.slot()), s.bytes);
  EXPECT_EQ(describe(s.publish()), "alreadyPublished|This exact reading is already shared.");

  // The reading is now retained in this folder by the native registry.
  bool retained = false;
  // The returned bool says whether the registry could be used. It is asserted so that an
  // unavailable registry is not mistaken for an entry that was not retained.
  ASSERT_TRUE(s.acceptances.with([&](auto& entries) {
    const auto& entry = entries.at(s.section.packet.reading_id.hex);
    retained = entry.retained && entry.retained_location == s.folder && !entry.fresh;
  }));
  EXPECT_TRUE(retained);
}

// The slot already holds text, and its digest was staged as the expected state, so the file is
// replaced and not reported as a later change.
TEST(PublishTrialBalanceReading, StagedOverAnUnchangedSharedFileReplacesIt) {
  Staged s(t::ppe_tb_lines(), std::string("{\"older\":true}"));
  EXPECT_EQ(describe(s.publish()), "published|The durably accepted reading was shared.");
  EXPECT_EQ(platform::testing::read_file_text(s.slot()), s.bytes);
}

TEST(PublishTrialBalanceReading, EachFailureLeavesTheSharedFileAsItWas) {
  const std::string obsolete = "savedUnpublished|A later shared-file change makes this retry obsolete.";
  const std::string disagrees = "savedUnpublished|The immutable candidate no longer agrees with its reference.";
  // Each row changes a sound fixture in one respect and names the full outcome, which also pins
  // down which check refuses first.
  struct Case {
    std::string name;
    std::function<void(Staged&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a pending publication of version 2", [](auto& s) { s.pending.version = 2; },
       "savedUnpublished|This retry belongs to another saved document."},
      {"staged for another document", [](auto& s) { s.pending.document_name = "other.json"; },
       "savedUnpublished|This retry belongs to another saved document."},
      {"another engagement id", [](auto& s) { s.pending.engagement_id = "e2"; },
       "savedUnpublished|This retry belongs to another engagement."},
      {"a document outside the engagements folder",
       [](auto& s) {
         // The file name is still the managed one, but the folder two levels up is not
         // "engagements", so no managed root is found and the refusal is the one for another
         // engagement.
         s.document = s.root / "audit-engagement.json";
         platform::testing::write_text(s.document, "{}");
       },
       "savedUnpublished|This retry belongs to another engagement."},
      {"the loader's refusal",
       [](auto& s) {
         // The loader's own text must reach the outcome unchanged, as it tells the auditor what
         // happened to the document.
         s.context.load_engagement = [](const fs::path&) -> Result<OriginEngagement> {
           return fail("This engagement no longer matches its fingerprint; it has been changed outside Ledvik.");
         };
       },
       "savedUnpublished|This engagement no longer matches its fingerprint; it has been changed outside Ledvik."},
      {"a missing readings file", [](auto& s) { fs::remove(s.readings()); },
       "savedUnpublished|No such file or directory"},
      {"a re-indented retained file",
       [](auto& s) { platform::testing::write_text(s.readings(), "{ " + s.bytes.substr(1)); }, disagrees},
      {"a retained file whose id does not match its content",
       [](auto& s) {
         std::string edited = s.bytes;
         // Swaps six characters for six, quotes included, so the JSON stays valid and only an
         // amount changes from 1500 to 1501 while the reading id remains the old one.
         edited.replace(edited.find("\"1500\""), 6, "\"1501\"");
         platform::testing::write_text(s.readings(), edited);
       },
       "savedUnpublished|The shared trial-balance content no longer matches its reading reference."},
      {"a symbolically linked readings folder",
       [](auto& s) {
         // The folder is moved and linked back, so the same file is still reachable under the same
         // path. The link itself is the only reason left to refuse.
         fs::rename(s.folder / "trial-balance-evidence" / "readings", s.root / "elsewhere");
         fs::create_directory_symlink(s.root / "elsewhere", s.folder / "trial-balance-evidence" / "readings");
       },
       "savedUnpublished|Evidence folders must be ordinary directories."},
      {"a shared file written after staging",
       [](auto& s) { platform::testing::write_text(s.slot(), "{\"newer\":true}"); }, obsolete},
      {"a folder in the shared file's place", [](auto& s) { fs::create_directory(s.slot()); },
       "savedUnpublished|'trial-balance.v1.json' is not a regular file."},
      {"the origin no longer stands", [](auto& s) {
         // Drops the sampling plan of one account from the engagement the loader returns; the
         // document, the evidence and the slot stay as staged.
         OriginEngagement changed = t::origin_engagement(s.section);
         changed.accounts[1].ppe_plan.reset();
         s.context.load_engagement = [changed](const fs::path&) -> Result<OriginEngagement> { return changed; };
       },
       "savedUnpublished|The confirmed PPE sampling plan changed. Prepare the section and sampling scope again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row keeps one row's damage, such as a removed file, from reaching the
    // next.
    Staged s;
    c.change(s);
    // Read after the change, because some rows write the slot themselves. A slot that cannot be
    // read as a file compares equal to itself, so rows without a shared file also prove that none
    // was created.
    const auto before = platform::testing::read_file_text(s.slot());
    EXPECT_EQ(describe(s.publish()), c.expected);
    EXPECT_EQ(platform::testing::read_file_text(s.slot()), before);
  }
}

// The engagement the section sits in as a saved document: the origin
// engagement's accounts, sealed.
engagement::Engagement engagement_document_of(const t::PpeSection& section) {
  const OriginEngagement origin = t::origin_engagement(section);
  engagement::Engagement e;
  e.engagement_id = origin.engagement_id;
  e.details = origin.details;
  e.ledger = origin.ledger;
  for (const OriginAccount& a : origin.accounts) {
    engagement::EngagementAccount account;
    account.account_id = a.account_id;
    account.account_name = a.account_name;
    account.gl_account_codes = a.gl_account_codes;
    account.ppe_plan = a.ppe_plan;
    account.project = a.project;
    e.accounts.push_back(std::move(account));
  }
  // Sealing comes last, since the fingerprint has to cover the accounts added above. EXPECT is
  // used because ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(engagement::seal_engagement_fingerprint(e));
  return e;
}

// The publication reads its origin from the saved document, whose fingerprint
// the load verifies: a document changed outside the program shares nothing.
TEST(PublishTrialBalanceReading, TheSavedDocumentIsReadThroughItsFingerprintCheck) {
  const std::string mismatch =
      "savedUnpublished|ENGAGEMENT_FINGERPRINT_MISMATCH: This engagement no longer matches its fingerprint; it has "
      "been changed outside Ledvik.";
  // The rows show which check answers. The schema rows are sealed again after the edit, so only
  // the version is wrong; the last two edit the document without sealing it, so the fingerprint
  // is.
  struct Case {
    std::string name;
    std::function<void(engagement::Engagement&)> change;  // of the document as saved
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"as saved", [](auto&) {}, "published|The durably accepted reading was shared."},
      {"schema 3, sealed again",
       [](auto& e) {
         // Changing the version would also break the fingerprint, so the document is sealed again
         // to make sure the version is what gets refused.
         e.schema_version = 3;
         ASSERT_TRUE(engagement::seal_engagement_fingerprint(e));
       },
       "savedUnpublished|ENGAGEMENT_SCHEMA_UNSUPPORTED: Engagement schema version 3 is unsupported; expected 4."},
      {"schema 5, sealed again",
       [](auto& e) {
         e.schema_version = 5;
         ASSERT_TRUE(engagement::seal_engagement_fingerprint(e));
       },
       "savedUnpublished|ENGAGEMENT_SCHEMA_UNSUPPORTED: Engagement schema version 5 is unsupported; expected 4."},
      {"one character of its fingerprint", [](auto& e) { e.fingerprint[10] = e.fingerprint[10] == '0' ? '1' : '0'; },
       mismatch},
      {"an account renamed outside the program", [](auto& e) { e.accounts[0].account_name = "Revenue!"; }, mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Staged s;
    engagement::Engagement saved = engagement_document_of(s.section);
    c.change(saved);
    // Replaces the fixture's "{}" with the document after its change, written as it stands;
    // nothing here seals it again.
    platform::testing::write_text(s.document, engagement::engagement_canonical_text(saved).value());
    // The real loader takes the place of the stub. Its project validator reports no issues, so a
    // refusal comes from the document's own checks.
    s.context.load_engagement = [](const fs::path& at) {
      return load_origin_engagement(at, [](const project::AuditProject&) { return std::vector<ValidationIssue>{}; });
    };
    const auto before = platform::testing::read_file_text(s.slot());
    EXPECT_EQ(describe(s.publish()), c.expected);
    const bool shared = c.expected.starts_with("published|");
    // In the refused rows the slot did not exist beforehand, so it must still be absent; in the
    // sound row it must hold the retained bytes.
    EXPECT_EQ(platform::testing::read_file_text(s.slot()), shared ? std::optional<std::string>(s.bytes) : before)
        << "only a sound document shares the reading";
  }
}

TEST(PublishTrialBalanceReading, AReconciliationThatDoesNotAuthoriseSamplingIsBlocked) {
  // 1000 states 1490 against 1500 expected: a difference of 10, at clearly trivial.
  Staged s({{"1000", "Plant", "1490", "1000"}, {"1010", "Accumulated depreciation", "-300", "-200"}},
           std::string("{\"older\":true}"));
  // Confirms the premise. If the fixture's report reconciled, the blocked outcome below would have
  // another cause.
  ASSERT_FALSE(s.section.recon().report.reconciles);
  EXPECT_EQ(describe(s.publish()), "blocked|Saved, but its native reconciliation does not authorize sharing.");
  // The staged state matched the slot here, so the older text survives because of the block and
  // not because the retry was obsolete.
  EXPECT_EQ(platform::testing::read_file_text(s.slot()), "{\"older\":true}");
}

TEST(PublishTrialBalanceReading, AFailedWriteOfTheSharedFileLeavesItAndALaterRetryShares) {
  Staged s;
  // The hook acts at the "share" step alone and lets other steps through. Publish asks for that
  // step just before writing, after its checks have passed.
  storage::testing::set_fault_hook([](std::string_view step) -> std::optional<std::string> {
    if (step == "share") return std::string("No space left on device");
    return std::nullopt;
  });
  const auto failed = s.publish();
  // Cleared before the expectations, because the hook is not part of the fixture and would
  // otherwise make the retry below fail as well.
  storage::testing::set_fault_hook(nullptr);
  EXPECT_EQ(describe(failed), "savedUnpublished|No space left on device");
  EXPECT_FALSE(fs::exists(s.slot()));
  // The same pending record still works: the failed attempt left no file, which is what its empty
  // expected state calls for.
  EXPECT_EQ(describe(s.publish()), "published|The durably accepted reading was shared.");
  EXPECT_EQ(platform::testing::read_file_text(s.slot()), s.bytes);
}

TEST(PublishTrialBalanceReading, TheSlotIsReplacedOnlyUnderTheEngagementLocks) {
  Staged s;
  // Taking the locks here makes publish's own attempt fail, and it reports that instead of
  // waiting. The same held locks are then handed over, and only that changes the result.
  auto held = papers::open_engagement_locks(s.folder);
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_EQ(describe(s.publish()),
            "savedUnpublished|This engagement is being saved in another window. Wait for it to finish and try again.");
  EXPECT_FALSE(fs::exists(s.slot()));
  // A caller holding the locks hands them in and the publication takes none.
  s.context.held_locks = &*held;
  EXPECT_EQ(describe(s.publish()), "published|The durably accepted reading was shared.");
}

TEST(PublishTrialBalanceReading, PendingPublicationsReadBackStrictly) {
  Staged s(t::ppe_tb_lines(), std::string("x"));
  const std::string text = write_pending_publication_json(s.pending).value();
  EXPECT_EQ(read_pending_publication_from_text(text).value(), s.pending);
  // Cuts off the closing brace and appends another member, giving valid JSON with an unknown key.
  // Reading must refuse it and not ignore the key.
  EXPECT_FALSE(read_pending_publication_from_text(text.substr(0, text.size() - 1) + ",\"extra\":1}").has_value());
  s.pending.expected_slot.reset();
  // An empty expected slot is written out as null and not left out, so "no file at staging" is
  // stated in the record.
  EXPECT_NE(write_pending_publication_json(s.pending).value().find(",\"expectedSlot\":null}"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::native_trial_balance

/*
 * Runs the retry_shared_trial_balance command through send_call against files in a temporary
 * folder and checks its reply, the shared file and the locks. The Staged fixture imports a ledger,
 * reconciles a trial balance against it, records the result, saves the engagement and writes a
 * pending token. Each step feeds the next, so their order is fixed. The tests then change the
 * token, the slot, the path, the id or the held locks before retrying. Outcomes that leave the
 * reading unshared come back as ok answers with a status, while refusals come back as failed
 * answers with a code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/source_fixtures.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "testing/call_fixtures.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
namespace ntb = sample_planning::native_trial_balance;
using platform::BridgeAnswer;
using platform::testing::TempFolder;
using testing::json_text;
using testing::send_call;

// Passed both to the recording and to the storing of the engagement, so the section meets the same
// document rules at each step.
std::vector<sp::ValidationIssue> validate(const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); }

// The message goes through json_text because it is set into the reply as a quoted JSON string; the
// rest must match the command's reply as it stands.
BridgeAnswer stage_failed(std::string_view message) {
  return BridgeAnswer{false, R"({"code":"AUDIT_TRIAL_BALANCE_STAGE_FAILED","message":)" + json_text(message) + R"(,"issues":[]})"};
}

// A revenue section reconciled and recorded in this process, saved in its
// managed engagement folder with its reading frozen and a share staged while
// no shared file existed.
struct Staged {
  // Declared first, so the folder exists before the constructor body fills it and outlives the
  // other members on destruction.
  TempFolder root;
  fs::path folder;
  fs::path document;
  core::TrialBalanceV2Packet packet;
  std::string reading_id;
  // The text of the frozen file, and also what the slot must hold once the share succeeds.
  std::string reading_bytes;
  // Kept as staged, so a test can copy it, change one field and write it back.
  ntb::PendingPublication token;

  Staged() {
    // The client name and year end repeat those of project_with_import, so folder, engagement.json
    // and project describe the same engagement.
    folder = papers::engagement_folder(fs::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value();
    fs::create_directories(folder / "trial-balance-evidence" / "readings");
    fs::create_directories(folder / "trial-balance-evidence" / "pending");
    platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
    document = folder / "audit-engagement.json";

    const fs::path gl = folder / "gl.xlsx";
    // Two credits on 4000, 100.00 and 50.00, give the account a movement of 150 in credit.
    testing::write_workbook(gl, {testing::ledger_sheet({testing::posting("2024-03-01", "J1", "4000", "", "#100.00"),
                                                       testing::posting("2024-03-02", "J2", "4000", "", "#50.00")})});
    // The request carries the hash of the file on disk, so the workbook has to be written before
    // this call.
    const BridgeAnswer run = send_call("run_audit_import_from_file",
                                       testing::request_json(testing::ledger_request(gl, testing::file_sha256(gl))));
    const sp::ImportResult import = testing::import_of(run);
    const fs::path tb = folder / "tb.xlsx";
    // Credits are negative here: a closing of -150 agrees with the ledger's 100 + 50 in credit.
    testing::write_workbook(tb, {testing::trial_balance_sheet({{"4000", "Sales", "#-150"}})});
    const std::string project_json = testing::project_with_import(import);
    // Project and selection are already JSON text and go in unquoted; the path is a plain string
    // and needs json_text to escape it. The selection takes its fingerprint from the written
    // workbook.
    const BridgeAnswer preview =
        send_call("pick_and_reconcile_trial_balance",
                  R"({"project":)" + project_json + R"(,"path":)" + json_text(tb.string()) + R"(,"selection":)" +
                      records::to_compact_text(testing::confirmed_selection(tb)).value() + "}");
    EXPECT_TRUE(preview.ok) << preview.json;
    auto result = ntb::read_trial_balance_result(json::read_strict_json_value(preview.json).value()).value();
    // Read from the same text the preview was given, so the result is recorded on the project it
    // was made for.
    auto project = sp::project::read_audit_project_from_text(project_json).value();
    auto recorded = ntb::record_reconciliation(project, result, "Ana", *records::parse_rfc3339("2025-03-10T10:00:00Z"),
                                               validate);
    EXPECT_TRUE(recorded) << (recorded ? "" : recorded.error().message);
    reading_id = recorded->trial_balance_reconciliation->reading_reference->reading_id;
    // Recording leaves the reading in a registry of this process, under its id. The packet is
    // copied out inside the callback, so nothing refers to the registry afterwards.
    EXPECT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { packet = entries.at(reading_id).reading; }));
    reading_bytes = ntb::load_retained_reading(packet).value();
    platform::testing::write_text(folder / "trial-balance-evidence" / "readings" / (reading_id + ".json"), reading_bytes);

    sp::engagement::Engagement engagement;
    engagement.engagement_id = "eng-1";
    // Details and account id come from the recorded project, so the engagement and the section
    // inside it agree.
    engagement.details = recorded->engagement.details;
    sp::engagement::EngagementAccount account;
    account.account_id = recorded->engagement.account_id;
    account.account_name = "Revenue";
    account.project = *recorded;
    engagement.accounts.push_back(std::move(account));
    // Sealed once the account is in place, so the fingerprint is taken over the finished
    // engagement.
    EXPECT_TRUE(sp::engagement::seal_engagement_fingerprint(engagement));
    auto stored = sp::storage::store_engagement_document(document, engagement, validate);
    EXPECT_TRUE(stored) << (stored ? "" : stored.error().message);

    // Engagement id and file name must match the saved document, or the retry answers that the
    // token belongs elsewhere. The other fields keep their defaults, which stand for a share
    // staged with an empty slot.
    token.engagement_id = "eng-1";
    token.document_name = "audit-engagement.json";
    token.reference = import::read_trial_balance_packet(packet).value();
    write_token(token);
  }
  // Without a name the token is filed under the reading's own id; another name lets the file name
  // and the reference inside disagree.
  void write_token(const ntb::PendingPublication& t, const std::string& name = {}) const {
    platform::testing::write_text(folder / "trial-balance-evidence" / "pending" / ((name.empty() ? reading_id : name) + ".json"),
                                  ntb::write_pending_publication_json(t).value());
  }
  // Id and path are sent as given, so malformed ones reach the command.
  [[nodiscard]] BridgeAnswer retry(std::string_view id, const fs::path& path) const {
    return send_call("retry_shared_trial_balance",
                     R"({"currentPath":)" + json_text(path.string()) + R"(,"readingId":)" + json_text(id) + "}");
  }
  [[nodiscard]] BridgeAnswer retry() const { return retry(reading_id, document); }
  // The answer is ok even for savedUnpublished; the status tells whether the reading was shared.
  [[nodiscard]] BridgeAnswer outcome(std::string_view status, std::string_view message) const {
    return BridgeAnswer{true, R"({"readingId":")" + reading_id + R"(","status":")" + std::string(status) +
                                  R"(","message":)" + json_text(message) + "}"};
  }
  [[nodiscard]] fs::path slot() const { return folder / "trial-balance.v1.json"; }
};

TEST(SourceShareRetry, SharesTheFrozenReadingOnceThenFindsItShared) {
  Staged s;
  EXPECT_EQ(s.retry(), s.outcome("published", "The durably accepted reading was shared."));
  EXPECT_EQ(platform::testing::read_text(s.slot()), s.reading_bytes);
  EXPECT_EQ(s.reading_bytes,
            platform::testing::read_text(s.folder / "trial-balance-evidence" / "readings" / (s.reading_id + ".json")));
  // The slot now holds the same reading, so the second retry reports that instead of publishing
  // again.
  EXPECT_EQ(s.retry(), s.outcome("alreadyPublished", "This exact reading is already shared."));
  // The token stays for a later retry.
  EXPECT_TRUE(fs::exists(s.folder / "trial-balance-evidence" / "pending" / (s.reading_id + ".json")));

  // Every lock the retry took is free again.
  auto storage = sp::storage::lock_document_storage(sp::project::engagement_document, "busy");
  // The three locks are taken in turn and held together to the end of the test; one still kept by
  // the retry would make its step fail.
  ASSERT_TRUE(storage);
  auto folder_locks = papers::open_engagement_locks(s.folder);
  ASSERT_TRUE(folder_locks) << folder_locks.error();
  auto document_lock = sp::storage::take_document_lock(sp::project::engagement_document, s.document);
  EXPECT_TRUE(document_lock) << (document_lock ? "" : document_lock.error().message);
}

TEST(SourceShareRetry, AnswersAStaleOrForeignTokenAsUnshared) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and work on the Staged they are
    // handed.
    void (*change)(Staged&);
    std::string message;
  };
  const Case cases[] = {
      {"a shared file changed after staging",
       [](Staged& s) { platform::testing::write_text(s.slot(), R"({"another":"reading"})"); },
       "A later shared-file change makes this retry obsolete."},
      {"a token for another saved document",
       [](Staged& s) {
         auto t = s.token;
         t.document_name = "copy-of-audit-engagement.json";
         s.write_token(t);
       },
       "This retry belongs to another saved document."},
      {"a token of another engagement",
       [](Staged& s) {
         auto t = s.token;
         t.engagement_id = "eng-2";
         s.write_token(t);
       },
       "This retry belongs to another engagement."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so one change cannot affect the next.
    Staged s;
    c.change(s);
    // The first case has other text in the slot and the other two have no file; comparing
    // optionals covers both.
    const std::optional<std::string> slot_before = platform::testing::read_file_text(s.slot());
    EXPECT_EQ(s.retry(), s.outcome("savedUnpublished", c.message));
    EXPECT_EQ(platform::testing::read_file_text(s.slot()), slot_before);
  }
}

TEST(SourceShareRetry, RefusesBeforeThePublicationWithItsOwnRecords) {
  Staged s;
  // An engagement saved outside the engagements folder.
  const fs::path elsewhere = s.root / "Desktop" / "audit-engagement.json";
  // copy_file does not create missing folders.
  fs::create_directories(elsewhere.parent_path());
  fs::copy_file(s.document, elsewhere);
  // A token whose reference names another reading.
  const std::string other_id(64, 'b');
  // The file is named by the b id while its reference says c, so the token is found but does not
  // match the id asked for.
  auto moved = s.token;
  moved.reference.reading_id = std::string(64, 'c');
  s.write_token(moved, other_id);
  struct Case {
    const char* name;
    std::string id;
    fs::path path;
    BridgeAnswer answer;
  };
  // One fixture serves these cases because none may publish, which the slot check at the end
  // confirms. The d id is well formed but has no token file, hence the system's message. The path
  // through .. leads back to the same document and is refused for its form alone.
  const std::vector<Case> cases = {
      {"a standalone copy", s.reading_id, elsewhere,
       stage_failed("Standalone/save-as files cannot publish managed evidence.")},
      {"a reading without a token", std::string(64, 'd'), s.document,
       stage_failed("No such file or directory")},
      {"a token naming another reading", other_id, s.document, stage_failed("The pending reference changed.")},
      {"a relative path", s.reading_id, "audit-engagement.json",
       BridgeAnswer{false, R"({"code":"AUDIT_ENGAGEMENT_PATH_MUST_BE_ABSOLUTE","message":"Choose an absolute local Sample Planner engagement path.","issues":[]})"}},
      {"a path through ..", s.reading_id, s.folder / ".." / s.folder.filename() / "audit-engagement.json",
       BridgeAnswer{false, R"({"code":"AUDIT_ENGAGEMENT_PATH_TRAVERSAL_REJECTED","message":"engagement paths must not contain traversal components.","issues":[]})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.retry(c.id, c.path), c.answer);
  }
  EXPECT_FALSE(fs::exists(s.slot()));
}

TEST(SourceShareRetry, RefusesAMalformedIdAtOnceAndWaitsForNoLock) {
  Staged s;
  // Another operation of this program holds the storage lock throughout.
  auto held = sp::storage::lock_document_storage(sp::project::engagement_document, "busy");
  // Without the lock held, the loop would not show that the id is checked before any waiting.
  ASSERT_TRUE(held);
  // One character short, one too long, the right length of 64 but with a capital, and empty.
  for (const std::string& id : {std::string(63, 'a'), std::string(65, 'a'), "A" + std::string(63, 'a'), std::string()}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(s.retry(id, s.document), stage_failed("Invalid reading ID."));
  }
}

TEST(SourceShareRetry, AFolderLockedByAnotherWindowIsRefused) {
  Staged s;
  // A second set of folder locks, opened in this process, stands in for the other window and is
  // held while the retry runs.
  auto other_window = papers::open_engagement_locks(s.folder);
  ASSERT_TRUE(other_window) << other_window.error();
  const BridgeAnswer answer = s.retry();
  EXPECT_FALSE(answer.ok);
  // Only the code and the start of the message member are compared, leaving the wording free.
  EXPECT_TRUE(answer.json.starts_with(R"({"code":"AUDIT_ENGAGEMENT_ENGAGEMENT_CHANGED","message":")")) << answer.json;
  EXPECT_FALSE(fs::exists(s.slot()));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner

// The balance paper's store commands through the real dispatcher, in a
// scratch home with its own papers root.
#include "balance/balance_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>
#include <string>

#include "balance/paper_restore.hpp"
#include "balance/paper_write.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using program_kit::test_support::Answer;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// Goes through the real dispatcher and waits for the answer, so each test can run its commands one
// after another and look at the files in between.
Answer call(const std::string& name, const std::string& args) {
  return program_kit::test_support::call_and_wait(dispatch_command, name, args);
}
// Quotes and escapes the text, so that it can be joined into the hand-built JSON below.
std::string json_text(std::string_view text) { return json::to_compact_text(json::Value(std::string(text))).value(); }
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
// Checks that the command was handled and failed, then returns its sentence without the JSON
// quotes. An answer that is not a JSON text is returned raw, so the caller's comparison shows it.
// Only 200 characters are printed because some tests save very large papers.
std::string refusal(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json.substr(0, 200);
  auto value = json::read_strict_json_value(answer.json);
  return value && value->is_text() ? *value->as_text() : answer.json;
}

// A prepayments paper of Acme Trading without items, its scope the caller's.
std::string balance_paper(std::string_view scope = "") {
  // The scope is the one field the tests vary: it tells saved versions apart and pads a paper to
  // an exact size.
  const std::string procedure = R"({"work":"","result":"","evidence":"","status":"not-started","basis":""})";
  return R"({"schema":"ledvik.balancePaper.v1","kind":"prepayments","client":"Acme Trading","yearEnd":"2025-02-28",)"
         R"("accounts":["1400"],"items":[],"history":[],"completeness":)" + procedure +
         R"(,"periodStart":"2024-03-01","framework":"ifrs","edition":"","overallMateriality":"100000",)"
         R"("performanceMateriality":"75000","currency":"ZAR","scope":)" + json_text(scope) +
         R"(,"conclusion":"","reviewer":"","reviewedBasis":"","earlyAdoption":false,)"
         R"("sampling":{"normalSign":"debit","specificMateriality":"","assertion":"","rmm":"","assurance":"","seed":""}})";
}

// The context test expects this engagement back value for value, so a field added here must also
// be one that the command returns.
std::string engagement_text(std::string_view year_end = "2025-02-28") {
  return R"({"clientName":"Acme Trading","yearEnd":")" + std::string(year_end) +
         R"(","framework":"ifrs","accountingSystem":"sage","materiality":{"overall":"500000.00",)"
         R"("performance":"375000","clearlyTrivial":"0","workingPaperRef":"10.60"},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01","revision":3})";
}

std::string kind_args(std::string_view kind, std::string_view year = "2025-02-28") {
  return R"({"kind":)" + json_text(kind) + R"(,"client":"Acme Trading","year":)" + json_text(year) + "}";
}
// `paper` is spliced in as JSON, not as a quoted string. The null token stands for a first save
// and must stay the last field, because SavedTwice::save looks for the last "null" to replace it.
std::string save_args(const std::string& paper, std::string_view kind = "prepayments",
                      std::string_view year = "2025-02-28") {
  return R"({"kind":)" + json_text(kind) + R"(,"client":"Acme Trading","year":)" + json_text(year) +
         R"(,"paper":)" + paper + R"(,"token":null})";
}

// A prepayments window; the engagement folder of Acme Trading, 2025-02-28.
struct BalanceWindow {
  // Declared first, so the scratch home is ready before the constructor body uses it and is
  // destroyed after the other members.
  ScratchHome home{"workpapers-balance"};
  ScopedVariable kind;
  fs::path folder;
  fs::path paper;
  explicit BalanceWindow(std::string window_kind = "prepayments") : kind("LEDVIK_STATEMENT_KIND", window_kind) {
    // Points the commands at the scratch papers, so it has to happen before the first call.
    set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    folder = papers::engagement_folder(home.papers(), "Acme Trading", "2025-02-28").value();
    // This path names the prepayments paper whatever kind the window was given.
    paper = folder / "balance-prepayments-paper.json";
  }
  // Writes into the folder of 2025-02-28 whatever `year_end` says; passing another date gives a
  // document that contradicts its folder.
  void write_engagement(std::string_view year_end = "2025-02-28") const {
    write_text(folder / "engagement.json", engagement_text(year_end));
  }
};

TEST(BalanceStore, LoadsAndSavesTheWindowsKind) {
  BalanceWindow window;
  window.write_engagement();
  // Nothing saved yet is a successful answer of null, not a refusal.
  EXPECT_EQ(call("balance_load", kind_args("prepayments")).json, "null");
  const Answer saved = call("balance_save", save_args(balance_paper("first")));
  ASSERT_TRUE(saved.ok) << saved.json;
  const std::string bytes = read_text(window.paper).value();
  // The token is the SHA-256 of the bytes on disk, so the expected one is worked out from the file
  // itself. Comparing parsed values leaves the layout of the text out of it.
  EXPECT_EQ(parse(saved.json), parse(R"({"paper":)" + balance_paper("first") + R"(,"token":)" +
                                     json_text(core::source_sha256_hex(bytes).value()) + "}"));
  EXPECT_EQ(call("balance_load", kind_args("prepayments")).json, saved.json);
  // save_args sends a null token again although a paper now exists, so the save is refused and the
  // first bytes must stay.
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper("second")))), saved_paper_changed_message);
  EXPECT_EQ(read_text(window.paper), bytes);
}

TEST(BalanceStore, AnotherPaperTypesWindowIsRefused) {
  struct Case {
    const char* window;
    const char* kind;
  };
  // "Prepayments" shows that case matters in the match. The debtors window asking for debtors
  // shows that matching the window is not enough: the kind must also be one that the balance
  // commands serve.
  const Case cases[] = {{"prepayments", "loans-to-group"}, {"prepayments", "Prepayments"}, {"debtors", "prepayments"},
                        {"debtors", "debtors"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.kind);
    BalanceWindow window(c.window);
    window.write_engagement();
    EXPECT_EQ(refusal(call("balance_load", kind_args(c.kind))), other_paper_type_message);
    EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper(), c.kind))), other_paper_type_message);
    EXPECT_FALSE(fs::exists(window.paper));
  }
}

TEST(BalanceStore, SavesOnlyIntoTheEngagementItNames) {
  BalanceWindow window;
  // No engagement.json: its read failure, and nothing written.
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper()))), file_not_opened_message);
  EXPECT_FALSE(fs::exists(window.paper));

  // Readable JSON that lacks most of the fields: the file now opens, so the refusal moves from the
  // read failure to the invalid-engagement sentence.
  write_text(window.folder / "engagement.json", R"({"clientName":"Acme Trading"})");
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper()))), balance_engagement_invalid_message);

  // The folder of 2025-02-27 holding the engagement of 2025-02-28.
  const fs::path other = papers::engagement_folder(window.home.papers(), "Acme Trading", "2025-02-27").value();
  write_text(other / "engagement.json", engagement_text("2025-02-28"));
  std::string paper = balance_paper();
  // Paper, arguments and folder now agree on 2025-02-27, which leaves the engagement document as
  // the only mismatch.
  paper.replace(paper.find("2025-02-28"), 10, "2025-02-27");
  EXPECT_EQ(refusal(call("balance_save", save_args(paper, "prepayments", "2025-02-27"))),
            balance_identity_differs_message);
  EXPECT_FALSE(fs::exists(other / "balance-prepayments-paper.json"));
}

TEST(BalanceStore, SavesUpToSixtyFourMebibytesEncoded) {
  BalanceWindow window;
  window.write_engagement();
  // The size of the file as it is written, with an empty scope. Each "x" adds one byte, so with a
  // limit of 100 and a base of 40, 61 of them make 101 bytes, which is refused, and 60 make
  // exactly 100, which is accepted.
  const std::size_t base = write_json_indented(parse(balance_paper())).value().size();
  const std::string over = balance_paper(std::string(balance_paper_size_limit - base + 1, 'x'));
  EXPECT_EQ(refusal(call("balance_save", save_args(over))), paper_too_large_message);
  // No lock file either: the size is refused before the paper's lock is taken.
  EXPECT_FALSE(fs::exists(window.folder / "balance-prepayments-paper.json.lock"));
  EXPECT_FALSE(fs::exists(window.paper));

  const std::string exact = balance_paper(std::string(balance_paper_size_limit - base, 'x'));
  const Answer saved = call("balance_save", save_args(exact));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 200);
  EXPECT_EQ(fs::file_size(window.paper), balance_paper_size_limit);
}

TEST(BalanceContext, NamesTheLaunchEngagement) {
  BalanceWindow window;
  // With neither arguments nor launch values the answer is still a success, with three nulls.
  const Answer none = call("balance_context", "{}");
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(parse(none.json), parse(R"({"client":null,"yearEnd":null,"engagement":null})"));
  // A null year counts as not given, and the launch year it falls back to is not set yet.
  const Answer half = call("balance_context", R"({"client":"Acme Trading","year":null})");
  EXPECT_EQ(parse(half.json), parse(R"({"client":"Acme Trading","yearEnd":null,"engagement":null})"));

  // From here on the empty arguments are filled from these two variables.
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme Trading");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  // Client and year are now known but no engagement.json exists, which gives a null engagement and
  // not a refusal.
  const Answer missing = call("balance_context", "{}");
  EXPECT_EQ(parse(missing.json), parse(R"({"client":"Acme Trading","yearEnd":"2025-02-28","engagement":null})"));
  window.write_engagement();
  const Answer found = call("balance_context", "{}");
  ASSERT_TRUE(found.ok) << found.json;
  EXPECT_EQ(parse(found.json), parse(R"({"client":"Acme Trading","yearEnd":"2025-02-28","engagement":)" +
                                     engagement_text() + "}"));

  // The argument wins over the valid launch year, and its one-digit month is refused when the
  // folder is resolved, before any file is read.
  EXPECT_EQ(refusal(call("balance_context", R"({"client":"Acme Trading","year":"2025-2-28"})")), year_end_message);
  // The document in the 2025-02-28 folder now names another year end.
  window.write_engagement("2025-02-27");
  EXPECT_EQ(refusal(call("balance_context", "{}")), context_identity_message);
  // A file that cannot be parsed is reported and must be left exactly as it was.
  write_text(window.folder / "engagement.json", "{damaged");
  EXPECT_EQ(refusal(call("balance_context", "{}")), context_unreadable_message);
  EXPECT_EQ(read_text(window.folder / "engagement.json"), "{damaged");
}

// ---- Recovery: inspecting the backup and restoring it ------------------------------------

std::string restore_args(const Answer& inspection) {
  // The tokens are written back from their parsed values, so a null currentToken, as given for a
  // missing paper, stays null in the restore call.
  const json::Value value = parse(inspection.json);
  return R"({"kind":"prepayments","client":"Acme Trading","year":"2025-02-28","currentToken":)" +
         json::to_compact_text(*value.find("currentToken")).value() + R"(,"backupToken":)" +
         json::to_compact_text(*value.find("backupToken")).value() + "}";
}

// The recovery files beside the paper.
std::vector<fs::path> recovery_files(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The prefix runs on to "recovery-", so the paper itself and its .bak and .lock files are not
    // counted.
    if (entry.path().filename().string().starts_with("balance-prepayments-paper.json.recovery-")) {
      out.push_back(entry.path());
    }
  }
  return out;
}

// A window whose paper was saved twice: "first" is the backup, "second" current.
struct SavedTwice : BalanceWindow {
  std::string first_bytes;
  std::string second_bytes;
  SavedTwice() {
    write_engagement();
    // The order matters: the first save sends a null token and leaves no backup, and the second
    // sends the token of the first bytes, which then become the .bak file.
    first_bytes = save("first", std::nullopt);
    second_bytes = save("second", first_bytes);
  }
  // The paper of that scope saved over `previous` (none: the first save); the bytes then on disk.
  std::string save(std::string_view scope, const std::optional<std::string>& previous) const {
    std::string args = save_args(balance_paper(scope));
    // rfind takes the token's null, the last field of the arguments, whatever the paper before it
    // contains.
    if (previous) args.replace(args.rfind("null"), 4, json_text(core::source_sha256_hex(*previous).value()));
    const Answer saved = call("balance_save", args);
    EXPECT_TRUE(saved.ok) << saved.json;
    // Returned so that the next save can derive its token from what is really on disk.
    return read_text(paper).value();
  }
  // EXPECT is used because ASSERT cannot return from a function with a result; callers check `ok`
  // themselves before they parse the answer.
  Answer inspect() const {
    const Answer inspection = call("balance_recovery", kind_args("prepayments"));
    EXPECT_TRUE(inspection.ok) << inspection.json;
    return inspection;
  }
  fs::path backup() const { return folder / "balance-prepayments-paper.json.bak"; }
  // Nothing written: the paper and its backup as given, and no recovery file.
  void expect_unchanged(const std::string& paper_bytes, const std::string& backup_bytes) const {
    EXPECT_EQ(read_text(paper), paper_bytes);
    EXPECT_EQ(read_text(backup()), backup_bytes);
    EXPECT_TRUE(recovery_files(folder).empty());
  }
};

TEST(BalanceRecovery, APaperSavedOnceHasNoBackup) {
  BalanceWindow window;
  window.write_engagement();
  EXPECT_EQ(refusal(call("balance_recovery", kind_args("prepayments"))), "No valid backup is available.");
  // A first save has no earlier file to set aside, so recovery is refused after it just as it was
  // before.
  ASSERT_TRUE(call("balance_save", save_args(balance_paper("first"))).ok);
  EXPECT_EQ(refusal(call("balance_recovery", kind_args("prepayments"))), "No valid backup is available.");
}

TEST(BalanceRecovery, InspectionNamesTheBackupAndBothTokensAndRestoreKeepsTheCurrentBytes) {
  SavedTwice window;
  const Answer inspection = window.inspect();
  ASSERT_TRUE(inspection.ok);
  const std::string backup_token = core::source_sha256_hex(window.first_bytes).value();
  // The answer offers the older version's paper, with one token for each of the two files.
  EXPECT_EQ(parse(inspection.json),
            parse(R"({"paper":)" + balance_paper("first") + R"(,"backupToken":)" + json_text(backup_token) +
                  R"(,"currentToken":)" + json_text(core::source_sha256_hex(window.second_bytes).value()) + "}"));

  const Answer restored = call("balance_restore", restore_args(inspection));
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(parse(restored.json),
            parse(R"({"paper":)" + balance_paper("first") + R"(,"token":)" + json_text(backup_token) + "}"));
  // Paper and backup both hold the first version afterwards: the restore leaves the backup in
  // place.
  EXPECT_EQ(read_text(window.paper), window.first_bytes);
  EXPECT_EQ(read_text(window.backup()), window.first_bytes);
  const auto kept = recovery_files(window.folder);
  ASSERT_EQ(kept.size(), 1U);
  // The second version now lives only in the recovery file, so its bytes must match exactly.
  EXPECT_EQ(read_text(kept[0]), window.second_bytes);
}

TEST(BalanceRecovery, ADamagedCurrentFileIsKeptByteForByteThenReplaced) {
  SavedTwice window;
  // The byte \xff is never valid UTF-8, so this file can be kept only by treating it as raw bytes,
  // not as text or JSON.
  const std::string damaged = "{damaged \xff paper";
  write_text(window.paper, damaged);
  EXPECT_EQ(refusal(call("balance_load", kind_args("prepayments"))),
            "Unreadable saved paper retained. Inspect its .bak file before recovery.");
  const Answer inspection = window.inspect();
  ASSERT_TRUE(inspection.ok);
  // A damaged paper still gets a token, taken over its raw bytes, and so the restore can name the
  // exact file it replaces.
  EXPECT_EQ(*parse(inspection.json).find("currentToken"), json::Value(core::source_sha256_hex(damaged).value()));

  const Answer restored = call("balance_restore", restore_args(inspection));
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(read_text(window.paper), window.first_bytes);
  const auto kept = recovery_files(window.folder);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(read_text(kept[0]), damaged);
  // Eight date digits, T, six time digits, a dot and nine digits for the fraction of a second.
  EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                               std::regex(R"(balance-prepayments-paper\.json\.recovery-\d{8}T\d{6}\.\d{9})")))
      << kept[0];
  // The restored paper loads as the saved state.
  EXPECT_EQ(call("balance_load", kind_args("prepayments")).json, restored.json);
}

TEST(BalanceRecovery, ADeletedCurrentFileIsRestoredWithoutARecoveryFile) {
  SavedTwice window;
  // Only the backup is left, so the inspection gives a null currentToken instead of failing.
  fs::remove(window.paper);
  const Answer inspection = window.inspect();
  ASSERT_TRUE(inspection.ok);
  EXPECT_TRUE(parse(inspection.json).find("currentToken")->is_null());
  // A token sent for a file that is gone is refused.
  std::string stale = restore_args(inspection);
  // The first null is the currentToken. It becomes the token of the deleted bytes while the backup
  // token stays right, so the refusal can only come from the missing paper.
  stale.replace(stale.find("null"), 4, json_text(core::source_sha256_hex(window.second_bytes).value()));
  EXPECT_EQ(refusal(call("balance_restore", stale)), recovery_changed_message);
  EXPECT_FALSE(fs::exists(window.paper));

  const Answer restored = call("balance_restore", restore_args(inspection));
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(read_text(window.paper), window.first_bytes);
  // There were no current bytes to keep aside, so no recovery file may appear.
  EXPECT_TRUE(recovery_files(window.folder).empty());
}

TEST(BalanceRecovery, ASaveBetweenInspectionAndRestoreRefusesAndWritesNothing) {
  SavedTwice window;
  const Answer inspection = window.inspect();
  ASSERT_TRUE(inspection.ok);
  // Another window saves a third version: both files change.
  const std::string paper_now = window.save("third", window.second_bytes);
  // After this save the paper is "third" and the backup "second", so neither token from the
  // inspection matches any more.
  const std::string backup_now = read_text(window.backup()).value();

  EXPECT_EQ(refusal(call("balance_restore", restore_args(inspection))), recovery_changed_message);
  window.expect_unchanged(paper_now, backup_now);
}

TEST(BalanceRecovery, ABackupOfAnotherClientIsRefused) {
  SavedTwice window;
  std::string foreign = window.first_bytes;
  // Only the client name changes. The backup remains a well-formed paper, so what is refused is
  // its identity.
  foreign.replace(foreign.find("Acme Trading"), 12, "Beta Trading");
  write_text(window.backup(), foreign);
  const std::string identity = "Invalid balance paper identity or evidence. Existing files were retained.";
  EXPECT_EQ(refusal(call("balance_recovery", kind_args("prepayments"))), identity);
  // Built by hand because the refused inspection gives no tokens. Both tokens are correct here,
  // which shows that the identity is checked on restore too and not only on inspection.
  const std::string args = R"({"kind":"prepayments","client":"Acme Trading","year":"2025-02-28","currentToken":)" +
                           json_text(core::source_sha256_hex(window.second_bytes).value()) +
                           R"(,"backupToken":)" + json_text(core::source_sha256_hex(foreign).value()) + "}";
  EXPECT_EQ(refusal(call("balance_restore", args)), identity);
  window.expect_unchanged(window.second_bytes, foreign);
}

TEST(BalanceRecovery, RefusesAnotherWindowsKindAndAHeldPaperLock) {
  SavedTwice window;
  const Answer inspection = window.inspect();
  ASSERT_TRUE(inspection.ok);
  std::string other = restore_args(inspection);
  // The first "prepayments" is the kind argument; both tokens stay as inspected.
  other.replace(other.find("prepayments"), 11, "loans-to-group");
  EXPECT_EQ(refusal(call("balance_recovery", kind_args("loans-to-group"))), other_paper_type_message);
  EXPECT_EQ(refusal(call("balance_restore", other)), other_paper_type_message);
  EXPECT_EQ(refusal(call("balance_adopt_tb", kind_args("loans-to-group"))), other_paper_type_message);
  {
    // This is the paper's own lock, not the engagement's, and the restore must be refused while it
    // is held. The block releases it before the checks that follow.
    auto held = papers::acquire_document_lock(window.paper, platform::LockMode::Exclusive);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(refusal(call("balance_restore", restore_args(inspection))), papers::being_saved_message);
  }
  window.expect_unchanged(window.second_bytes, window.first_bytes);
  // With nothing retained for the engagement the adoption offers nothing.
  const Answer adopted = call("balance_adopt_tb", kind_args("prepayments"));
  // Having nothing to adopt is a success with an empty list, not a refusal.
  ASSERT_TRUE(adopted.ok) << adopted.json;
  EXPECT_EQ(adopted.json, "[]");
}

TEST(BalanceRecovery, TheRecoveryStampIsUtcToTheNanosecond) {
  using namespace std::chrono;
  const sys_days day = year{2025} / March / 1;
  // The cases cover a plain time, midnight with every digit padded by zeros, and the last
  // nanosecond of the day, which must not round up into 2 March. They need a system_clock that
  // counts in nanoseconds; a coarser one would drop the final digits in the cast.
  const struct {
    system_clock::duration since_midnight;
    const char* stamp;
  } cases[] = {
      {duration_cast<system_clock::duration>(hours(8) + minutes(15) + seconds(30) + nanoseconds(123456789)),
       "20250301T081530.123456789"},
      {system_clock::duration::zero(), "20250301T000000.000000000"},
      {duration_cast<system_clock::duration>(hours(23) + minutes(59) + seconds(59) + nanoseconds(999999999)),
       "20250301T235959.999999999"},
  };
  for (const auto& c : cases) {
    // The day counts from the clock's epoch in UTC, so adding the time since midnight gives the
    // same instant in every local time zone.
    const system_clock::time_point at = system_clock::time_point(day.time_since_epoch()) + c.since_midnight;
    EXPECT_EQ(recovery_stamp(at), c.stamp);
    // The file path is the paper's full name with ".recovery-" and the stamp appended, so it stays
    // in the paper's folder.
    EXPECT_EQ(recovery_file_path("/f/balance-prepayments-paper.json", at),
              fs::path(std::string("/f/balance-prepayments-paper.json.recovery-") + c.stamp));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

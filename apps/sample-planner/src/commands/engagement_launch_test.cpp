/*
 * Drives the planner's commands through the dispatcher to check two linked behaviours: opening the
 * launch client's engagement from its folder, and noticing when the launcher's current client
 * changes. An opening test sets up a scratch user, adopts a client, puts files in that client's
 * folder and sends open_launch_engagement, then compares the reply and the files left on disk. The
 * folder may hold the shared paper engagement.json, the planner's own audit-engagement.json and
 * the ledger interchange, and the tests fix which of them wins and what is kept. The watch tests
 * rewrite current-client.json and poll for a change. Adoption has to come first in both, since it
 * sets the client that the later commands work against.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/engagement_commands.hpp"
#include "commands/engagement_test_support.hpp"
#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/sample_planning/testing/tidy_packets.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace engagement_testing;
using platform::testing::read_text;
using platform::testing::write_text;

// The notice of a newly created engagement. Notices about the ledger follow it after a single
// space, so the tests below build their expected text from this one.
constexpr std::string_view created_notice = "Opened this client from the Ledvik folder.";

// The set-up program's paper for Acme Trading with the given members replaced.
std::string shared_paper(const std::map<std::string, std::string>& replaced = {}) {
  // A replacement given as empty text stands for a member that is left out, which is how the cases
  // below make a paper with no preparer or no materiality.
  return object_json({{"clientName", "\"Acme Trading\""},
                      {"yearEnd", "\"2025-02-28\""},
                      {"materiality", R"({"overall":"1000","performance":600,"clearlyTrivial":"50"})"},
                      {"preparer", R"({"fullName":"Ana Smit","initials":"AS"})"},
                      {"entityType", "\"company\""}},
                     replaced);
}

// The launch client Acme Trading, 2025-02-28, and its engagement folder.
struct LaunchedUser {
  // Has to stay declared before folder: members are initialised in declaration order, and folder
  // is built from user.engagements().
  ScratchUser user;
  // The folder's name is the client and the year end joined by hyphens, with the spaces in the
  // name turned into hyphens too. The created engagement takes the same text as its engagementId.
  fs::path folder = user.engagements() / "Acme-Trading-2025-02-28";
  LaunchedUser() { adopt("Acme Trading", "2025-02-28"); }
  // The texts go into the JSON unescaped, so a caller may pass a JSON escape such as a backslash
  // and a t, but a bare quote would break the request. A refused adoption is recorded as a failure
  // and the test carries on.
  static void adopt(std::string_view client, std::string_view year_end) {
    EXPECT_TRUE(send("adopt_launcher_client", R"({"clientName":")" + std::string(client) + R"(","yearEnd":")" +
                                                  std::string(year_end) + R"("})")
                    .ok);
  }
  [[nodiscard]] fs::path planner() const { return folder / "audit-engagement.json"; }
  [[nodiscard]] fs::path paper() const { return folder / "engagement.json"; }
  // Where an unlike copy of the shared paper found under the planner's name is moved. If this file
  // exists already, the opening stops and replaces nothing.
  [[nodiscard]] fs::path kept_copy() const { return folder / "audit-engagement.shared-clerk.json"; }
};

// Having nothing to open is an answer of null, not an error, whether the client is blank or its
// folder is empty.
TEST(LaunchEngagement, WithoutAClientAndYearEndThereIsNothingToOpen) {
  const ScratchUser user;
  // The third pair holds a backslash and a t, which the JSON reader turns into a tab. A name or
  // year end made of white space thus counts as missing, just like an empty one.
  for (const auto& [client, year_end] : {std::pair{"", ""}, std::pair{"Acme Trading", " "}, std::pair{"\\t", "2025-02-28"}}) {
    SCOPED_TRACE(client);
    LaunchedUser::adopt(client, year_end);
    EXPECT_EQ(send("open_launch_engagement").json, "null");
  }
  // Checked before the folder is made below: the blank openings must not have created the papers
  // root as a side effect.
  EXPECT_FALSE(fs::exists(user.papers()));
  // A client whose folder holds neither file.
  LaunchedUser::adopt("Acme Trading", "2025-02-28");
  fs::create_directories(user.engagements() / "Acme-Trading-2025-02-28");
  EXPECT_EQ(send("open_launch_engagement").json, "null");
}

// Runs a table of papers through the opening. A paper that can be used gives a reply and a saved
// file that agree; one that can't gives the exact error and no planner file.
TEST(LaunchEngagement, TheSharedClientPaperBecomesThePlannersEngagement) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> paper;
    std::string expected_error;  // empty: created
    std::map<std::string, std::string> details;  // member path to its compact JSON; "" absent
  };
  const std::string materiality = "AUDIT_ENGAGEMENT_SHARED_MATERIALITY_INVALID";
  // Amounts lose the rand sign, spaces and thousands commas but keep their decimals: "R 1 250
  // 000.00" becomes "1250000.00" and "1,250.50" becomes "1250.50". A decimal comma, as in "1 250
  // 000,00", is refused and not guessed at. The clearly trivial amount is optional, so "n/a", or
  // 700 against a performance of 600, just drops it, while "n/a" as the overall amount is an
  // error.
  const Case cases[] = {
      {"a plain paper", {}, "",
       {{"entityName", "\"Acme Trading\""}, {"engagementReference", "\"Acme-Trading-2025-02-28\""},
        {"preparer", "\"Ana Smit\""}, {"overallMateriality", "\"1000\""}, {"performanceMateriality", "\"600\""},
        {"clearlyTrivial", "\"50\""}, {"financialYearEnd", "\"2025-02-28\""}}},
      {"rand and spaces, a threshold above performance, initials only",
       {{"materiality", R"({"overall":"R 1 250 000.00","performance":"R600","clearlyTrivial":"700"})"},
        {"preparer", R"({"fullName":"  ","initials":" AS "})"}},
       "",
       {{"overallMateriality", "\"1250000.00\""}, {"performanceMateriality", "\"600\""}, {"clearlyTrivial", ""},
        {"preparer", "\"AS\""}}},
      {"a negative number loses its sign, no preparer",
       {{"materiality", R"({"overall":-5000,"performance":"1,250.50","clearlyTrivial":"n/a"})"}, {"preparer", ""}},
       "",
       {{"overallMateriality", "\"5000\""}, {"performanceMateriality", "\"1250.50\""}, {"clearlyTrivial", ""},
        {"preparer", "\"Not recorded\""}}},
      {"a decimal comma", {{"materiality", R"({"overall":"1 250 000,00","performance":"600"})"}},
       error_record(materiality,
                    R"(The shared client paper has a materiality amount that cannot be read: \"overall\" in \"materiality\".)"),
       {}},
      {"no performance", {{"materiality", R"({"overall":"1000"})"}},
       error_record(materiality,
                    R"(The shared client paper is missing a materiality amount: \"performance\" in \"materiality\".)"),
       {}},
      // The paper the README shows first: a client name and a year end only.
      {"no materiality", {{"materiality", ""}, {"preparer", ""}, {"entityType", ""}},
       error_record(materiality,
                    R"(The shared client paper is missing a materiality amount: \"overall\" in \"materiality\".)"),
       {}},
      {"n/a", {{"materiality", R"({"overall":"n/a","performance":"600"})"}},
       error_record(materiality,
                    R"(The shared client paper has a materiality amount that cannot be read: \"overall\" in \"materiality\".)"),
       {}},
      {"a year end with slashes", {{"yearEnd", "\"2025/02/28\""}},
       error_record("AUDIT_ENGAGEMENT_SHARED_YEAR_END_INVALID",
                    "The shared client paper needs a year end written YYYY-MM-DD."),
       {}},
      {"performance above overall", {{"materiality", R"({"overall":"100","performance":"600"})"}},
       issues_record({{"ENGAGEMENT_PERFORMANCE_ABOVE_OVERALL", "Performance materiality cannot exceed overall materiality.",
                       "details.performanceMateriality"}}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new user for each case, so that a planner file created by one case can't be opened by the
    // next.
    const LaunchedUser launched;
    const std::string paper = shared_paper(c.paper);
    write_text(launched.paper(), paper);
    const Answer opened = send("open_launch_engagement");
    // Stands before the branch on the expected error, so it covers refused papers as well as
    // accepted ones.
    EXPECT_EQ(read_text(launched.paper()), paper) << "the set-up program's paper is only read";
    if (!c.expected_error.empty()) {
      EXPECT_EQ(opened.json, c.expected_error);
      // A refusal must leave no half-made engagement, or the next opening would find a planner
      // file and not go back to the corrected paper.
      EXPECT_FALSE(fs::exists(launched.planner()));
      continue;
    }
    ASSERT_TRUE(opened.ok) << opened.json;
    EXPECT_EQ(opened.text("path"), launched.planner().string());
    EXPECT_EQ(opened.text("recoveryNotice"), created_notice);
    EXPECT_EQ(opened.at("recoveredFromBackup"), json::Value(false));
    EXPECT_EQ(opened.text("engagement.engagementId"), "Acme-Trading-2025-02-28");
    // The shared paper has no reviewer member, so the reviewer is null, unlike a missing preparer,
    // which becomes "Not recorded".
    EXPECT_TRUE(opened.at("engagement.details.reviewer").is_null());
    for (const auto& [member, expected] : c.details) {
      SCOPED_TRACE(member);
      const json::Value* value = opened.at("engagement.details").find(member);
      // A member that is absent and one that is null both become empty text, so an empty
      // expectation in the table accepts either.
      EXPECT_EQ(value != nullptr && !value->is_null() ? compact(*value) : std::string(), expected);
    }
    // Reads the saved file back with the engagement reader, as a correct reply alone would not
    // show that the file was written in a form that can be opened again.
    auto on_disk = sample_planning::engagement::read_engagement_from_text(read_text(launched.planner()));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->engagement_id, "Acme-Trading-2025-02-28");
  }
}

// Covers a shared paper lying under the planner's file name, where opening it as an engagement
// would be wrong and deleting it could lose work.
TEST(LaunchEngagement, ACopyOfThePaperUnderThePlannersNameIsRemovedOrKeptAside) {
  const std::string paper = shared_paper();
  // Differs from the paper in the preparer alone, so "Ana Smit" or "Ben" in the reply tells which
  // of the two files the engagement was made from.
  const std::string other = shared_paper({{"preparer", R"({"fullName":"Ben","initials":"B"})"}});
  {
    SCOPED_TRACE("identical: removed, then the planner's file is written");
    const LaunchedUser launched;
    write_text(launched.paper(), paper);
    write_text(launched.planner(), paper);
    const Answer opened = send("open_launch_engagement");
    ASSERT_TRUE(opened.ok) << opened.json;
    // An identical copy holds nothing that engagement.json lacks, so it is dropped without a kept
    // copy.
    EXPECT_FALSE(fs::exists(launched.kept_copy()));
    EXPECT_EQ(opened.text("engagement.details.preparer"), "Ana Smit");
  }
  {
    SCOPED_TRACE("different: moved aside; the engagement comes from engagement.json");
    const LaunchedUser launched;
    write_text(launched.paper(), paper);
    write_text(launched.planner(), other);
    const Answer opened = send("open_launch_engagement");
    ASSERT_TRUE(opened.ok) << opened.json;
    // The unlike copy survives byte for byte under its new name, while the engagement still comes
    // from engagement.json.
    EXPECT_EQ(read_text(launched.kept_copy()), other);
    EXPECT_EQ(opened.text("engagement.details.preparer"), "Ana Smit");
  }
  {
    SCOPED_TRACE("a copy already kept: nothing changes");
    const LaunchedUser launched;
    write_text(launched.paper(), paper);
    write_text(launched.planner(), other);
    // The place for the kept copy is taken, so moving the new one there would destroy "earlier".
    // The three reads below show that the refusal left all three files as they were.
    write_text(launched.kept_copy(), "earlier");
    EXPECT_EQ(send("open_launch_engagement").json,
              error_record("AUDIT_ENGAGEMENT_SHARED_COPY_HELD",
                           "A previous copy of the shared client paper is already kept beside the Planner work. "
                           "Nothing was replaced."));
    EXPECT_EQ(read_text(launched.planner()), other);
    EXPECT_EQ(read_text(launched.kept_copy()), "earlier");
    EXPECT_EQ(read_text(launched.paper()), paper);
  }
  {
    SCOPED_TRACE("only the copy: kept aside, and the save refuses a folder without engagement.json");
    const LaunchedUser launched;
    write_text(launched.planner(), paper);
    EXPECT_EQ(send("open_launch_engagement").json,
              error_record("AUDIT_ENGAGEMENT_ENGAGEMENT_CHANGED",
                           "This engagement is missing or unreadable. Reopen the client from Ledvik Audit."));
    // The move happens before the save is refused, so the paper's text now lies under the kept
    // name and the planner's name is free.
    EXPECT_EQ(read_text(launched.kept_copy()), paper);
    EXPECT_FALSE(fs::exists(launched.planner()));
  }
}

// Once the planner has its own file, later changes to the shared paper don't flow into it.
TEST(LaunchEngagement, ThePlannersOwnFileIsOpenedAsItStands) {
  const LaunchedUser launched;
  write_text(launched.paper(), shared_paper());
  ASSERT_TRUE(send("open_launch_engagement").ok);
  const std::string saved = read_text(launched.planner());
  // Both amounts become 9, a valid paper that would show up at once in the reply if the engagement
  // were made again from it.
  write_text(launched.paper(), shared_paper({{"materiality", R"({"overall":"9","performance":"9"})"}}));
  const Answer again = send("open_launch_engagement");
  ASSERT_TRUE(again.ok) << again.json;
  // The creation notice belongs to the first opening; a plain reopening has no notice.
  EXPECT_TRUE(again.at("recoveryNotice").is_null()) << again.json;
  EXPECT_EQ(again.text("engagement.details.overallMateriality"), "1000");
  EXPECT_EQ(read_text(launched.planner()), saved);
}

// The ledger beside the engagement is attached only to the engagement of
// this very launch client: letter case of the name aside, the year end exact.
TEST(LaunchEngagement, TheLedgerIsAttachedOnlyWhenTheEngagementIsTheLaunchClients) {
  const std::string mismatch =
      "The engagement identity does not match this launch folder, so its Ledger Tidy ledger was not attached "
      "automatically.";
  const LaunchedUser launched;
  write_text(launched.paper(), shared_paper());
  ASSERT_TRUE(send("open_launch_engagement").ok);

  LaunchedUser::adopt("ACME trading", "2025-02-28");
  write_text(launched.user.engagements() / "ACME-trading-2025-02-28" / "engagement.json", shared_paper());
  // The copied engagement still carries the name "Acme Trading", while the adopted client is "ACME
  // trading". The two differ in letter case alone, so no mismatch is reported.
  fs::copy_file(launched.planner(), launched.user.engagements() / "ACME-trading-2025-02-28" / "audit-engagement.json");
  const Answer other_case = send("open_launch_engagement");
  ASSERT_TRUE(other_case.ok) << other_case.json;
  EXPECT_TRUE(other_case.at("recoveryNotice").is_null()) << other_case.json;

  // The same day written without its leading zero. The year ends are compared as text, so
  // "2025-2-28" doesn't match the engagement's "2025-02-28".
  LaunchedUser::adopt("Acme Trading", "2025-2-28");
  const fs::path short_date = launched.user.engagements() / "Acme-Trading-2025-2-28";
  write_text(short_date / "engagement.json", shared_paper());
  fs::copy_file(launched.planner(), short_date / "audit-engagement.json");
  const Answer moved = send("open_launch_engagement");
  ASSERT_TRUE(moved.ok) << moved.json;
  // The engagement still opens, and the mismatch is a notice on it. There is no interchange in
  // this folder, so the notice comes from comparing the identities and not from reading a ledger.
  EXPECT_EQ(moved.text("recoveryNotice"), mismatch);
}

namespace packets = sample_planning::testing::tidy_packets;

// The ledger tidy's interchange of `postings` (account code, amount) as it writes it.
std::string interchange_bytes(const std::vector<std::pair<std::string, std::int64_t>>& postings) {
  std::vector<core::interchange::GeneralLedgerRecord> records;
  std::set<std::string> accounts;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    // Rows are numbered from 2, so the first posting is row 2 and the third is row 4; the
    // description set below repeats the number.
    core::interchange::GeneralLedgerRecord record = packets::posting(static_cast<std::uint32_t>(i + 2), postings[i].second);
    record.account_code = postings[i].first;
    record.account_name = "Account " + postings[i].first;
    record.description = "Posting " + std::to_string(i + 2);
    accounts.insert(postings[i].first);
    records.push_back(std::move(record));
  }
  core::interchange::InterchangeFile file = packets::packet(core::interchange::version_plain, std::move(records));
  // The summary has to agree with the records' own account codes, which replaced the helper's. The
  // set drops repeats: codes 1000, 1000 and 4000 give 2.
  file.summary.accounts = accounts.size();
  auto bytes = core::interchange::write_interchange_packet(file);
  EXPECT_TRUE(bytes.has_value());
  // Falls back to empty text so that a failed write is reported by the expectation above and not
  // followed by reading an absent value.
  return bytes ? *bytes : std::string();
}

// Balanced: 150 - 20 - 130 = 0. Three postings over two distinct accounts are the counts that the
// imported notice below states, so the two must be changed together.
const std::vector<std::pair<std::string, std::int64_t>> three_postings{{"1000", 150}, {"1000", -20}, {"4000", -130}};
constexpr std::string_view imported_notice =
    "Ledger Tidy interchange automatically imported: 3 postings across 2 accounts.";

// Opens the same client three times: with a new interchange, with the same one, and with a
// different one. The first attaches the ledger, and the later two leave it alone and differ in
// their notice.
TEST(LaunchEngagement, TheLedgerTidysInterchangeIsAttachedOnceAndNeverReplaced) {
  const LaunchedUser launched;
  write_text(launched.paper(), shared_paper());
  const fs::path interchange = launched.folder / "cleaned-gl.interchange.json";
  write_text(interchange, interchange_bytes(three_postings));

  const Answer created = send("open_launch_engagement");
  ASSERT_TRUE(created.ok) << created.json;
  EXPECT_EQ(created.text("recoveryNotice"), std::string(created_notice) + " " + std::string(imported_notice));
  // Kept for the last check, which compares the ledger after the third opening with this one.
  const json::Value ledger = created.at("engagement.ledger");
  ASSERT_TRUE(ledger.is_object()) << created.json;
  EXPECT_EQ(created.text("engagement.ledger.sourceFileName"), "cleaned-gl.interchange.json");
  EXPECT_TRUE(fs::is_regular_file(launched.folder / created.text("engagement.ledger.sidecarFileName")));
  EXPECT_EQ(read_text(interchange), interchange_bytes(three_postings)) << "the interchange is only read";

  const Answer reopened = send("open_launch_engagement");
  EXPECT_EQ(reopened.text("recoveryNotice"),
            "The saved Ledger Tidy interchange is already linked to this engagement. The existing accepted import was "
            "retained, not reimported. To reread it explicitly, use Replace GL in General ledger and reconcile "
            "affected unfinished sections again. Finalised evidence remains preserved.")
      << reopened.json;

  // Also balanced, 150 - 150 = 0, and a valid interchange, so the notice is about its being
  // different and not about its being unreadable.
  write_text(interchange, interchange_bytes({{"1000", 150}, {"1000", -150}}));
  const Answer other = send("open_launch_engagement");
  EXPECT_EQ(other.text("recoveryNotice"),
            "A different Ledger Tidy interchange is beside this engagement. The existing ledger was kept; review and "
            "replace it from the General ledger section if appropriate.")
      << other.json;
  // Compares the whole ledger member, so a changed row count, source or sidecar name would show
  // here as well.
  EXPECT_EQ(compact(other.at("engagement.ledger")), compact(ledger));
}

// A problem with the interchange must not stop the client from opening: the reply stays ok, the
// ledger stays null, and the reason is added to the notice.
TEST(LaunchEngagement, AnInterchangeThatIsNoRegularFileIsANoticeOnTheOpenedEngagement) {
  struct Case {
    const char* name;
    // Puts the case's object at the interchange's path. The second path lies outside the client's
    // folder and serves as the target of the link.
    std::function<void(const fs::path& interchange, const fs::path& elsewhere)> place;
    std::optional<std::string> notice;  // after the creation's
  };
  const Case cases[] = {
      {"none", [](const fs::path&, const fs::path&) {}, std::nullopt},
      {"a link",
       [](const fs::path& interchange, const fs::path& elsewhere) {
         // The target is a valid interchange that would import if it lay in the folder itself, so
         // being a link is the one reason left for refusing it.
         write_text(elsewhere, interchange_bytes(three_postings));
         fs::create_symlink(elsewhere, interchange);
       },
       "The Ledger Tidy interchange beside this engagement is not a regular local file, so it was not imported "
       "automatically."},
      {"a folder", [](const fs::path& interchange, const fs::path&) { fs::create_directories(interchange); },
       "A Ledger Tidy interchange is beside this engagement but could not be read. Review the General ledger section "
       "before importing it."},
      {"not an interchange", [](const fs::path& interchange, const fs::path&) { write_text(interchange, "{}"); },
       "A Ledger Tidy interchange is beside this engagement but could not be validated. Review the General ledger "
       "section before importing it."},
      {"a packet without postings",
       [](const fs::path& interchange, const fs::path&) { write_text(interchange, interchange_bytes({})); },
       "A Ledger Tidy interchange is beside this engagement but its postings could not be imported. Review the "
       "General ledger section before retrying."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LaunchedUser launched;
    write_text(launched.paper(), shared_paper());
    c.place(launched.folder / "cleaned-gl.interchange.json", launched.user.path() / "elsewhere.json");
    const Answer opened = send("open_launch_engagement");
    ASSERT_TRUE(opened.ok) << opened.json;
    // With no interchange the creation notice stands alone, without a trailing space.
    EXPECT_EQ(opened.text("recoveryNotice"), std::string(created_notice) + (c.notice ? " " + *c.notice : ""));
    EXPECT_TRUE(opened.at("engagement.ledger").is_null());
  }
}

// Damages the saved engagement and opens it with an interchange beside it, so that restoring and
// importing happen in one opening and their notices have to be put in order.
TEST(LaunchEngagement, ARestoredEngagementKeepsItsRecoveryNoticeFirst) {
  const LaunchedUser launched;
  write_text(launched.paper(), shared_paper());
  const Answer created = send("open_launch_engagement");
  ASSERT_TRUE(created.ok) << created.json;
  // The opening wrote the file once; saving over it is what leaves a prior valid backup. The
  // assertion after it stops the test if there is none, since the restoration below depends on it.
  const Answer saved = send("save_audit_engagement", R"({"engagement":)" + compact(created.at("engagement")) +
                                                         R"(,"currentPath":")" + launched.planner().string() +
                                                         R"(","suggestedName":null})");
  ASSERT_EQ(saved.at("priorValidBackupWritten"), json::Value(true)) << saved.json;
  // JSON cut off after its first member, so the active file can't be read and the backup is used.
  write_text(launched.planner(), "{\"schemaVersion\":4,");
  // Placed after the save, so the backup has no ledger and the one in the reply must have been
  // imported after the restoration.
  write_text(launched.folder / "cleaned-gl.interchange.json", interchange_bytes(three_postings));
  const Answer restored = send("open_launch_engagement");
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(restored.at("recoveredFromBackup"), json::Value(true));
  EXPECT_EQ(restored.text("recoveryNotice"),
            "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
            "'audit-engagement.json.corrupt'. " + std::string(imported_notice));
  EXPECT_TRUE(restored.at("engagement.ledger").is_object());
}

TEST(LaunchEngagement, APapersRootThatCannotBeResolvedFailsTheOpeningWithTheResolversText) {
  const LaunchedUser launched;
  // Comes after the client is adopted. With the variable gone, the papers root is looked for in
  // the setting file written next, whose single brace is not whole JSON.
  const platform::testing::ScopedVariable no_root("LEDVIK_PAPERS_ROOT", std::nullopt);
  write_text(launched.user.path() / "local" / "Ledvik" / "Shared" / "papers-root.json", "{");
  EXPECT_EQ(send("open_launch_engagement").json,
            error_record("AUDIT_LEDVIK_FOLDER_UNAVAILABLE",
                         "The Ledvik folder setting is damaged and its backup cannot be read. Choose the existing "
                         "Ledvik folder again."));
}

// An exception in a worker comes back as an error value, which the command's own worker entry
// turns into its answer. The exception's text, "disk vanished", does not reach the user.
TEST(LaunchEngagement, AStoppedOpeningIsAFailedStepThatChangedNothing) {
  auto stopped = run_worker([]() -> int { throw std::runtime_error("disk vanished"); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(worker_stopped_answer(planner_command("open_launch_engagement").worker, stopped.error()).error(),
            CommandError("AUDIT_LAUNCH_ENGAGEMENT_FAILED", "The launch engagement could not be opened."));
}

// ---- The launcher's client ----------------------------------------------------------

class CurrentClientFile {
 public:
  explicit CurrentClientFile(fs::path root) : file_(root / "current-client.json") {}
  // Written with a last-write time of its own, so that every write is a change.
  void write(const std::string& text) {
    write_text(file_, text);
    // Set after the write, which would otherwise put the current time on the file. Whole seconds
    // are added, 1 for the first write and 2 for the second, so two quick writes can't share a
    // time on a file system with coarse stamps.
    fs::last_write_time(file_, fs::file_time_type(std::chrono::seconds(1'700'000'000 + ++writes_)));
  }
  void names(std::string_view client, std::string_view year_end = "2025-02-28") {
    write(R"({"clientName":")" + std::string(client) + R"(","yearEnd":")" + std::string(year_end) + R"("})");
  }
  [[nodiscard]] const fs::path& path() const { return file_; }

 private:
  fs::path file_;
  // Counts for this object alone. A second object on the same path would start again from the same
  // times and could make a real change look like none.
  int writes_ = 0;
};

using Poll = std::optional<papers::ClientPair>;

// Runs one watch through a series of changes to the file, with one poll after each.
TEST(LauncherClient, EachNewCurrentClientIsReportedOnce) {
  const ScratchUser user;
  fs::create_directories(user.papers());
  LaunchedUser::adopt("Acme Trading", "2025-02-28");
  // The lambda holds user by reference, so user has to outlive the watch.
  papers::LauncherClientWatch watch([&] { return std::optional<fs::path>(user.papers()); },
                                    papers::decode_current_client);
  CurrentClientFile file(user.papers());
  const papers::ClientPair beta{"Beta", "2025-02-28"};
  struct Step {
    const char* name;
    std::function<void()> change;
    Poll reply;
  };
  // The order matters, as each step starts from the state the last one left. Beta is reported
  // three times, each time after another client was named in between, but not when it is merely
  // rewritten. An empty year end, a repeated key and a deleted file report nothing, and both the
  // object and the two-text array are accepted forms.
  const Step steps[] = {
      {"no file yet", [] {}, std::nullopt},
      {"the launch client", [&] { file.names("Acme Trading"); }, std::nullopt},
      {"B", [&] { file.names("Beta"); }, beta},
      {"B unchanged", [] {}, std::nullopt},
      {"B rewritten", [&] { file.names("Beta"); }, std::nullopt},
      {"back to A settles it", [&] { file.names("Acme Trading"); }, std::nullopt},
      {"B again", [&] { file.names("Beta"); }, beta},
      {"an empty year end", [&] { file.names("Gamma", ""); }, std::nullopt},
      {"the two-text array", [&] { file.write(R"(["Gamma","2026-06-30"])"); }, papers::ClientPair{"Gamma", "2026-06-30"}},
      {"a repeated key", [&] { file.write(R"({"clientName":"Delta","clientName":"Eta","yearEnd":"2025-02-28"})"); },
       std::nullopt},
      {"deleted", [&] { fs::remove(file.path()); }, std::nullopt},
      {"written again", [&] { file.names("Beta"); }, beta},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // One poll per step: a poll also settles what it reports, so a second call here would give a
    // different answer.
    EXPECT_EQ(watch.changed(), step.reply);
  }
}

TEST(LauncherClient, AnUnchangedFileIsNotReadAgain) {
  const ScratchUser user;
  LaunchedUser::adopt("Acme Trading", "2025-02-28");
  papers::LauncherClientWatch watch([&] { return std::optional<fs::path>(user.papers()); },
                                    papers::decode_current_client);
  CurrentClientFile file(user.papers());
  file.names("Beta");
  EXPECT_EQ(watch.changed(), (papers::ClientPair{"Beta", "2025-02-28"}));
  // Other bytes of the same size under the same last-write time.
  const fs::file_time_type stamp = fs::last_write_time(file.path());
  // "Zeta" has as many letters as "Beta", so the size stays the same, and the next line puts the
  // old time back. Had the poll read the file again, it would have reported Zeta.
  write_text(file.path(), R"({"clientName":"Zeta","yearEnd":"2025-02-28"})");
  fs::last_write_time(file.path(), stamp);
  EXPECT_EQ(watch.changed(), std::nullopt);
}

// The planner's own watch through the dispatcher, in a process where it has not been polled.
TEST(LauncherClient, AClientAdoptedBeforeAnyPollIsTheBaselineAndIsTrimmed) {
  in_fresh_process([] {
    const ScratchUser user;
    CurrentClientFile file(user.papers());
    // Both texts have white space around them, the year end a JSON tab. If they were kept
    // untrimmed, the file's plain "Beta" would look like another client and the next poll would
    // report it.
    EXPECT_EQ(send("adopt_launcher_client", R"({"clientName":" Beta ","yearEnd":" 2025-06-30\t"})").json, "null");
    file.names("Beta", "2025-06-30");
    EXPECT_EQ(send("launcher_client_changed").json, "null");
    file.names("Gamma", "2025-06-30");
    EXPECT_EQ(send("launcher_client_changed").json, R"({"clientName":"Gamma","yearEnd":"2025-06-30"})");
    EXPECT_EQ(send("launcher_client_changed").json, "null");
    // Adopting the reported client settles it.
    EXPECT_EQ(send("adopt_launcher_client", R"({"clientName":"Gamma","yearEnd":"2025-06-30"})").json, "null");
    // Gives the file a new last-write time with the same client, so the null below comes from
    // comparing clients and not from skipping an unchanged file.
    file.names("Gamma", "2025-06-30");
    EXPECT_EQ(send("launcher_client_changed").json, "null");
    // Adoption also moves the launch target, so Gamma has replaced Beta as the client to open.
    EXPECT_EQ(send("planner_launch_target").json, R"({"clientName":"Gamma","yearEnd":"2025-06-30"})");
  });
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner

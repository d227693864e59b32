/*
 * Sends the engagement open and save commands and checks their JSON answers, the files they leave
 * on disk and what they asked of the file dialogs. Each test starts with its own ScratchUser, then
 * sets or clears the launch client, because that client belongs to the process and would otherwise
 * carry over from an earlier test. A test that may reach a dialog builds ScriptedDialogs before
 * sending the command; the dialog takes its answer from the script and logs its request, which the
 * test reads back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/engagement_commands.hpp"
#include "commands/engagement_test_support.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace engagement_testing;
using platform::testing::ScopedVariable;
using platform::testing::read_text;
using platform::testing::write_text;

// These two fields are enough for a file to count as a shared client paper, which the commands
// tell by its content as well as its name.
constexpr std::string_view shared_paper = R"({"clientName":"Acme Trading","yearEnd":"2025-02-28"})";
// Compared as the whole answer, so a change in the code or in the wording fails both the open and
// the save test.
const std::string shared_client_file =
    error_record("AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE",
                 "That file is the shared client paper \xE2\x80\x94 the name, year end and materiality. The Sample "
                 "Planner keeps its own work in audit-engagement.json in the same folder. Open or create that file, "
                 "then import cleaned-gl.interchange.json.");

// Dialog answers in order, and the requests the dialogs were asked.
class ScriptedDialogs {
 public:
  ScriptedDialogs(const fs::path& folder, const std::string& answers)
      : script_(folder / "dialogs.json"), variable_("LEDVIK_DIALOG_SCRIPT", script_.string()) {
    write_text(script_, answers);
  }
  [[nodiscard]] std::vector<json::Value> requests() const {
    std::vector<json::Value> lines;
    const std::string log = read_text(script_.string() + ".log");
    // Each pass takes one line as one request. With the log "{}\n", the newline is at 2 and the
    // next start is 3, the log's size, so the final newline adds no empty entry. A last line
    // without a newline is read too, since substr cuts the oversized count at the end.
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find('\n', at);
      auto line = json::read_strict_json_value(log.substr(at, end - at));
      // A malformed line fails the test without stopping it, and is left out of the result, so the
      // count of requests falls short as well.
      EXPECT_TRUE(line.has_value());
      if (line) lines.push_back(std::move(line).value());
      at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
  }

 private:
  // Must stay declared before variable_, whose initialiser reads it; members are initialised in
  // the order of declaration.
  fs::path script_;
  ScopedVariable variable_;
};

// No launch client, whatever an earlier test of this process adopted.
void without_launch_client() { EXPECT_TRUE(send("adopt_launcher_client", R"({"clientName":"","yearEnd":""})").ok); }

// Both current_path and suggested go in as raw JSON, so a caller passes null as the word and a
// string with its own quotes.
std::string save_args(const json::Value& engagement, const std::string& current_path, const std::string& suggested) {
  return R"({"engagement":)" + compact(engagement) + R"(,"currentPath":)" + current_path + R"(,"suggestedName":)" +
         suggested + "}";
}

// Adds quotes but escapes nothing, so the path must hold no quote, backslash or control character.
std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(EngagementFiles, TheOpenDialogStartsInTheEngagementsFolderAndRefusesWhatIsNoEngagement) {
  const ScratchUser user;
  without_launch_client();
  const fs::path work = user.path() / "work";
  const fs::path planner = work / "audit-engagement.json";
  write_text(work / "engagement.json", std::string(shared_paper));
  fs::create_directories(work);
  const Answer saved = send("save_audit_engagement", save_args(created_engagement(), quoted(planner), "null"));
  ASSERT_TRUE(saved.ok) << saved.json;

  // A picked item that is no local path (a relative path, a URI) is refused.
  const ScriptedDialogs dialogs(user.path(), R"([null,"engagements/audit-engagement.json","file://)" +
                                                 planner.string() + R"(",")" +
                                                 (work / "engagement.json").string() + R"(",")" + planner.string() +
                                                 R"("])");
  // The first scripted answer, null, is a cancelled dialog: the command succeeds with null and
  // reports no error.
  EXPECT_EQ(send("open_audit_engagement").json, "null");
  // Takes the second and third answers, the relative path and the file URI, which get the same
  // refusal.
  for (int not_local = 0; not_local < 2; ++not_local) {
    EXPECT_EQ(send("open_audit_engagement").json,
              error_record("AUDIT_ENGAGEMENT_OPEN_PATH_INVALID", "The selected engagement path is invalid."));
  }
  EXPECT_EQ(send("open_audit_engagement").json, shared_client_file);
  const Answer opened = send("open_audit_engagement");
  ASSERT_TRUE(opened.ok) << opened.json;
  // The start and the end are compared separately, leaving out the long engagement body between
  // them.
  EXPECT_TRUE(opened.json.starts_with(R"({"path":")" + planner.string() + R"(","engagement":{)")) << opened.json;
  EXPECT_TRUE(opened.json.ends_with(R"(,"recoveryNotice":null,"recoveredFromBackup":false,"corruptEvidenceFileName":null})"))
      << opened.json;
  EXPECT_EQ(opened.text("engagement.engagementId"), "eng-1");

  const std::vector<json::Value> requests = dialogs.requests();
  // One cancelled, two not local, one shared paper and one opened make five. The count is asserted
  // because the checks below would pass unnoticed on an empty list.
  ASSERT_EQ(requests.size(), 5u);
  for (const json::Value& request : requests) {
    EXPECT_EQ(*request.find("kind")->as_text(), "open");
    EXPECT_EQ(*request.find("title")->as_text(), "Open Sample Planner engagement");
    EXPECT_EQ(compact(*request.find("filters")), R"([{"extensions":["json"],"name":"Sample Planner engagement"}])");
    // The files lie in the work folder, yet even the dialogs after a save there start in the
    // engagements folder.
    EXPECT_EQ(*request.find("defaultPath")->as_text(), user.engagements().string());
  }
}

TEST(EngagementFiles, AnOpenRestoresADamagedFileFromItsBackup) {
  const ScratchUser user;
  without_launch_client();
  const fs::path planner = user.path() / "work" / "audit-engagement.json";
  fs::create_directories(planner.parent_path());
  const json::Value engagement = created_engagement();
  ASSERT_TRUE(send("save_audit_engagement", save_args(engagement, quoted(planner), "null")).ok);
  // The first save finds no earlier file to keep. This second one copies the valid file aside,
  // giving the later open something to restore.
  const Answer again = send("save_audit_engagement", save_args(engagement, quoted(planner), "null"));
  ASSERT_TRUE(again.ok) << again.json;
  write_text(planner, "{\"schemaVersion\":");  // damaged after the backup was kept

  const ScriptedDialogs dialogs(user.path(), "[" + quoted(planner) + "]");
  const Answer opened = send("open_audit_engagement");
  ASSERT_TRUE(opened.ok) << opened.json;
  EXPECT_EQ(opened.at("recoveredFromBackup"), json::Value(true));
  EXPECT_EQ(opened.text("corruptEvidenceFileName"), "audit-engagement.json.corrupt");
  EXPECT_EQ(opened.text("recoveryNotice"),
            "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
            "'audit-engagement.json.corrupt'.");
  // The damaged bytes are kept unchanged under the new name, not discarded by the restore.
  EXPECT_EQ(read_text(planner.string() + ".corrupt"), "{\"schemaVersion\":");
}

TEST(EngagementFiles, ASaveWritesThePlannersFileBesideTheSetUpProgramsAndKeepsTheLastValidCopy) {
  const ScratchUser user;
  without_launch_client();
  const fs::path work = user.path() / "work";
  write_text(work / "engagement.json", std::string(shared_paper));
  const json::Value engagement = created_engagement();

  // The current path names the shared paper, so the save goes to audit-engagement.json in the same
  // folder and leaves the paper as it was.
  const Answer first = send("save_audit_engagement", save_args(engagement, quoted(work / "engagement.json"), "null"));
  EXPECT_EQ(first.json, R"({"path":")" + (work / "audit-engagement.json").string() +
                            R"(","priorValidBackupWritten":false,"corruptActivePreservedAs":null})");
  EXPECT_EQ(read_text(work / "engagement.json"), shared_paper);
  // The planner's own file now exists and is valid, so this save reports a backup where the first
  // reported none.
  const Answer second = send("save_audit_engagement", save_args(engagement, quoted(work / "audit-engagement.json"), "null"));
  EXPECT_EQ(second.at("priorValidBackupWritten"), json::Value(true)) << second.json;
  EXPECT_TRUE(fs::is_regular_file(work / "audit-engagement.json.bak"));

  // Only the exact name is the set-up program's.
  const Answer other_case = send("save_audit_engagement", save_args(engagement, quoted(work / "Engagement.json"), "null"));
  // The capital E makes it an ordinary name, used as given with no redirection. This relies on a
  // file system that tells letter case apart; elsewhere the path would reach the shared paper.
  EXPECT_EQ(other_case.text("path"), (work / "Engagement.json").string()) << other_case.json;
  EXPECT_TRUE(fs::is_regular_file(work / "Engagement.json"));

  // A shared client paper is never overwritten, whatever its name.
  write_text(work / "copy.json", std::string(shared_paper));
  EXPECT_EQ(send("save_audit_engagement", save_args(engagement, quoted(work / "copy.json"), "null")).json,
            shared_client_file);
  EXPECT_EQ(read_text(work / "copy.json"), shared_paper);
}

TEST(EngagementFiles, WithoutAPathOrALaunchClientTheSaveDialogProposesASafeName) {
  const ScratchUser user;
  without_launch_client();
  const ScriptedDialogs dialogs(user.path(), R"([null,null,null,null,"relative.json"])");
  const json::Value engagement = created_engagement();
  struct Case {
    std::string suggested;
    std::string proposed;
  };
  // The first name loses its colon and question mark and gains .json. A null or blank suggestion
  // gives the planner's usual file name, while one with nothing left after the removal, such as
  // three question marks, gives a different fallback.
  const Case cases[] = {
      {R"("Client: 2025?")", "Client 2025.json"},
      {"null", "audit-engagement.json"},
      {R"("   ")", "audit-engagement.json"},
      {R"("???")", "Sample Planner engagement.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(send("save_audit_engagement", save_args(engagement, "null", c.suggested)).json, "null");
  }
  // Uses the fifth answer, a relative path, which a save refuses just as an open does.
  EXPECT_EQ(send("save_audit_engagement", save_args(engagement, "null", "null")).json,
            error_record("AUDIT_ENGAGEMENT_SAVE_PATH_INVALID", "The selected engagement save path is invalid."));
  const std::vector<json::Value> requests = dialogs.requests();
  ASSERT_EQ(requests.size(), 5u);
  // Requests are logged in call order, so request i belongs to case i; the fifth, from the refused
  // path, has no case.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(*requests[i].find("kind")->as_text(), "save");
    EXPECT_EQ(*requests[i].find("title")->as_text(), "Save Sample Planner engagement");
    EXPECT_EQ(*requests[i].find("defaultPath")->as_text(), (user.engagements() / cases[i].proposed).string());
  }
  // Proposing a path in the engagements folder must not create that folder when nothing is saved.
  EXPECT_FALSE(fs::exists(user.engagements()));
}

TEST(EngagementFiles, ALaunchClientIsSavedInItsFolderWithoutADialog) {
  const ScratchUser user;
  const fs::path folder = user.engagements() / "Acme-Trading-2025-02-28";
  write_text(folder / "engagement.json", std::string(shared_paper));
  // Name and year end must lead to the folder made above: Acme Trading with 2025-02-28 becomes
  // Acme-Trading-2025-02-28.
  ASSERT_TRUE(send("adopt_launcher_client", R"({"clientName":"Acme Trading","yearEnd":"2025-02-28"})").ok);
  const ScriptedDialogs dialogs(user.path(), "[]");
  const Answer saved =
      send("save_audit_engagement", save_args(created_engagement(), "null", R"("elsewhere.json")"));
  // The launch client's folder decides the path, so the suggested elsewhere.json has no effect.
  EXPECT_EQ(saved.text("path"), (folder / "audit-engagement.json").string()) << saved.json;
  EXPECT_TRUE(fs::is_regular_file(folder / "audit-engagement.json"));
  EXPECT_TRUE(dialogs.requests().empty());
}

TEST(EngagementFiles, WithoutADocumentsFolderTheDialogsAreNotShown) {
  const ScratchUser user;
  without_launch_client();
  // A lone 0xFF byte is never valid UTF-8, and with it as the profile path no Documents folder is
  // found.
  const ScopedVariable no_documents("USERPROFILE", "\xff");
  const ScriptedDialogs dialogs(user.path(), "[]");
  const std::string unavailable =
      error_record("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", "The Documents folder could not be found.");
  EXPECT_EQ(send("open_audit_engagement").json, unavailable);
  EXPECT_EQ(send("save_audit_engagement", save_args(created_engagement(), "null", "null")).json, unavailable);
  EXPECT_TRUE(dialogs.requests().empty());
  // With a client adopted, the null below comes from the missing Documents folder, which
  // open_launch_engagement checks before it looks at the client. Unlike the dialog commands, it
  // reports no error for this.
  ASSERT_TRUE(send("adopt_launcher_client", R"({"clientName":"Acme Trading","yearEnd":"2025-02-28"})").ok);
  EXPECT_EQ(send("open_launch_engagement").json, "null");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner

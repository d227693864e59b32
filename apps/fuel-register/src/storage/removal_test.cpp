/*
 * Runs company removals end to end through the command dispatcher on a scratch data folder, then
 * checks the answer, what is left on disk and what the next load reports. The fixture stores two
 * client companies, points the application-data variables into the scratch folder and builds
 * command arguments around a freshly made backup workbook. Refusal tests take a snapshot of the
 * data folder before the command and compare it afterwards. Interruption tests set the
 * process-wide stop hook, run the command, clear the hook and then load, in that order, because
 * the load is what settles a half-finished removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/backup_workbook_fixtures.hpp"
#include "storage/removal.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;
using testing_fixture::StoredFile;

// A client entry with its fields in the order the answers print them, since the success tests
// compare whole answers as text. The fixed default times make two calls with the same id and name
// equal; passing another `updated` gives an entry that counts as changed. The values are pasted in
// unescaped, so they must not contain quotes or backslashes.
std::string entry(const std::string& id, const std::string& name = "Farm",
                  const std::string& updated = "2027-01-01T00:00:00.000Z") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","createdAt":"2027-01-01T00:00:00.000Z","updatedAt":")" +
         updated + R"(","kind":"client"})";
}
// The default revision 4 is the one the fixture stores. A next workspace sent with 4 is therefore
// current, a completed removal answers 5, and one sent with 3 is stale.
std::string workspace(const std::string& active, const std::vector<std::string>& entries, int revision = 4) {
  std::string list;
  for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
  return R"({"schemaVersion":2,"revision":)" + std::to_string(revision) + R"(,"activeEntityId":")" + active +
         R"(","entities":[)" + list + R"(],"demoSession":null})";
}

// Kept as exact texts because the same constant is written to disk and archived in the backup,
// which is what makes the two match.
const std::string document_one = R"({"business":{"name":"Farm"},"schemaVersion":5})";
const std::string document_two = R"({"business":{"name":"Other"},"schemaVersion":5,"purchases":[]})";

// Removals through the real dispatcher, with scratch application-data
// folders and backups saved beside them.
class Removal : public ::testing::Test {
 protected:
  // ent-1 is the active company and has only a document; ent-2 is inactive and also has one
  // evidence file, so its removal covers both archives of a backup.
  Removal()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()) {
    write_text(data_dir() / "workspace.json", workspace("ent-1", {entry("ent-1"), entry("ent-2", "Other")}));
    write_text(company("ent-1") / "document.json", document_one);
    write_text(company("ent-2") / "document.json", document_two);
    write_text(company("ent-2") / "evidence" / "w01.pdf", "%PDF-1.7 sheet");
  }
  // The hook is static and outlives the fixture. Clearing it here covers a test that leaves early
  // on a failed ASSERT, which would otherwise stop removals in the tests after it.
  ~Removal() override { removal_stop_hook() = nullptr; }

  // Must be the folder the commands derive from APPDATA, since the tests write here directly and
  // expect the commands to find it.
  [[nodiscard]] fs::path data_dir() const { return temp.path() / "roaming" / "com.ledvik.fuelregister"; }
  [[nodiscard]] fs::path company(const std::string& id) const { return data_dir() / "entities" / id; }
  // A staged company keeps its id as the folder name, which is how a later load can tell which
  // company it belongs to.
  [[nodiscard]] fs::path staged(const std::string& id) const { return data_dir() / "retention-delete-staging" / id; }

  // A backup of `document` and `files` saved outside the data folder; the
  // arguments of the command for it.
  std::string backup_args(const std::string& id, const std::string& document, const std::vector<StoredFile>& files,
                          const std::string& next) {
    // The file, its size and its digest all come from the same bytes, so the arguments agree with
    // the saved workbook. A refusal must then come from what the test itself changed.
    const auto bytes = testing_fixture::retention_workbook(document, files);
    const std::string text(bytes.begin(), bytes.end());
    const fs::path path = temp.path() / "backups" / ("Diesel-Company-Retention-" + id + ".xlsx");
    write_text(path, text);
    return R"({"entityId":")" + id + R"(","backupPath":")" + path.string() + R"(","expectedBackupBytes":)" +
           std::to_string(text.size()) + R"(,"expectedBackupSha256":")" + *core::source_sha256_hex(text) +
           R"(","nextWorkspace":)" + next + "}";
  }
  // Archives exactly what the constructor stored for ent-2, so the comparison with the disk holds
  // until a test edits that folder.
  std::string ent2_backup(const std::string& next) {
    return backup_args("ent-2", document_two, {{"evidence/w01.pdf", "application/pdf", "%PDF-1.7 sheet"}}, next);
  }

  // Returns once the answer is there, so a test may look at the disk straight away.
  static Answer call(const std::string& name, const std::string& args) {
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  // A refusal answers a JSON string, decoded here so that escapes do not matter in the comparison.
  // Any other shape gives a text that matches no expected message and shows the raw answer.
  static std::string refusal(const Answer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }
  // Every file and folder under the data folder with its bytes, apart from
  // the lock file and the empty staging root a first removal may leave.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> disk() const {
    // Folders are recorded too, so an empty folder that appears or vanishes shows up. The staging
    // root is skipped only while empty; anything left inside it makes the snapshots differ.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(data_dir())) {
      if (e.path().filename() == ".diesel-storage.lock") continue;
      if (e.path().filename() == "retention-delete-staging" && fs::is_empty(e.path())) continue;
      out.emplace_back(e.path().string(), e.is_regular_file() ? read_text(e.path()) : std::string("<dir>"));
    }
    // Directory iteration has no fixed order, so two snapshots are comparable only once sorted.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The workspace a load now gives, and its notice.
  [[nodiscard]] static std::string loaded() {
    // This is not a plain read: the load also restores or deletes what an earlier removal left in
    // staging.
    const Answer answer = call("load_diesel_workspace", "{}");
    EXPECT_TRUE(answer.ok) << answer.json;
    return answer.json;
  }

  // Declared before the two variables because members are initialised in declaration order and
  // their values are built from its path.
  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
};

// The valid request for removing ent-2: ent-1 stays active and unchanged, at the stored revision
// 4.
const std::string next_without_two = workspace("ent-1", {entry("ent-1")});

// The full successful path: the request carries revision 4, the answer and the stored file carry
// 5, and the staging root stays behind empty.
TEST_F(Removal, InactiveCompanyWithItsBackup) {
  const Answer answer = call("delete_diesel_entity", ent2_backup(next_without_two));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, R"({"cleanupPending":false,"workspace":)" + workspace("ent-1", {entry("ent-1")}, 5) + "}");
  // The stored file has a space after the colon where the answer has none, hence the different
  // search text.
  EXPECT_NE(read_text(data_dir() / "workspace.json").find("\"revision\": 5"), std::string::npos);
  EXPECT_FALSE(fs::exists(company("ent-2")));
  EXPECT_TRUE(fs::is_empty(data_dir() / "retention-delete-staging"));
  EXPECT_TRUE(fs::exists(company("ent-1") / "document.json"));
}

// With no client left to switch to, the request may add a company and make it active, which is
// refused while others remain. The backup lists no files because ent-1 has only its document.
TEST_F(Removal, TheOnlyClientGivesOneNewEmptyClient) {
  write_text(data_dir() / "workspace.json", workspace("ent-1", {entry("ent-1")}));
  const std::string next = workspace("ent-new", {entry("ent-new", "")});
  const Answer answer = call("delete_diesel_entity", backup_args("ent-1", document_one, {}, next));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, R"({"cleanupPending":false,"workspace":)" + workspace("ent-new", {entry("ent-new", "")}, 5) + "}");
  EXPECT_FALSE(fs::exists(company("ent-1")));
}

// Each refusal leaves every file as it was (a first removal may leave only
// the empty staging root).
TEST_F(Removal, TransitionRefusalsChangeNothing) {
  // A third company is needed so that a request can drop ent-2 correctly and still do something
  // wrong to a company that stays.
  write_text(data_dir() / "workspace.json",
             workspace("ent-1", {entry("ent-1"), entry("ent-2", "Other"), entry("ent-3", "Third")}));
  write_text(company("ent-3") / "document.json", "{}");
  const auto before = disk();
  struct Case {
    std::string next, expected;
  };
  // Each request breaks one rule: the active company moves to ent-3, ent-1 is renamed, ent-3 gets
  // another update time, ent-2 is still listed, ent-9 is added, or revision 3 is sent against the
  // stored 4.
  const std::vector<Case> cases = {
      {workspace("ent-3", {entry("ent-1"), entry("ent-3", "Third")}),
       "Removing an inactive company cannot switch the active company."},
      {workspace("ent-1", {entry("ent-1", "Renamed"), entry("ent-3", "Third")}),
       "The company-removal transition changed another company."},
      {workspace("ent-1", {entry("ent-1"), entry("ent-3", "Third", "2027-01-02T00:00:00.000Z")}),
       "The company-removal transition changed another company."},
      {workspace("ent-1", {entry("ent-1"), entry("ent-2", "Other"), entry("ent-3", "Third")}),
       "The removed company is still present in the next workspace."},
      {workspace("ent-1", {entry("ent-1"), entry("ent-3", "Third"), entry("ent-9", "")}),
       "The company-removal transition unexpectedly added a company."},
      {workspace("ent-1", {entry("ent-1"), entry("ent-3", "Third")}, 3),
       "The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before "
       "continuing."},
  };
  // Both commands must give the same refusal, as leaving out the backup does not relax the
  // transition rules. One snapshot serves all cases because none may change the disk; the backups
  // are written outside the folder it covers.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(call("delete_diesel_entity", ent2_backup(c.next))), c.expected);
    EXPECT_EQ(refusal(call("delete_diesel_entity_without_backup", R"({"entityId":"ent-2","nextWorkspace":)" + c.next + "}")),
              c.expected);
    EXPECT_EQ(disk(), before) << c.expected;
  }
}

TEST_F(Removal, TheLastClientNeedsExactlyOneNewClient) {
  write_text(data_dir() / "workspace.json", workspace("ent-1", {entry("ent-1")}));
  std::string demo = entry("demo", "Demo");
  // 15 is the length of `"kind":"client"`, 6 for the quoted key, 1 for the colon and 8 for the
  // quoted value, so exactly that pair is swapped.
  demo.replace(demo.find(R"("kind":"client")"), 15, R"("kind":"sample_demo")");
  // Both requests hold two entries, two new clients or a new client with a sample demo, where
  // exactly one is allowed.
  for (const std::string& next :
       {workspace("a", {entry("a", ""), entry("b", "")}), workspace("a", {entry("a", ""), demo})}) {
    EXPECT_EQ(refusal(call("delete_diesel_entity_without_backup", R"({"entityId":"ent-1","nextWorkspace":)" + next + "}")),
              "Removing the last company must create exactly one empty client workspace.")
        << next;
  }
  EXPECT_TRUE(fs::exists(company("ent-1") / "document.json"));
}

TEST_F(Removal, ChangesAfterTheBackupAreRefused) {
  // Built once, so the backup keeps describing the old state while the folder is edited below.
  const std::string args = ent2_backup(next_without_two);
  write_text(company("ent-2") / "document.json", R"({"business":{"name":"Edited"},"schemaVersion":5})");
  EXPECT_EQ(refusal(call("delete_diesel_entity", args)),
            "The company changed after its Excel backup was created. Create a new backup before removing it.");
  // The document is put back first, so the next refusal can come only from the added file.
  write_text(company("ent-2") / "document.json", document_two);
  write_text(company("ent-2") / "evidence" / "w02.pdf", "%PDF returned later");
  EXPECT_EQ(refusal(call("delete_diesel_entity", args)),
            "The company files changed after the Excel backup was created. Create a new complete backup before "
            "removing it.");
  fs::remove(company("ent-2") / "evidence" / "w02.pdf");
  // Same length with one letter changed, so sizes still agree and only the digest can reveal the
  // edit.
  write_text(company("ent-2") / "evidence" / "w01.pdf", "%PDF-1.7 sheeT");
  EXPECT_EQ(refusal(call("delete_diesel_entity", args)),
            "The company files changed after the Excel backup was created. Create a new complete backup before "
            "removing it.");
  EXPECT_TRUE(fs::exists(company("ent-2") / "document.json"));
}

TEST_F(Removal, BackupChecksComeBeforeAnythingMoves) {
  // Taken before inside.xlsx is written, which is why that file must be deleted again before the
  // final comparison.
  const auto before = disk();
  const auto bytes = testing_fixture::retention_workbook(document_two, {{"evidence/w01.pdf", "application/pdf", "%PDF-1.7 sheet"}});
  const std::string text(bytes.begin(), bytes.end());
  write_text(data_dir() / "inside.xlsx", text);
  const std::string sha = *core::source_sha256_hex(text);
  // Takes path, size and digest separately so that each call below gets exactly one of them wrong.
  auto args = [&](const fs::path& path, std::size_t size, const std::string& digest) {
    return R"({"entityId":"ent-2","backupPath":")" + path.string() + R"(","expectedBackupBytes":)" +
           std::to_string(size) + R"(,"expectedBackupSha256":")" + digest + R"(","nextWorkspace":)" + next_without_two +
           "}";
  };
  EXPECT_EQ(refusal(call("delete_diesel_entity", args(data_dir() / "inside.xlsx", text.size(), sha))),
            "Save the company backup outside Ledvik's application-data folder.");
  write_text(temp.path() / "out" / "b.xlsx", text);
  EXPECT_EQ(refusal(call("delete_diesel_entity", args(temp.path() / "out" / "b.xlsx", text.size() - 1, sha))),
            "The saved company backup size does not match the completed export.");
  // 64 zeros are a well-formed digest, so this passes the format check and reaches the comparison
  // with the file's content.
  EXPECT_EQ(refusal(call("delete_diesel_entity", args(temp.path() / "out" / "b.xlsx", text.size(), std::string(64, '0')))),
            "The saved company backup SHA-256 does not match the completed export.");
  fs::remove(data_dir() / "inside.xlsx");
  EXPECT_EQ(disk(), before);
}

TEST_F(Removal, ALeftoverStagingEntryBlocksTheRemoval) {
  // An empty folder under the company's id is enough to block the removal, and it must still be
  // there afterwards.
  fs::create_directories(staged("ent-2"));
  const auto before = disk();
  EXPECT_EQ(refusal(call("delete_diesel_entity", ent2_backup(next_without_two))),
            "A protected staging folder already exists for this company. Restart Ledvik to reconcile it before "
            "removing the company again.");
  EXPECT_EQ(disk(), before);
}

TEST_F(Removal, WithoutBackupSkipsOnlyTheComparison) {
  // With a backup this edit would be refused as a later change; here there is nothing to compare
  // it with.
  write_text(company("ent-2") / "document.json", R"({"edited":true})");
  const Answer answer =
      call("delete_diesel_entity_without_backup", R"({"entityId":"ent-2","nextWorkspace":)" + next_without_two + "}");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_FALSE(fs::exists(company("ent-2")));
}

TEST_F(Removal, AStagedFolderThatCannotBeDeletedIsFinishedAtTheNextStart) {
  // By this point the new workspace is already written, so the command still succeeds and reports
  // the leftover folder as pending cleanup.
  removal_stop_hook() = [](RemovalPoint p) { return p == RemovalPoint::Deleting; };
  const Answer answer = call("delete_diesel_entity", ent2_backup(next_without_two));
  ASSERT_TRUE(answer.ok) << answer.json;
  // With start position 0, rfind can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(answer.json.rfind(R"({"cleanupPending":true,)", 0), 0u) << answer.json;
  EXPECT_TRUE(fs::exists(staged("ent-2") / "evidence" / "w01.pdf"));
  removal_stop_hook() = nullptr;
  const std::string load = loaded();
  EXPECT_FALSE(fs::exists(staged("ent-2")));
  EXPECT_NE(load.find("Ledvik completed protected cleanup for company 'ent-2', which was already removed after backup."),
            std::string::npos)
      << load;
}

TEST_F(Removal, AFailedWorkspaceWriteRestoresTheFolder) {
  const auto before = disk();
  removal_stop_hook() = [](RemovalPoint p) { return p == RemovalPoint::Writing; };
  // Only the beginning of the message is compared, because the cause of the failed write follows
  // it.
  EXPECT_EQ(refusal(call("delete_diesel_entity", ent2_backup(next_without_two)))
                .rfind("The company folder was restored because the workspace could not be saved: ", 0),
            0u);
  EXPECT_EQ(disk(), before);
}

// An interruption after the folder moved: the next load puts it back. After
// the workspace was written: the next load finishes the deletion.
TEST_F(Removal, InterruptionsAreReconciledAtTheNextLoad) {
  // Here the folder has moved but the stored workspace still lists ent-2, so the load restores the
  // company.
  removal_stop_hook() = [](RemovalPoint p) { return p == RemovalPoint::Staged; };
  EXPECT_FALSE(call("delete_diesel_entity", ent2_backup(next_without_two)).ok);
  EXPECT_FALSE(fs::exists(company("ent-2")));
  removal_stop_hook() = nullptr;
  std::string load = loaded();
  EXPECT_EQ(read_text(company("ent-2") / "document.json"), document_two);
  EXPECT_NE(load.find(R"("id":"ent-2")"), std::string::npos) << load;
  EXPECT_NE(load.find("Ledvik restored company 'ent-2' after an interrupted removal."), std::string::npos) << load;

  // The same request at revision 4 fits again after the restore. This time the stored workspace no
  // longer lists ent-2, so the load deletes the staged folder: what the workspace lists decides
  // the direction.
  removal_stop_hook() = [](RemovalPoint p) { return p == RemovalPoint::Written; };
  EXPECT_FALSE(call("delete_diesel_entity", ent2_backup(next_without_two)).ok);
  EXPECT_TRUE(fs::exists(staged("ent-2")));
  removal_stop_hook() = nullptr;
  load = loaded();
  EXPECT_FALSE(fs::exists(staged("ent-2")));
  EXPECT_FALSE(fs::exists(company("ent-2")));
  EXPECT_EQ(load.find(R"("id":"ent-2")"), std::string::npos) << load;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register

/*
 * Sends the papers-root, preparer and client-watch commands through dispatch, then compares the
 * JSON replies and the files left on disk. A ScratchHome stands for one user's folders; the
 * environment variables and files a test sets after creating it decide which root the commands
 * find. Refusals are checked by failure code and mostly also by the stored file being unchanged.
 * Watch tests pass one CommandContext to successive dispatches, because what was already reported
 * is remembered between calls. Two scenarios are plain functions handed to in_fresh_process, since
 * they depend on or change the state of the whole process.
 */
#include "commands/papers_root_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "commands/command_fixtures.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// Gives the exact text a saved setting has, line breaks and two-space indent included. Tests
// compare whole files with it, so a change in how the setting is laid out on disk shows up as a
// failure here too.
std::string setting_of(const fs::path& folder) {
  return "{\n  \"path\": " + platform::json_quote(folder.string()) + "\n}";
}

// ---- papers_root_status ------------------------------------------------------------

TEST(PapersRootStatus, ReportsTheRootDefaultLegacyFolderAndLaunchValuesInOrder) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  Answer answer = dispatch("papers_root_status");
  ASSERT_TRUE(answer.ok) << answer.json;
  // Compared as one string, so the order of the members and the explicit nulls are checked;
  // comparing parsed values would miss a reordered reply.
  EXPECT_EQ(answer.json, R"({"configured":true,"root":)" + platform::json_quote(root.string()) +
                             R"(,"suggestedDefault":)" + platform::json_quote(home.default_papers().string()) +
                             R"(,"legacyRoot":)" + platform::json_quote(home.legacy_home().string()) +
                             R"(,"legacyHasPapers":false,"migrationNotice":null,"launchClient":null,)"
                             R"("launchYearEnd":null})");
  // Set after a status was already answered with null launch values, so the next reply proves they
  // are read again and not kept from the first call.
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "  Acme  ");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  json::Value status = reply_value(dispatch("papers_root_status"));
  EXPECT_EQ(member_text(status, "launchClient"), "Acme");
  EXPECT_EQ(member_text(status, "launchYearEnd"), "2025-02-28");
  EXPECT_EQ(status.find("launchPerformance"), nullptr);
  // LEDVIK_RR_HOME is this program's home variable, after LEDVIK_PAPERS_ROOT;
  // LEDVIK_JP_HOME is not; without them, `Ledvik` in the documents folder, not saved.
  set_env("LEDVIK_RR_HOME", (home.root() / "rr-home").string());
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), root.string());
  ::unsetenv("LEDVIK_PAPERS_ROOT");
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), (home.root() / "rr-home").string());
  ::unsetenv("LEDVIK_RR_HOME");
  set_env("LEDVIK_JP_HOME", (home.root() / "jp-home").string());
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), home.default_papers().string());
  EXPECT_FALSE(fs::exists(home.settings_file()));
}

// Builds the legacy folder up one step at a time, so each refusal to count it has a single new
// cause: nothing there, then plain files, then a link, and at last a real directory.
TEST(PapersRootStatus, TheLegacyFolderHasPapersOnlyWithARealSubFolder) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path engagements = home.legacy_home() / "engagements";
  // A missing or non-boolean member also reads as false here. The closing EXPECT_TRUE is what
  // shows that the earlier false answers came from a well-formed reply.
  const auto has_papers = [] {
    const json::Value status = reply_value(dispatch("papers_root_status"));
    const json::Value* member = status.find("legacyHasPapers");
    return member != nullptr && member->as_bool() != nullptr && *member->as_bool();
  };
  EXPECT_FALSE(has_papers()) << "no folder at all";
  write_text(engagements / "paper.json", "{}");
  write_text(engagements / "engagement.json", "{}");
  EXPECT_FALSE(has_papers()) << "files only";
  fs::create_directories(home.root() / "elsewhere");
  // A plain is_directory follows links and would take this for an engagement folder, so the
  // command has to look at the entry itself.
  fs::create_directory_symlink(home.root() / "elsewhere", engagements / "Linked-2025-02-28");
  EXPECT_FALSE(has_papers()) << "a link to a folder";
  fs::create_directories(engagements / "Acme-2025-02-28");
  EXPECT_TRUE(has_papers());
}

// The two blocks separate two failures that look alike: a folder that cannot be named gives
// ENGAGEMENT_WRITE_FAILED, a setting that cannot be read gives PAPERS_ROOT_UNAVAILABLE. A command
// that mixed them up would pass one block and fail the other.
TEST(PapersRootStatus, FoldersThatCannotBeNamedOrASettingBeyondRepairFailEveryCommand) {
  const char* commands[] = {"papers_root_status", "load_preparer", "open_engagement_by_client", "create_engagement"};
  // The commands that take arguments get well-formed ones, so a failure comes from the folders and
  // not from decoding the request.
  const auto args_for = [](std::string_view command) {
    if (command == "open_engagement_by_client") return client_args("Acme", "2025-02-28");
    if (command == "create_engagement") return engagement_args(engagement_json("Acme", "2025-02-28"));
    return std::string("{}");
  };
  {
    ScratchHome home;
    set_env("USERPROFILE", "\xff");  // names no documents folder
    for (const char* command : commands) {
      SCOPED_TRACE(command);
      EXPECT_EQ(failure_code(dispatch(command, args_for(command))), "ENGAGEMENT_WRITE_FAILED");
    }
    // The chosen path is not at fault here. The refusal comes from the documents folder, and the
    // next check shows it came before the chosen folder was created.
    EXPECT_EQ(failure_code(dispatch("set_papers_root", path_args(home.papers()))), "ENGAGEMENT_WRITE_FAILED");
    EXPECT_FALSE(fs::exists(home.papers()));
  }
  {
    ScratchHome home;
    write_text(home.settings_file(), "[");  // damaged, and no backup to repair it from
    for (const char* command : commands) {
      SCOPED_TRACE(command);
      Answer refused = dispatch(command, args_for(command));
      EXPECT_EQ(failure_code(refused), "PAPERS_ROOT_UNAVAILABLE");
      EXPECT_EQ(failure_message(refused), papers_root_unavailable().message);
    }
    // A damaged setting must not fall back to the default root: papers would then be started in a
    // second place while the user's real ones lie elsewhere.
    EXPECT_FALSE(fs::exists(home.default_papers()));
  }
}

// ---- set_papers_root ------------------------------------------------------------------

TEST(SetPapersRoot, RefusesFoldersThatCannotHoldClientsAndLeavesTheSettingAlone) {
  ScratchHome home;
  const fs::path earlier = home.root() / "earlier";
  // A valid setting is stored first, so that a refusal has something it could wrongly overwrite.
  write_text(home.settings_file(), setting_of(earlier));
  write_text(home.root() / "a-file", "x");
  // Bare roots, a relative path, empty and blank text, a path that is itself a file, and one that
  // would have to lie beneath a file.
  const std::string refused_paths[] = {"/", "//", "relative/papers", "", "   ", (home.root() / "a-file").string(),
                                       (home.root() / "a-file" / "papers").string()};
  for (const std::string& path : refused_paths) {
    SCOPED_TRACE(path);
    Answer refused = dispatch("set_papers_root", path_args(path));
    EXPECT_EQ(failure_code(refused), "ENGAGEMENT_WRITE_FAILED");
    EXPECT_EQ(failure_message(refused), engagement_write_failed().message);
    EXPECT_EQ(read_text(home.settings_file()), setting_of(earlier));
    // A successful save over a valid setting leaves the old one as .bak, so the missing backup
    // shows that the refusal came before the save touched anything.
    EXPECT_FALSE(fs::exists(home.settings_file().string() + ".bak"));
  }
  // A path holding a NUL is the path kind's own refusal, not a failed save.
  EXPECT_EQ(dispatch("set_papers_root", R"({"path":"/tmp/a\u0000b"})").json, nul_path_refusal("set_papers_root"));
}

// Needs a process in which no command has run yet: workers started by an earlier test would not be
// bound by the permission bits, and the write could succeed.
void refuses_a_folder_it_cannot_write() {
  ScratchHome home;
  const fs::path earlier = home.root() / "earlier";
  write_text(home.settings_file(), setting_of(earlier));
  const fs::path read_only = home.root() / "read-only";
  fs::create_directories(read_only);
  // Read and execute without write: the folder can be listed and entered, but engagements cannot
  // be created in it, which is where the probe must fail.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
  {
    // Taken before the first command, so the workers started for it bind too.
    ledvik::testing::PermissionsBind bind;
    // A superuser passes over mode bits, so without a working bind the refusal below would say
    // nothing about the command.
    ASSERT_TRUE(bind.ok()) << bind.error();
    EXPECT_EQ(failure_code(dispatch("set_papers_root", path_args(read_only))), "ENGAGEMENT_WRITE_FAILED");
  }
  fs::permissions(read_only, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(read_only / "engagements"));
  EXPECT_EQ(read_text(home.settings_file()), setting_of(earlier));
}

TEST(SetPapersRoot, AFolderWithoutWriteAccessIsRefused) { in_fresh_process(refuses_a_folder_it_cannot_write); }

// Follows three files through two saves. Saving second over a valid first leaves second as the
// setting and first as .bak. The setting is then damaged and first is chosen: the damaged text
// goes to .corrupt, and .bak still holds first, because a damaged setting must not replace the
// last good backup.
TEST(SetPapersRoot, SavesTheChoiceKeepingTheValidSettingAndSettingADamagedOneAside) {
  ScratchHome home;
  const fs::path first = home.root() / "first";
  const fs::path second = home.root() / "second";
  write_text(home.settings_file(), setting_of(first));
  Answer chosen = dispatch("set_papers_root", path_args(second));
  ASSERT_TRUE(chosen.ok) << chosen.json;
  EXPECT_EQ(member_text(reply_value(chosen), "root"), second.string());
  EXPECT_TRUE(fs::is_directory(second / "engagements")) << "probed";
  EXPECT_EQ(read_text(home.settings_file()), setting_of(second));
  EXPECT_EQ(read_text(home.settings_file().string() + ".bak"), setting_of(first));

  write_text(home.settings_file(), "{\"path\":");
  ASSERT_TRUE(dispatch("set_papers_root", path_args(first)).ok);
  EXPECT_EQ(read_text(home.settings_file()), setting_of(first));
  EXPECT_EQ(read_text(home.settings_file().string() + ".corrupt"), "{\"path\":");
  EXPECT_EQ(read_text(home.settings_file().string() + ".bak"), setting_of(first)) << "the backup is not the damaged one";
}

// The reply must show the root in force, not the chosen folder. LEDVIK_JP_HOME does not supply the
// root in either of its cases, yet it still keeps the choice from being saved: the root stays at
// the earlier setting, or at the default when there is none.
TEST(SetPapersRoot, AHomeVariableDecidesTheRootAndNothingIsSaved) {
  struct Case {
    const char* variable;
    bool earlier_setting;
    const char* root;  // under the scratch home
  };
  const Case cases[] = {
      {"LEDVIK_RR_HOME", true, "rr-home"},
      {"LEDVIK_JP_HOME", true, "earlier"},
      {"LEDVIK_JP_HOME", false, "profile/Documents/Ledvik"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + (c.earlier_setting ? " with a setting" : ""));
    ScratchHome home;
    if (c.earlier_setting) write_text(home.settings_file(), setting_of(home.root() / "earlier"));
    // The variable points to a folder of its own, so a root taken from it can be told apart from
    // the earlier setting, the default and the chosen folder.
    set_env(c.variable, (home.root() / (std::string(c.variable) == "LEDVIK_RR_HOME" ? "rr-home" : "jp-home")).string());
    const fs::path chosen = home.root() / "chosen";
    Answer answer = dispatch("set_papers_root", path_args(chosen));
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(member_text(reply_value(answer), "root"), (home.root() / c.root).string());
    EXPECT_TRUE(fs::is_directory(chosen / "engagements")) << "still probed";
    if (c.earlier_setting) {
      EXPECT_EQ(read_text(home.settings_file()), setting_of(home.root() / "earlier"));
    } else {
      EXPECT_FALSE(fs::exists(home.settings_file()));
    }
    EXPECT_FALSE(fs::exists(home.settings_file().string() + ".bak"));
  }
}

// ---- load_preparer, save_preparer -------------------------------------------------------

TEST(Preparer, NoneIsNullASaveKeepsTheBackupAndADamagedOneIsSetAside) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  const fs::path file = root / "preparer.json";
  Answer none = dispatch("load_preparer");
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");

  // The unknown member x is accepted and dropped. The file stores fullName before initials while
  // the reply gives initials first, so the two texts below differ on purpose.
  Answer saved = dispatch("save_preparer", R"({"preparer":{"initials":"AB","fullName":"Anna Botha","x":1}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, "null");
  EXPECT_EQ(read_text(file), "{\n  \"fullName\": \"Anna Botha\",\n  \"initials\": \"AB\"\n}");
  // A first save has no earlier file to keep, so no backup appears.
  EXPECT_FALSE(fs::exists(root / "preparer.json.bak"));
  EXPECT_EQ(dispatch("load_preparer").json, R"({"initials":"AB","fullName":"Anna Botha"})");

  // The array form is read by position: initials, then full name.
  ASSERT_TRUE(dispatch("save_preparer", R"({"preparer":["CD","Carl Dube"]})").ok);
  EXPECT_EQ(read_text(root / "preparer.json.bak"), "{\n  \"fullName\": \"Anna Botha\",\n  \"initials\": \"AB\"\n}");
  EXPECT_EQ(dispatch("load_preparer").json, R"({"initials":"CD","fullName":"Carl Dube"})");

  // Valid JSON syntax, but initials appears twice. That counts as damage, not as a case where the
  // last value wins.
  write_text(file, R"({"initials":"CD","initials":"EF","fullName":"x"})");
  Answer damaged = dispatch("load_preparer");
  EXPECT_EQ(failure_code(damaged), "PREPARER_DECODE_FAILED");
  EXPECT_EQ(failure_message(damaged), program_kit::preparer_decode_failed().message);
  EXPECT_EQ(read_text(root / "preparer.json.corrupt"), R"({"initials":"CD","initials":"EF","fullName":"x"})");
  // The failed load moved the damaged file away, so the next load finds none and answers null
  // instead of failing again.
  EXPECT_EQ(dispatch("load_preparer").json, "null");

  // A save over a damaged file sets it aside too, and keeps the backup.
  write_text(file, "[");
  ASSERT_TRUE(dispatch("save_preparer", R"({"preparer":["GH","Gia Hall"]})").ok);
  EXPECT_EQ(read_text(root / "preparer.json.corrupt"), "[");
  // Still Anna's record, not Carl's: his was overwritten by the damaged text before a save could
  // back it up.
  EXPECT_EQ(read_text(root / "preparer.json.bak"), "{\n  \"fullName\": \"Anna Botha\",\n  \"initials\": \"AB\"\n}");
  // The papers root is made when missing.
  ::unsetenv("LEDVIK_PAPERS_ROOT");
  ASSERT_TRUE(dispatch("save_preparer", R"({"preparer":["GH","Gia Hall"]})").ok);
  EXPECT_TRUE(fs::is_regular_file(home.default_papers() / "preparer.json"));
}

// Reading is refused as well as saving, and with the same write failure code, so a caller cannot
// take a locked preparer for a missing one.
TEST(Preparer, ALockHeldElsewhereFailsAtOnceAndChangesNothing) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  const std::string stored = "{\n  \"fullName\": \"Anna Botha\",\n  \"initials\": \"AB\"\n}";
  write_text(root / "preparer.json", stored);
  struct Case {
    const char* name;
    fs::path document;  // locked with `.lock` appended
    platform::LockMode mode;
  };
  // The shared case matters because two shared locks would get along: a load that fails against
  // one must be asking for an exclusive lock.
  const Case cases[] = {
      {"the preparer's own lock", root / "preparer.json", platform::LockMode::Exclusive},
      {"the whole store", home.root() / "papers.audit-store", platform::LockMode::Exclusive},
      {"the preparer's lock, shared", root / "preparer.json", platform::LockMode::Shared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held until the end of this pass, so the next case starts unlocked and the save after the
    // loop can succeed.
    auto held = papers::acquire_document_lock(c.document, c.mode);
    ASSERT_TRUE(held) << held.error();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_code(dispatch("save_preparer", R"({"preparer":["CD","Carl Dube"]})")), "PREPARER_WRITE_FAILED");
    EXPECT_EQ(failure_code(dispatch("load_preparer")), "PREPARER_WRITE_FAILED");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(read_text(root / "preparer.json"), stored);
    EXPECT_FALSE(fs::exists(root / "preparer.json.bak"));
  }
  EXPECT_TRUE(dispatch("save_preparer", R"({"preparer":["CD","Carl Dube"]})").ok);
}

// ---- The client watch --------------------------------------------------------------------

TEST(LauncherClientChanged, TheLaunchClientIsNeverReported) {
  // The launch client is set with spaces but matches the trimmed name in the file, whether that is
  // written as an object or as an array. Beta keeps the same year end, so a different name alone
  // is enough to be reported.
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  set_env("LEDVIK_ENGAGEMENT_CLIENT", " Acme ");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch};
  write_text(root / "current-client.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null");
  write_text(root / "current-client.json", R"(["Acme","2025-02-28"])");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null");
  write_text(root / "current-client.json", R"(["Beta","2025-02-28"])");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, R"({"clientName":"Beta","yearEnd":"2025-02-28"})");
}

void reports_a_client_once_until_it_is_adopted() {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch};
  const fs::path file = root / "current-client.json";
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null") << "no file yet";
  write_text(file, R"({"clientName":"Beta","yearEnd":"2025-02-28"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, R"({"clientName":"Beta","yearEnd":"2025-02-28"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null") << "no change since";
  // Only a space is added, so the bytes differ while the client does not. The watch has to compare
  // clients, not file contents.
  write_text(file, R"({"clientName":"Beta", "yearEnd":"2025-02-28"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null") << "rewritten, already reported";

  // Adopted with spaces around it: kept trimmed, and reported as the launch values.
  Answer adopted = dispatch(context, "adopt_launcher_client", client_args(" Beta ", "\t2025-02-28 "));
  ASSERT_TRUE(adopted.ok) << adopted.json;
  EXPECT_EQ(adopted.json, "null");
  json::Value status = reply_value(dispatch(context, "papers_root_status"));
  EXPECT_EQ(member_text(status, "launchClient"), "Beta");
  EXPECT_EQ(member_text(status, "launchYearEnd"), "2025-02-28");
  write_text(file, R"(["Beta","2025-02-28"])");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null") << "the adopted client";
  // Adopting Beta silences Beta, not the watch: a later client is still reported.
  write_text(file, R"({"clientName":"Gamma Holdings","yearEnd":"2025-06-30"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json,
            R"({"clientName":"Gamma Holdings","yearEnd":"2025-06-30"})");
}

// In a process of its own, what adoption leaves behind cannot reach the launch values other tests
// read.
TEST(LauncherClientChanged, ReportsAClientOnceAndNothingOnceItIsAdopted) {
  in_fresh_process(reports_a_client_once_until_it_is_adopted);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review

/*
 * Runs the papers root and launcher client commands through dispatch, against a scratch home whose
 * files and environment variables each test sets up. Expected values are the JSON replies and what
 * is left on disk, so parsing, command body and reply order are checked together. The launch
 * client is shared by the whole process: tests that rely on the environment first assert that no
 * override is set, and the adopting test runs in a process of its own. The watch tests keep one
 * watch across polls, because each answer depends on what earlier polls saw.
 */
#include "commands/papers_root_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "commands/command_fixtures.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::journal_picker {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

using program_kit::test_support::member_text;

// An absent member gives false, so a reply that drops the key does not pass for one that says
// null.
bool member_is_null(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member != nullptr && member->is_null();
}

// Compares the whole reply as text, which fixes the order of the members as well as their values.
TEST(PapersRootStatus, ReportsTheRootDefaultLegacyFolderAndLaunchValuesInOrder) {
  // An adopted client would take the place of the variables set below, so the test stops at once
  // if one is left over.
  ASSERT_EQ(core::launch_override(), std::nullopt);
  ScratchHome home;
  // The spaces must be gone from launchClient, and the engagement folder must still be found under
  // the trimmed name.
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "  Acme  ");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  home.add_engagement("Acme-2025-02-28",
                      R"({"clientName":"Acme","yearEnd":"2025-02-28","materiality":{"performance":250000}})");
  Answer answer = dispatch("papers_root_status");
  ASSERT_TRUE(answer.ok) << answer.json;
  const std::string legacy = ScratchHome::legacy_home().string();
  EXPECT_EQ(answer.json, R"({"configured":true,"root":)" + json_quoted(home.papers().string()) +
                             R"(,"suggestedDefault":)" + json_quoted((home.documents() / "Ledvik").string()) +
                             R"(,"legacyRoot":)" + json_quoted(legacy) +
                             R"(,"legacyHasPapers":false,"migrationNotice":null,"launchClient":"Acme",)"
                             R"("launchYearEnd":"2025-02-28","launchPerformance":"250000"})");
  // LEDVIK_JP_HOME is this program's home variable; LEDVIK_PAPERS_ROOT comes first.
  ::unsetenv("LEDVIK_PAPERS_ROOT");
  // With LEDVIK_PAPERS_ROOT unset, this variable is next in line; while both were set it could not
  // have shown through.
  set_env("LEDVIK_JP_HOME", (home.root() / "jp-home").string());
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), (home.root() / "jp-home").string());
  // Without either, and nothing saved: `Ledvik` in the documents folder, not saved.
  ::unsetenv("LEDVIK_JP_HOME");
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), (home.documents() / "Ledvik").string());
  // Asking for the status must not turn the default into a saved choice.
  EXPECT_FALSE(fs::exists(home.settings_file()));
}

// The engagement on disk holds a valid materiality, so its null in the reply comes from the
// missing year end and not from a missing document.
TEST(PapersRootStatus, TheClientVariableAloneGivesTheClientAlone) {
  ASSERT_EQ(core::launch_override(), std::nullopt);
  ScratchHome home;
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  home.add_engagement("Acme-2025-02-28",
                      R"({"clientName":"Acme","yearEnd":"2025-02-28","materiality":{"performance":250000}})");
  json::Value status = reply_value(dispatch("papers_root_status"));
  EXPECT_EQ(member_text(status, "launchClient"), "Acme");
  EXPECT_TRUE(member_is_null(status, "launchYearEnd"));
  EXPECT_TRUE(member_is_null(status, "launchPerformance"));
  // The watch holds no opened client, so the first poll reports what the file names.
  write_text(home.papers() / "current-client.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch};
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
}

// Rewrites one engagement document per case and asks for the status again, so the value has to be
// read from disk on each call.
TEST(PapersRootStatus, PerformanceMaterialityIsPositiveNumberOrTrimmedText) {
  ASSERT_EQ(core::launch_override(), std::nullopt);
  ScratchHome home;
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  struct Case {
    const char* document;  // nullptr: no engagement.json
    std::optional<std::string> performance;
  };
  // The argument is pasted in as raw JSON, so a text value must bring its own quotes, as " 12 500
  // " does.
  const auto with = [](std::string performance) {
    return R"({"clientName":"Acme","yearEnd":"2025-02-28","materiality":{"performance":)" + performance + "}}";
  };
  // Paired by index with the expected values below. Numbers lose a needless fraction or exponent:
  // 12500.0 becomes 12500 and 1e2 becomes 100. Text loses only its outer spaces, so 12 500 keeps
  // the inner one. Zero, negative, null, blank and boolean values give nothing, as do a document
  // that is not JSON and one that names performance twice.
  const std::string documents[] = {with("250000"),  with("1234.5"),         with("0"),
                                   with("-5"),      with("null"),           with(R"(" 12 500 ")"),
                                   with(R"("  ")"), with("12500.0"),        with("true"),
                                   with("1e2"),     R"({"materiality":{}})", "not json",
                                   R"({"materiality":{"performance":1,"performance":2}})"};
  const std::optional<std::string> expected[] = {"250000", "1234.5",       std::nullopt, std::nullopt, std::nullopt,
                                                 "12 500", std::nullopt,   "12500",      std::nullopt, "100",
                                                 std::nullopt, std::nullopt, std::nullopt};
  // A case added to one list alone would shift the pairs or read past the end, so the build fails
  // instead.
  static_assert(std::size(documents) == std::size(expected));
  const fs::path folder = home.engagement("Acme-2025-02-28");
  for (std::size_t i = 0; i < std::size(documents); ++i) {
    SCOPED_TRACE(documents[i]);
    write_text(folder / "engagement.json", documents[i]);
    json::Value status = reply_value(dispatch("papers_root_status"));
    if (expected[i]) {
      EXPECT_EQ(member_text(status, "launchPerformance"), *expected[i]);
    } else {
      EXPECT_TRUE(member_is_null(status, "launchPerformance"));
    }
  }
  // Without the document the status still answers; only this one member turns null.
  fs::remove(folder / "engagement.json");
  EXPECT_TRUE(member_is_null(reply_value(dispatch("papers_root_status")), "launchPerformance"));
}

// Builds up the legacy folder step by step, from nothing to a real engagement folder, and only the
// last step may change the answer.
TEST(PapersRootStatus, CountsOnlyRealFoldersAsLegacyPapers) {
  ScratchHome home;
  const fs::path engagements = ScratchHome::legacy_home() / "engagements";
  // Requires the member to be present and a boolean, then returns its value; a reply without it
  // counts as false.
  const auto has_papers = [] {
    const json::Value status = reply_value(dispatch("papers_root_status"));
    const json::Value* member = status.find("legacyHasPapers");
    return member != nullptr && member->as_bool() != nullptr && *member->as_bool();
  };
  EXPECT_FALSE(has_papers());  // no legacy folder at all
  write_text(engagements / "notes.txt", "files only");
  EXPECT_FALSE(has_papers());
  fs::create_directories(home.root() / "elsewhere");
  // The link points to an existing directory, so a check that follows links would wrongly count
  // it.
  fs::create_directory_symlink(home.root() / "elsewhere", engagements / "linked");
  EXPECT_FALSE(has_papers());
  fs::create_directories(engagements / "Acme-2025-02-28");
  EXPECT_TRUE(has_papers());
  // The legacy folder is only looked at.
  fs::remove_all(ScratchHome::legacy_home());
  EXPECT_FALSE(has_papers());
  // The status call just above must not have created the folder again.
  EXPECT_FALSE(fs::exists(ScratchHome::legacy_home()));
}

// Takes a damaged setting through its three outcomes: refused without a backup, repaired from a
// readable backup, and replaced by a new choice.
TEST(PapersRootStatus, ASettingDamagedBeyondItsBackupIsPapersRootUnavailable) {
  ScratchHome home(false);
  write_text(home.settings_file(), "{damaged");
  // Falling back to the default folder here would hide the user's papers behind an empty root, so
  // the command must fail with its own code.
  EXPECT_EQ(failure_code(dispatch("papers_root_status")), "PAPERS_ROOT_UNAVAILABLE");
  // With a readable backup the setting is repaired and the status answers.
  write_text(home.settings_file().string() + ".bak", R"({"path":)" + json_quoted(home.papers().string()) + "}");
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), home.papers().string());
  // Choosing a folder saves over a damaged setting, which is moved aside.
  fs::remove(home.settings_file().string() + ".bak");
  // The backup is removed first, so the command has to succeed with no readable setting at all.
  write_text(home.settings_file(), "{damaged again");
  const fs::path chosen = home.root() / "chosen";
  EXPECT_EQ(member_text(reply_value(dispatch("set_papers_root", R"({"path":)" + json_quoted(chosen.string()) + "}")),
                        "root"),
            chosen.string());
  // The damaged text survives unchanged beside the new setting.
  EXPECT_EQ(read_text(home.settings_file().string() + ".corrupt"), "{damaged again");
}

// The second choice is what shows the backup: a single save has no earlier valid setting to keep.
TEST(SetPapersRoot, SavesAUsableFolderAndReportsIt) {
  ScratchHome home(false);
  const fs::path first = home.root() / "first";
  const fs::path second = home.root() / "second";
  json::Value status = reply_value(dispatch("set_papers_root", R"({"path":)" + json_quoted(first.string()) + "}"));
  EXPECT_EQ(member_text(status, "root"), first.string());
  // Choosing a folder that does not exist yet creates it along with its engagements folder.
  EXPECT_TRUE(fs::is_directory(first / "engagements"));
  // The file that probes for write access must be gone once the choice is made.
  EXPECT_FALSE(fs::exists(first / "engagements" / ".folder-check"));
  // Compared byte for byte: two spaces of indent and no newline at the end.
  EXPECT_EQ(read_text(home.settings_file()), "{\n  \"path\": " + json_quoted(first.string()) + "\n}");
  // The previous valid setting is kept as the backup.
  ASSERT_TRUE(dispatch("set_papers_root", R"({"path":)" + json_quoted(second.string()) + "}").ok);
  // The backup lags one choice behind, so it names the first folder while the setting names the
  // second.
  EXPECT_EQ(read_text(home.settings_file().string() + ".bak"), "{\n  \"path\": " + json_quoted(first.string()) + "\n}");
  EXPECT_EQ(member_text(reply_value(dispatch("papers_root_status")), "root"), second.string());
}

// Each path fails for a different reason, yet all give the same code, and the checks after the
// loop show that none left a setting behind.
TEST(SetPapersRoot, RefusesAFolderItCannotUseAndSavesNothing) {
  ScratchHome home(false);
  write_text(home.root() / "a-file", "not a folder");
  const std::string cases[] = {
      "/",
      "relative/folder",
      "",
      "   ",
      // Cannot be written, whoever runs the test: its parent is a file.
      (home.root() / "a-file" / "papers").string(),
      // A path that holds a NUL cannot name a folder.
      (home.root() / "nul").string() + std::string(1, '\0') + "x",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    // Quoting escapes the NUL, so the path reaches the command whole instead of ending the JSON
    // text early.
    EXPECT_EQ(failure_code(dispatch("set_papers_root", R"({"path":)" + json_quoted(path) + "}")), "EXPORT_FAILED");
  }
  EXPECT_FALSE(fs::exists(home.settings_file()));
  // A path cut at its NUL would have named this folder and created it.
  EXPECT_FALSE(fs::exists(home.root() / "nul"));
}

// LEDVIK_RR_HOME is not among this program's home variables, so it cannot supply the root, but its
// presence is enough to stop the save. The reply therefore names the default folder and not the
// chosen one.
TEST(SetPapersRoot, AHomeVariableDecidesTheRootAndNothingIsSaved) {
  ScratchHome home(false);
  set_env("LEDVIK_RR_HOME", (home.root() / "records-review").string());
  const fs::path chosen = home.root() / "chosen";
  json::Value status = reply_value(dispatch("set_papers_root", R"({"path":)" + json_quoted(chosen.string()) + "}"));
  // The choice was probed but not saved; the root ignores LEDVIK_RR_HOME.
  EXPECT_TRUE(fs::is_directory(chosen / "engagements"));
  // The engagements folder exists although no setting does, which separates the probe from the
  // save.
  EXPECT_FALSE(fs::exists(home.settings_file()));
  EXPECT_EQ(member_text(status, "root"), (home.documents() / "Ledvik").string());
}

// The watch's sequence of polls against the file the set-up program writes.
TEST(LauncherClientChanged, ReportsANewCurrentClientOnce) {
  ASSERT_EQ(core::launch_override(), std::nullopt);
  ScratchHome home;
  // The spaces are trimmed before comparing, otherwise the file's "Acme" would be reported as a
  // new client below.
  set_env("LEDVIK_ENGAGEMENT_CLIENT", " Acme ");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  const fs::path file = home.papers() / "current-client.json";
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch};
  // Two writes in quick succession could share a last-write time and look unchanged, so each is
  // stamped one second further ahead.
  int tick = 0;
  // Each write gets a later last-write time, as a real rewrite would.
  const auto write = [&](std::string_view text) {
    write_text(file, text);
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
  };
  const auto poll = [&] { return dispatch(context, "launcher_client_changed").json; };
  const std::string beta = R"({"clientName":"Beta","yearEnd":"2025-06-30"})";
  EXPECT_EQ(poll(), "null");  // no file yet
  write(R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(poll(), "null");  // the opened client
  // Members may come in either order and unknown ones are ignored; the reply is still written in
  // its own fixed form.
  write(R"({"yearEnd":"2025-06-30","clientName":"Beta","other":1})");
  EXPECT_EQ(poll(), beta);
  EXPECT_EQ(poll(), "null");  // unchanged
  // The new time makes the file look changed, so the silence must come from comparing the client
  // itself.
  write(R"({"yearEnd":"2025-06-30","clientName":"Beta","other":1})");
  EXPECT_EQ(poll(), "null");  // rewritten alike
  write(R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(poll(), "null");  // back to the opened client clears the report
  write(R"(["Beta","2025-06-30"])");
  EXPECT_EQ(poll(), beta);  // so moving away again is reported again, in the array form too
  // None of these names a client: an empty name, an empty year end, a missing year end, a repeated
  // key, an array of three, text that is not JSON, and an object with text after it. Gamma was not
  // reported before, so accepting one of them would show in the poll.
  const char* quiet[] = {
      R"({"clientName":"","yearEnd":"2025-06-30"})", R"(["Gamma",""])", R"({"clientName":"Gamma"})",
      R"({"clientName":"Gamma","clientName":"Delta","yearEnd":"2025-06-30"})", R"(["Gamma","2025-06-30",1])",
      "not json", R"({"clientName":"Gamma","yearEnd":"2025-06-30"} x)",
  };
  for (const char* text : quiet) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_EQ(poll(), "null");
  }
  // Names are used as written: " Gamma " is another client than "Gamma".
  write(R"({"clientName":" Gamma ","yearEnd":"2025-06-30"})");
  EXPECT_EQ(poll(), R"({"clientName":" Gamma ","yearEnd":"2025-06-30"})");
}

// The function that supplies the file's path throws, and the poll must turn that into a quiet
// null, not a failed command or an escaping exception.
TEST(LauncherClientChanged, AWorkerThatStopsAnswersNull) {
  ScratchHome home;
  papers::LauncherClientWatch watch([]() -> std::optional<fs::path> { throw std::runtime_error("stopped"); },
                                    papers::decode_current_client);
  CommandContext context{watch};
  Answer answer = dispatch(context, "launcher_client_changed");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "null");
}

// Adoption changes the launch client for the rest of the process, so this body is kept apart from
// the tests that rely on the variables.
void adopts_a_trimmed_client() {
  ScratchHome home;
  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  // Only Beta has an engagement here, so the performance text further down can come only from the
  // adopted client.
  home.add_engagement("Beta-2025-06-30",
                      R"({"clientName":"Beta","yearEnd":"2025-06-30","materiality":{"performance":" 12 500 "}})");
  const fs::path file = home.papers() / "current-client.json";
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch};
  write_text(file, R"({"clientName":"Beta","yearEnd":"2025-06-30"})");
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, R"({"clientName":"Beta","yearEnd":"2025-06-30"})");
  // The watch has already reported Beta; adopting it also has to move the baseline from Acme to
  // Beta.
  Answer adopted = dispatch(context, "adopt_launcher_client", R"({"clientName":" Beta ","yearEnd":" 2025-06-30 "})");
  EXPECT_TRUE(adopted.ok);
  EXPECT_EQ(adopted.json, "null");
  json::Value status = reply_value(dispatch(context, "papers_root_status"));
  EXPECT_EQ(member_text(status, "launchClient"), "Beta");
  EXPECT_EQ(member_text(status, "launchYearEnd"), "2025-06-30");
  EXPECT_EQ(member_text(status, "launchPerformance"), "12 500");
  // The watch stays quiet while the file names the adopted client...
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  // The later time forces a fresh look at the file, so null shows that Beta is now the client to
  // compare with.
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, "null");
  // ...and reports the opened one once the file moves back to it.
  write_text(file, R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  // Acme was the opened client at the start; that it is reported now proves the old baseline is
  // gone.
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(10));
  EXPECT_EQ(dispatch(context, "launcher_client_changed").json, R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
}

TEST(AdoptLauncherClient, TheTrimmedClientBecomesTheLaunchClientAndTheWatchesBaseline) {
  // Run directly, the adopted client would outlive this test and trip the launch_override
  // assertions of the others.
  in_fresh_process(adopts_a_trimmed_client);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::journal_picker

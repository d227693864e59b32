/*
 * Checks how the papers folder is resolved, saved, repaired and validated, using real files and
 * environment variables. Most tests that touch the setting create an IsolatedUser, arrange its
 * setting, backup or corrupt file, call one function, and then compare both the returned value and
 * the files left behind. Error texts are largely spelled out, so a change of wording fails here.
 * Where a message ends in system text, only its beginning is compared.
 */
#include "ledvik/papers/root/papers_root.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "papers_test_support.hpp"

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::IsolatedUser;
using testing::read_text;
using testing::setting_text;
using testing::TempFolder;
using testing::write_text;

// Passed as the extra names, this leaves LEDVIK_PAPERS_ROOT as the only variable
// resolve_papers_root looks at.
constexpr std::span<const std::string_view> no_names;

using SharedSettings = testing::StorageTest;
using ResolvePapersRoot = testing::StorageTest;
using ReadSavedPapersRoot = testing::StorageTest;
using SavePapersRootPreference = testing::StorageTest;
using EnsurePapersRoot = testing::StorageTest;
using ConfirmPapersRootUnchanged = testing::StorageTest;

// ---- The setting record ------------------------------------------------------

TEST(PapersRootPreference, ReadsTheObjectOrOneTextArrayAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> path;  // nullopt: damaged
  };
  // The accepted rows show that the record is read as written: blanks around a path survive and
  // are trimmed only by later users. Among the refused rows, a repeated path is damage instead of
  // the last one winning, and a bare text is not taken as a path.
  const Case cases[] = {
      {"written form", setting_text("/home/ana/Ledvik"), "/home/ana/Ledvik"},
      {"other members ignored", R"({"path": " /p ", "theme": 3})", " /p "},
      {"blank path is still a record", R"({"path": "   "})", "   "},
      {"array of one text", R"(["/p"])", "/p"},
      {"white space after", "{\"path\": \"/p\"}\n\t ", "/p"},
      {"array of two texts", R"(["/p", "/q"])", std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"path twice", R"({"path": "/p", "path": "/q"})", std::nullopt},
      {"path missing", R"({"folder": "/p"})", std::nullopt},
      {"path a number", R"({"path": 7})", std::nullopt},
      {"path null", R"({"path": null})", std::nullopt},
      {"a bare text", R"("/p")", std::nullopt},
      {"trailing characters", R"({"path": "/p"} x)", std::nullopt},
      {"blank file", "   ", std::nullopt},
      {"not JSON", "path=/p", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = read_papers_root_preference(c.bytes);
    // Comparing both as booleans catches an unexpected success as well as an unexpected failure,
    // and it guarantees that a record exists before its path is read.
    ASSERT_EQ(record.has_value(), c.path.has_value());
    if (c.path) {
      EXPECT_EQ(record->path, *c.path);
    }
  }
}

TEST(PapersRootPreference, IsWrittenOnThreeLinesAndReadsBack) {
  // The quotes and the backslash both need escaping in JSON, so the round trip proves that writer
  // and reader agree on it.
  const PapersRootPreference record{"/home/ana/My \"Papers\"\\Ledvik"};
  auto text = papers_root_preference_text(record);
  ASSERT_TRUE(text) << text.error();
  // Two spaces of indent, and no line break after the closing brace.
  EXPECT_EQ(*text, "{\n  \"path\": \"/home/ana/My \\\"Papers\\\"\\\\Ledvik\"\n}");
  auto back = read_papers_root_preference(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, record);
}

TEST(PathText, ReplacesBytesThatAreNotUtf8) {
  // Valid UTF-8 comes back byte for byte.
  EXPECT_EQ(path_text(fs::path("/home/caf\xc3\xa9")), "/home/caf\u00e9");
  // The byte e9 opens a longer sequence that the slash cannot continue. Only that byte is
  // replaced, and the slash survives as a separator.
  EXPECT_EQ(path_text(fs::path("/home/caf\xe9/x")), "/home/caf\ufffd/x");
}

// ---- Folders -------------------------------------------------------------------

TEST_F(SharedSettings, LiesInLocalAppDataOrItsXdgStandIn) {
  IsolatedUser user;
  auto folder = shared_settings_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, user.local_app_data() / "Ledvik" / "Shared");
  EXPECT_EQ(papers_root_settings_file().value(), user.setting());

  // Unset, the XDG data folder stands in for it.
  user.set("LOCALAPPDATA", std::nullopt);
  user.set("XDG_DATA_HOME", (user.folder() / "xdg").string());
  EXPECT_EQ(shared_settings_dir().value(), user.folder() / "xdg" / "Ledvik" / "Shared");

  // A value that is not Unicode names no folder.
  user.set("LOCALAPPDATA", std::string("/tmp/caf\xe9"));
  // XDG_DATA_HOME is still set from the step above, so this shows that an unusable LOCALAPPDATA
  // fails outright instead of falling through to it.
  auto refused = shared_settings_dir();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "LOCALAPPDATA is not set");
  // The failure travels up through read_saved_papers_root; the resolver does not hide it behind
  // the default folder.
  auto root = resolve_papers_root(user.profile() / "Documents", no_names);
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(), "LOCALAPPDATA is not set");
}

TEST(DefaultPapersParent, IsDocumentsInTheUserProfile) {
  IsolatedUser user;
  EXPECT_EQ(default_papers_parent(), user.profile() / "Documents");
  // The profile is used untrimmed.
  user.set("USERPROFILE", (user.folder() / " spaced ").string());
  EXPECT_EQ(default_papers_parent(), user.folder() / " spaced " / "Documents");
  user.set("USERPROFILE", std::nullopt);
  EXPECT_EQ(default_papers_parent(), user.profile() / "Documents") << "HOME stands in";
}

TEST(FirstSetEnv, GivesTheFirstNonBlankValueTrimmed) {
  IsolatedUser user;
  user.set("LEDVIK_PAPERS_ROOT", "   ");
  user.set("LEDVIK_RR_HOME", std::string("/bad\xff"));
  user.set("LEDVIK_JP_HOME", "  /papers/jp  ");
  user.set("LEDVIK_WORKPAPERS_HOME", "/papers/wp");
  // The blank value and the one with a bad byte are both passed over. LEDVIK_WORKPAPERS_HOME is
  // set too, so the answer also depends on the order of the list.
  EXPECT_EQ(first_set_env(legacy_home_variables), "/papers/jp");
  const std::string_view only_root[] = {"LEDVIK_PAPERS_ROOT"};
  // A variable holding only blanks counts as unset.
  EXPECT_EQ(first_set_env(only_root), std::nullopt);
}

// ---- Resolution ----------------------------------------------------------------

TEST_F(ResolvePapersRoot, TakesOverrideThenSettingThenDefault) {
  IsolatedUser user;
  const fs::path parent = user.profile() / "Documents";
  const std::string_view workpapers_names[] = {"LEDVIK_WORKPAPERS_HOME", "LEDVIK_RR_HOME"};

  // Nothing configured: the default, neither created nor saved.
  EXPECT_EQ(resolve_papers_root(parent, no_names).value(), parent / "Ledvik");
  EXPECT_FALSE(fs::exists(parent / "Ledvik"));
  EXPECT_FALSE(fs::exists(user.setting()));

  write_text(user.setting(), setting_text("  /saved/Ledvik  "));
  // The spaces stored in the setting are trimmed when it is read.
  EXPECT_EQ(resolve_papers_root(parent, no_names).value(), "/saved/Ledvik");

  // A legacy home counts only where the program passes its name.
  user.set("LEDVIK_RR_HOME", "/rr/home");
  // The same environment gives two answers, depending on the names passed: without them the legacy
  // home is not even looked at.
  EXPECT_EQ(resolve_papers_root(parent, no_names).value(), "/saved/Ledvik");
  EXPECT_EQ(resolve_papers_root(parent, workpapers_names).value(), "/rr/home");

  // LEDVIK_PAPERS_ROOT wins, trimmed and unchecked; blanks are ignored.
  user.set("LEDVIK_PAPERS_ROOT", "  \t ");
  EXPECT_EQ(resolve_papers_root(parent, workpapers_names).value(), "/rr/home");
  user.set("LEDVIK_PAPERS_ROOT", "  /does/not/exist  ");
  // The main variable wins although LEDVIK_RR_HOME is still set and its name is passed.
  EXPECT_EQ(resolve_papers_root(parent, workpapers_names).value(), "/does/not/exist");
  EXPECT_FALSE(fs::exists("/does/not/exist"));
}

TEST_F(ResolvePapersRoot, PassesOnAnUnreadableSetting) {
  IsolatedUser user;
  // Reading a folder as a file fails with a kind other than NotFound, so the resolver reports it
  // and does not turn to the backup.
  fs::create_directories(user.setting());  // a folder where the file belongs
  auto root = resolve_papers_root(user.profile() / "Documents", no_names);
  ASSERT_FALSE(root);
  // rfind with position 0 is a prefix test; the rest of the message comes from the system and may
  // vary.
  EXPECT_EQ(root.error().rfind("Cannot read papers-root.json: ", 0), 0U) << root.error();
}

// ---- Recovery ------------------------------------------------------------------

TEST_F(ReadSavedPapersRoot, BlankSettingIsRepairedFromTheBackup) {
  IsolatedUser user;
  write_text(user.setting(), setting_text("   "));
  write_text(user.backup(), setting_text(" /backup/Ledvik "));

  // Reading is what triggers the repair, so the three files are inspected only after this call.
  auto saved = read_saved_papers_root();
  ASSERT_TRUE(saved) << saved.error();
  // The returned path is trimmed, while the rewritten setting below still holds the spaces.
  EXPECT_EQ(*saved, std::optional<fs::path>("/backup/Ledvik"));
  EXPECT_EQ(read_text(user.corrupt()), setting_text("   ")) << "the damaged setting is kept";
  EXPECT_EQ(read_text(user.setting()), setting_text(" /backup/Ledvik "))
      << "rewritten with the backup's path as stored";
  EXPECT_EQ(read_text(user.backup()), setting_text(" /backup/Ledvik ")) << "the backup stays";
}

TEST_F(ReadSavedPapersRoot, MissingSettingIsRecreatedFromTheBackup) {
  IsolatedUser user;
  // The backup uses the array form on purpose. Recovery writes the parsed record instead of
  // copying bytes, so the new setting appears in the object form.
  write_text(user.backup(), R"(["/backup/Ledvik"])");
  auto saved = read_saved_papers_root();
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, std::optional<fs::path>("/backup/Ledvik"));
  EXPECT_EQ(read_text(user.setting()), setting_text("/backup/Ledvik"));
  EXPECT_FALSE(fs::exists(user.corrupt())) << "nothing was damaged";

  // Missing setting and no backup: nothing saved, and nothing written.
  IsolatedUser other;
  EXPECT_EQ(read_saved_papers_root().value(), std::nullopt);
  // Looking for a saved root must not even create the settings folder.
  EXPECT_FALSE(fs::exists(other.settings_folder()));
}

TEST_F(ReadSavedPapersRoot, ReportsABackupThatCannotHelp) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;  // nullopt: no setting file
    std::optional<std::string> backup;   // nullopt: no backup file
    const char* message;
  };
  // The texts are repeated here because the constants in the source file have internal linkage and
  // cannot be named from a test.
  const char* unreadable =
      "The Ledvik folder setting is damaged and its backup cannot be read. Choose the existing "
      "Ledvik folder again.";
  const char* damaged =
      "The Ledvik folder setting and its backup are damaged. Choose the existing Ledvik folder "
      "again.";
  const char* blank = "The saved Ledvik folder is blank. Choose the existing folder again.";
  // Each row fails at a different check of the backup: reading it, parsing it, or finding its path
  // blank. The row without a setting still enters recovery because a backup file exists. In the
  // last row "[1]" has the right length but holds a number, so the setting counts as damaged.
  const Case cases[] = {
      {"damaged, no backup", "{", std::nullopt, unreadable},
      {"blank, backup damaged", setting_text(""), "not json", damaged},
      {"missing, backup has no path", std::nullopt, R"({"folder": "/x"})", damaged},
      {"damaged, backup blank", "[1]", setting_text("   "), blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IsolatedUser user;
    // The folder exists in every row, so a setting or corrupt file that stays absent is not merely
    // the result of a missing folder.
    fs::create_directories(user.settings_folder());
    if (c.setting) write_text(user.setting(), *c.setting);
    if (c.backup) write_text(user.backup(), *c.backup);
    auto saved = read_saved_papers_root();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.message);
    // Compared as optionals, so the row without a setting also checks that none was created.
    EXPECT_EQ(read_text(user.setting()), c.setting) << "a failed repair changes nothing";
    // No damaged copy is made, because recovery checks the backup before it touches the setting.
    EXPECT_FALSE(fs::exists(user.corrupt()));
  }
}

TEST_F(ReadSavedPapersRoot, StopsWhenTheDamagedSettingCannotBeSetAside) {
  IsolatedUser user;
  write_text(user.setting(), "{broken");
  write_text(user.backup(), setting_text("/backup/Ledvik"));
  // A file cannot be copied over a folder, which makes the preserving step fail while the backup
  // itself is good.
  fs::create_directories(user.corrupt() / "occupied");  // a folder in the way
  auto saved = read_saved_papers_root();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().rfind("Cannot preserve damaged folder setting: ", 0), 0U)
      << saved.error();
  // Proves the order inside recovery: without a preserved copy the original is not overwritten.
  EXPECT_EQ(read_text(user.setting()), "{broken");
}

// ---- Choosing ------------------------------------------------------------------

// An absolute folder of `bytes` bytes, in names of at most 200.
std::string deep_folder(std::size_t bytes) {
  std::string folder;
  while (folder.size() + 201 < bytes) folder += "/" + std::string(200, 'd');
  // The last name takes up whatever is left. For 3704 bytes the loop adds 18 names of 201 bytes
  // with their slashes, 3618 in all, and this adds a slash and 85 letters.
  return folder + "/" + std::string(bytes - folder.size() - 1, 'e');
}

TEST(ValidatePapersFolder, RefusesNoFolderAndTheRoot) {
  const std::string no_folder = "No folder has been chosen, so a client cannot be added.";
  struct Case {
    std::string folder;
    std::optional<std::string> message;
  };
  // The two long names test the store lock: 238 letters and the 17 bytes of ".audit-store.lock"
  // make 255, and one letter more is refused. The 3704 and 3705 byte paths test the room below the
  // folder instead; their last names are short, so the name limit plays no part there.
  const Case cases[] = {
      {"", no_folder},
      {"   ", no_folder},
      {"Documents", no_folder},
      {"./Ledvik", no_folder},
      {" /home/ana", no_folder},  // starts with a space: not absolute
      {"/", "The folder is /, which is a drive and cannot store a client. Choose a folder you "
            "can write."},
      {"//", "The folder is //, which is a drive and cannot store a client. Choose a folder you "
             "can write."},
      {"/./", "The folder is /./, which is a drive and cannot store a client. Choose a folder "
              "you can write."},
      {"/home/ana/Ledvik", std::nullopt},
      {"/home/ana/Ledvik ", std::nullopt},
      {"/Ledvik", std::nullopt},
      {"/does/not/exist", std::nullopt},  // existence is not checked
      {"/home/ana/" + std::string(238, 'L'), std::nullopt},
      {"/home/ana/" + std::string(239, 'L'), std::string(name_too_long_message)},  // no room for its store lock
      {deep_folder(3704), std::nullopt},
      {deep_folder(3705),
       std::string(name_too_long_message)},  // no room for its engagements below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.folder + "'");
    auto checked = validate_papers_folder(c.folder);
    // A message in the row means a refusal is expected, hence the negation.
    ASSERT_EQ(checked.has_value(), !c.message.has_value());
    if (c.message) {
      EXPECT_EQ(checked.error(), *c.message);
    }
  }
}

TEST(ProbeFolderWritable, LeavesEngagementsAndNoProbe) {
  TempFolder temp;
  // Neither "deep" nor the folder below it exists yet, so the probe has to create every level
  // itself.
  const fs::path root = temp / "deep" / "Ledvik";
  ASSERT_TRUE(probe_folder_writable(root));
  EXPECT_TRUE(fs::is_directory(root / "engagements"));
  // The probe file must be gone after a successful check, leaving only the engagements folder.
  EXPECT_FALSE(fs::exists(root / "engagements" / ".folder-check"));

  struct Case {
    const char* name;
    fs::path folder;
  };
  write_text(temp / "a-file", "x");
  fs::create_directories(temp / "blocked");
  write_text(temp / "blocked" / "engagements", "not a folder");
  // In the first row the parent of engagements is a file, in the second engagements itself is one.
  // Both must give the client-facing prefix, whichever step notices it.
  const Case cases[] = {
      {"folder is a file", temp / "a-file"},
      {"engagements is a file", temp / "blocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto probed = probe_folder_writable(c.folder);
    ASSERT_FALSE(probed);
    EXPECT_EQ(probed.error().rfind("This folder cannot store a client: ", 0), 0U) << probed.error();
  }
  auto relative = probe_folder_writable("Ledvik");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "No folder has been chosen, so a client cannot be added.");
  // Validation runs before any folder is made; otherwise the relative name would leave a folder in
  // the working directory.
  EXPECT_FALSE(fs::exists("Ledvik"));
}

TEST_F(SavePapersRootPreference, KeepsOneBackupAndSetsDamageAside) {
  IsolatedUser user;
  ASSERT_TRUE(save_papers_root_preference("/first"));
  EXPECT_EQ(read_text(user.setting()), setting_text("/first"));
  EXPECT_FALSE(fs::exists(user.backup())) << "nothing to back up on the first save";

  // Members other than `path` are dropped by the next save.
  write_text(user.setting(), R"({"path": "/second", "theme": "dark"})");
  // This save reads and backs up the hand-written setting, then writes a fresh record that holds
  // only the path.
  ASSERT_TRUE(save_papers_root_preference("/third"));
  EXPECT_EQ(read_text(user.setting()), setting_text("/third"));
  // The backup is a copy of the file's bytes, so the extra member survives there although the new
  // setting has lost it.
  EXPECT_EQ(read_text(user.backup()), R"({"path": "/second", "theme": "dark"})");

  // A damaged setting goes to `.corrupt`; the previous backup stays.
  write_text(user.setting(), "not json");
  ASSERT_TRUE(save_papers_root_preference("/fourth"));
  EXPECT_EQ(read_text(user.setting()), setting_text("/fourth"));
  EXPECT_EQ(read_text(user.corrupt()), "not json");
  // Had the damaged text been copied here, the last readable choice would be lost.
  EXPECT_EQ(read_text(user.backup()), R"({"path": "/second", "theme": "dark"})");

  // A blank setting still reads as a setting, so it is backed up.
  write_text(user.setting(), setting_text("  "));
  ASSERT_TRUE(save_papers_root_preference("/fifth"));
  // The blank setting replaces the older backup, since only the parse decides whether a setting is
  // backed up.
  EXPECT_EQ(read_text(user.backup()), setting_text("  "));
  // The current setting is intact, so the read answers from it and the blank backup is not
  // consulted.
  EXPECT_EQ(read_saved_papers_root().value(), std::optional<fs::path>("/fifth"));
}

TEST_F(SavePapersRootPreference, WritesNothingWhenTheBackupFails) {
  IsolatedUser user;
  write_text(user.setting(), setting_text("/old"));
  // The copy cannot replace a folder, so the save has to stop before it writes the new choice.
  fs::create_directories(user.backup() / "occupied");  // a folder in the way
  auto saved = save_papers_root_preference("/new");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().rfind("Cannot back up papers-root.json: ", 0), 0U) << saved.error();
  EXPECT_EQ(read_text(user.setting()), setting_text("/old")) << "the old setting stays in force";
}

TEST_F(EnsurePapersRoot, CreatesAndSavesTheDefaultOnFirstUse) {
  IsolatedUser user;
  const fs::path parent = default_papers_parent();
  // With nothing saved, this one call checks the parent, creates and probes the folder, and
  // records it.
  auto root = ensure_papers_root(parent);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, user.profile() / "Documents" / "Ledvik");
  EXPECT_TRUE(fs::is_directory(*root / "engagements"));
  EXPECT_EQ(read_text(user.setting()), setting_text(root->string()));
  // From then on the default is an ordinary saved setting.
  EXPECT_EQ(read_saved_papers_root().value(), std::optional<fs::path>(*root));
  // The second call takes the saved branch and must arrive at the same folder.
  EXPECT_EQ(ensure_papers_root(parent).value(), *root);
}

TEST_F(EnsurePapersRoot, ChecksWhatItWouldAdopt) {
  IsolatedUser user;
  // A relative default parent (no user profile) cannot hold clients.
  auto relative = ensure_papers_root("Documents");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "No folder has been chosen, so a client cannot be added.");
  EXPECT_FALSE(fs::exists(user.setting()));

  // A saved folder is checked by its form.
  write_text(user.setting(), setting_text("/"));
  // A bad saved folder is an error; the function does not quietly fall back to the default it was
  // given.
  auto drive = ensure_papers_root(default_papers_parent());
  ASSERT_FALSE(drive);
  EXPECT_EQ(drive.error(),
            "The folder is /, which is a drive and cannot store a client. Choose a folder you can "
            "write.");

  // The override is taken as given: not checked, probed or saved.
  user.set("LEDVIK_PAPERS_ROOT", "  relative/root ");
  user.set("LEDVIK_RR_HOME", "/ignored/here");
  // A relative override would fail validation, so getting it back shows that no check was made.
  // The legacy variable is ignored because this function accepts no extra names.
  EXPECT_EQ(ensure_papers_root(default_papers_parent()).value(), "relative/root");
  EXPECT_EQ(read_text(user.setting()), setting_text("/"));
}

TEST(RequireTestPapersRoot, AcceptsOnlyThePapersFolderOfTheTestRoot) {
  const fs::path test_root = "/tmp/Session";
  struct Case {
    fs::path folder;
    bool accepted;
  };
  // Letter case, a doubled separator and a trailing one make no difference. A part too few or too
  // many does, and the relative path fails because it lacks the leading root part.
  const Case cases[] = {
      {"/tmp/Session/papers", true},
      {"/TMP/session/PAPERS", true},
      {"/tmp/Session/papers/", true},
      {"/tmp//Session/papers", true},
      {"/tmp/Session", false},
      {"/tmp/Session/papers/engagements", false},
      {"tmp/Session/papers", false},
      {"/tmp/Other/papers", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // Only path text is compared, so none of these folders needs to exist.
    auto checked = require_test_papers_root(test_root, c.folder);
    ASSERT_EQ(checked.has_value(), c.accepted);
    if (c.accepted) {
      // For the row in other letter case this shows that the session root's own spelling is
      // returned.
      EXPECT_EQ(*checked, test_root / "papers");
    } else {
      EXPECT_EQ(checked.error(), "Test mode cannot select a different papers root.");
    }
  }
}

TEST_F(ConfirmPapersRootUnchanged, GivesTheCanonicalRootOrTheChangedCode) {
  IsolatedUser user;
  const fs::path root = user.folder() / "papers";
  fs::create_directories(root / "engagements");
  fs::create_directories(user.folder() / "other");
  fs::create_symlink(root, user.folder() / "link");
  // Makes root the current choice, which the calls below resolve again from the setting.
  ASSERT_TRUE(save_papers_root_preference(root));

  // The given path takes a detour through "." and the link, yet its canonical form equals that of
  // the saved root.
  auto same = confirm_papers_root_unchanged(user.folder() / "." / "link");
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(*same, fs::canonical(root));

  // The first folder exists but is a different one, so the comparison fails; the second is
  // missing, so it has no canonical form. Both end in the same code.
  for (const fs::path& given : {user.folder() / "other", user.folder() / "missing"}) {
    SCOPED_TRACE(given.string());
    auto changed = confirm_papers_root_unchanged(given);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "SETUP_ROOT_CHANGED");
  }
  // The current root no longer exists.
  fs::remove_all(root);
  // The link now dangles and the saved root is gone, so the root cannot be confirmed even though
  // the setting still names it.
  auto gone = confirm_papers_root_unchanged(user.folder() / "link");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "SETUP_ROOT_CHANGED");
}

TEST(PapersRootStorage, RefusesWhileATestSessionIsUndecided) {
  IsolatedUser user;
  user.set("LEDVIK_TEST_SESSION_ROOT", (user.folder() / "session").string());
  auto decision = core::test_session_root();
  if (decision) GTEST_SKIP() << "this process decided on test sessions before the variable was set";
  // The wording of the refusal is taken from the decision itself, so the checks below ask only
  // that each function passes it on unchanged.
  const std::string message = decision.error();
  EXPECT_EQ(shared_settings_dir().error(), message);
  EXPECT_EQ(read_saved_papers_root().error(), message);
  EXPECT_EQ(resolve_papers_root(default_papers_parent(), no_names).error(), message);
  EXPECT_EQ(ensure_papers_root(default_papers_parent()).error(), message);
  EXPECT_EQ(save_papers_root_preference(user.folder() / "x").error(), message);
  // The session decision comes before any write, so neither the settings folder nor the default
  // parent may have appeared.
  EXPECT_FALSE(fs::exists(user.settings_folder()));
  EXPECT_FALSE(fs::exists(user.profile() / "Documents"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers

/*
 * Checks which folder each lookup gives for a given set of environment variables. The fixture
 * points HOME into a temporary folder and unsets the other variables, so the results do not depend
 * on the account running the tests. Each test then lays its own settings on top and compares paths
 * as text, counting on the lookups to read the environment anew at each call.
 */
#include "ledvik/platform/folders/known_folders.hpp"

#include <gtest/gtest.h>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempFolder;
using testing::write_text;

using Setting = std::optional<std::string>;

// Clears every variable the known folders read, then sets the given ones.
class KnownFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = (folder_ / "home").string();
    fs::create_directories(home_);
    for (const char* name :
         {"LOCALAPPDATA", "APPDATA", "USERPROFILE", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"}) {
      saved_.push_back(std::make_unique<ScopedVariable>(name, std::nullopt));
    }
    // With HOME set and not empty, home_folder() answers from it and does not turn to the password
    // database.
    saved_.push_back(std::make_unique<ScopedVariable>("HOME", home_));
  }
  void set(const std::string& name, Setting value) {
    saved_.push_back(std::make_unique<ScopedVariable>(name, std::move(value)));
  }

  TempFolder folder_;
  std::string home_;
  // Declared after folder_, so it is destroyed first: the variables are let go before the
  // temporary folder is.
  std::vector<std::unique_ptr<ScopedVariable>> saved_;
};

// Gives a missing folder a text of its own, so that one string comparison covers both outcomes.
std::string shown(const std::optional<fs::path>& path) { return path ? path->string() : "<none>"; }

TEST_F(KnownFolders, LocalAndRoamingApplicationData) {
  struct Case {
    const char* name;
    Setting local_app_data;
    Setting app_data;
    Setting xdg_data_home;
    std::string local;  // "~" stands for HOME; "<none>" for no folder
    std::string roaming;
  };
  // Here {} leaves a variable unset while "" sets it to an empty value; the cases show that both
  // lead to the same fallback.
  const Case cases[] = {
      {"nothing set", {}, {}, {}, "~/.local/share", "~/.local/share"},
      {"XDG data home", {}, {}, "/xdg/data", "/xdg/data", "/xdg/data"},
      {"LOCALAPPDATA moves both", "/win/local", {}, "/xdg/data", "/win/local", "/win/local"},
      {"APPDATA moves roaming only", {}, "/win/roaming", "/xdg/data", "/xdg/data",
       "/win/roaming"},
      {"both set", "/win/local", "/win/roaming", "/xdg/data", "/win/local", "/win/roaming"},
      {"LOCALAPPDATA used as it is", " /win/local ", {}, {}, " /win/local ", " /win/local "},
      {"APPDATA used as it is", {}, " /win/roaming ", {}, "~/.local/share", " /win/roaming "},
      {"empty LOCALAPPDATA counts as unset", "", {}, "/xdg/data", "/xdg/data", "/xdg/data"},
      {"empty APPDATA counts as unset", "/win/local", "", {}, "/win/local", "/win/local"},
      {"relative XDG data home is ignored",
       {},
       {},
       "relative/data",
       "~/.local/share",
       "~/.local/share"},
      {"LOCALAPPDATA not UTF-8 names no folder", "/win/\xFF", {}, {}, "<none>", "<none>"},
      {"APPDATA not UTF-8 names no folder", "/win/local", "/win/\xFF", {}, "/win/local",
       "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable local("LOCALAPPDATA", c.local_app_data);
    ScopedVariable roaming("APPDATA", c.app_data);
    ScopedVariable data("XDG_DATA_HOME", c.xdg_data_home);
    // Only a leading "~" is replaced: "~/.local/share" becomes home_ + "/.local/share", while "
    // /win/local " keeps its spaces.
    const auto expand = [&](std::string text) {
      return text.starts_with("~") ? home_ + text.substr(1) : text;
    };
    EXPECT_EQ(shown(local_app_data()), expand(c.local));
    EXPECT_EQ(shown(roaming_app_data()), expand(c.roaming));
  }
}

TEST_F(KnownFolders, UserProfile) {
  EXPECT_EQ(shown(user_profile()), home_);
  {
    ScopedVariable profile("USERPROFILE", "/profiles/acme");
    EXPECT_EQ(shown(user_profile()), "/profiles/acme");
  }
  {
    // \xC3 opens a two-byte UTF-8 sequence that never continues. The variable still counts as
    // present, so the answer is no folder rather than HOME.
    ScopedVariable profile("USERPROFILE", "/profiles/\xC3");
    EXPECT_EQ(user_profile(), std::nullopt);
  }
}

TEST_F(KnownFolders, DocumentsFromProfileXdgVariableUserDirsOrDefault) {
  const fs::path config = folder_ / "config";
  fs::create_directories(config);
  set("XDG_CONFIG_HOME", config.string());
  // The config folder has no user-dirs.dirs yet, so the read fails and the default under home is
  // used.
  EXPECT_EQ(shown(documents_folder()), home_ + "/Documents");

  // On disk the last line is XDG_DOCUMENTS_DIR="$HOME/My \"Papers\"". The parser skips the comment
  // and the desktop line, drops each backslash and keeps the quote after it.
  write_text(config / "user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"\"\n");
  EXPECT_EQ(shown(documents_folder()), home_ + "/My \"Papers\"");

  write_text(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(shown(documents_folder()), "/srv/docs");

  // Relative entries are not allowed in the file and leave the default.
  write_text(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"docs\"\n");
  EXPECT_EQ(shown(documents_folder()), home_ + "/Documents");

  set("XDG_DOCUMENTS_DIR", "/env/docs");
  // The variable is consulted before the file, which still holds the relative entry.
  EXPECT_EQ(shown(documents_folder()), "/env/docs");

  set("USERPROFILE", "/profiles/acme");
  // USERPROFILE outranks XDG_DOCUMENTS_DIR, which is still set, and gets "Documents" appended.
  EXPECT_EQ(shown(documents_folder()), "/profiles/acme/Documents");
}

TEST(CurrentExeDir, IsTheFolderOfThisTestProgram) {
  auto folder = current_exe_dir();
  ASSERT_TRUE(folder) << folder.error();
  // Tied to the test program's file name: renaming that program breaks this check.
  EXPECT_TRUE(fs::is_regular_file(*folder / "ledvik_platform_tests"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform

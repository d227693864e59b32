/*
 * Checks the shared failures word for word and the folder and checklist lookups against a scratch
 * home. Each test that touches the disk makes its own ScratchHome and then changes variables or
 * files step by step, so later checks rely on the state left by earlier ones. The choices that
 * depend on a session are tested through program_data_folder_from, which takes its inputs as
 * arguments and needs no environment.
 */
#include "lib/command_failures.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl_analyser/installed_pointer/installed_pointer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// 64 lower-case hex digits, the form a current version must have to be followed. The content
// stored under it need not hash to this value, because the bytes are not checked.
const std::string fingerprint(64, 'a');

// Every file under `folder` with its bytes, in path order.
std::vector<std::pair<std::string, std::string>> tree(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders and other special entries are listed with empty text, so one that appears or
    // vanishes still changes the result. A file that cannot be read shows as "?", which keeps it
    // apart from an empty one.
    files.emplace_back(entry.path().string(), entry.is_regular_file() ? read_text(entry.path()).value_or("?") : "");
  }
  // Directory iteration has no fixed order; without the sort, two equal trees could compare as
  // different.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CommandFailures, EachHasItsCodeAndSentence) {
  struct Case {
    CommandError error;
    const char* code;
    const char* message;
  };
  // The sentences are written out here instead of being taken from the builders, so a changed word
  // fails the test.
  const Case cases[] = {
      {background_worker_failed(), "BACKGROUND_WORKER_FAILED",
       "That step stopped before it finished. Nothing was changed on disk, so please try it again."},
      {excel_paper_write_failed(), "EXPORT_WRITE_FAILED",
       "The Excel working paper could not be written. This paper was not wiped."},
      {preparer_write_error(), "PREPARER_WRITE_FAILED",
       "Your initials could not be saved on this machine. The paper is unaffected, but you may be asked for them "
       "again next time."},
      {path_not_permitted_error(), "PATH_NOT_PERMITTED",
       "That location is not one you can save to. Please choose a folder the tool is allowed to write to."},
      {engagement_not_found_error(), "ENGAGEMENT_DECODE_FAILED",
       "No engagement was found at that location. Please check you picked the right folder."},
      {papers_root_unavailable(), "PAPERS_ROOT_UNAVAILABLE",
       "The saved Ledvik folder setting cannot be read. Choose the existing Ledvik folder again in Ledvik Audit "
       "before continuing."},
      {engagement_write_failed(), "ENGAGEMENT_WRITE_FAILED",
       "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you were "
       "working from."},
      {preparer_decode_failed(), "PREPARER_DECODE_FAILED",
       "The preparer details could not be read. Please set the preparer again and save."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error, (CommandError{c.code, c.message}));
    // The expected JSON is joined without escaping, which holds only while no code or sentence
    // contains a quote or a backslash.
    EXPECT_EQ(program_kit::code_message_json(c.error),
              std::string(R"({"code":")") + c.code + R"(","message":")" + c.message + R"("})");
  }
}

TEST(CommandFailures, AWorkThatStopsChangesNothing) {
  ScratchHome home("workpapers");
  const fs::path engagement = home.documents() / "Ledvik" / "engagements" / "Acme-2026-02-28" / "engagement.json";
  write_text(engagement, R"({"clientName":"Acme"})");
  // Taken after the engagement is written and before the work runs, so the comparison at the end
  // covers the work alone.
  const auto before = tree(home.root());
  auto reply = program_kit::on_blocking_pool(
      [&]() -> Result<fs::path, CommandError> {
        LEDVIK_TRY(fs::path root, require_papers_root());
        // The resolved root is not empty, so the work throws here. Had the root failed to resolve,
        // the reply would carry another code, and the check on the error below would show it.
        if (!root.empty()) throw std::runtime_error("stopped half-way");
        return root;
      },
      background_worker_failed());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), background_worker_failed());
  EXPECT_EQ(tree(home.root()), before);
}

TEST(CommandFolders, PapersRootAndDocuments) {
  ScratchHome home("workpapers");
  EXPECT_EQ(user_documents_folder().value(), home.documents());
  EXPECT_EQ(require_papers_root().value(), home.documents() / "Ledvik");
  // The variables are added one at a time: LEDVIK_RR_HOME alone gives "rr", then
  // LEDVIK_WORKPAPERS_HOME gives "wp" while the first is still set, which proves their order.
  set_env("LEDVIK_RR_HOME", (home.root() / "rr").string());
  EXPECT_EQ(require_papers_root().value(), home.root() / "rr");
  set_env("LEDVIK_WORKPAPERS_HOME", (home.root() / "wp").string());
  EXPECT_EQ(require_papers_root().value(), home.root() / "wp");
  // Cleared so that the cases below depend on the settings file and its backup alone.
  set_env("LEDVIK_RR_HOME", std::nullopt);
  set_env("LEDVIK_WORKPAPERS_HOME", std::nullopt);

  // A damaged setting without a readable backup: the resolver's own text is
  // dropped. With a readable backup the setting is repaired from it.
  const fs::path backup = home.settings_file().parent_path() / "papers-root.json.bak";
  struct Case {
    const char* name;
    std::optional<std::string> backup;
    std::optional<fs::path> root;  // none: PAPERS_ROOT_UNAVAILABLE
  };
  const Case cases[] = {
      {"no backup", std::nullopt, std::nullopt},
      {"a damaged backup", "[", std::nullopt},
      {"a readable backup", R"({"path":")" + home.papers().string() + R"("})", home.papers()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Damaged afresh for each case, since a readable backup repairs the setting. The backup is
    // removed too, so that none is left over from the case before.
    write_text(home.settings_file(), "{damaged");
    fs::remove(backup);
    if (c.backup) write_text(backup, *c.backup);
    auto root = require_papers_root();
    if (c.root) {
      ASSERT_TRUE(root);
      EXPECT_EQ(*root, *c.root);
    } else {
      ASSERT_FALSE(root);
      EXPECT_EQ(root.error(), papers_root_unavailable());
    }
  }

  // No Documents folder (a profile that cannot be named) comes first.
  set_env("USERPROFILE", "\xff\xfe");
  // The last case left a setting that resolves, yet require_papers_root still fails, and with the
  // Documents folder's code instead of PAPERS_ROOT_UNAVAILABLE.
  ASSERT_FALSE(user_documents_folder());
  EXPECT_EQ(user_documents_folder().error(), engagement_write_failed());
  ASSERT_FALSE(require_papers_root());
  EXPECT_EQ(require_papers_root().error(), engagement_write_failed());
}

TEST(CommandFolders, DataFolder) {
  ScratchHome home("workpapers");
  EXPECT_EQ(program_data_folder().value(), home.app_data() / "com.ledvik.papersuite.workpapers")
      << "without APPDATA, the local folder";
  set_env("APPDATA", (home.root() / "roaming").string());
  EXPECT_EQ(program_data_folder().value(), home.root() / "roaming" / "com.ledvik.papersuite.workpapers");
  // A variable that is set but is not valid text is a failure; it does not fall back to the local
  // folder as an unset one does.
  set_env("APPDATA", "\xff");
  ASSERT_FALSE(program_data_folder());
  EXPECT_EQ(program_data_folder().error(), engagement_write_failed());
  EXPECT_FALSE(fs::exists(home.root() / "roaming")) << "nothing is created";

  using Session = Result<std::optional<fs::path>>;
  // A session has three states: a root, a refusal, or success with an empty optional, meaning no
  // test session. The refused case is given a usable roaming folder to show that the refusal wins.
  struct Case {
    const char* name;
    Session session;
    std::optional<fs::path> roaming;
    std::optional<fs::path> folder;  // none: ENGAGEMENT_WRITE_FAILED
  };
  const Case cases[] = {
      {"a test session", Session(std::optional<fs::path>("/session")), fs::path("/roaming"),
       fs::path("/session/native/Paper")},
      {"a refused test session", Session(fail(std::string("refused"))), fs::path("/roaming"), std::nullopt},
      {"the roaming folder", Session(std::optional<fs::path>()), fs::path("/roaming"),
       fs::path("/roaming/com.ledvik.papersuite.workpapers")},
      {"no roaming folder", Session(std::optional<fs::path>()), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = program_data_folder_from(c.session, c.roaming);
    if (c.folder) {
      ASSERT_TRUE(folder);
      EXPECT_EQ(*folder, *c.folder);
    } else {
      ASSERT_FALSE(folder);
      EXPECT_EQ(folder.error(), engagement_write_failed());
    }
  }
}

// One base folder is taken through a series of states, each built on the last, so the order of the
// steps matters.
TEST(InstalledChecklist, ContentOfTheCurrentVersionOrNothing) {
  ScratchHome home("workpapers");
  const fs::path base = home.root() / "data";
  const fs::path pointer = installed_pointer_path(base);
  const fs::path content = disclosure_library_dir(base, fingerprint);
  EXPECT_EQ(content, base / "disclosure-checklist" / "content" / (fingerprint + ".json"));

  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "no pointer";
  write_text(content, "installed bytes\n");
  // The text stops before the closing quote and brace. The content file is already in place, so
  // the empty answer is due to the pointer.
  write_text(pointer, R"({"current":")" + fingerprint);
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "a damaged pointer";
  // The previous version has its content on disk, but it is not used in place of a null current.
  write_text(pointer, R"({"current":null,"previous":")" + fingerprint + R"("})");
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "the built-in checklist is current";

  write_text(pointer, R"({"current":")" + fingerprint + R"("})");
  EXPECT_EQ(disclosure_library_pointer(base), std::optional<std::string>("installed bytes\n"));

  // A current that is not a fingerprint names no file, even where one lies.
  write_text(base / "disclosure-checklist" / "escaped.json", "outside the content folder");
  // Joined to the content folder with ".json" added, this text would reach the file just written
  // one level up.
  write_text(pointer, R"({"current":"../escaped"})");
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt);

  // The pointer is valid again from here on, so the remaining empty answers come from the state of
  // the content file.
  write_text(pointer, R"({"current":")" + fingerprint + R"("})");
  fs::remove(content);
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "current without its content";
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo(content.c_str(), 0600), 0);
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "a FIFO is not read (and does not block)";
  fs::remove(content);
  // Makes a folder with the content file's own name, the last kind of entry that is not a regular
  // file.
  fs::create_directories(content);
  EXPECT_EQ(disclosure_library_pointer(base), std::nullopt) << "a folder in its place";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

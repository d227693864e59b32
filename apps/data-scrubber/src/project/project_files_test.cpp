#include "project/project_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/scrubber_test_support.hpp"
#include "files/scrubber_files.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "vault/vault.hpp"

namespace ledvik::data_scrubber {
namespace {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

constexpr const char* passphrase = "pass phrase";

// A project file of the given revision (none: the first, which names none),
// and a vault text that says which save made it.
std::string project_text(std::optional<std::uint64_t> revision, const std::string& who = "A") {
  std::string text = "{\"projectId\":\"p-1\",\"projectName\":\"Acme " + who + "\",\"sourceFiles\":[]";
  if (revision) text += ",\"revision\":" + std::to_string(*revision);
  return text + "}";
}
std::string vault_text(const std::string& who, std::size_t padding = 0) {
  return "{\"vaultVersion\":1,\"made\":\"" + who + "\",\"entries\":[],\"padding\":\"" + std::string(padding, 'x') +
         "\"}";
}

struct Pair {
  std::uint64_t revision = 0;
  std::string project_name;
  std::string vault_made;
};

// What a third reader finds: the project file's revision and name, and what
// the vault it opens says of its save.
Pair stored_pair(const fs::path& folder) {
  Pair pair;
  auto project = json::read_strict_json_value(read_text(folder / "project.json"));
  EXPECT_TRUE(project.has_value());
  if (!project) return pair;
  if (const json::Value* r = project->find("revision"); r != nullptr && r->as_unsigned() != nullptr) {
    pair.revision = *r->as_unsigned();
  }
  pair.project_name = *project->find("projectName")->as_text();
  auto opened = vault_open(passphrase, read_text(folder / "vault.enc.json"));
  EXPECT_TRUE(opened.has_value());
  if (!opened) return pair;
  auto vault = json::read_strict_json_value(*opened);
  EXPECT_TRUE(vault.has_value());
  if (vault) pair.vault_made = *vault->find("made")->as_text();
  return pair;
}

class ProjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.path() / "client" / ".ledvik-scrubber";
    fs::create_directories(folder_);
    auto first = save_project_files(folder_, passphrase, vault_text("A0"), project_text(std::nullopt, "A0"), std::nullopt);
    ASSERT_TRUE(first.has_value()) << first.error();
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".staged") || name.ends_with(".commit") || name.ends_with(".tmp")) names.push_back(name);
    }
    return names;
  }

  TempFolder temp_;
  fs::path folder_;
};

// Every way a window can name what it read: only the stored revision saves;
// a missing one holds only while there is no project.
TEST_F(ProjectFilesTest, ASaveNamesTheRevisionItReadOrIsRefusedWithNothingWritten) {
  const std::string folder = test_support::quoted(folder_.string());
  const std::string project_before = read_text(folder_ / "project.json");
  const std::string vault_before = read_text(folder_ / "vault.enc.json");
  struct Case {
    const char* name;
    const char* revision_member;  // as the window sends it
    const char* refusal_start;
  };
  const std::vector<Case> refused = {
      {"null", ",\"readRevision\":null", "Another window saved this project after this window opened it"},
      {"absent", "", "Another window saved this project after this window opened it"},
      {"stale", ",\"readRevision\":5", "Another window saved this project after this window opened it"},
      {"a text", ",\"readRevision\":\"0\"", ""},
      {"negative", ",\"readRevision\":-1", ""},
      {"a fraction", ",\"readRevision\":0.5", ""},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string args = "{\"passphrase\":\"pass phrase\",\"folder\":" + folder + ",\"project\":" +
                             test_support::quoted(project_text(1, "B")) + c.revision_member + "}";
    const auto answer = test_support::call_with_bytes("save_project_files", args, "plaintext", vault_text("B"));
    ASSERT_FALSE(answer.ok) << answer.json;
    const std::string text = test_support::text_of(answer);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(text.starts_with(c.refusal_start)) << text;
    EXPECT_EQ(read_text(folder_ / "project.json"), project_before);
    EXPECT_EQ(read_text(folder_ / "vault.enc.json"), vault_before);
    EXPECT_FALSE(fs::exists(folder_ / "project.json.bak"));
  }
  const std::string args = "{\"passphrase\":\"pass phrase\",\"folder\":" + folder + ",\"project\":" +
                           test_support::quoted(project_text(1, "B")) + ",\"readRevision\":0}";
  const auto saved = test_support::call_with_bytes("save_project_files", args, "plaintext", vault_text("B"));
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, "1");
  EXPECT_EQ(stored_pair(folder_).vault_made, "B");
  EXPECT_EQ(read_text(folder_ / "project.json.bak"), project_before);
  EXPECT_EQ(read_text(folder_ / "vault.enc.json.bak"), vault_before);
  // A project file that does not raise the revision by one is refused: it
  // would let a window still holding the earlier one save over it.
  auto same = save_project_files(folder_, passphrase, vault_text("C"), project_text(1, "C"), 1);
  ASSERT_FALSE(same.has_value());
  EXPECT_EQ(stored_pair(folder_).vault_made, "B");
}

// Two windows (two processes) that read the same revision save in the same
// tick or a little apart, either first, with a large vault: exactly one is
// told it saved, and a third reader finds its pair whole.
TEST_F(ProjectFilesTest, TwoProcessesSavingAtOnceAcknowledgeExactlyOneAndNeverMixThePair) {
  std::uint64_t read = 0;
  for (const int delay_ms : {0, 5, 20, 60, 300}) {
    for (const bool a_first : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "delay " << delay_ms << " ms, " << (a_first ? "A" : "B") << " first");
      const std::string tag = std::to_string(delay_ms) + (a_first ? "a" : "b");
      const auto save_as = [&](const std::string& who) {
        return [&, who] {
          return save_project_files(folder_, passphrase, vault_text(who + tag, 8U << 20),
                                    project_text(read + 1, who + tag), read)
              .has_value();
        };
      };
      const auto outcome = a_first ? program_kit::testing::save_in_two_processes(save_as("A"), save_as("B"),
                                                                                 std::chrono::milliseconds(delay_ms))
                                   : program_kit::testing::save_in_two_processes(save_as("B"), save_as("A"),
                                                                                 std::chrono::milliseconds(delay_ms));
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      const std::string winner = (outcome.first_saved == 1) == a_first ? "A" : "B";
      const Pair pair = stored_pair(folder_);
      EXPECT_EQ(pair.revision, read + 1);
      EXPECT_EQ(pair.project_name, "Acme " + winner + tag);
      EXPECT_EQ(pair.vault_made, winner + tag);
      read = pair.revision;
    }
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A save killed at any moment leaves the earlier pair or the new one, whole,
// once the next reader has opened the project; nothing of it stays behind.
TEST_F(ProjectFilesTest, ASaveKilledAtAnyMomentLeavesOnePairWhole) {
  std::uint64_t read = 0;
  for (const int after_ms : {0, 1, 3, 10, 30, 60, 100, 150, 200, 300, 500}) {
    SCOPED_TRACE(::testing::Message() << "killed after " << after_ms << " ms");
    const std::string who = "K" + std::to_string(after_ms);
    const pid_t child = ::fork();
    if (child == 0) {
      const bool saved =
          save_project_files(folder_, passphrase, vault_text(who, 4U << 20), project_text(read + 1, who), read)
              .has_value();
      ::_exit(saved ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The next reader, as the page's open does, under the pair's lock.
    ASSERT_TRUE(read_text_file_recoverable(folder_ / "project.json").has_value());
    const Pair pair = stored_pair(folder_);
    const bool later = pair.revision == read + 1;
    EXPECT_TRUE(later || pair.revision == read) << pair.revision;
    if (later) {
      EXPECT_EQ(pair.project_name, "Acme " + who);
      EXPECT_EQ(pair.vault_made, who);
    } else {
      EXPECT_NE(pair.vault_made, who);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    read = pair.revision;
  }
}

// On a disk that fills between the two files (here: a process whose files
// may not grow past 1 MiB, so the project file fits and the vault does not),
// the save is refused and the earlier pair stands.
TEST_F(ProjectFilesTest, AFullDiskBetweenTheTwoFilesLeavesTheEarlierPair) {
  const std::string project_before = read_text(folder_ / "project.json");
  const std::string vault_before = read_text(folder_ / "vault.enc.json");
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1U << 20, 1U << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto saved = save_project_files(folder_, passphrase, vault_text("big", 2U << 20), project_text(1, "big"), 0);
    ::_exit(saved.has_value() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was not refused";
  EXPECT_EQ(read_text(folder_ / "project.json"), project_before);
  EXPECT_EQ(read_text(folder_ / "vault.enc.json"), vault_before);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A stored file that does not read is kept as it is and never becomes the
// backup; a folder that is a link, or holds one on the way, is never written.
TEST_F(ProjectFilesTest, ADamagedFileOrALinkedFolderIsNeverWritten) {
  auto first = save_project_files(folder_, passphrase, vault_text("A1"), project_text(1, "A1"), 0);
  ASSERT_TRUE(first.has_value());
  const std::string backup = read_text(folder_ / "project.json.bak");
  for (const std::string damaged : {"null", "[]", "{\"projectId\":\"p-1\"}", "{\"projectId\":"}) {
    SCOPED_TRACE(damaged);
    write_text(folder_ / "project.json", damaged);
    auto refused = save_project_files(folder_, passphrase, vault_text("A2"), project_text(2, "A2"), 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("Nothing was saved: the saved project.json could not be read"))
        << refused.error();
    EXPECT_EQ(read_text(folder_ / "project.json"), damaged);
    EXPECT_EQ(read_text(folder_ / "project.json.bak"), backup);
  }

  const fs::path elsewhere = temp_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path linked = temp_.path() / "other" / ".ledvik-scrubber";
  fs::create_directories(linked.parent_path());
  fs::create_directory_symlink(elsewhere, linked);
  auto outside = save_project_files(linked, passphrase, vault_text("L"), project_text(std::nullopt, "L"), std::nullopt);
  ASSERT_FALSE(outside.has_value());
  EXPECT_TRUE(outside.error().starts_with(std::string(outside_folders_message))) << outside.error();
  fs::create_directory_symlink(elsewhere, folder_ / "runs");
  EXPECT_FALSE(write_text_file(folder_ / "runs" / "a.json", "{}", true).has_value());
  EXPECT_FALSE(write_file_b64(folder_ / "runs" / "a.xlsx", "PK", true).has_value());
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace ledvik::data_scrubber

#pragma once
// What the journal picker's command tests share: a scratch home (documents,
// application-data folders, papers root) named by the environment the
// commands read, and a call through the real dispatcher that waits for its
// one answer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::journal_picker::testing {

namespace fs = std::filesystem;

inline void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

inline void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::optional<std::string> read_text(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, 64 * 1024 * 1024);
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

// The scratch home of one test. The user profile names the documents
// folder; LOCALAPPDATA and XDG_DATA_HOME name one folder, so the roaming
// application-data folder is that folder whichever of them it follows.
// The papers root is named by LEDVIK_PAPERS_ROOT unless a test says otherwise.
class ScratchHome {
 public:
  explicit ScratchHome(bool papers_root_variable = true) {
    // Each home its own folder, so that a scripted dialog starts at its first answer.
    static int made = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            ("journal-picker-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()) + "-" + std::to_string(++made));
    fs::remove_all(root_);
    fs::create_directories(documents());
    fs::create_directories(app_data());
    for (const char* name : {"APPDATA", "LEDVIK_PAPERS_ROOT", "LEDVIK_RR_HOME", "LEDVIK_JP_HOME",
                             "LEDVIK_WORKPAPERS_HOME", "LEDVIK_LT_HOME", "LEDVIK_TEST_SESSION_ROOT",
                             "LEDVIK_ENGAGEMENT_CLIENT", "LEDVIK_ENGAGEMENT_YEAR_END", "LEDVIK_DIALOG_SCRIPT"}) {
      ::unsetenv(name);
    }
    set_env("USERPROFILE", (root_ / "profile").string());
    set_env("LOCALAPPDATA", app_data().string());
    set_env("XDG_DATA_HOME", app_data().string());
    if (papers_root_variable) set_env("LEDVIK_PAPERS_ROOT", papers().string());
  }
  ~ScratchHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  [[nodiscard]] const fs::path& root() const { return root_; }
  [[nodiscard]] fs::path documents() const { return root_ / "profile" / "Documents"; }
  [[nodiscard]] fs::path app_data() const { return root_ / "appdata"; }
  [[nodiscard]] fs::path papers() const { return root_ / "papers"; }
  [[nodiscard]] fs::path settings_file() const { return app_data() / "Ledvik" / "Shared" / "papers-root.json"; }
  // The program's own folder in the roaming application-data folder.
  [[nodiscard]] static fs::path legacy_home() {
    return *platform::roaming_app_data() / "com.ledvik.papersuite.journalpicker";
  }
  [[nodiscard]] fs::path engagement(std::string_view folder_name) const {
    return papers() / "engagements" / std::string(folder_name);
  }

  // An engagement folder with its engagement.json.
  fs::path add_engagement(std::string_view folder_name, std::string_view document) const {
    const fs::path folder = engagement(folder_name);
    write_text(folder / "engagement.json", document);
    return folder;
  }

  // Scripts the save dialogs' answers (a JSON array) and gives the script's path.
  fs::path script_dialogs(std::string_view answers) const {
    const fs::path script = root_ / "dialogs.json";
    write_text(script, answers);
    set_env("LEDVIK_DIALOG_SCRIPT", script.string());
    return script;
  }
  // The requests the scripted dialogs received, one JSON line each.
  [[nodiscard]] std::string dialog_log() const { return read_text(root_ / "dialogs.json.log").value_or(""); }

 private:
  fs::path root_;
};

using program_kit::test_support::Answer;
using program_kit::test_support::failure_code;

// A watch like the program's, fresh for the test.
inline papers::LauncherClientWatch fresh_watch() {
  return papers::LauncherClientWatch(program_kit::watched_papers_root, papers::decode_current_client);
}

inline Answer dispatch(CommandContext& context, const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [&context](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args);
}

// A call with a watch of its own, for commands that do not use it.
inline Answer dispatch(const std::string& name, const std::string& args = "{}") {
  static papers::LauncherClientWatch watch = fresh_watch();
  static CommandContext context{watch};
  return dispatch(context, name, args);
}

// The reply as a value (the answer must be a success).
inline json::Value reply_value(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value) << answer.json;
  return value ? std::move(value).value() : json::Value();
}

// The bytes as the page sends them: a JSON list of numbers.
inline std::string byte_list(std::string_view bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return out + "]";
}

inline std::string json_quoted(std::string_view text) { return platform::json_quote(text); }

// Runs the checks in a child process of their own: one that adopts a client
// (the launch override lasts as long as the process), forks, or limits
// itself. The child re-runs only this test, so no worker thread exists yet.
inline void in_fresh_process(void (*checks)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checks();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace ledvik::journal_picker::testing

#pragma once
// What records review's command tests share: a scratch home (documents,
// application-data folders, papers root) named by the environment the
// commands read, small engagement documents, and calls through the real
// dispatcher that wait for their one answer.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::records_review::testing {

namespace fs = std::filesystem;

using program_kit::test_support::Answer;
using program_kit::test_support::failure_code;

inline void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

inline void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The file's bytes, or nothing when there is no readable file.
inline std::optional<std::string> read_text(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, 64 * 1024 * 1024);
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

// One test's home: the user profile (and so the documents folder),
// LOCALAPPDATA and XDG_DATA_HOME in a fresh folder, every papers-root and
// launch variable cleared; the papers root is the saved setting's or
// `Ledvik` in the documents folder unless a test names one.
class ScratchHome {
 public:
  ScratchHome() {
    static int made = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name() : "home";
    root_ = fs::path(::testing::TempDir()) /
            ("records-review-" + test + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    fs::remove_all(root_);
    fs::create_directories(documents());
    fs::create_directories(app_data());
    for (const char* name : {"APPDATA", "LEDVIK_PAPERS_ROOT", "LEDVIK_RR_HOME", "LEDVIK_JP_HOME",
                             "LEDVIK_WORKPAPERS_HOME", "LEDVIK_LT_HOME", "LEDVIK_TEST_SESSION_ROOT",
                             "LEDVIK_ENGAGEMENT_CLIENT", "LEDVIK_ENGAGEMENT_YEAR_END"}) {
      ::unsetenv(name);
    }
    set_env("USERPROFILE", (root_ / "profile").string());
    set_env("LOCALAPPDATA", app_data().string());
    set_env("XDG_DATA_HOME", app_data().string());
  }
  ~ScratchHome() {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  [[nodiscard]] const fs::path& root() const { return root_; }
  [[nodiscard]] fs::path documents() const { return root_ / "profile" / "Documents"; }
  [[nodiscard]] fs::path default_papers() const { return documents() / "Ledvik"; }
  [[nodiscard]] fs::path app_data() const { return root_ / "appdata"; }
  [[nodiscard]] fs::path settings_file() const { return app_data() / "Ledvik" / "Shared" / "papers-root.json"; }
  [[nodiscard]] fs::path legacy_home() const { return app_data() / "com.ledvik.papersuite.recordsreview"; }
  [[nodiscard]] fs::path papers() const { return root_ / "papers"; }
  [[nodiscard]] fs::path folder(std::string_view name) const {
    return papers() / "engagements" / std::string(name);
  }

  // Makes `papers()` the papers root by LEDVIK_PAPERS_ROOT and gives it.
  fs::path use_papers_variable() const {
    fs::create_directories(papers());
    set_env("LEDVIK_PAPERS_ROOT", papers().string());
    return papers();
  }

 private:
  fs::path root_;
};

// An engagement document as the set-up program writes it, with the client,
// the year end and the revision given and any members added at the end.
inline std::string engagement_json(std::string_view client, std::string_view year_end, unsigned revision = 1,
                                   std::string_view more = "") {
  return std::string(R"({"clientName":)") + platform::json_quote(client) + R"(,"yearEnd":)" +
         platform::json_quote(year_end) +
         R"(,"framework":"ifrs","accountingSystem":"sage",)"
         R"("materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"12500","workingPaperRef":"<10.60>"},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01","revision":)" +
         std::to_string(revision) + std::string(more) + "}";
}

inline std::string engagement_args(std::string_view document) {
  return std::string(R"({"engagement":)") + std::string(document) + "}";
}

inline std::string client_args(std::string_view client, std::string_view year_end) {
  return std::string(R"({"clientName":)") + platform::json_quote(client) + R"(,"yearEnd":)" +
         platform::json_quote(year_end) + "}";
}

inline std::string path_args(const fs::path& path) {
  return std::string(R"({"path":)") + platform::json_quote(path.string()) + "}";
}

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
  static CommandContext context{watch, not_available_yet};
  return dispatch(context, name, args);
}

// The reply as a value (the answer must be a success).
inline json::Value reply_value(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value) << answer.json;
  return value ? std::move(value).value() : json::Value();
}

// The failure's message (the answer must be a failure record).
inline std::string failure_message(const Answer& answer) {
  auto value = json::read_strict_json_value(answer.json);
  const json::Value* message = value ? value->find("message") : nullptr;
  if (message == nullptr || message->as_text() == nullptr) {
    ADD_FAILURE() << "no message: " << answer.json;
    return {};
  }
  return *message->as_text();
}

// Runs the checks in a child process of its own: one that adopts a client
// (the launch override lasts as long as the process) or lowers its
// capabilities for its worker threads. The child re-runs only this test, so
// no worker thread exists yet when the checks start.
inline void in_fresh_process(void (*checks)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checks();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace ledvik::records_review::testing

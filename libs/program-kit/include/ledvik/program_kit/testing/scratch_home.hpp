#pragma once
// For tests of an audit program's commands: a scratch home made fresh for
// one test (a user profile, and so a documents folder, and one
// application-data folder named by LOCALAPPDATA and XDG_DATA_HOME alike),
// every papers-root, launch and dialog variable cleared, removed after the
// test; and small helpers to set variables and put and read back files.
//
//   ScratchHome home("records-review");
//   write_text(home.settings_file(), R"({"path":"/elsewhere"})");
//
// The papers root is then the saved setting's, or `Ledvik` in the documents
// folder, unless the test names one (papers() is a folder for that).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::program_kit::test_support {

inline void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The file's bytes, or nothing when there is no readable regular file.
inline std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = platform::read_regular_file(path, 64 * 1024 * 1024);
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

// The bytes as a page sends them: a JSON list of numbers.
inline std::string byte_list(std::string_view bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return out + "]";
}

class ScratchHome {
 public:
  // `program` starts the folder's name, followed by the test's names.
  explicit ScratchHome(std::string_view program) {
    static int made = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name() : "home";
    root_ = std::filesystem::path(::testing::TempDir()) /
            (std::string(program) + "-" + test + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(documents());
    std::filesystem::create_directories(app_data());
    for (const char* name : {"APPDATA", "LEDVIK_PAPERS_ROOT", "LEDVIK_RR_HOME", "LEDVIK_JP_HOME",
                             "LEDVIK_WORKPAPERS_HOME", "LEDVIK_LT_HOME", "LEDVIK_TEST_SESSION_ROOT",
                             "LEDVIK_ENGAGEMENT_CLIENT", "LEDVIK_ENGAGEMENT_YEAR_END", "LEDVIK_DIALOG_SCRIPT"}) {
      ::unsetenv(name);
    }
    set_env("USERPROFILE", (root_ / "profile").string());
    set_env("LOCALAPPDATA", app_data().string());
    set_env("XDG_DATA_HOME", app_data().string());
  }
  ~ScratchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path documents() const { return root_ / "profile" / "Documents"; }
  [[nodiscard]] std::filesystem::path app_data() const { return root_ / "appdata"; }
  [[nodiscard]] std::filesystem::path settings_file() const {
    return app_data() / "Ledvik" / "Shared" / "papers-root.json";
  }
  [[nodiscard]] std::filesystem::path papers() const { return root_ / "papers"; }

  // Scripts the dialogs' answers (a JSON array) and gives the script's path.
  std::filesystem::path script_dialogs(std::string_view answers) const {
    const std::filesystem::path script = root_ / "dialogs.json";
    write_text(script, answers);
    set_env("LEDVIK_DIALOG_SCRIPT", script.string());
    return script;
  }
  // The requests the scripted dialogs received, one JSON line each.
  [[nodiscard]] std::string dialog_log() const { return read_text(root_ / "dialogs.json.log").value_or(""); }
  // The same requests, each a value.
  [[nodiscard]] std::vector<json::Value> dialog_requests() const {
    std::vector<json::Value> out;
    std::istringstream lines(dialog_log());
    for (std::string line; std::getline(lines, line);) {
      if (auto value = json::read_strict_json_value(line)) out.push_back(std::move(value).value());
    }
    return out;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace ledvik::program_kit::test_support

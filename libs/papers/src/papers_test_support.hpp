#pragma once
// Helpers for the papers tests: the shared scratch folder and environment
// overrides, and a user whose profile and application data lie in that
// scratch folder, so no test ever reads or writes the real user's folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::papers::testing {

using platform::testing::TempFolder;
using platform::testing::write_text;
using ScopedEnv = platform::testing::ScopedVariable;

// The file's content, or nullopt when it cannot be read.
inline std::optional<std::string> read_text(const std::filesystem::path& path) {
  return platform::testing::read_file_text(path);
}

// A user living in a scratch folder: LOCALAPPDATA, USERPROFILE and HOME
// point inside it, and no papers-root override or test session is set.
class IsolatedUser {
 public:
  IsolatedUser() {
    std::filesystem::create_directories(local_app_data());
    std::filesystem::create_directories(profile());
    set("LOCALAPPDATA", local_app_data().string());
    set("USERPROFILE", profile().string());
    set("HOME", profile().string());
    set("XDG_DATA_HOME", std::nullopt);
    set("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
    for (const char* name : {"LEDVIK_PAPERS_ROOT", "LEDVIK_RR_HOME", "LEDVIK_JP_HOME",
                             "LEDVIK_WORKPAPERS_HOME", "LEDVIK_LT_HOME"}) {
      set(name, std::nullopt);
    }
  }

  IsolatedUser(const IsolatedUser&) = delete;
  IsolatedUser& operator=(const IsolatedUser&) = delete;
  ~IsolatedUser() {
    // Newest first, so a variable set twice gets its original value back.
    while (!variables_.empty()) variables_.pop_back();
  }

  [[nodiscard]] const std::filesystem::path& folder() const { return temp_.path(); }
  [[nodiscard]] std::filesystem::path local_app_data() const { return temp_ / "appdata"; }
  [[nodiscard]] std::filesystem::path profile() const { return temp_ / "profile"; }
  [[nodiscard]] std::filesystem::path settings_folder() const {
    return local_app_data() / "Ledvik" / "Shared";
  }
  [[nodiscard]] std::filesystem::path setting() const {
    return settings_folder() / "papers-root.json";
  }
  [[nodiscard]] std::filesystem::path backup() const {
    return settings_folder() / "papers-root.json.bak";
  }
  [[nodiscard]] std::filesystem::path corrupt() const {
    return settings_folder() / "papers-root.json.corrupt";
  }

  // Another override for the rest of this user's life.
  void set(const std::string& name, std::optional<std::string> value) {
    variables_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }

 private:
  TempFolder temp_;
  std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

// Whether this process has decided, once and for all, to keep storage code
// away from the user's folders (a test-session variable was present when the
// decision was made). Then nothing that resolves folders can be tested here.
inline bool storage_refused() {
  ScopedEnv unset("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
  return !core::test_session_root().has_value();
}

// Tests of code that asks for the test-session root before touching storage.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (storage_refused()) {
      GTEST_SKIP() << "an earlier test in this process refused test isolation for good";
    }
  }
};

// The setting file's text for a folder, as the program writes it.
inline std::string setting_text(const std::string& path) {
  return "{\n  \"path\": \"" + path + "\"\n}";
}

}  // namespace ledvik::papers::testing

#pragma once
// Test fixtures of the loan book: a scratch roaming folder, a stand-in
// desktop handler, and a call through the real bridge (the window's gate,
// then the dispatcher).
//
//   LoanBookFixture f;
//   auto answer = f.call("write_loan_store_if_revision", R"({"expectedRevision":0,"raw":"{}"})");

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "lib/application_context.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::loan_book::testing {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

struct Answer {
  bool ok = false;
  std::string json;
  // The raw bytes the answer carries, and where each run stands.
  std::string bytes = {};
  std::vector<platform::ByteRun> runs = {};
};

class LoanBookFixture : public ::testing::Test {
 protected:
  LoanBookFixture() : local_("LOCALAPPDATA", (temp.path() / "roaming").string()) {
    setting.roaming = [root = temp.path() / "roaming"] { return Result<fs::path, std::string>(root); };
  }

  [[nodiscard]] fs::path data() const { return temp.path() / "roaming" / "com.ledvik.loanbook"; }

  Answer call(std::string name, std::string args = "{}") const {
    const platform::AppConfig config = build_application_context();
    platform::CommandGate gate(config.permissions, config.capability, config.window.label);
    platform::CommandBridge bridge(gate, make_command_handler(setting),
                                   [](platform::CommandCall& c) { c.responder.reject_text("dialog reached"); });
    auto mutex = std::make_shared<std::mutex>();
    auto got = std::make_shared<std::optional<Answer>>();
    bridge.invoke(std::move(name), std::move(args), nullptr, [mutex, got](platform::BridgeAnswer a) {
      std::lock_guard lock(*mutex);
      *got = Answer{a.ok, a.json, a.bytes, a.runs};
    });
    EXPECT_TRUE(platform::testing::eventually([&] {
      std::lock_guard lock(*mutex);
      return got->has_value();
    }));
    std::lock_guard lock(*mutex);
    return got->value_or(Answer{});
  }

  static std::string quoted(std::string_view text) { return platform::json_quote(text); }

  TempFolder temp;
  LoanBookSetting setting;

 private:
  ScopedVariable local_;
};

}  // namespace ledvik::loan_book::testing

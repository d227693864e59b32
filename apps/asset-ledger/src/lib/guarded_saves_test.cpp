// The asset register's saves as two windows make them: the revision each
// save names, and two processes saving the same register at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "lib/registers.hpp"
#include "lib/storage.hpp"

namespace ledvik::asset_ledger {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

class AssetRegisterSaves : public ::testing::Test {
 protected:
  AssetRegisterSaves() : local_("LOCALAPPDATA", (temp.path() / "local").string()) {}

  [[nodiscard]] fs::path clients() const { return temp.path() / "local" / "com.ledvik.assetledger" / "clients"; }

  // A register of `company` with assets until its file holds about `bytes`.
  static json::Value register_of(const std::string& company, std::size_t bytes = 0) {
    json::Value doc = default_register_document(company);
    json::Array assets;
    for (std::size_t size = 0, k = 0; size < bytes; ++k) {
      json::Object asset{{"code", "A-" + std::to_string(k)}, {"name", company + " machine " + std::to_string(k)},
                         {"cost", 1250}, {"usefulLife", 5}, {"purchaseDate", "2024-03-01"}};
      assets.emplace_back(std::move(asset));
      size += 140;
    }
    (*doc.as_object())["assets"] = std::move(assets);
    return doc;
  }
  static std::uint64_t revision_in(const fs::path& file) {
    auto doc = json::read_strict_json_value(read_text(file));
    return doc ? stored_revision(*doc) : ~std::uint64_t{0};
  }

  TempFolder temp;

 private:
  ScopedVariable local_;
};

// The save command refuses a revision that is null, left out, stale or of
// the wrong type, in words, writing nothing: the register and its backup
// stay byte for byte.
TEST_F(AssetRegisterSaves, TheSaveNamesTheRevisionItRead) {
  auto created = create_register("Acme");
  ASSERT_TRUE(created) << created.error();
  const fs::path file = *created;
  ASSERT_TRUE(save_register(file, register_of("Acme"), 0));  // revision 1
  ASSERT_TRUE(backup_active_register("acme.json", register_of("Acme")));
  auto backups = backups_folder();
  ASSERT_TRUE(backups);
  const std::string before = read_text(file);
  const std::string backup_before = read_text(*backups / "acme.json");
  const std::string data = json::to_compact_text(register_of("Acme Two")).value();
  const auto save_with = [&](const std::string& revision_member) {
    return program_kit::test_support::call_and_wait(
        dispatch_asset_ledger_command, "save_register",
        R"({"path":)" + json::to_compact_text(json::Value(file.string())).value() + R"(,"data":)" + data +
            revision_member + "}");
  };
  struct Case {
    const char* name;
    std::string member;
    std::string words;  // found in the refusal
  };
  const std::vector<Case> cases = {
      {"null", R"(,"revision":null)", "revision"},
      {"absent", "", "revision"},
      {"stale", R"(,"revision":0)", "Another window saved this register after this window read it"},
      {"ahead", R"(,"revision":7)", "Another window saved this register after this window read it"},
      {"wrong type", R"(,"revision":"1")", "revision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = save_with(c.member);
    EXPECT_FALSE(answer.ok) << answer.json;
    EXPECT_NE(answer.json.find(c.words), std::string::npos) << answer.json;
    EXPECT_EQ(read_text(file), before);
    EXPECT_EQ(read_text(*backups / "acme.json"), backup_before);
  }
  EXPECT_TRUE(save_with(R"(,"revision":1)").ok);
}

// Two windows that read the same revision save at once or a little apart,
// with a register of 8 MiB: exactly one is told it saved, and a third window
// reads what that one sent, one revision on.
TEST_F(AssetRegisterSaves, TwoProcessesSavingTheSameRegister) {
  auto created = create_register("Acme");
  ASSERT_TRUE(created) << created.error();
  const fs::path file = *created;
  const json::Value first = register_of("First", 8u << 20);
  const json::Value second = register_of("Second", 8u << 20);
  for (const auto delay : {0ms, 5ms, 20ms, 60ms, 300ms}) {
    for (const bool first_leads : {true, false}) {
      SCOPED_TRACE(std::to_string(delay.count()) + " ms, " + (first_leads ? "first" : "second") + " leads");
      const std::uint64_t read_at = revision_in(file);
      const auto save = [&](const json::Value& data) {
        return [&] { return save_register(file, data, read_at).has_value(); };
      };
      const auto outcome = first_leads ? program_kit::testing::save_in_two_processes(save(first), save(second), delay)
                                       : program_kit::testing::save_in_two_processes(save(second), save(first), delay);
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      const bool first_saved = first_leads ? outcome.first_saved == 1 : outcome.second_saved == 1;
      // The third window.
      auto loaded = load_register(file);
      ASSERT_TRUE(loaded) << loaded.error();
      ASSERT_EQ(loaded->status, "ok");
      ASSERT_TRUE(loaded->data);
      EXPECT_EQ(stored_revision(*loaded->data), read_at + 1);
      // As the acknowledged window sent it (keys as the file orders them).
      json::Value expected = first_saved ? first : second;
      (*expected.as_object())["revision"] = read_at + 1;
      EXPECT_EQ(json::to_compact_text(*loaded->data).value(),
                json::to_compact_text(*json::read_strict_json_value(json::to_pretty_text(expected).value())).value());
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::asset_ledger

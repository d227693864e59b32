/*
 * Runs the papers root and launcher client commands through the real dispatcher and checks their
 * JSON replies and the files they leave. answer_of sends one command and waits for its reply, and
 * member picks a field out of it. The launcher journey is one long sequence in a process of its
 * own, and its file writes and calls must keep their order because later steps depend on what was
 * reported or adopted before.
 */
#include "commands/papers_root_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

platform::BridgeAnswer answer_of(std::string name, std::string args = "{}") {
  // The promise is shared because the responder's callback holds it too and may be copied, which a
  // promise itself does not allow.
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args),
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(call));
  EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return future.get();
}

// Returns a string field without its quotes. The marks in angle brackets keep bad JSON, a missing
// key and a value of another kind apart in a failed comparison.
std::string member(const std::string& json, std::string_view key) {
  auto value = json::read_strict_json_value(json);
  if (!value) return "<not json>";
  const json::Value* found = value->find(key);
  if (found == nullptr) return "<missing>";
  if (found->as_text() != nullptr) return *found->as_text();
  return found->kind() == json::Kind::Null ? "null" : "<other>";
}

std::string json_text(const fs::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    // Quotes and backslashes need escaping inside a JSON string, so the path C:\papers is sent as
    // "C:\\papers".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const std::string write_failed =
    R"({"code":"ENGAGEMENT_WRITE_FAILED","message":"The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you were working from."})";

TEST(PapersRootCommands, StatusDefaultsToTheDocumentsFolder) {
  ScratchHome home{"workpapers"};
  const platform::BridgeAnswer status = answer_of("papers_root_status");
  ASSERT_TRUE(status.ok) << status.json;
  EXPECT_EQ(member(status.json, "root"), member(status.json, "suggestedDefault"));
  EXPECT_EQ(member(status.json, "root"), (home.documents() / "Ledvik").string());
  EXPECT_EQ(member(status.json, "migrationNotice"), "null");
  EXPECT_EQ(member(status.json, "launchClient"), "null");
}

TEST(PapersRootCommands, SetPapersRootRefusesUnusableFoldersAndSavesAWritableOne) {
  ScratchHome home{"workpapers"};
  // The earlier setting is there to show two things: a refused path leaves it as it was, and the
  // first accepted path puts its bytes in the .bak file.
  write_text(home.settings_file(), R"({"path":"/before"})");
  // The four paths are empty, blank, relative and the file system root. None needs escaping, so
  // they are spliced straight into the JSON.
  for (const std::string& path : {std::string(""), std::string("   "), std::string("papers"), std::string("/")}) {
    SCOPED_TRACE('"' + path + '"');
    const platform::BridgeAnswer refused = answer_of("set_papers_root", R"({"path":")" + path + R"("})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, write_failed);
    EXPECT_EQ(read_text(home.settings_file()).value_or(""), R"({"path":"/before"})");
  }
  const fs::path chosen = home.papers();
  const platform::BridgeAnswer set = answer_of("set_papers_root", R"({"path":)" + json_text(chosen) + "}");
  ASSERT_TRUE(set.ok) << set.json;
  EXPECT_EQ(member(set.json, "root"), chosen.string());
  EXPECT_TRUE(fs::is_directory(chosen / "engagements"));
  EXPECT_FALSE(fs::exists(chosen / "engagements" / ".folder-check"));
  EXPECT_EQ(read_text(fs::path(home.settings_file().string() + ".bak")).value_or(""), R"({"path":"/before"})");

  // Another program's home variable fixes the root: the folder is probed, nothing saved.
  const std::string saved = read_text(home.settings_file()).value_or("");
  set_env("LEDVIK_JP_HOME", std::string("/elsewhere"));
  const fs::path other = home.documents() / "other";
  const platform::BridgeAnswer fixed = answer_of("set_papers_root", R"({"path":)" + json_text(other) + "}");
  // Cleared before the assertions, since a failed ASSERT_TRUE leaves the test at once and the
  // variable would stay set for later tests.
  set_env("LEDVIK_JP_HOME", std::nullopt);
  ASSERT_TRUE(fixed.ok) << fixed.json;
  EXPECT_TRUE(fs::is_directory(other / "engagements"));
  EXPECT_EQ(read_text(home.settings_file()).value_or(""), saved);
  // The other folder was probed and given its engagements folder, yet the root in force is still
  // the one saved before.
  EXPECT_EQ(member(fixed.json, "root"), chosen.string());
}

// The launcher's client is reported once per change and adopted trimmed.
// Adoption sets the process's launch override, which the other tests must
// not inherit: the journey runs in a child process of its own.
void change_reported_once_then_adopted() {
  ScratchHome home{"workpapers"};
  set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
  set_env("LEDVIK_ENGAGEMENT_CLIENT", std::string("A"));
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", std::string("2024-02-29"));
  const fs::path file = home.papers() / "current-client.json";
  const auto rewrite = [&](std::string_view text) {
    write_text(file, text);
    // A new last-write time for every write, whatever the clock's grain.
    static auto stamp = fs::file_time_type::clock::now();
    stamp += std::chrono::seconds(2);
    fs::last_write_time(file, stamp);
  };
  rewrite(R"({"clientName":"A","yearEnd":"2024-02-29"})");
  // The file names the client the program was launched with, so there is no change to report.
  EXPECT_EQ(answer_of("launcher_client_changed").json, "null");
  // The file may also be a two-item array, client then year end; the reply is in object form
  // either way.
  rewrite(R"(["B","2024-02-29"])");
  EXPECT_EQ(answer_of("launcher_client_changed").json, R"({"clientName":"B","yearEnd":"2024-02-29"})");
  EXPECT_EQ(answer_of("launcher_client_changed").json, "null");
  rewrite(R"({"clientName":"C","yearEnd":""})");
  EXPECT_EQ(answer_of("launcher_client_changed").json, "null") << "an empty year end";

  const platform::BridgeAnswer adopted =
      answer_of("adopt_launcher_client", R"({"clientName":" B ","yearEnd":"2024-02-29"})");
  ASSERT_TRUE(adopted.ok) << adopted.json;
  EXPECT_EQ(adopted.json, "null");
  // B is now the launch client, so the same client in the file is no longer a change, although the
  // file itself is newer.
  rewrite(R"({"clientName":"B","yearEnd":"2024-02-29"})");
  EXPECT_EQ(answer_of("launcher_client_changed").json, "null");
  const platform::BridgeAnswer status = answer_of("papers_root_status");
  EXPECT_EQ(member(status.json, "launchClient"), "B");
  EXPECT_EQ(member(status.json, "launchYearEnd"), "2024-02-29");
}

TEST(LauncherClientCommands, AChangeIsReportedOnceAndAdoptionFollows) {
  platform::testing::in_fresh_process(change_reported_once_then_adopted);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

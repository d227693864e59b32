/*
 * Checks the tool_context command through the real dispatcher, comparing the whole reply text. The
 * launch client and year end are passed in environment variables and the engagement as a file in a
 * scratch papers root, so a case is set up by changing those and calling ask(). The damaged file
 * comes last and relies on the variables the final case left behind.
 */
#include "tool_commands/tool_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// Sends the command with empty arguments and blocks on the future until the responder is called,
// so a command that never answered would hang the test here.
platform::BridgeAnswer ask() {
  // A promise can't be copied, so the responder's callback holds it through a shared pointer.
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall c{"tool_context", "{}",
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  return answer.get();
}

// A complete engagement.json for Acme; the framework is the one value the cases vary.
std::string engagement(std::string_view framework) {
  return R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":")" + std::string(framework) +
         R"(","accountingSystem":"sage","materiality":{"overall":"1","performance":"1","clearlyTrivial":"0",)"
         R"("workingPaperRef":""},"preparer":{"initials":"AB","fullName":"Ann Bester"},"preparedOn":"2025-03-01",)"
         R"("revision":1})";
}

TEST(ToolContext, TheLaunchEngagementOrNothing) {
  ScratchHome home("workpapers-tool");
  set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
  const fs::path folder = papers::engagement_folder(home.papers(), "Acme", "2025-02-28").value();
  const std::string nothing_found =
      R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":null,"preparerName":"","engagementFound":false})";
  struct Case {
    const char* name;
    std::optional<std::string> client, year_end, file;
    std::string answer;
  };
  // The first two cases do write a file, which shows that a stored engagement isn't reported
  // unless both launch names are given. " Acme " with spaces must find the same folder and come
  // back as "Acme".
  const Case cases[] = {
      {"no launch variables", std::nullopt, std::nullopt, engagement("ifrs"),
       R"({"clientName":null,"yearEnd":null,"framework":null,"preparerName":"","engagementFound":false})"},
      {"only the client", "Acme", std::nullopt, engagement("ifrs"),
       R"({"clientName":"Acme","yearEnd":null,"framework":null,"preparerName":"","engagementFound":false})"},
      {"no engagement.json", "Acme", "2025-02-28", std::nullopt, nothing_found},
      {"full IFRS", " Acme ", "2025-02-28", engagement("ifrs"),
       R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrs","preparerName":"Ann Bester","engagementFound":true})"},
      {"IFRS for SMEs", "Acme", "2025-02-28", engagement("ifrsForSmes"),
       R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrsForSmes","preparerName":"Ann Bester","engagementFound":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_env("LEDVIK_ENGAGEMENT_CLIENT", c.client);
    set_env("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end);
    // The folder is emptied for each case; otherwise the "no engagement.json" case would find the
    // file written by the case before it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.file) write_text(folder / "engagement.json", *c.file);
    const platform::BridgeAnswer a = ask();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, c.answer);
  }

  // A damaged file: not found, and set aside.
  write_text(folder / "engagement.json", "{\"clientName\":");
  // The launch names are still Acme and 2025-02-28 here, so the reply keeps them while the
  // framework and preparer are blank.
  EXPECT_EQ(ask().json, nothing_found);
  EXPECT_FALSE(fs::exists(folder / "engagement.json"));
  EXPECT_EQ(program_kit::test_support::read_text(folder / "engagement.json.corrupt"), "{\"clientName\":");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

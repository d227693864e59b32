#include "commands/sample_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {

using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;

platform::BridgeAnswer call(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall c{std::move(name), std::move(args),
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  return answer.get();
}

// The command answers the whole starting paper with the template's lists,
// and a planner export is refused with the kind's sentence, as a whole record.
TEST(SampleCommands, ImportSampleTemplateThroughTheBridge) {
  platform::testing::TempFolder root;
  platform::testing::ScopedVariable papers("LEDVIK_PAPERS_ROOT", root.path().string());
  set_current_statement_kind(StatementKind::revenue);
  const auto write = [&](const std::string& name, const std::vector<TestSheet>& sheets) {
    const auto bytes = xlsx_workbook(sheets);
    const auto path = root.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  };
  const std::string good =
      write("good.xlsx", {TestSheet{"Cut-off", "", {{"Date", "Description", "Ref", "Amount"}, {"2024-02-28", "Late sale", "C7", "n:12.50"}}, {}}});
  const platform::BridgeAnswer a = call("import_sample_template", R"({"path":")" + good + R"("})");
  ASSERT_TRUE(a.ok) << a.json;
  auto paper = json::read_strict_json_value(a.json);
  ASSERT_TRUE(paper);
  const json::Value* cutoff = paper->find("cutoff");
  ASSERT_NE(cutoff, nullptr);
  const auto expected = json::read_strict_json_value(
            R"([{"id":"cutoff-1","side":"cutoff","material":false,"date":"2024-02-28","entryType":"",)"
            R"("description":"Late sale","reference":"C7","amount":"12.5","account":"","ticks":[],"noteRef":"",)"
            R"("difference":"0"}])");
  ASSERT_TRUE(expected);
  EXPECT_EQ(json::to_compact_text(*cutoff).value_or(""), json::to_compact_text(*expected).value_or("?"));
  ASSERT_NE(paper->find("credits"), nullptr);
  EXPECT_EQ(json::to_compact_text(*paper->find("credits")).value_or(""), "[]");

  const std::string exported = write("export.xlsx", {TestSheet{"Selected items", "", {{"x"}}, {}}});
  const platform::BridgeAnswer refused = call("import_sample_template", R"({"path":")" + exported + R"("})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json,
            R"({"code":"WORKBOOK_READ_FAILED","message":"That workbook is a Sample Planner export, not a Revenue )"
            R"(sample template. Open the JSON packet beside the sample (Save to Ledvik Folder), or import a )"
            R"(Credits/Debits/Cut-off workbook."})");
}

}  // namespace
}  // namespace ledvik::workpapers

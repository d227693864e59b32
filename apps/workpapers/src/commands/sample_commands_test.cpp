/*
 * Drives the sample import and adoption commands by name through dispatch_command and checks the
 * exact JSON text that comes back. The call helper turns the responder's callback into a value
 * that a test can wait for. Both tests point LEDVIK_PAPERS_ROOT at a temporary folder and set the
 * statement kind to revenue before the first call, since the expected texts and the packet's
 * destination are revenue ones. The adoption test is one sequence over one folder, so its steps
 * cannot be reordered: a refused pick, a pick that stores the packet, then lookups before and
 * after an engagement file exists.
 */
#include "commands/sample_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "engagement/engagement.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;

// The callback shares ownership of the promise, so the promise lives as long as the responder
// does, even if the answer comes from another thread. The final get() blocks until the command has
// answered.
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
  // Declared before the scoped variable, and so destroyed after it: the folder outlives the
  // setting that points at it.
  platform::testing::TempFolder root;
  platform::testing::ScopedVariable papers("LEDVIK_PAPERS_ROOT", root.path().string());
  set_current_statement_kind(StatementKind::revenue);
  // Returns the path as plain text, which the calls below splice into JSON without escaping, so
  // the names passed here must need none.
  const auto write = [&](const std::string& name, const std::vector<TestSheet>& sheets) {
    const auto bytes = xlsx_workbook(sheets);
    const auto path = root.path() / name;
    // The stream is a temporary, closed at the end of this statement, so the whole workbook is on
    // disk before a command opens it.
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
  // The one sheet row traced: Ref "C7" becomes the reference, and "n:12.50" becomes the amount
  // "12.5" without its trailing zero. Members the sheet has no column for come back as empty text,
  // an empty list, false or "0".
  const auto expected = json::read_strict_json_value(
            R"([{"id":"cutoff-1","side":"cutoff","material":false,"date":"2024-02-28","entryType":"",)"
            R"("description":"Late sale","reference":"C7","amount":"12.5","account":"","ticks":[],"noteRef":"",)"
            R"("difference":"0"}])");
  ASSERT_TRUE(expected);
  // Both sides go through the same writer, so only content is compared. The two fallbacks differ,
  // so a double failure to write cannot pass as equal.
  EXPECT_EQ(json::to_compact_text(*cutoff).value_or(""), json::to_compact_text(*expected).value_or("?"));
  // The workbook has no credits sheet, yet the list must be present and empty, not left out.
  ASSERT_NE(paper->find("credits"), nullptr);
  EXPECT_EQ(json::to_compact_text(*paper->find("credits")).value_or(""), "[]");

  // A single sheet named "Selected items" with one cell is enough to draw the planner-export
  // refusal.
  const std::string exported = write("export.xlsx", {TestSheet{"Selected items", "", {{"x"}}, {}}});
  const platform::BridgeAnswer refused = call("import_sample_template", R"({"path":")" + exported + R"("})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json,
            R"({"code":"WORKBOOK_READ_FAILED","message":"That workbook is a Sample Planner export, not a Revenue )"
            R"(sample template. Open the JSON packet beside the sample (Save to Ledvik Folder), or import a )"
            R"(Credits/Debits/Cut-off workbook."})");
}

// The adoption commands through the bridge: the picked packet is on disk in
// its engagement folder before the answer; the engagement folder's packet
// is found again once the engagement is there; refusals are whole records.
TEST(SampleCommands, AdoptAuditSampleThroughTheBridge) {
  platform::testing::TempFolder home;
  const std::filesystem::path base = std::filesystem::canonical(home.path());
  // All three variables lead into the temporary folder, so a lookup through them does not reach
  // the real profile of whoever runs the test.
  platform::testing::ScopedVariable papers("LEDVIK_PAPERS_ROOT", (base / "papers").string());
  platform::testing::ScopedVariable appdata("APPDATA", (base / "appdata").string());
  platform::testing::ScopedVariable profile("USERPROFILE", (base / "profile").string());
  set_current_statement_kind(StatementKind::revenue);
  // The folder name joins client and year end: "Acme (Pty) Ltd" and 2025-02-28 give this name,
  // with spaces turned to hyphens and the brackets kept.
  const std::filesystem::path folder = base / "papers" / "engagements" / "Acme-(Pty)-Ltd-2025-02-28";
  std::filesystem::create_directories(base / "picked");
  // One side with one selected item, which is the "rows":1 expected in the receipt below. The
  // client name and year end of the answer come from the project members here.
  platform::testing::write_text(
      base / "picked" / "selection.json",
      R"({"schema":"ledvik.auditSample.v1","destination":"revenue","sides":[{"side":"Credits","workbook":)"
      R"({"project":{"entityName":"Acme (Pty) Ltd","financialYearEnd":"2025-02-28","projectId":"p1"},)"
      R"("selectedItems":[{"selectedItemId":"S1","account":"4100","amount":"5"}]}}]})");

  // The packet selection.json lies in the same folder, but the workbook pick must still be
  // refused, with an upper-case extension too.
  platform::testing::write_text(base / "picked" / "alone.XLSX", "PK");
  const platform::BridgeAnswer adopted =
      call("adopt_audit_sample", R"({"path":")" + (base / "picked" / "alone.XLSX").string() + R"("})");
  EXPECT_FALSE(adopted.ok);
  EXPECT_EQ(adopted.json,
            R"({"code":"SAMPLE_JSON_READ_FAILED","message":"That file is not a Sample Planner packet. Open the )"
            R"(JSON written beside the sample workbook."})");

  const platform::BridgeAnswer picked =
      call("adopt_audit_sample", R"({"path":")" + (base / "picked" / "selection.json").string() + R"("})");
  ASSERT_TRUE(picked.ok) << picked.json;
  EXPECT_TRUE(std::filesystem::exists(folder / "audit-sample.v1.json"));
  // Position 0 pins these members as the very start of the answer, in this order.
  EXPECT_EQ(picked.json.find(R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28","overallMateriality":)"), 0U)
      << picked.json;
  // These members must be left out altogether when there is nothing for them, unlike
  // existingEngagement, which is written as null.
  for (const char* absent : {"\"expenseGroups\"", "\"accountEvidence\"", "\"plannerReconciliation\"",
                             "\"sampleProvenance\"", "\"ppe\""}) {
    EXPECT_EQ(picked.json.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(picked.json.find(R"("trialBalance":[],"trialBalanceUnavailableReason":)"), std::string::npos);
  EXPECT_NE(picked.json.find(R"("existingEngagement":null,"receipt":{"sample":{"fileName":"audit-sample.v1.json",)"
                             R"("rows":1},"journals":null,"trialBalance":null,"takenAt":")"),
            std::string::npos)
      << picked.json;

  const std::string client = R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})";
  // The pick above has already stored the packet in this client's folder, but without an
  // engagement.json the lookup is refused: the packet alone is not enough.
  const platform::BridgeAnswer no_engagement = call("adopt_audit_sample_if_present", client);
  EXPECT_FALSE(no_engagement.ok);
  EXPECT_EQ(no_engagement.json,
            R"({"code":"ENGAGEMENT_DECODE_FAILED","message":"No saved paper was found for this client and year end )"
            R"(on this machine. Check the name and date match the paper you saved."})");

  Engagement engagement;
  engagement.client_name = "Acme (Pty) Ltd";
  engagement.year_end = "2025-02-28";
  // Written straight to disk with just the name and year end set, in the folder the pick created.
  platform::testing::write_text(folder / "engagement.json", records::to_compact_text(engagement).value());
  const platform::BridgeAnswer present = call("adopt_audit_sample_if_present", client);
  ASSERT_TRUE(present.ok) << present.json;
  // The same member was null in the answer to the pick; now it carries the saved engagement.
  EXPECT_NE(present.json.find(R"("existingEngagement":{"clientName":"Acme (Pty) Ltd")"), std::string::npos);
  // A client with no folder at all is a success with null, whereas the folder without an
  // engagement was refused above.
  const platform::BridgeAnswer other =
      call("adopt_audit_sample_if_present", R"({"clientName":"Other","yearEnd":"2025-02-28"})");
  ASSERT_TRUE(other.ok) << other.json;
  EXPECT_EQ(other.json, "null");
  // An engagement with no folder is looked for without a lock file being made for it.
  const std::filesystem::path locks = base / "papers" / "engagements" / ".locks";
  std::vector<std::string> lock_files;
  // The iterator throws if the lock folder is missing, so this also proves that the folder was
  // made. The one lock file stays behind after its command has finished.
  for (const auto& entry : std::filesystem::directory_iterator(locks)) lock_files.push_back(entry.path().filename());
  EXPECT_EQ(lock_files, std::vector<std::string>{"Acme-(Pty)-Ltd-2025-02-28.lock"});
  EXPECT_FALSE(std::filesystem::exists(base / "papers" / "engagements" / "Other-2025-02-28"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

// The trial-balance import commands through the dispatcher, on a small
// generated workbook: a reader's refusal reaches the page whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::BridgeAnswer;
using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;

// Sends one command through the dispatcher and waits for its answer. The callback shares the
// promise, so an answer that comes after the wait has been given up still has somewhere to go.
BridgeAnswer answer_of(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args),
                             platform::Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(call));
  // The limit turns a command that never answers into a test failure. ADD_FAILURE does not leave
  // the function, so an empty answer is returned for the caller's own checks to run on.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return answer.get();
}

// Also serves to quote and escape plain text, such as a path, before it is spliced into a JSON
// argument.
std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }

// The reader refuses repeated account codes only when the movement is taken
// from two balances: two codes that fold to one key, "A100" and "a100 ".
TEST(TrialBalanceCommands, TheDuplicateCodeRefusalOfAMovementFromTwoBalancesPassesThroughWhole) {
  platform::testing::TempFolder folder;
  const fs::path book = folder.path() / "tb.xlsx";
  // Both balance columns are dated in their headings, and the inspection must turn those into the
  // asOf dates searched for below. The codes differ in case and a trailing space, not in their
  // letters and digits.
  const auto bytes = xlsx_workbook({TestSheet{"TB",
                                              "",
                                              {{"Trial balance as at 28 February 2025"},
                                               {"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"},
                                               {"A100", "Bank", "n:100", "n:90"},
                                               {"a100 ", "Cash", "n:5", "n:1"}},
                                              std::nullopt}});
  // Built from iterators, so zero bytes inside the workbook do not cut the text short.
  platform::testing::write_text(book, std::string(bytes.begin(), bytes.end()));
  const std::string path = compact(json::Value(book.string()));

  // The measures the inspection proposes, taken as a movement from the two balances.
  const BridgeAnswer inspected =
      answer_of("inspect_trial_balance_measures", R"({"path":)" + path + R"(,"yearEnd":"2025-02-28"})");
  // Repeated codes do not stop the inspection; they matter once a selection is imported.
  ASSERT_TRUE(inspected.ok) << inspected.json;
  auto inspection = json::read_strict_json_value(inspected.json);
  ASSERT_TRUE(inspection);
  const json::Value* proposal = inspection->find("proposal");
  ASSERT_NE(proposal, nullptr) << inspected.json;
  // A copy, so the edits below leave the parsed inspection as it was.
  json::Value selection = *proposal;
  // Refers into selection, so every later change through it, including the new fingerprint near
  // the end, shows when selection is written out again.
  json::Object& chosen = *selection.as_object();
  chosen.insert_or_assign("currentRole", json::Value("movementFromBalances"));
  // The dates fit together around a leap year: the year ends 2025-02-28, the prior year ended
  // 2024-02-29, so the period starts the day after, on 2024-03-01.
  chosen.insert_or_assign("periodStart", json::Value("2024-03-01"));
  chosen.insert_or_assign("scopeConfirmed", json::Value(true));
  // The opening balance: the sheet's measure as at the prior year end.
  const json::Value* sheets = inspection->find("sheets");
  ASSERT_TRUE(sheets != nullptr && sheets->as_array() != nullptr && sheets->as_array()->size() == 1);
  const json::Value* measures = sheets->as_array()->front().find("measures");
  ASSERT_TRUE(measures != nullptr && measures->as_array() != nullptr);
  const json::Value* opening = nullptr;
  for (const json::Value& measure : *measures->as_array()) {
    // Of the two closing columns, the one headed 29 Feb 2024 matches. The pointer leads into
    // inspection, which must stay alive and unchanged while it is used.
    if (measure.find("asOf") != nullptr && *measure.find("asOf") == json::Value("2024-02-29")) opening = &measure;
  }
  ASSERT_NE(opening, nullptr) << inspected.json;
  chosen.insert_or_assign("priorMeasureId", *opening->find("id"));
  chosen.insert_or_assign("priorDate", json::Value("2024-02-29"));

  // The reader's own sentence for this workbook and selection.
  const std::string sentence =
      "The selected closing and opening balances contain duplicate account codes; resolve the source before "
      "importing.";
  // Calls the reader directly, without the commands, to pin its sentence first. If the reader's
  // wording changes, the test stops here and does not blame the bridge.
  auto sheet = sample_planning::workbook::load_source_workbook(book, "TB");
  ASSERT_TRUE(sheet);
  // Decoded into the same Selection record that the commands use, so the reader sees what they
  // would give it.
  auto decoded = records::read_record_from_value<import::Selection>(selection);
  ASSERT_TRUE(decoded) << decoded.error();
  auto reading =
      sample_planning::trialbalance::read_trial_balance_workbook(*sheet, *decoded, "2025-02-28", true, true);
  ASSERT_FALSE(reading);
  ASSERT_EQ(reading.error(), sentence);

  // Written by the JSON writer, not by hand, so any escaping in the sentence matches what the
  // commands send.
  const std::string refusal = compact(json::Value(json::Object{
      {"code", json::Value("TRIAL_BALANCE_MEASURE_INVALID")}, {"message", json::Value(sentence)}}));
  // The path is already quoted text. The thresholds are sent as text, not numbers, because the
  // commands decode them with a text codec.
  const std::string arguments = R"({"path":)" + path +
                                R"(,"performanceMateriality":"0","movementPercent":"10","movementOfPmPercent":"10",)"
                                R"("accountCodes":[],"yearEnd":"2025-02-28","selection":)" +
                                compact(selection) + "}";
  // The two commands answer differently on success, but the refusal must be the same text from
  // both.
  for (const char* command : {"import_selected_trial_balance", "import_trial_balance"}) {
    SCOPED_TRACE(command);
    const BridgeAnswer answer = answer_of(command, arguments);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, refusal);
  }

  // The same selection with one of the two codes changed imports both lines.
  const auto distinct = xlsx_workbook(
      {TestSheet{"TB",
                 "",
                 {{"Trial balance as at 28 February 2025"},
                  {"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"},
                  {"A100", "Bank", "n:100", "n:90"},
                  {"A200", "Cash", "n:5", "n:1"}},
                 std::nullopt}});
  // Overwrites the same file, so the path stays valid while the content, and with it the
  // fingerprint, changes.
  platform::testing::write_text(book, std::string(distinct.begin(), distinct.end()));
  // Inspected again just for the new fingerprint. The measure ids and dates of the first
  // inspection are reused, which relies on the headings and layout being unchanged.
  auto fingerprint = json::read_strict_json_value(
      answer_of("inspect_trial_balance_measures", R"({"path":)" + path + R"(,"yearEnd":"2025-02-28"})").json);
  ASSERT_TRUE(fingerprint && fingerprint->find("sourceFingerprint") != nullptr);
  chosen.insert_or_assign("sourceFingerprint", *fingerprint->find("sourceFingerprint"));
  const BridgeAnswer imported = answer_of(
      "import_trial_balance", R"({"path":)" + path +
                                  R"(,"performanceMateriality":"0","movementPercent":"10","movementOfPmPercent":"10",)"
                                  R"("accountCodes":[],"yearEnd":"2025-02-28","selection":)" +
                                  compact(selection) + "}");
  EXPECT_TRUE(imported.ok) << imported.json;
  // The second line comes back although accountCodes is empty, so an empty list does not drop
  // lines from the import.
  EXPECT_NE(imported.json.find(R"("accountCode":"A200")"), std::string::npos) << imported.json;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

// The balance paper's store commands through the real dispatcher, in a
// scratch home with its own papers root.
#include "balance/balance_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "balance/paper_write.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using program_kit::test_support::Answer;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

Answer call(const std::string& name, const std::string& args) {
  return program_kit::test_support::call_and_wait(dispatch_command, name, args);
}
std::string json_text(std::string_view text) { return json::to_compact_text(json::Value(std::string(text))).value(); }
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
std::string refusal(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json.substr(0, 200);
  auto value = json::read_strict_json_value(answer.json);
  return value && value->is_text() ? *value->as_text() : answer.json;
}

// A prepayments paper of Acme Trading without items, its scope the caller's.
std::string balance_paper(std::string_view scope = "") {
  const std::string procedure = R"({"work":"","result":"","evidence":"","status":"not-started","basis":""})";
  return R"({"schema":"ledvik.balancePaper.v1","kind":"prepayments","client":"Acme Trading","yearEnd":"2025-02-28",)"
         R"("accounts":["1400"],"items":[],"history":[],"completeness":)" + procedure +
         R"(,"periodStart":"2024-03-01","framework":"ifrs","edition":"","overallMateriality":"100000",)"
         R"("performanceMateriality":"75000","currency":"ZAR","scope":)" + json_text(scope) +
         R"(,"conclusion":"","reviewer":"","reviewedBasis":"","earlyAdoption":false,)"
         R"("sampling":{"normalSign":"debit","specificMateriality":"","assertion":"","rmm":"","assurance":"","seed":""}})";
}

std::string engagement_text(std::string_view year_end = "2025-02-28") {
  return R"({"clientName":"Acme Trading","yearEnd":")" + std::string(year_end) +
         R"(","framework":"ifrs","accountingSystem":"sage","materiality":{"overall":"500000.00",)"
         R"("performance":"375000","clearlyTrivial":"0","workingPaperRef":"10.60"},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01","revision":3})";
}

std::string kind_args(std::string_view kind, std::string_view year = "2025-02-28") {
  return R"({"kind":)" + json_text(kind) + R"(,"client":"Acme Trading","year":)" + json_text(year) + "}";
}
std::string save_args(const std::string& paper, std::string_view kind = "prepayments",
                      std::string_view year = "2025-02-28") {
  return R"({"kind":)" + json_text(kind) + R"(,"client":"Acme Trading","year":)" + json_text(year) +
         R"(,"paper":)" + paper + R"(,"token":null})";
}

// A prepayments window; the engagement folder of Acme Trading, 2025-02-28.
struct BalanceWindow {
  ScratchHome home{"workpapers-balance"};
  ScopedVariable kind;
  fs::path folder;
  fs::path paper;
  explicit BalanceWindow(std::string window_kind = "prepayments") : kind("LEDVIK_STATEMENT_KIND", window_kind) {
    set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    folder = papers::engagement_folder(home.papers(), "Acme Trading", "2025-02-28").value();
    paper = folder / "balance-prepayments-paper.json";
  }
  void write_engagement(std::string_view year_end = "2025-02-28") const {
    write_text(folder / "engagement.json", engagement_text(year_end));
  }
};

TEST(BalanceStore, LoadsAndSavesTheWindowsKind) {
  BalanceWindow window;
  window.write_engagement();
  EXPECT_EQ(call("balance_load", kind_args("prepayments")).json, "null");
  const Answer saved = call("balance_save", save_args(balance_paper("first")));
  ASSERT_TRUE(saved.ok) << saved.json;
  const std::string bytes = read_text(window.paper).value();
  EXPECT_EQ(parse(saved.json), parse(R"({"paper":)" + balance_paper("first") + R"(,"token":)" +
                                     json_text(core::source_sha256_hex(bytes).value()) + "}"));
  EXPECT_EQ(call("balance_load", kind_args("prepayments")).json, saved.json);
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper("second")))), saved_paper_changed_message);
  EXPECT_EQ(read_text(window.paper), bytes);
}

TEST(BalanceStore, AnotherPaperTypesWindowIsRefused) {
  struct Case {
    const char* window;
    const char* kind;
  };
  const Case cases[] = {{"prepayments", "loans-to-group"}, {"prepayments", "Prepayments"}, {"debtors", "prepayments"},
                        {"debtors", "debtors"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.kind);
    BalanceWindow window(c.window);
    window.write_engagement();
    EXPECT_EQ(refusal(call("balance_load", kind_args(c.kind))), other_paper_type_message);
    EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper(), c.kind))), other_paper_type_message);
    EXPECT_FALSE(fs::exists(window.paper));
  }
}

TEST(BalanceStore, SavesOnlyIntoTheEngagementItNames) {
  BalanceWindow window;
  // No engagement.json: its read failure, and nothing written.
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper()))), file_not_opened_message);
  EXPECT_FALSE(fs::exists(window.paper));

  write_text(window.folder / "engagement.json", R"({"clientName":"Acme Trading"})");
  EXPECT_EQ(refusal(call("balance_save", save_args(balance_paper()))), balance_engagement_invalid_message);

  // The folder of 2025-02-27 holding the engagement of 2025-02-28.
  const fs::path other = papers::engagement_folder(window.home.papers(), "Acme Trading", "2025-02-27").value();
  write_text(other / "engagement.json", engagement_text("2025-02-28"));
  std::string paper = balance_paper();
  paper.replace(paper.find("2025-02-28"), 10, "2025-02-27");
  EXPECT_EQ(refusal(call("balance_save", save_args(paper, "prepayments", "2025-02-27"))),
            balance_identity_differs_message);
  EXPECT_FALSE(fs::exists(other / "balance-prepayments-paper.json"));
}

TEST(BalanceStore, SavesUpToSixtyFourMebibytesEncoded) {
  BalanceWindow window;
  window.write_engagement();
  const std::size_t base = write_json_indented(parse(balance_paper())).value().size();
  const std::string over = balance_paper(std::string(balance_paper_size_limit - base + 1, 'x'));
  EXPECT_EQ(refusal(call("balance_save", save_args(over))), paper_too_large_message);
  EXPECT_FALSE(fs::exists(window.folder / "balance-prepayments-paper.json.lock"));
  EXPECT_FALSE(fs::exists(window.paper));

  const std::string exact = balance_paper(std::string(balance_paper_size_limit - base, 'x'));
  const Answer saved = call("balance_save", save_args(exact));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 200);
  EXPECT_EQ(fs::file_size(window.paper), balance_paper_size_limit);
}

TEST(BalanceContext, NamesTheLaunchEngagement) {
  BalanceWindow window;
  const Answer none = call("balance_context", "{}");
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(parse(none.json), parse(R"({"client":null,"yearEnd":null,"engagement":null})"));
  const Answer half = call("balance_context", R"({"client":"Acme Trading","year":null})");
  EXPECT_EQ(parse(half.json), parse(R"({"client":"Acme Trading","yearEnd":null,"engagement":null})"));

  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme Trading");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  const Answer missing = call("balance_context", "{}");
  EXPECT_EQ(parse(missing.json), parse(R"({"client":"Acme Trading","yearEnd":"2025-02-28","engagement":null})"));
  window.write_engagement();
  const Answer found = call("balance_context", "{}");
  ASSERT_TRUE(found.ok) << found.json;
  EXPECT_EQ(parse(found.json), parse(R"({"client":"Acme Trading","yearEnd":"2025-02-28","engagement":)" +
                                     engagement_text() + "}"));

  EXPECT_EQ(refusal(call("balance_context", R"({"client":"Acme Trading","year":"2025-2-28"})")), year_end_message);
  window.write_engagement("2025-02-27");
  EXPECT_EQ(refusal(call("balance_context", "{}")), context_identity_message);
  write_text(window.folder / "engagement.json", "{damaged");
  EXPECT_EQ(refusal(call("balance_context", "{}")), context_unreadable_message);
  EXPECT_EQ(read_text(window.folder / "engagement.json"), "{damaged");
}

}  // namespace
}  // namespace ledvik::workpapers

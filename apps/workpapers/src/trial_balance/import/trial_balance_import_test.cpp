/*
 * Checks the movement test, the account scope rules, the workbook route and the packet route
 * against real files in temporary folders. Workbook tests generate small xlsx files, inspect them,
 * turn the proposal back into a selection and import with it. Adoption tests use a prepared
 * engagement folder and change its packet, its locks or its identity one at a time to reach each
 * refusal. Expected error codes and several sentences are spelt out in full, so a change of
 * wording in the code shows up here.
 */
#include "trial_balance/import/trial_balance_import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/bound_engagements.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;

// Code and name are fixed because the movement test looks at the two balances alone.
TrialBalanceLine line(std::string current, std::string prior) {
  return {"4000", "Sales", std::move(current), std::move(prior), "", false};
}

// Each row isolates one rule. A materiality of "0" makes the threshold zero, so that the
// percentage of the prior balance alone decides.
TEST(TrialBalanceSignificance, FollowsThePercentagesAndTheThreshold) {
  struct Case {
    const char* name;
    TrialBalanceLine line;
    MovementTest test;
    bool significant;
  };
  // Some rows worked through: with 25 percent of materiality 1000, the change of 200 gives 20000
  // against 25000 and fails. "110.01" against "100" gives 10.01 * 100 = 1001 over 1000 and passes,
  // where "110" only equals the limit. An unreadable current balance counts as 0, so falling from
  // 100 is a full change of 100. Materiality of -1000 puts the threshold below zero, so a balance
  // of 1 from a zero prior passes.
  const std::vector<Case> cases{
      {"25% of prior and over 100", line("1000", "800"), {"1000", "10", "10"}, true},
      {"threshold 250 not passed", line("1000", "800"), {"1000", "10", "25"}, false},
      {"from zero, over a threshold below 150", line("150", "0"), {"1000", "10", "10"}, true},
      {"from zero, under a threshold above 150", line("150", "0"), {"2000", "10", "10"}, false},
      {"zero stays zero", line("0", "0"), {"0", "10", "10"}, false},
      {"empty percentage is 10: 11% passes", line("111", "100"), {"0", "", "10"}, true},
      {"empty percentage is 10: 10% does not", line("110", "100"), {"0", "", "10"}, false},
      {"15%% is 15: 16% passes", line("116", "100"), {"0", "15%%", "10"}, true},
      {"15%% is 15: 15% does not", line("115", "100"), {"0", "15%%", "10"}, false},
      {"abc is 0: any change passes", line("100.01", "100"), {"0", "abc", "10"}, true},
      {"no change never passes", line("100", "100"), {"0", "abc", "10"}, false},
      {"blank current", line("", "100"), {"0", "10", "10"}, false},
      {"blank prior", line("100", " "), {"0", "10", "10"}, false},
      {"negative materiality keeps its sign", line("1", "0"), {"-1000", "10", "10"}, true},
      {"unreadable current reads as 0", line("abc", "100"), {"0", "10", "10"}, true},
      {"padded figures", line(" 1000 ", " 800 "), {" 1000 ", " 10 ", " 10 "}, true},
      {"exact to the cent", line("110.01", "100"), {"0", "10", "10"}, true},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure, as the loop gives every case the same source position.
    EXPECT_EQ(is_significant_movement(c.line, c.test), c.significant) << c.name;
  }
}

// Filtering is tested with loose keys only, since it has no exact mode; the scope comparison is
// tested in both.
TEST(TrialBalanceScope, KeepsRequestedCodesByLooseKeyAndChecksTheSampleScope) {
  const std::vector<TrialBalanceLine> lines{
      {"4000", "Sales", "1", "", "", false}, {"40-00", "Sales B", "2", "", "", false}, {"5000", "Costs", "3", "", "", false}};
  // The key is made from the whole text, so a code with its name attached becomes a different key
  // and matches nothing.
  EXPECT_TRUE(keep_requested_accounts(lines, {"4000 Sales"}).empty());
  // One requested code can keep several lines, and they stay in their original order.
  const auto kept = keep_requested_accounts(lines, {"4000"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].account_code, "4000");
  EXPECT_EQ(kept[1].account_code, "40-00");
  EXPECT_EQ(keep_requested_accounts(lines, {}), lines);

  EXPECT_EQ(account_match_key("4000", false), account_match_key("40-00", false));
  EXPECT_NE(account_match_key("4000", true), account_match_key("40-00", true));
  // Loosely, both requested codes share one key and the sets are equal. In exact mode they are two
  // keys against one, so the same lists differ.
  EXPECT_TRUE(same_account_scope({"4000", "40-00"}, {"4000"}, false));
  EXPECT_FALSE(same_account_scope({"4000", "40-00"}, {"4000"}, true));
  EXPECT_FALSE(same_account_scope({"4000", " 4000"}, {"4000"}, true));  // one exact key twice
  EXPECT_TRUE(same_account_scope({"4000", "40-00"}, {"4000", "40-00"}, true));
  // Covering part of the sample is not enough; a sampled code that was not requested also makes
  // the scopes differ.
  EXPECT_FALSE(same_account_scope({"4000"}, {"4000", "5000"}, false));
}

// ---- Workbooks --------------------------------------------------------------------------

TestSheet trial_balance_sheet(std::vector<std::vector<std::string>> lines, std::string name = "TB") {
  // A title row comes first and the headings second, which is why the inspection test expects
  // headerRow 2. The two closing dates stand for the current and the prior year, matching the year
  // end 2025-02-28 used throughout.
  TestSheet sheet{std::move(name), "", {{"Trial balance as at 28 February 2025"},
                                        {"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"}},
                  std::nullopt};
  for (auto& l : lines) sheet.rows.push_back(std::move(l));
  return sheet;
}

// Returns the path so that a test can write the file and name it in one statement. The extension
// matters, because the importer judges the workbook kind by the file name.
fs::path write_workbook(const fs::path& path, const std::vector<TestSheet>& sheets) {
  const auto bytes = xlsx_workbook(sheets);
  platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// Uses EXPECT because the fatal ASSERT forms need a function returning void. The static empty
// object gives the returned reference something lasting to point at after a failure; otherwise it
// points into the argument, which must outlive it.
const json::Object& obj(const json::Value& v) {
  static const json::Object none;
  EXPECT_NE(v.as_object(), nullptr);
  return v.as_object() != nullptr ? *v.as_object() : none;
}
const json::Array& arr(const json::Value& v) {
  static const json::Array none;
  EXPECT_NE(v.as_array(), nullptr);
  return v.as_array() != nullptr ? *v.as_array() : none;
}
// The placeholder makes a comparison fail with readable output where a null pointer would
// otherwise be followed.
std::string txt(const json::Value& v) { return v.as_text() != nullptr ? *v.as_text() : std::string("<not text>"); }

json::Value parsed(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(json::Value());
}

// The capital extension in "tb.XLSX" is deliberate input: the name check has to accept it. The
// second sheet has no trial balance, to show that such a sheet is still listed.
TEST(TrialBalanceInspection, AnswersEverySheetTheFingerprintAndAProposal) {
  platform::testing::TempFolder folder;
  const fs::path book = write_workbook(folder.path() / "tb.XLSX",
                                       {trial_balance_sheet({{"4000", "Sales", "n:-1200.50", "n:-1000"}}),
                                        TestSheet{"Notes", "", {{"Prepared by the client"}}, std::nullopt}});
  auto inspection = inspect_trial_balance_workbook(book, std::string("2025-02-28"));
  ASSERT_TRUE(inspection) << inspection.error().message;
  // Keys in their order: fingerprint, sheets, proposal.
  EXPECT_TRUE(inspection->starts_with(R"({"sourceFingerprint":")")) << *inspection;
  // A missing sheets text would give npos, which is less than nothing, so this checks its presence
  // as well as its place ahead of the proposal.
  EXPECT_LT(inspection->find(R"(,"sheets":[{"version":"ledvik.measure-evidence.v1","sheetName":"TB","headerRow":2,)"),
            inspection->find(R"(,"proposal":{)"))
      << *inspection;
  // Kept in a named value because the objects and arrays taken below are references into it.
  const json::Value answer = parsed(*inspection);
  const json::Object& object = obj(answer);
  const std::string bytes = platform::testing::read_text(book);
  // The digest is worked out again from the bytes on disk, which ties the answered fingerprint to
  // the file itself and not to its parsed content.
  const auto digest = core::source_sha256_hex(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(txt(object.at("sourceFingerprint")), digest.value());
  const auto& sheets = arr(object.at("sheets"));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(txt(obj(sheets[0]).at("sheetName")), "TB");
  EXPECT_EQ(txt(obj(sheets[1]).at("sheetName")), "Notes");
  for (const auto& sheet : sheets) EXPECT_EQ(txt(obj(sheet).at("version")), "ledvik.measure-evidence.v1");
  // A sheet without headings answers with a null header row and an empty list of measures, and
  // does not fail the inspection.
  EXPECT_TRUE(obj(sheets[1]).at("headerRow").is_null());
  EXPECT_TRUE(arr(obj(sheets[1]).at("measures")).empty());
  EXPECT_FALSE(arr(obj(sheets[0]).at("measures")).empty());

  // Without a year end nothing is proposed, and the key is left out.
  auto undated = inspect_trial_balance_workbook(book, std::nullopt);
  ASSERT_TRUE(undated);
  EXPECT_FALSE(obj(parsed(*undated)).contains("proposal"));
}

TEST(TrialBalanceInspection, RefusesAnUnsupportedNameAnOversizedFileAndAMissingFile) {
  platform::testing::TempFolder folder;
  // The content is the same kind of xlsx data as elsewhere, so the refusal can only come from the
  // name.
  const fs::path xlsm = write_workbook(folder.path() / "tb.xlsm", {trial_balance_sheet({})});
  auto refused = inspect_trial_balance_workbook(xlsm, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), errors::CommandError("TRIAL_BALANCE_MEASURE_INVALID",
                                                  "Only native .xlsx and legacy .xls workbooks are supported."));

  const fs::path large = folder.path() / "large.xlsx";
  // This is one byte over the limit of 52,428,800. The content is no workbook at all, so getting
  // the size message shows that the size is judged before the content.
  platform::testing::write_text(large, std::string(52'428'801, 'x'));
  auto too_large = inspect_trial_balance_workbook(large, std::nullopt);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), errors::CommandError("TRIAL_BALANCE_MEASURE_INVALID",
                                                    "The workbook exceeds this import's size limit."));

  auto missing = inspect_trial_balance_workbook(folder.path() / "none.xlsx", std::nullopt);
  ASSERT_FALSE(missing);
  // The file could not be read, so its own code comes through and not the measure-invalid one used
  // for workbook faults.
  EXPECT_EQ(missing.error().code, "WORKBOOK_READ_FAILED");
}

import::Selection proposed(const fs::path& book) {
  // Gets a selection the way a caller of the JSON would: inspect, parse the answer, then read the
  // proposal back as a record. On a failure it records the error and returns an empty selection,
  // so the calling test goes on without touching absent data.
  auto inspection = inspect_trial_balance_workbook(book, std::string("2025-02-28"));
  EXPECT_TRUE(inspection);
  if (!inspection) return {};
  const json::Value answer = parsed(*inspection);
  EXPECT_TRUE(obj(answer).contains("proposal")) << *inspection;
  if (!obj(answer).contains("proposal")) return {};
  auto selection = records::read_record_from_value<import::Selection>(obj(answer).at("proposal"));
  EXPECT_TRUE(selection);
  return selection.value_or(import::Selection{});
}

TEST(TrialBalanceImport, ReadsTheSelectedMeasuresKeepsTheScopeAndTestsTheLines) {
  platform::testing::TempFolder folder;
  const fs::path book = write_workbook(
      folder.path() / "tb.xlsx",
      {trial_balance_sheet({{"4000", "Sales", "n:-1200.50", "n:-1000"}, {"5000", "Costs", "n:300", "n:295"}})});
  import::Selection selection = proposed(book);
  // Set by hand in place of the user's confirmation; the proposal is otherwise used as it came.
  selection.scope_confirmed = true;
  const MovementTest test{"0", "10", "10"};
  auto read = import_selected_trial_balance(book, selection, "2025-02-28", test, {"4000"});
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(read->lines[0].account_code, "4000");
  EXPECT_EQ(read->lines[0].account_name, "Sales");
  // The cell was given as -1200.50; the normalized text drops the trailing zero.
  EXPECT_EQ(read->lines[0].current, "-1200.5");
  EXPECT_EQ(read->lines[0].comment, "");
  // The change of 200.50 gives 20050, above 10 * 1000 = 10000, and the threshold is zero, so both
  // comparisons pass.
  EXPECT_TRUE(read->lines[0].significant);
  EXPECT_EQ(read->measure_evidence.selection.sheet_name, "TB");

  // The evidence is the reading's own.
  auto sheet = sample_planning::workbook::load_source_workbook(book, "TB");
  ASSERT_TRUE(sheet);
  // Reading the same sheet directly with the same arguments gives the evidence to compare with. It
  // matches although the import kept one account of two, so filtering leaves the evidence alone.
  auto reading = sample_planning::trialbalance::read_trial_balance_workbook(*sheet, selection, "2025-02-28", true, true);
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(read->measure_evidence, reading->measure_evidence);

  auto all = import_selected_trial_balance(book, selection, "2025-02-28", test, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->lines.size(), 2u);

  auto answer = selected_trial_balance_json(*read);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with(R"({"lines":[{"accountCode":"4000","accountName":"Sales","current":"-1200.5",)"))
      << *answer;
  EXPECT_NE(answer->find(R"(,"measureEvidence":{)"), std::string::npos);
}

// The second account's current amount is unreadable text. Inspection still makes a proposal for
// this book; the refusal comes only when the rows are imported.
TEST(TrialBalanceImport, RefusalsOfTheSheetAndTheReaderPassThrough) {
  platform::testing::TempFolder folder;
  const fs::path book = write_workbook(
      folder.path() / "tb.xlsx",
      {trial_balance_sheet({{"4000", "Sales", "n:100", "n:90"}, {"5000", "Costs", "12,34abc", "n:4"}})});
  import::Selection selection = proposed(book);
  selection.scope_confirmed = true;
  const MovementTest test{"0", "10", "10"};

  import::Selection elsewhere = selection;
  elsewhere.sheet_name = "X";
  auto missing = import_selected_trial_balance(book, elsewhere, "2025-02-28", test, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            errors::CommandError("TRIAL_BALANCE_MEASURE_INVALID", "Workbook has no sheet named 'X'."));

  // The reader's own sentence for a row whose amount does not read, whole.
  auto sheet = sample_planning::workbook::load_source_workbook(book, "TB");
  ASSERT_TRUE(sheet);
  auto reading = sample_planning::trialbalance::read_trial_balance_workbook(*sheet, selection, "2025-02-28", true, true);
  ASSERT_FALSE(reading);
  auto duplicate = import_selected_trial_balance(book, selection, "2025-02-28", test, {});
  ASSERT_FALSE(duplicate);
  // The expected message is taken from the direct reading, so the test holds the importer to
  // passing the sentence on unchanged without fixing its wording here.
  EXPECT_EQ(duplicate.error(), errors::CommandError("TRIAL_BALANCE_MEASURE_INVALID", reading.error()));

  // A cleaned-ledger workbook's reserved evidence sheet.
  const fs::path cleaned = write_workbook(
      folder.path() / "cleaned.xlsx",
      {trial_balance_sheet({{"4000", "Sales", "n:100", "n:90"}}),
       TestSheet{"Source date basis", "", {{"basis"}}, std::nullopt}});
  // The selection proposed for the first book is reused, since this one has a sheet with the same
  // name and headings. Only the added evidence sheet sets it apart.
  auto reserved = import_selected_trial_balance(cleaned, selection, "2025-02-28", test, {});
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().code, "TRIAL_BALANCE_MEASURE_INVALID");
  // Passes if at least one of the two phrases is in the message: the bracketed part is true only
  // when both are missing.
  EXPECT_NE(reserved.error().message.find("reserved Source date basis") == std::string::npos &&
                reserved.error().message.find("typed source date") == std::string::npos,
            true)
      << reserved.error().message;
}

// ---- Adoption ---------------------------------------------------------------------------

using sample_planning::testing::BoundRevenue;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor expenses = statement_kind_descriptor(StatementKind::operating_expenses);
// With zero materiality the threshold drops out, leaving the 10 percent movement test.
const MovementTest plain_test{"0", "10", "10"};

// The default name is the one the revenue kind looks for, so packets written without a name are
// found by revenue and not by operating expenses.
void write_packet(const BoundRevenue& bound, const json::Value& packet, std::string_view name = "audit-sample.v1.json") {
  platform::testing::write_text(bound.folder / std::string(name), json::to_compact_text(packet).value());
}

// The steps share one engagement folder and run in order, each relying on the files the earlier
// ones left behind.
TEST(TrialBalanceAdoption, ReadsTheKindsPacketOrSaysWhyNot) {
  BoundRevenue bound;
  ASSERT_FALSE(bound.reading_id.empty());
  const fs::path root = bound.root.path();
  const std::string client = "Acme (Pty) Ltd";

  // No packet yet, for either kind.
  for (const auto& kind : {revenue, expenses}) {
    // An absent packet is a successful answer with a reason, so the result itself must hold a
    // value.
    auto none = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, kind);
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(none->available);
    EXPECT_TRUE(none->lines.empty());
    EXPECT_EQ(none->source, "");
    EXPECT_EQ(none->reason, std::string(no_directed_packet_reason));
  }

  write_packet(bound, bound.packet());
  auto adopted = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {"4000"}, revenue);
  ASSERT_TRUE(adopted) << adopted.error().message;
  EXPECT_TRUE(adopted->available);
  ASSERT_EQ(adopted->lines.size(), 1u);
  EXPECT_EQ(adopted->lines[0].account_code, "4000");
  // An operating-expenses paper looks for its own packet, which is not there.
  auto other = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, expenses);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->reason, std::string(no_directed_packet_reason));

  // The scope differs: a reason, not an error. Version 3 reading: exact keys.
  for (const std::vector<std::string>& codes :
       {std::vector<std::string>{"5000"}, std::vector<std::string>{"40-00"},
        std::vector<std::string>{"4000", "4000 "}}) {
    // Three ways to differ: another account, a code that would match loosely but not exactly, and
    // one code given twice once its trailing space is trimmed.
    auto differs = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, codes, revenue);
    ASSERT_TRUE(differs);
    EXPECT_FALSE(differs->available);
    EXPECT_EQ(differs->reason, std::string(scope_differs_reason));
  }

  // Another window holds the engagement's locks.
  {
    // Held only to the end of this block; the calls further down need the locks to be free again.
    auto held = papers::open_engagement_locks(bound.folder);
    ASSERT_TRUE(held);
    auto locked = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, revenue);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().code, "ENGAGEMENT_WRITE_FAILED");
    EXPECT_EQ(locked.error().message,
              "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file "
              "you were working from.");
  }

  // The engagement names another client.
  const std::string engagement = platform::testing::read_text(bound.folder / "engagement.json");
  // The packet in the folder is still the good one, so this refusal comes from the identity check
  // that runs before it is read.
  platform::testing::write_text(bound.folder / "engagement.json", R"({"clientName":"Other","yearEnd":"2025-02-28"})");
  auto identity = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, revenue);
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error().code, "ENGAGEMENT_DECODE_FAILED");
  EXPECT_EQ(identity.error().message,
            "No saved paper was found for this client and year end on this machine. Check the name and date match "
            "the paper you saved.");
  // Put back so that the next cases get past the identity check and reach the packet.
  platform::testing::write_text(bound.folder / "engagement.json", engagement);

  // A packet that does not read, and one for a client spelt in another case.
  const errors::CommandError not_a_packet("SAMPLE_JSON_READ_FAILED",
                                          "That file is not a Sample Planner packet. Open the JSON written beside the "
                                          "sample workbook.");
  platform::testing::write_text(bound.folder / "audit-sample.v1.json", "{");
  auto unreadable = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, revenue);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), not_a_packet);
  std::string cased = json::to_compact_text(bound.packet()).value();
  const std::string named = R"("entityName":"Acme (Pty) Ltd")";
  ASSERT_NE(cased.find(named), std::string::npos);
  // The search resumes at the replaced spot, and the loop ends because the new spelling no longer
  // matches the old one. Every occurrence is changed, so the packet stays consistent within
  // itself.
  for (auto at = cased.find(named); at != std::string::npos; at = cased.find(named, at)) {
    cased.replace(at, named.size(), R"("entityName":"ACME (Pty) Ltd")");
  }
  platform::testing::write_text(bound.folder / "audit-sample.v1.json", cased);
  auto other_case = adopt_trial_balance_if_present(root, client, "2025-02-28", plain_test, {}, revenue);
  ASSERT_FALSE(other_case);
  // A readable packet for a differently spelt client gets the same error as the broken one above.
  EXPECT_EQ(other_case.error(), not_a_packet);
}

// The counterpart of the version 3 case: "40-00" was refused there as a different scope, and here
// it matches the sample's "4000" because loose keys drop the dash.
TEST(TrialBalanceAdoption, AVersionTwoReadingMatchesLooseKeys) {
  BoundRevenue bound({BoundRevenue::Run::Single, 2});
  ASSERT_FALSE(bound.reading_id.empty());
  write_packet(bound, bound.packet());
  auto adopted =
      adopt_trial_balance_if_present(bound.root.path(), "Acme (Pty) Ltd", "2025-02-28", plain_test, {"40-00"}, revenue);
  ASSERT_TRUE(adopted) << adopted.error().message;
  EXPECT_TRUE(adopted->available) << adopted->reason.value_or("");
}

TEST(TrialBalanceAdoption, AnswerKeysInOrder) {
  TrialBalanceHandoff none;
  none.reason = "why";
  // A default handoff supplies the false flag, the empty lines and the empty source; with no
  // provenance set, that key does not appear.
  EXPECT_EQ(trial_balance_handoff_json(none).value(), R"({"available":false,"lines":[],"source":"","reason":"why"})");
  // Empty fields are written as empty strings and not left out, so every line carries the same six
  // keys.
  EXPECT_EQ(trial_balance_lines_json({{"4000", "", "1", "", "", true}}).value(),
            R"([{"accountCode":"4000","accountName":"","current":"1","prior":"","comment":"","significant":true}])");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

/*
 * Checks how an adopted audit sample becomes a paper context and which receipt goes with it,
 * running handoff_receipt on plain counts and complete_sample_handoff on samples built in memory.
 * Desk supplies a scratch papers root with the matching context and engagement folder, and small
 * builders make samples whose item and line counts can be read off the expected values. Lines come
 * from the sample's own evidence, from an engagement's shared trial balance or from joined expense
 * groups, and the receipt must name the file accordingly. The last test plants failures and checks
 * which error is met first.
 */
#include "storage/sample_handoff.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/bound_engagements.hpp"
#include "routing/paper_kinds.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

// Passed as `taken_at` so that the receipt's time can be compared as exact text instead of
// depending on the clock.
constexpr records::UtcInstant at_noon{1740744000, 0};  // 2025-02-28T12:00:00Z

// A papers root of its own, named by LEDVIK_PAPERS_ROOT, with the
// program's folders beside it.
struct Desk {
  // Must stay the first member: the root, the context and the folder below are initialised from it
  // in declaration order, and being destroyed last it outlives the variable that names it.
  TempFolder home;
  // canonical() fails on a path that does not exist, so the root relies on `home` having made the
  // folder already.
  fs::path root = fs::canonical(home.path());
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", root.string()};
  HandoffContext context{home.path() / "Documents", home.path() / "data",
                         statement_kind_descriptor(StatementKind::revenue)};
  // Only the path is worked out here. The folder is not created, which lets a test check
  // afterwards that the hand-off made nothing; a test that needs files in it creates it first.
  fs::path folder = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
};

// Fills in only what the tests tell items apart by. The amount is the same for every item, so the
// expectations rest on ids, sides and counts.
SampleTransaction line(std::string id, std::string side) {
  SampleTransaction t;
  t.id = std::move(id);
  t.side = std::move(side);
  t.amount = "10";
  return t;
}

PlannerAccountEvidence evidence(std::string code, std::optional<std::string> trial_balance) {
  PlannerAccountEvidence e;
  e.account_code = std::move(code);
  e.account_name = "Account " + e.account_code;
  e.trial_balance = std::move(trial_balance);
  return e;
}

// A sample of `credits` and `debits` items whose account evidence states
// a balance for each of `accounts` (none: an older sample without evidence).
AdoptedSample sample(std::size_t credits, std::size_t debits, std::size_t accounts) {
  // sample(12, 30, 5) gives credits c0 to c11, debits d0 to d29, and accounts 4000 to 4004 with
  // balances 100 to 104: 42 items and 5 trial-balance lines.
  AdoptedSample s;
  s.client_name = "Acme (Pty) Ltd";
  s.year_end = "2025-02-28";
  s.overall_materiality = "1000";
  s.performance_materiality = "750";
  for (std::size_t i = 0; i < credits; ++i) s.credits.push_back(line("c" + std::to_string(i), "credit"));
  for (std::size_t i = 0; i < debits; ++i) s.debits.push_back(line("d" + std::to_string(i), "debit"));
  // With no accounts the evidence stays unset instead of becoming an empty list, since it is the
  // absence that marks an older sample and leads to `older_sample_reason`.
  if (accounts > 0) {
    s.account_evidence.emplace();
    for (std::size_t i = 0; i < accounts; ++i) {
      s.account_evidence->push_back(evidence(std::to_string(4000 + i), std::to_string(100 + i)));
    }
  }
  return s;
}

// Returns an optional so that an expected file and an expected std::nullopt compare with the
// receipt's fields in the same way.
std::optional<ReceiptFile> file(std::string name, std::uint64_t rows) { return ReceiptFile{std::move(name), rows}; }

TEST(HandoffReceipt, NamesTheSampleAndWhereTheTrialBalanceCameFrom) {
  struct Case {
    const char* name;
    std::size_t items;
    std::size_t lines;
    std::string source;
    std::optional<ReceiptFile> sample;
    std::optional<ReceiptFile> trial_balance;
  };
  // The source decides the trial balance's file only when there are lines: "sharedV2" names the
  // shared file, while "frozenReading" and "frozenSample" name the sample file again, with the
  // line count in place of the item count. A part whose count is zero is left out, whatever the
  // other one holds.
  const std::vector<Case> cases{
      {"12 credits and 30 debits, five shared lines", 42, 5, "sharedV2", file("audit-sample.v1.json", 42),
       file("trial-balance.v1.json", 5)},
      {"lines frozen with the sample", 42, 5, "frozenReading", file("audit-sample.v1.json", 42),
       file("audit-sample.v1.json", 5)},
      {"lines from the sample's evidence", 42, 2, "frozenSample", file("audit-sample.v1.json", 42),
       file("audit-sample.v1.json", 2)},
      {"lines without items", 0, 3, "sharedV2", std::nullopt, file("trial-balance.v1.json", 3)},
      {"items without lines", 7, 0, "", file("audit-sample.v1.json", 7), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto receipt = handoff_receipt("audit-sample.v1.json", c.items, c.lines, c.source, at_noon);
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->sample, c.sample);
    EXPECT_EQ(receipt->trial_balance, c.trial_balance);
    EXPECT_EQ(receipt->journals, std::nullopt);
    EXPECT_EQ(receipt->taken_at, "2025-02-28T12:00:00+00:00");
  }
  // With both counts zero there is no receipt at all; the source "sharedV2" alone does not bring
  // one about.
  EXPECT_EQ(handoff_receipt("audit-sample.v1.json", 0, 0, "sharedV2", at_noon), std::nullopt);
}

TEST(HandoffReceipt, TakenAtHasAsManyFractionDigitsAsItNeeds) {
  // The fraction grows in steps of three digits and is left out at zero: 120,000,000 ns needs
  // three (.120), 1,000 ns needs six (.000001) and 5 ns needs all nine.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "2025-02-28T12:00:00+00:00"},
      {120'000'000, "2025-02-28T12:00:00.120+00:00"},
      {1'000, "2025-02-28T12:00:00.000001+00:00"},
      {5, "2025-02-28T12:00:00.000000005+00:00"},
  };
  for (const auto& [nanoseconds, text] : cases) {
    // One item is enough for a receipt to exist; with zero items and zero lines there would be no
    // time to look at.
    const auto receipt = handoff_receipt("s.json", 1, 0, "", records::UtcInstant{at_noon.seconds, nanoseconds});
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->taken_at, text);
  }
}

TEST(CompleteSampleHandoff, CarriesTheSampleWithItsTrialBalanceReceiptAndFolder) {
  Desk desk;
  AdoptedSample s = sample(12, 30, 5);
  // The reconciliation is free-form JSON, put in to show that it reaches the context unchanged.
  s.planner_reconciliation = {json::Value(json::Object{{"account", "4000"}})};
  // The sample is passed as a copy, because the expectations below still compare the context with
  // `s`.
  auto context = complete_sample_handoff(s, desk.context, desk.root, at_noon);
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->client_name, "Acme (Pty) Ltd");
  EXPECT_EQ(context->credits, s.credits);
  EXPECT_EQ(context->debits, s.debits);
  EXPECT_EQ(context->account_evidence, s.account_evidence);
  EXPECT_EQ(context->planner_reconciliation, s.planner_reconciliation);
  // Asserted rather than expected, since the next line reads index 4, the last of the five
  // accounts (4000 + 4).
  ASSERT_EQ(context->trial_balance.size(), 5U);
  EXPECT_EQ(context->trial_balance[4].account_code, "4004");
  EXPECT_EQ(context->trial_balance_unavailable_reason, std::nullopt);
  ASSERT_TRUE(context->receipt.has_value());
  EXPECT_EQ(context->receipt->sample, file("audit-sample.v1.json", 42));
  EXPECT_EQ(context->receipt->trial_balance, file("audit-sample.v1.json", 5));  // from the sample itself
  EXPECT_EQ(context->existing_engagement, std::nullopt);  // no engagement.json: null, not an error
  EXPECT_EQ(context->engagement_dir, papers::path_text(desk.folder));
  EXPECT_EQ(context->papers_root.root, papers::path_text(desk.root));
  EXPECT_EQ(context->papers_root.legacy_root, papers::path_text(desk.context.data_folder));
  EXPECT_TRUE(context->expense_groups.empty());
  EXPECT_FALSE(fs::exists(desk.folder));  // nothing written
}

// A sample with nothing to pick up still completes: the missing trial balance is explained by a
// reason in the context, not reported as an error.
TEST(CompleteSampleHandoff, NoItemsAndNoLinesGiveNoReceiptAndTheReason) {
  Desk desk;
  auto context = complete_sample_handoff(sample(0, 0, 0), desk.context, desk.root, at_noon);
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_TRUE(context->trial_balance.empty());
  EXPECT_EQ(context->trial_balance_unavailable_reason, std::string(older_sample_reason));
  EXPECT_EQ(context->receipt, std::nullopt);
}

// A sample bound in its managed engagement whose frozen side carries no
// comparisons takes the engagement's shared trial balance.
TEST(CompleteSampleHandoff, TheSharedTrialBalanceIsNamedByItsOwnFile) {
  namespace srv = sample_planning::shared_reading_verification;
  using srv::testing::array_of;
  using srv::testing::object_of;
  sample_planning::testing::BoundRevenue bound;
  const fs::path root = bound.root.path();
  // Points the variable at the bound engagement's root, the same one handed to
  // complete_sample_handoff, because this test does not use Desk.
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", root.string()};
  Engagement stored;
  stored.client_name = "Acme (Pty) Ltd";
  stored.year_end = "2025-02-28";
  // Stored under the engagement's own folder so that the hand-off has something to read back; the
  // last expectation compares the whole record.
  platform::testing::write_text(bound.folder / "engagement.json", records::to_compact_text(stored).value());

  json::Value packet = bound.packet();
  // The references are followed into `packet` itself, so the erase changes the value that is
  // serialised below. With the comparisons gone, the frozen side has no lines to offer and the
  // shared trial balance is used.
  json::Value& first = array_of(object_of(packet)["sides"])[0];
  object_of(object_of(object_of(first)["workbook"])["frozenTrialBalance"]).erase("comparisons");
  auto adopted = adopt_planner_sample(json::to_compact_text(packet).value(), false, "revenue");
  ASSERT_TRUE(adopted) << adopted.error().message;
  // Counted from the adopted sample, so the expected receipt follows the packet the fixture builds
  // instead of a fixed number.
  const std::size_t items = adopted->credits.size() + adopted->debits.size();
  const HandoffContext context{root / "Documents", root / "data", statement_kind_descriptor(StatementKind::revenue)};
  auto handoff = complete_sample_handoff(*adopted, context, root, at_noon);
  ASSERT_TRUE(handoff) << handoff.error().message;
  ASSERT_TRUE(handoff->trial_balance_provenance.has_value());
  EXPECT_EQ(handoff->trial_balance_provenance->source, "sharedV2");
  ASSERT_TRUE(handoff->receipt.has_value());
  // The row count is compared with the lines that arrived, so this checks the file name and that
  // the two agree, not a particular number of lines.
  EXPECT_EQ(handoff->receipt->trial_balance, file("trial-balance.v1.json", handoff->trial_balance.size()));
  EXPECT_EQ(handoff->receipt->sample, file("audit-sample.v1.json", items));
  EXPECT_EQ(handoff->existing_engagement, std::optional<Engagement>(stored));
}

// The id drives the other identity fields: "61" becomes the name "Group 61" and the account code
// "6100". The group's own sample is a complete AdoptedSample and is handed off like one.
AdoptedExpenseGroup group(std::string id, AdoptedSample handoff) {
  AdoptedExpenseGroup g;
  g.identity.group_id = id;
  g.identity.name = "Group " + id;
  g.identity.account_codes = {id + "00"};
  g.handoff = std::move(handoff);
  return g;
}

// An expenses sample takes no reading of its own: the groups' lines in
// group order, a shared provenance of their readings, the first reason.
TEST(CompleteSampleHandoff, ExpenseGroupsAreCompletedOneByOneAndJoined) {
  Desk desk;
  // The kind decides the sample file's name in the receipts, here
  // audit-sample.operating-expenses.v1.json, for the groups as well as the whole.
  desk.context.kind = statement_kind_descriptor(StatementKind::operating_expenses);
  AdoptedSample whole = sample(0, 0, 0);
  // The groups hold 1, 1 and 2 items and 2, 0 and 1 accounts. The middle one has no evidence, so
  // it adds no lines but does bring a reason.
  whole.expense_groups = {group("61", sample(1, 0, 2)), group("62", sample(0, 1, 0)), group("63", sample(2, 0, 1))};
  whole.expense_groups[0].identity.procedure_template = core::ExpenseTemplateChoice{"utilities", 2};
  // The whole sample's items are set by hand to match its groups: three credits and one debit are
  // the 1 + 1 + 2 items of the groups, and the 4 in the last receipt.
  whole.credits = {line("c1", "credit"), line("c2", "credit"), line("c3", "credit")};
  whole.debits = {line("d1", "debit")};
  auto context = complete_sample_handoff(whole, desk.context, desk.root, at_noon);
  ASSERT_TRUE(context) << context.error().message;

  ASSERT_EQ(context->expense_groups.size(), 3U);
  const ExpenseGroupContext& first = context->expense_groups[0];
  EXPECT_EQ(first.group_id, "61");
  EXPECT_EQ(first.name, "Group 61");
  EXPECT_EQ(first.account_codes, std::vector<std::string>{"6100"});
  EXPECT_EQ(first.procedure_template, whole.expense_groups[0].identity.procedure_template);
  EXPECT_EQ(first.handoff.trial_balance.size(), 2U);
  EXPECT_EQ(first.handoff.engagement_dir, context->engagement_dir);
  EXPECT_EQ(first.handoff.receipt->sample, file("audit-sample.operating-expenses.v1.json", 1));
  EXPECT_EQ(context->expense_groups[1].handoff.trial_balance_unavailable_reason, std::string(older_sample_reason));

  std::vector<std::string> codes;
  for (const TrialBalanceLine& l : context->trial_balance) codes.push_back(l.account_code);
  // Account 4000 appears twice because lines are joined one after the other, without merging or
  // sorting; group 62 leaves no gap.
  EXPECT_EQ(codes, (std::vector<std::string>{"4000", "4001", "4000"}));  // groups one and three
  ASSERT_TRUE(context->trial_balance_provenance.has_value());
  EXPECT_EQ(context->trial_balance_provenance->source, "sharedV2");
  EXPECT_EQ(context->trial_balance_provenance->version, 1);
  // The joined source is "sharedV2" even when the groups bring no readings, as here, where their
  // lines come from account evidence.
  EXPECT_TRUE(context->trial_balance_provenance->readings.empty());
  // Group 61 has no reason, so group 62's is the first one found. It is kept although the other
  // groups did supply lines.
  EXPECT_EQ(context->trial_balance_unavailable_reason, std::string(older_sample_reason));
  ASSERT_TRUE(context->receipt.has_value());
  EXPECT_EQ(context->receipt->sample, file("audit-sample.operating-expenses.v1.json", 4));
  // The joined source "sharedV2" selects this file name, with 2 + 0 + 1 = 3 lines.
  EXPECT_EQ(context->receipt->trial_balance, file("trial-balance.v1.json", 3));
}

TEST(CompleteSampleHandoff, TheFirstErrorEndsTheAssemblyWhole) {
  struct Case {
    const char* name;
    std::function<AdoptedSample(Desk&)> arrange;
    std::string code;
    std::string message;  // empty: not checked word for word
  };
  // One frozen side with a signed workbook schema and no more content, which the trial-balance
  // hand-off refuses. It serves as the failing group in two cases.
  const auto signed_side = [] {
    AdoptedSample s = sample(1, 0, 1);
    FrozenSide side;
    side.side = "credits";
    side.workbook = json::Object{{"schema", "ledvik.auditSample.v2-signed-1"}};
    s.frozen_trial_balances = {side};
    return s;
  };
  const std::vector<Case> cases{
      {"the second group fails",
       [&](Desk&) {
         AdoptedSample whole = sample(0, 0, 0);
         // Good groups stand on both sides of the failing one, so the error must end the whole
         // hand-off instead of leaving out one group.
         whole.expense_groups = {group("61", sample(1, 0, 1)), group("62", signed_side()), group("63", sample(1, 0, 1))};
         return whole;
       },
       std::string(handoff_error_code), std::string(core::signed_artifacts_message)},
      {"a damaged engagement.json",
       [](Desk& desk) {
         platform::testing::write_text(desk.folder / "engagement.json", "{\"clientName\":");
         return sample(12, 30, 5);
       },
       "ENGAGEMENT_DECODE_FAILED", ""},
      {"the engagement read comes before the groups",
       [&](Desk& desk) {
         // This parses as JSON but is not an object. The group below would fail too, with a
         // different code, so the code shows which step ran first.
         platform::testing::write_text(desk.folder / "engagement.json", "[]");
         AdoptedSample whole = sample(0, 0, 0);
         whole.expense_groups = {group("62", signed_side())};
         return whole;
       },
       "ENGAGEMENT_DECODE_FAILED", ""},
      {"a year end leading elsewhere",
       [](Desk&) {
         AdoptedSample s = sample(1, 0, 0);
         // Slashes would turn the year end into nested folders, so no engagement folder can be
         // formed and the hand-off stops there.
         s.year_end = "2025/02/28";
         return s;
       },
       "ENGAGEMENT_WRITE_FAILED", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desk for each case keeps a damaged engagement.json from reaching the next one.
    Desk desk;
    // Must come before `arrange`, which writes engagement.json into this folder in some cases.
    fs::create_directories(desk.folder);
    auto context = complete_sample_handoff(c.arrange(desk), desk.context, desk.root, at_noon);
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().code, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(context.error().message, c.message);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

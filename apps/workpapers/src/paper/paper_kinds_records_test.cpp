#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/wire_record.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- Kinds ---------------------------------------------------------------------

TEST(StatementKinds, EightRowsOfSixteenTexts) {
  using D = StatementKindDescriptor;
  const std::vector<D> expected = {
      {"revenue", "Ledvik Workpapers", "Workpapers", "revenue", "Revenue", "Revenue Work Programme",
       "revenue-paper.json", "audit-sample.v1.json", "ledvik.revenueProcedures.v1", "revenue-procedures.v1.json",
       "firm-revenue-procedures.json", "700", "Revenue occurrence", "Revenue", "a", "revenue", 0},
      {"other-income", "Ledvik Other Income WP", "Other Income WP", "other income", "Other income",
       "Other Income Work Programme", "other-income-paper.json", "audit-sample.other-income.v1.json",
       "ledvik.otherIncomeProcedures.v1", "other-income-procedures.v1.json", "firm-other-income-procedures.json",
       "730", "Operating income", "Other income", "an", "other income", 1},
      {"investment-income", "Ledvik Investment Income WP", "Investment Income WP", "investment income",
       "Investment income", "Investment Income Work Programme", "investment-income-paper.json",
       "audit-sample.investment-income.v1.json", "ledvik.investmentIncomeProcedures.v1",
       "investment-income-procedures.v1.json", "firm-investment-income-procedures.json", "770",
       "Investment income", "Investment income", "an", "investment income", 2},
      {"operating-gains", "Ledvik Operating Gains WP", "Operating Gains WP", "operating gains and losses",
       "Operating gains and losses", "Operating Gains and Losses Work Programme", "operating-gains-paper.json",
       "audit-sample.operating-gains.v1.json", "ledvik.operatingGainsProcedures.v1",
       "operating-gains-procedures.v1.json", "firm-operating-gains-procedures.json", "741",
       "Operating gains (losses)", "Operating gains", "an", "operating gains and losses", 3},
      {"finance-cost", "Ledvik Finance Cost WP", "Finance Cost WP", "finance costs", "Finance costs",
       "Finance Costs Work Programme", "finance-cost-paper.json", "audit-sample.finance-cost.v1.json",
       "ledvik.financeCostProcedures.v1", "finance-cost-procedures.v1.json", "firm-finance-cost-procedures.json",
       "775", "Finance costs", "Finance cost", "a", "finance costs", 4},
      {"cost-of-sales", "Ledvik Cost of Sales WP", "Cost of Sales WP", "cost of sales", "Cost of sales",
       "Cost of Sales Work Programme", "cost-of-sales-paper.json", "audit-sample.cost-of-sales.v1.json",
       "ledvik.costOfSalesProcedures.v1", "cost-of-sales-procedures.v1.json", "firm-cost-of-sales-procedures.json",
       "", "Cost of sales", "Cost of sales", "a", "cost of sales", 5},
      {"operating-expenses", "Ledvik Operating Expenses WP", "Operating Expenses WP", "operating expenses",
       "Operating expenses", "Operating Expenses Work Programme", "operating-expenses-paper.json",
       "audit-sample.operating-expenses.v1.json", "ledvik.operatingExpensesProcedures.v1",
       "operating-expenses-procedures.v1.json", "firm-operating-expenses-procedures.json", "",
       "Operating expenses", "Operating expenses", "a", "operating expenses", 6},
      {"ppe", "Ledvik PPE WP", "PPE WP", "property, plant and equipment", "Property, plant and equipment",
       "Property, Plant and Equipment Work Programme", "ppe-paper.json", "audit-sample.ppe.v1.json",
       "ledvik.ppeProcedures.v1", "ppe-procedures.v1.json", "firm-ppe-procedures.json", "305",
       "Property, plant and equipment", "Property, plant and equipment", "a", "property, plant and equipment", 7},
  };
  const char* ids[] = {"revenue", "otherIncome", "investmentIncome", "operatingGains",
                       "financeCost", "costOfSales", "operatingExpenses", "ppe"};
  for (std::uint8_t n = 0; n < 8; ++n) {
    const auto kind = static_cast<StatementKind>(n);
    const D d = statement_kind_descriptor(kind);
    EXPECT_EQ(d, expected[n]) << int(n);
    EXPECT_EQ(d.sample_packet, sample_planning::sample_transfer::sample_packet_file_name(d.destination));
    EXPECT_EQ(d.library_noun, d.section_noun);
    EXPECT_EQ(statement_kind_id(kind), ids[n]);
  }
}

TEST(StatementKinds, CurrentPaperKindFollowsTheShellsCell) {
  for (std::uint8_t n : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    set_current_statement_kind(static_cast<StatementKind>(n));
    EXPECT_EQ(current_paper_kind().kind_number, n == 9 ? 0 : n) << int(n);
  }
  set_current_statement_kind(StatementKind::revenue);
}

// ---- Cleaned-ledger postings ---------------------------------------------------

const std::string kPosting = R"({"accountCode":"4000","accountName":"Sales","signedAmount":"-10.50")";

TEST(WireRecords, AcceptsWhatTheWorkingPapersUse) {
  auto empty = parse_wire_record("  [] ");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto postings = parse_wire_record(
      "[" + kPosting + "}," + kPosting + R"(,"date":null,"extra":{"deep":[1,{"x":[]}]},"other":[{}],)" +
      R"("sourceRowIdentity":{},"debitAsShown":"","enteredBy":"clerk"},)" + kPosting +
      R"(,"date":"2025-01-31","sourceRowIdentity":{"sheetName":"GL","originalRowNumber":4294967295,"more":1}}])");
  ASSERT_TRUE(postings) << postings.error();
  ASSERT_EQ(postings->size(), 3u);
  const WireRecord& bare = (*postings)[0];
  EXPECT_EQ(bare.account_code, "4000");
  EXPECT_EQ(bare.signed_amount, "-10.50");
  EXPECT_FALSE(bare.date || bare.reference || bare.description || bare.debit_as_shown || bare.credit_as_shown ||
               bare.date_role || bare.source_type || bare.source_row_identity || bare.contra_account ||
               bare.transaction_number || bare.entered_by);
  EXPECT_FALSE((*postings)[1].date);
  EXPECT_EQ((*postings)[1].source_row_identity, SourceIdentityWire{});
  EXPECT_EQ((*postings)[1].debit_as_shown, "");
  EXPECT_EQ((*postings)[2].date, "2025-01-31");
  EXPECT_EQ((*postings)[2].source_row_identity->original_row_number, 4294967295u);
}

TEST(WireRecords, RefusalsNameWhatAndWhere) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"[" + kPosting + R"(,"date":20250131}])", "invalid type: integer `20250131`, expected a string at line 1"},
      {R"([{"accountCode":"4000","accountName":"Sales","debitAsShown":"1","creditAsShown":""}])",
       "missing field `signedAmount` at line 1"},
      {"[" + kPosting + R"(,"sourceRowIdentity":{"originalRowNumber":-1}}])",
       "invalid value: integer `-1`, expected u32 at line 1"},
      {"[" + kPosting + R"(,"sourceRowIdentity":{"originalRowNumber":4294967296}}])",
       "invalid value: integer `4294967296`, expected u32 at line 1"},
      {"[\n" + kPosting + R"(,"accountCode":"4001"}])", "duplicate field `accountCode` at line 2"},
      {"[" + kPosting + R"(,"sourceRowIdentity":{"sheetName":"a","sheetName":"b"}}])",
       "duplicate field `sheetName`"},
      {"{}", "invalid type: map, expected a sequence"},
      {"[[]]", "invalid type: sequence, expected struct WireRecord"},
      {"[" + kPosting + "}] x", "trailing characters"},
  };
  for (const Case& c : cases) {
    auto postings = parse_wire_record(c.text);
    ASSERT_FALSE(postings) << c.text;
    EXPECT_EQ(postings.error().substr(0, c.message.size()), c.message) << postings.error();
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

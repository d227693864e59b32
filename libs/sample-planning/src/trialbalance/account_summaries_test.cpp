/*
 * Checks the account summaries for grouping, names, skipped rows and decimal range, and checks
 * that answers stay right inside and outside nested SharedRowMovements scopes. The helper posting
 * builds one imported row, and the tests compare whole summary lists, so order, row counts and
 * number text all matter. The scope test compares results only and does not observe how often the
 * rows are summed.
 */
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

#include <gtest/gtest.h>

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

ImportedRow posting(std::optional<std::string> code, std::optional<std::string> name, std::string debit,
                    std::string credit, RowClassification classification = RowClassification::Ready) {
  ImportedRow row;
  row.classification = classification;
  row.normalized.account_code = std::move(code);
  row.normalized.account_name = std::move(name);
  NormalizedAmount amount;
  amount.debit = std::move(debit);
  amount.credit = std::move(credit);
  // The absolute amount follows the debit unless its text is exactly "0", so a row with both
  // sides, such as 10.10 and 10.1, takes only the debit.
  amount.absolute = amount.debit != "0" ? amount.debit : amount.credit;
  row.normalized.amount = amount;
  return row;
}

TEST(LedgerAccountSummaries, OnePerCodeInFirstSeenOrder) {
  ImportedRow without_amount = posting("4000", "Ignored later name", "0", "0", RowClassification::Review);
  // Clearing the amount leaves a row that raises the count for 4000 but not its sums.
  without_amount.normalized.amount.reset();
  const std::vector<ImportedRow> rows = {
      posting("9000", std::nullopt, "10", "0"),
      posting(" 4000", "", "100.50", "0"),
      posting("4000", "  Sales  ", "0", "50.25", RowClassification::Review),
      without_amount,
      posting("4000-", "Sales adjustments", "1", "0", RowClassification::Blocked),
      posting("5000", "Excluded", "999", "0", RowClassification::StructuralExcluded),
      posting("5000", "Excluded", "999", "0", RowClassification::UserExcluded),
      posting("   ", "No code", "5", "0"),
      posting(std::nullopt, "No code", "5", "0"),
      posting("6000", "Unreadable", "12,5", "0"),
      posting("7000", "Even", "10.10", "10.1"),
  };
  const auto summaries = ordered_account_movements(rows);
  ASSERT_TRUE(summaries) << summaries.error();
  // Code 4000 joins three rows: the blank first name is passed over for "Sales", the net is 100.50
  // - 50.25 = 50.25 and the absolute sum is 100.50 + 50.25 = 150.75. The code 4000- stays an
  // account of its own.
  const std::vector<LedgerAccountSummary> expected = {
      {"9000", std::nullopt, 1, "10", "0", "10", "10"},
      {"4000", "Sales", 3, "100.5", "50.25", "50.25", "150.75"},
      {"4000-", "Sales adjustments", 1, "1", "0", "1", "1"},
      {"6000", "Unreadable", 1, "0", "0", "0", "0"},  // the unreadable text adds nothing
      {"7000", "Even", 1, "10.1", "10.1", "0", "10.1"},
  };
  EXPECT_EQ(*summaries, expected);
}

TEST(LedgerAccountSummaries, SumsBeyondTheDecimalRangeAreRefused) {
  const std::string largest = "79228162514264337593543950335";
  const auto summaries =
      ordered_account_movements({posting("1000", std::nullopt, largest, "0"), posting("1000", std::nullopt, "1", "0")});
  ASSERT_FALSE(summaries);
  EXPECT_EQ(summaries.error(), kAmountsOutOfRange);
  // The largest value alone is still in range; only the added 1 goes beyond it.
  EXPECT_TRUE(ordered_account_movements({posting("1000", std::nullopt, largest, "0")}));
}

TEST(LedgerAccountSummaries, AScopeSumsItsOwnRowsOnceAndNoOthers) {
  const SharedRows sales({posting("4000", "Sales", "0", "10"), posting("4000", "Sales", "0", "5")});
  const SharedRows bank({posting("1000", "Bank", "7", "0")});
  const std::vector<LedgerAccountSummary> sales_sums = {{"4000", "Sales", 2, "0", "15", "-15", "15"}};
  const std::vector<LedgerAccountSummary> bank_sums = {{"1000", "Bank", 1, "7", "0", "7", "7"}};
  const std::vector<ImportedRow> sales_copy = sales.get();  // the same rows elsewhere: not the scope's
  {
    SharedRowMovements once(sales);
    EXPECT_EQ(ordered_account_movements(sales.get()).value(), sales_sums);
    EXPECT_EQ(ordered_account_movements(sales.get()).value(), sales_sums);
    EXPECT_EQ(ordered_account_movements(bank.get()).value(), bank_sums);
    EXPECT_EQ(ordered_account_movements(sales_copy).value(), sales_sums);
    {
      SharedRowMovements inner(bank);
      // The inner scope answers for bank here; for sales the search moves on to the outer scope.
      EXPECT_EQ(ordered_account_movements(bank.get()).value(), bank_sums);
      EXPECT_EQ(ordered_account_movements(sales.get()).value(), sales_sums) << "the outer scope still answers";
    }
    // The inner scope has ended, so bank matches no live scope and is summed directly.
    EXPECT_EQ(ordered_account_movements(bank.get()).value(), bank_sums);
  }
  // A refusal is remembered as a refusal.
  const std::string largest = "79228162514264337593543950335";
  const SharedRows too_large({posting("1000", std::nullopt, largest, "0"), posting("1000", std::nullopt, "1", "0")});
  SharedRowMovements once(too_large);
  // The first pass stores the failed Result, the second reads it back.
  for (int i = 0; i < 2; ++i) {
    const auto refused = ordered_account_movements(too_large.get());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kAmountsOutOfRange);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance

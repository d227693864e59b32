/*
 * Checks the splitting of combined code and name entries, the duplicate test on codes, slash dates
 * and the overflow guard on byte counts. The tables pair an input with its expected result, and a
 * failure is traced by the first entry or the case name. Refusals are compared as whole messages,
 * so a change of wording in the code under test must be made here too.
 */
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

const std::string kUnclear1 =
    "Account entry 1 has an unclear combined code/name boundary. Supply separate account code and description "
    "columns; no partial trial balance was accepted.";
const std::string kUnclear2 =
    "Account entry 2 has an unclear combined code/name boundary. Supply separate account code and description "
    "columns; no partial trial balance was accepted.";
const std::string kDuplicated =
    "Combined account identities are duplicated. Resolve the source identities; no accounts were merged.";

// An empty refusal means the entries must resolve to the listed accounts. The three entries
// starting with "1000 001 Bank" resolve, but the first two alone are refused, as two are too few
// to show that the codes have two tokens. Putting a slash-continued entry in third place also
// turns the list down, at entry 1.
TEST(CombinedAccounts, ResolvesOrRefusesTheWholeSheet) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<CombinedAccount> accounts;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {{"1000 Bank", "2000 Debtors"}, {{"1000", "Bank"}, {"2000", "Debtors"}}, ""},
      {{"1000.01  Petty   cash"}, {{"1000.01", "Petty cash"}}, ""},
      {{"1000 001 Bank", "2000 001 Debtors", "3000 002 Sales tax"},
       {{"1000 001", "Bank"}, {"2000 001", "Debtors"}, {"3000 002", "Sales tax"}},
       ""},
      {{"1000 001 Bank", "2000 001 Debtors"}, {}, kUnclear1},
      {{"1000 Bank", "2000 001 Debtors"}, {}, kUnclear2},
      {{"1000 001 Bank", "2000 001 Debtors", "1000/010 /001 Bank charges"}, {}, kUnclear1},
      {{"1000/010 /001 Bank charges"}, {}, kUnclear1},
      {{"Bank 1000"}, {}, kUnclear1},
      {{"1000"}, {}, kUnclear1},
      {{"1000 Bank", "1000 Cash"}, {}, kDuplicated},
      {{"AB12 Bank", "ab12 Cash"}, {}, kDuplicated},
      {{"10 00001 Bank", "1000 001 Cash", "2000 001 Debtors"}, {}, kDuplicated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries.front());
    auto result = resolve_combined_accounts(c.entries);
    if (c.refusal.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, c.accounts);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.refusal);
    }
  }
}

TEST(CombinedAccounts, CodeShapeAndSlashContinuation) {
  for (const char* code : {"1000", "1000.01", "A-100", "1000/01"}) EXPECT_TRUE(is_account_code_shape(code)) << code;
  for (const char* code : {"", "1000.", "10..01", "1000_01", ".100"}) EXPECT_FALSE(is_account_code_shape(code)) << code;

  EXPECT_EQ(split_slash_continued_code("1000/010 /001 Bank charges"),
            (CombinedAccount{"1000/010 /001", "Bank charges"}));
  // The code keeps the tab and space it had in the source, while the name is rebuilt with single
  // spaces.
  EXPECT_EQ(split_slash_continued_code(" 1000/010\t /001/2  Bank  charges "),
            (CombinedAccount{"1000/010\t /001/2", "Bank charges"}));
  // With only two tokens there is no name left, and in the next case the first token has no slash
  // of its own.
  EXPECT_FALSE(split_slash_continued_code("1000/010 /001"));
  EXPECT_FALSE(split_slash_continued_code("1000 /001 Bank"));
  EXPECT_FALSE(split_slash_continued_code("1000/010 /0a1 Bank"));
  EXPECT_FALSE(split_slash_continued_code("1000/010\u00a0/001 Bank"));
}

TEST(SlashDates, OrderIsTheCallers) {
  EXPECT_EQ(parse_slash_date("29/02/2024", true), Date::from_ymd(2024, 2, 29));
  // Read month first, this text would have month 29.
  EXPECT_FALSE(parse_slash_date("29/02/2024", false));
  EXPECT_EQ(parse_slash_date("02/29/2024", false), Date::from_ymd(2024, 2, 29));
  EXPECT_FALSE(parse_slash_date("1/2/2024", true));
  // Nine characters fail the exact length of ten.
  EXPECT_FALSE(parse_slash_date("1/02/2024", false));
  EXPECT_FALSE(parse_slash_date("29-02-2024", true));
}

TEST(CombinedAccountRows, TwoRowsOfOneIdentityAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string_view> codes;
    bool distinct;
  };
  // An empty list has nothing to repeat and therefore passes.
  const Case cases[] = {
      {"distinct codes", {"1000", "2000", "1000 001"}, true},
      {"letter codes a split accepts", {"AB12", "ab13", "C1"}, true},
      {"white space dropped", {"1000 001", "1000001"}, false},
      {"letter case folded", {"AB12", "ab12"}, false},
      {"repeated exactly", {"1000", "1000"}, false},
      {"none", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_combined_account_rows(c.codes), c.distinct);
  }
}

TEST(EvidenceSize, CountsAndRefusesOverflow) {
  std::uint64_t total = 0;
  ASSERT_TRUE(add_evidence_size(total, "abc"));
  EXPECT_EQ(total, 3U);
  // One below the maximum leaves room for a single byte, so two bytes must be refused and the
  // total left as it was.
  total = std::numeric_limits<std::uint64_t>::max() - 1;
  auto overflow = add_evidence_size(total, "ab");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), "Evidence size overflow");
  EXPECT_EQ(total, std::numeric_limits<std::uint64_t>::max() - 1);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

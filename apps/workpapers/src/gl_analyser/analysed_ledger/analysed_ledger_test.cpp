/*
 * Checks how a list of postings becomes a ledger with its indexes, and how amounts, dates and
 * labels are written out. Each ledger here is built by analyse_ledger, so the one the process
 * keeps plays no part and no test depends on another. Amounts go in as texts, and the positions
 * expected from an index follow the order in which the postings are listed.
 */
#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// A posting is dated unless the caller passes an empty date, so a test of undated postings has to
// fill in the reference argument too.
LoadedPosting loaded(std::string code, std::string name, std::string debit, std::string credit,
                     std::string reference = "", std::string date = "2025-01-31") {
  LoadedPosting p;
  p.account_code = std::move(code);
  p.account_name = std::move(name);
  p.debit = std::move(debit);
  p.credit = std::move(credit);
  p.reference = std::move(reference);
  p.date = std::move(date);
  return p;
}

Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

TEST(AnalysedLedger, GroupsAccountsByTheirKey) {
  // The first three codes differ only in spaces, punctuation and leading blanks, and share one
  // key; with "4000 01" and the blank code that makes three groups.
  const AnalysedLedger ledger = analyse_ledger(
      "ab", {}, {loaded("1000-01", "", "1", ""), loaded(" 1000/01 ", "Bank", "", "1"), loaded("100001", "Cash", "2", ""),
                 loaded("4000 01", "Sales", "", "2"), loaded("   ", "Blank", "3", "")});
  EXPECT_EQ(ledger.account_groups.size(), 3u);
  EXPECT_EQ(ledger.account_groups.at(account_key("1000-01")), (Positions{0, 1, 2}));
  EXPECT_EQ(ledger.account_names.at(account_key("100001")), "") << "the first name, even when empty";
  // A blank code still gets a group, under the empty key, whereas empty references are left out of
  // their index.
  EXPECT_EQ(ledger.account_groups.at(""), (Positions{4}));
  EXPECT_EQ(ledger.postings[2].posting_id, "p2");
  EXPECT_EQ(find_posting(ledger, "p2"), std::optional<std::uint32_t>(2));
  // "p5" is one past the last position, and "p02" shows that a posting has a single spelling of
  // its id.
  for (std::string_view id : {"p5", "p02", "2", "p", "p-1", ""}) EXPECT_FALSE(find_posting(ledger, id)) << id;
}

TEST(AnalysedLedger, IndexesWholeCentsOnly) {
  const AnalysedLedger ledger = analyse_ledger(
      "ab", {}, {loaded("1000", "Bank", "10.005", ""), loaded("1000", "Bank", "", "250.00"),
                 loaded("1000", "Bank", "0.00", "250.00", "", ""), loaded("2000", "Sales", "1,000.50", "", "", "2024-12-01")});
  EXPECT_FALSE(ledger.postings[0].debit_cents.has_value());
  // 10.005 is 1000.5 cents; the lookup of 1000 would catch a build that cut the half cent off.
  EXPECT_EQ(ledger.amount_index.count(1000), 0u) << "10.005 is in no amount index";
  EXPECT_EQ(ledger.amount_index.at(25000), (Positions{1, 2}));
  EXPECT_EQ(ledger.account_amount_side.at(AmountSideKey{"1000", 25000, Column::Credit}), (Positions{1, 2}));
  EXPECT_EQ(ledger.account_amount_side.count(AmountSideKey{"1000", 25000, Column::Debit}), 0u);
  EXPECT_EQ(ledger.date_amount_side.at(AmountSideKey{"2025-01-31", 25000, Column::Credit}), (Positions{1}))
      << "an undated posting has no date entry";
  // The earliest date sits on the last posting, and position 2 has none, so file order and empty
  // dates must not decide the range.
  EXPECT_EQ(ledger.first_date, "2024-12-01");
  EXPECT_EQ(ledger.last_date, "2025-01-31");
  EXPECT_EQ(posting_side(ledger.postings[1]), Column::Credit);
  EXPECT_EQ(posting_amount(ledger.postings[3]), dec("1000.50"));

  const AnalysedLedger empty = analyse_ledger("cd", {}, {});
  EXPECT_TRUE(empty.postings.empty() && empty.amount_index.empty() && empty.reference_groups.empty());
  EXPECT_EQ(empty.first_date, "");
  EXPECT_EQ(empty.fingerprint, "cd");
}

// A balanced reference group counts its account pairs while it holds 2 to 50
// postings; 51 make a batch, and one account alone makes no pair.
TEST(AnalysedLedger, CountsBalancedPairs) {
  // Debits and credits of 5 alternate, so an even size balances. An odd size has one debit too
  // many, and its last posting is replaced by a zero one: 51 gives 25 debits, 25 credits and a
  // zero, which leaves size as the only reason to reject it.
  const auto group = [](std::size_t size, std::string reference, bool two_accounts) {
    std::vector<LoadedPosting> out;
    for (std::size_t n = 0; n < size; ++n) {
      const bool debit = n % 2 == 0;
      out.push_back(loaded(two_accounts && !debit ? "2000" : "1000", "A", debit ? "5" : "", debit ? "" : "5", reference));
    }
    if (size % 2 == 1) out.back() = loaded("2000", "A", "", "0", reference);
    return out;
  };
  const std::pair<std::string, std::string> pair{"1000", "2000"};
  // The group holds 25 postings of each account, yet adds one to the pair, not one per posting.
  EXPECT_EQ(analyse_ledger("a", {}, group(50, "R", true)).pair_counts.at(pair), 1u);
  EXPECT_EQ(analyse_ledger("a", {}, group(51, "R", true)).pair_counts.count(pair), 0u);
  EXPECT_TRUE(analyse_ledger("a", {}, group(2, "R", false)).pair_counts.empty());
  auto unbalanced = group(2, "R", true);
  unbalanced[1].credit = "4";
  EXPECT_TRUE(analyse_ledger("a", {}, unbalanced).pair_counts.empty());
  auto two = group(4, "R", true);
  for (auto& p : group(2, "S", true)) two.push_back(p);
  EXPECT_EQ(analyse_ledger("a", {}, two).pair_counts.at(pair), 2u);
}

TEST(AnalysedLedger, WritesAmountsDatesAndLabels) {
  EXPECT_EQ(money_text(dec("-1234567.5"), "ZAR"), "R -1,234,567.50");
  EXPECT_EQ(money_text(dec("80"), "LCY"), "LCY 80.00");
  // Rounding to cents carries into a new thousands group.
  EXPECT_EQ(money_text(dec("999.999"), ""), "R 1,000.00");
  EXPECT_EQ(money_text(dec("0"), "USD"), "R 0.00");
  EXPECT_EQ(amount_text(dec("0.00")), "");
  EXPECT_EQ(amount_text(dec("-12.5")), "-12.50");
  EXPECT_EQ(amount_text(dec("1250")), "1250.00");
  EXPECT_EQ(display_date("2025-02-28"), "28/02/2025");
  EXPECT_EQ(display_date("2025-2-8"), "2025-2-8");
  EXPECT_EQ(display_date(""), "an unknown date");
  // Months weigh 31 days and years 372, so dates keep their order but gaps are rough: 28 February
  // to 1 March counts as 4.
  EXPECT_EQ(day_number("2025-02-28"), 2025 * 372 + 2 * 31 + 28);
  // An unreadable month counts as zero here, while a date cut short gives zero for the whole.
  EXPECT_EQ(day_number("2025-xx-01"), 2025 * 372 + 1);
  EXPECT_EQ(day_number("2025-02"), 0);
  EXPECT_EQ(amount_cents(dec("-12.34")), std::optional<std::int64_t>(-1234));
  EXPECT_FALSE(amount_cents(dec("0.001")));
  EXPECT_FALSE(amount_cents(dec("100000000000000000000")));

  AnalysedPosting p;
  p.account_code = "1000";
  p.description = "Bank charges ";
  EXPECT_EQ(posting_label(p), "1000 Bank charges");
  p.reference = " INV-1 ";
  EXPECT_EQ(posting_label(p), "INV-1");

  AnalysedPosting a;
  AnalysedPosting b;
  a.date = "2025-01-01";
  b.date = "2025-01-01";
  a.source_row = 3;
  b.source_row = 4;
  EXPECT_TRUE(posting_is_later(a, b));
  EXPECT_FALSE(posting_is_later(b, a));
  // The date outranks the row: b still has the higher source row but now comes first.
  b.date = "2024-12-31";
  EXPECT_TRUE(posting_is_later(b, a));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

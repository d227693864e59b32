// The literal controls of a printed account section measured against its kept
// postings: the section's "Account total" line and the opening-to-closing
// balance pair, each case changing one thing in an account that agrees.

#include "ledvik/ledger_source/mapping/account_controls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/testing/classified_rows_fixture.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::bank_section;
using testing::ledger_row;
using testing::posting_row;
using Rows = std::vector<ClassifiedRow>;
using Change = std::function<void(Rows&)>;

// Position counts from zero before the insertion, and rows.size() would append. The rows behind it
// move down by one, so the cases below insert once and the checks find their lines by row number
// afterwards.
void insert_at(Rows& rows, std::size_t position, ClassifiedRow row) {
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), std::move(row));
}

// Finds a line by the row number printed in the source, because the index of a line moves when a
// case inserts or erases rows. An absent number gives rows.size(), which is no valid index and so
// cannot equal the position of a real line.
std::size_t position_of(const Rows& rows, std::uint32_t number) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].identity.original_row_number == number) return i;
  }
  return rows.size();
}

// Each case starts from a fresh section for account 1000 and applies one change. Expected holds
// the difference and the complete flag of the pair; nullopt means that the account must have no
// entry at all, which is a different result from an entry with a non-zero difference.
TEST(AccountControls, BalancePairs) {
  struct Expected {
    // Compared as text, so the scale counts too: "0.00" would not match a plain "0".
    std::string difference;
    // Turns false when a blocked row may belong to the account, even one without a code or one
    // after the closing line. The pair and its difference are still reported then.
    bool complete;
  };
  struct Case {
    const char* name;
    Change change;
    std::optional<Expected> pair;
  };
  // In the section, r[1] is the opening line, r[2] and r[3] are the postings, r[4] is the total
  // and r[5] is the closing line. The opening 1000.00 plus debits of 250.00 less credits of 100.00
  // gives 1150.00. The difference is that expected closing less the printed one, so a printed
  // 1140.00 leaves 10.00.
  const std::vector<Case> cases = {
      {"opening plus movement equals closing, at the source's scale", [](Rows&) {}, Expected{"0.00", true}},
      {"closing 10.00 short", [](Rows& r) { r[5].debit = "1140.00"; }, Expected{"10.00", true}},
      {"a credit balance",
       [](Rows& r) {
         // A credit balance counts as negative: -500.00 + 250.00 - 100.00 = -350.00, which is what
         // a closing credit of 350.00 states. Both debit sides are emptied so that each line
         // carries one side only.
         r[1].debit = "";
         r[1].credit = "500.00";
         r[5].debit = "";
         r[5].credit = "350.00";
       },
       Expected{"0.00", true}},
      {"a blocked row between the lines", [](Rows& r) { insert_at(r, 3, ledger_row(8, RowFate::blocked)); },
       Expected{"0.00", false}},
      {"a blocked row without a code between the lines",
       [](Rows& r) { insert_at(r, 3, ledger_row(8, RowFate::blocked, "", "", "", "")); }, Expected{"0.00", false}},
      {"a blocked row of the account after its closing line",
       [](Rows& r) { r.push_back(ledger_row(12, RowFate::blocked)); }, Expected{"0.00", false}},
      {"a posting without a code between the lines is not its movement",
       [](Rows& r) { insert_at(r, 3, posting_row(8, "2024-03-06", "5.00", "", "", "")); }, Expected{"0.00", true}},
      {"a page header of another code between the lines",
       [](Rows& r) { insert_at(r, 3, ledger_row(8, RowFate::discardPageHeader, "", "", "2000", "Cash")); },
       Expected{"0.00", true}},
      {"two opening lines",
       [](Rows& r) { insert_at(r, 2, ledger_row(7, RowFate::discardOpeningBalance, "1.00")); }, std::nullopt},
      {"two closing lines", [](Rows& r) { r.push_back(ledger_row(12, RowFate::discardClosingBalance, "1150.00")); },
       std::nullopt},
      {"a posting of the account after its closing line",
       [](Rows& r) { r.push_back(posting_row(12, "2024-03-31", "1.00", "")); }, std::nullopt},
      {"a posting of another account between the lines",
       [](Rows& r) { insert_at(r, 3, posting_row(8, "2024-03-06", "5.00", "", "2000", "Cash")); }, std::nullopt},
      {"a posting under another name", [](Rows& r) { r[2].account_name = "Bank account"; }, std::nullopt},
      {"an opening line with a date", [](Rows& r) { r[1].date = "2024-03-01"; }, std::nullopt},
      {"a closing line from a formula", [](Rows& r) { r[5].control_formula = "SUM(D6:D9)"; }, std::nullopt},
      {"an opening line without amounts", [](Rows& r) { r[1].debit = ""; }, std::nullopt},
      {"an unreadable closing amount", [](Rows& r) { r[5].debit = "twelve"; }, std::nullopt},
      {"an opening amount above the amount limit", [](Rows& r) { r[1].debit = "9000000000000.01"; }, std::nullopt},
      {"a closing line physically above the opening",
       [](Rows& r) { r[5].identity.original_row_number = 4; }, std::nullopt},
      {"a closing line on another sheet", [](Rows& r) { r[5].identity.sheet_name = "GL cont"; }, std::nullopt},
      {"no kept posting",
       [](Rows& r) {
         // Removes both postings, which moves the closing line from r[5] to r[3]. It is then set
         // to the opening amount, so the arithmetic agrees and the absent movement is the reason
         // that no pair is made.
         r.erase(r.begin() + 2, r.begin() + 4);
         r[3].debit = "1000.00";
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows = bank_section();
    c.change(rows);
    const AccountControls controls = prove_account_controls(rows);
    // Balance pairs are keyed by account code, while the section totals in the next test are keyed
    // by row index.
    auto found = controls.balance_pairs.find("1000");
    if (!c.pair) {
      EXPECT_EQ(found, controls.balance_pairs.end());
      continue;
    }
    ASSERT_NE(found, controls.balance_pairs.end());
    // Opening and closing are indexes into the rows as changed, not row numbers. With one row
    // inserted between the lines, the closing line numbered 11 sits at index 6 instead of 5.
    EXPECT_EQ(found->second.opening, position_of(rows, 6));
    EXPECT_EQ(found->second.closing, position_of(rows, 11));
    EXPECT_EQ(found->second.difference.to_text(), c.pair->difference);
    EXPECT_EQ(found->second.complete, c.pair->complete);
  }
}

TEST(AccountControls, SectionTotals) {
  struct Expected {
    std::string debit;
    std::string credit;
  };
  struct Case {
    const char* name;
    Change change;
    std::optional<Expected> total;
  };
  // Some changes that leave a balance pair standing rule out a section total: a blocked row inside
  // the section only marks the pair incomplete, but here it removes the entry. A discarded posting
  // is merely left out of the sum, so the printed credit of 100.00 then stands against nothing and
  // shows as 100.00.
  const std::vector<Case> cases = {
      {"the total agrees with the kept postings", [](Rows&) {}, Expected{"0.00", "0.00"}},
      {"the total is 10.00 high on the debit side", [](Rows& r) { r[4].debit = "260.00"; },
       Expected{"10.00", "0.00"}},
      {"the caption in another letter case", [](Rows& r) { r[4].description = "ACCOUNT TOTAL"; },
       Expected{"0.00", "0.00"}},
      {"a page header inside the section is passed over",
       [](Rows& r) { insert_at(r, 3, ledger_row(8, RowFate::discardPageHeader)); }, Expected{"0.00", "0.00"}},
      {"a discarded posting is not counted", [](Rows& r) { r[3].fate = RowFate::discardTitle; },
       Expected{"0.00", "100.00"}},
      {"a caption with a colon", [](Rows& r) { r[4].description = "Account total:"; }, std::nullopt},
      {"a blocked row inside the section", [](Rows& r) { insert_at(r, 3, ledger_row(8, RowFate::blocked)); },
       std::nullopt},
      {"no posting before the heading", [](Rows& r) { r.erase(r.begin() + 2, r.begin() + 4); }, std::nullopt},
      {"a total from a formula", [](Rows& r) { r[4].control_formula = "SUM(D6:D9)"; }, std::nullopt},
      {"a scope the row walk did not give", [](Rows& r) { r[4].control_scope = "report"; }, std::nullopt},
      {"no scope", [](Rows& r) { r[4].control_scope.reset(); }, std::nullopt},
      {"an unreadable total amount", [](Rows& r) { r[4].credit = "n/a"; }, std::nullopt},
      {"a posting of another account inside the section", [](Rows& r) { r[3].account_name = "Cash"; },
       std::nullopt},
      {"a closing line before the total",
       [](Rows& r) { insert_at(r, 4, ledger_row(9, RowFate::discardClosingBalance, "1150.00")); }, std::nullopt},
      {"an earlier total ends the search",
       [](Rows& r) { insert_at(r, 3, testing::account_total_row(8, 5, "250.00", "")); }, std::nullopt},
      {"a total without an account name",
       [](Rows& r) {
         // The name is cleared on every row, so the total still agrees with its postings about the
         // account. What is tested is the missing name, not a mismatch between rows.
         for (ClassifiedRow& row : r) row.account_name.clear();
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows = bank_section();
    c.change(rows);
    const AccountControls controls = prove_account_controls(rows);
    // Looked up after the change, since an inserted row moves the total from index 4 to 5. The
    // cases must leave row number 10 in place, or the lookup would ask for rows.size() and find
    // nothing.
    const std::size_t total = position_of(rows, 10);
    auto found = controls.section_totals.find(total);
    if (!c.total) {
      EXPECT_EQ(found, controls.section_totals.end());
      continue;
    }
    ASSERT_NE(found, controls.section_totals.end());
    EXPECT_EQ(found->second.debit_difference.to_text(), c.total->debit);
    EXPECT_EQ(found->second.credit_difference.to_text(), c.total->credit);
  }
}

// Two sections follow each other in one population, and a fault in the second must not leak into
// the first. Bank keeps 0.00 while Sales shows 1150.00 - 1149.99 = 0.01.
TEST(AccountControls, EachAccountIsProvedOnItsOwn) {
  Rows rows = bank_section();
  Rows sales = bank_section("4000", "Sales", 12);
  sales[5].debit = "1149.99";  // Sales closes 0.01 short
  rows.insert(rows.end(), sales.begin(), sales.end());
  const AccountControls controls = prove_account_controls(rows);
  ASSERT_EQ(controls.balance_pairs.size(), 2u);
  EXPECT_EQ(controls.balance_pairs.at("1000").difference.to_text(), "0.00");
  EXPECT_EQ(controls.balance_pairs.at("4000").difference.to_text(), "0.01");
  // Bank fills indexes 0 to 5, so Sales begins at 6, with its opening line at 7 and its total line
  // at 10. Positions count through the whole population, not from the start of each account.
  EXPECT_EQ(controls.balance_pairs.at("4000").opening, 7u);
  EXPECT_EQ(controls.section_totals.size(), 2u);
  EXPECT_TRUE(controls.section_totals.contains(10));
}

// A side reads as the money reader reads it, scale and sign included, and
// as zero when blank or unreadable; plain texts take a shorter road there.
TEST(AccountControls, AmountOrZeroReadsAsTheMoneyReader) {
  struct Case {
    std::string text;
    std::string value;
  };
  // The second column fixes the text of the result, scale included: "0.00" stays "0.00", whereas a
  // blank gives the bare "0" of a default Decimal.
  const std::vector<Case> table = {
      {"0", "0"},
      {"0.00", "0.00"},
      {"7", "7"},
      {"1500.50", "1500.50"},
      {"0.05", "0.05"},
      {"999999999999.999999999999999", "999999999999.999999999999999"},
      {"1234567890123", "1234567890123"},  // thirteen digits: beyond the plain form
      {"007", "7"},
      {"-12.30", "-12.30"},
      {"(5.00)", "-5.00"},
      {" 12.30 ", "12.30"},
      {"1,000.5", "1000.5"},
      {"R 10", "10"},
      {"", "0"},
      {"n/a", "0"},
      {"1.", "1"},
      {".5", "0.5"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(amount_or_zero(c.text).to_text(), c.value);
    // Holds the function to the money reader itself, so a change in how that reader treats one of
    // these texts shows here even if the literal in the table still matches.
    EXPECT_EQ(amount_or_zero(c.text).to_text(), import::parse_money(c.text).value_or(Decimal{}).to_text());
  }
}

// A large population is gathered in quarters: accounts whose sections
// straddle the edges of the quarters are proved as a whole all the same.
TEST(AccountControls, SectionsAcrossTheQuartersOfALargePopulation) {
  Rows rows;
  // Pads with postings of account 9999 up to the wanted size. That account has no opening, closing
  // or total line, so it adds neither a pair nor a total to the counts checked below.
  auto fill_to = [&rows](std::size_t size) {
    while (rows.size() < size) {
      const auto number = static_cast<std::uint32_t>(rows.size() + 1);
      rows.push_back(posting_row(number, "2024-03-01", "1.00", "", "9999", "Suspense"));
    }
  };
  auto line = [](std::uint32_t number, RowFate fate, const char* debit) {
    return ledger_row(number, fate, debit, "", "3000", "Petty cash");
  };
  // 20,000 rows in quarters of 5,000: one section across the first edge, one
  // across the third. Account 3000 has an opening line in each of two
  // quarters and its closing in a third, so no quarter alone sees that it
  // cannot be paired.
  fill_to(2'000);
  // Account 3000 would balance with one of its openings, 10.00 + 5.00 = 15.00, so a wrong sum is
  // not what keeps it from being paired.
  rows.push_back(line(2'001, RowFate::discardOpeningBalance, "10.00"));
  rows.push_back(posting_row(2'002, "2024-03-02", "5.00", "", "3000", "Petty cash"));
  fill_to(4'997);
  // The section takes indexes 4,997 to 5,002. The edge at 5,000 falls between its two postings, so
  // the movement has to be joined from two quarters.
  for (ClassifiedRow& row : bank_section("1000", "Bank", 4'998)) rows.push_back(std::move(row));
  fill_to(12'000);
  rows.push_back(line(12'001, RowFate::discardOpeningBalance, "10.00"));
  fill_to(14'998);
  // Here the section takes indexes 14,998 to 15,003, and the edge at 15,000 parts the heading and
  // opening line from both postings, the total and the closing line.
  for (ClassifiedRow& row : bank_section("2000", "Cash", 15'000)) rows.push_back(std::move(row));
  fill_to(17'000);
  rows.push_back(line(17'001, RowFate::discardClosingBalance, "15.00"));
  fill_to(20'000);

  const AccountControls controls = prove_account_controls(rows);
  EXPECT_FALSE(controls.balance_pairs.contains("3000"));
  ASSERT_EQ(controls.balance_pairs.size(), 2u);
  for (const auto& [code, opening, closing] :
       {std::tuple{"1000", std::size_t{4'998}, std::size_t{5'002}}, std::tuple{"2000", std::size_t{14'999},
                                                                               std::size_t{15'003}}}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(controls.balance_pairs.contains(code));
    const BalancePairCheck& pair = controls.balance_pairs.at(code);
    EXPECT_EQ(pair.opening, opening);
    EXPECT_EQ(pair.closing, closing);
    EXPECT_EQ(pair.difference.to_text(), "0.00");
    EXPECT_TRUE(pair.complete);
  }
  // The totals sit at indexes 5,001 and 15,002, just past the edges. The first has one of its
  // postings in the quarter before its own, so a sum over a single quarter would leave a
  // difference.
  ASSERT_EQ(controls.section_totals.size(), 2u);
  for (std::size_t total : {std::size_t{5'001}, std::size_t{15'002}}) {
    SCOPED_TRACE(total);
    ASSERT_TRUE(controls.section_totals.contains(total));
    EXPECT_TRUE(controls.section_totals.at(total).debit_difference.is_zero());
    EXPECT_TRUE(controls.section_totals.at(total).credit_difference.is_zero());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

// The summary of a population: counts, the period, exact totals, discards by
// kind, and how many accounts the literal controls prove, from small sets of
// classified rows.

#include "ledvik/ledger_source/mapping/population_summary.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/ledger_source/testing/classified_rows_fixture.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using core::interchange::LedgerImportSummary;
using testing::bank_section;
using testing::ledger_row;
using testing::posting_row;
using Rows = std::vector<ClassifiedRow>;

// Every member, so that a mismatch names the one that differs.
std::string describe(const LedgerImportSummary& s) {
  // Absent period ends print as "-" and both flags print as words, so an unset date or a flipped
  // flag shows up in the failure text.
  std::string out = s.interchange_version + "; accounts " + std::to_string(s.accounts) + "; transactions " +
                    std::to_string(s.transactions) + "; period " + s.period_from.value_or("-") + " to " +
                    s.period_to.value_or("-") + "; debit " + s.debit_total + "; credit " + s.credit_total +
                    (s.balanced ? "; balanced" : "; unbalanced") + "; zero-amount " +
                    std::to_string(s.zero_amount_transactions) + "; reconciled " +
                    std::to_string(s.accounts_reconciled) + "; diverged " + std::to_string(s.accounts_diverged) +
                    "; without running balance " + std::to_string(s.accounts_without_running_balance) +
                    (s.reconciliation_complete ? "; complete" : "; incomplete") + "; discarded {";
  // Each kind leaves a trailing comma. That does no harm, because actual and expected summaries
  // both pass through here, and the order in which the kinds are walked becomes part of the
  // comparison.
  for (const auto& [kind, count] : s.discarded) out += kind + " " + std::to_string(count) + ",";
  out += "} " + std::to_string(s.discarded_total) + "; blocked " + std::to_string(s.blocked) + "; synthesised " +
         std::to_string(s.synthesised_account_codes);
  return out;
}

// A summary with every member given: no accounts, nothing kept, discarded
// or blocked, unless a change says otherwise.
LedgerImportSummary summary_where(const std::function<void(LedgerImportSummary&)>& change) {
  LedgerImportSummary s;
  s.interchange_version = "ledvik-gl-interchange-v1";
  s.accounts = 0;
  s.transactions = 0;
  s.period_from.reset();
  s.period_to.reset();
  // The baseline is "0" with no decimals, since a total takes its decimals from the amounts added
  // to it. A case with nothing readable on one side leaves that side at "0".
  s.debit_total = "0";
  s.credit_total = "0";
  s.balanced = true;
  s.zero_amount_transactions = 0;
  s.accounts_reconciled = 0;
  s.accounts_diverged = 0;
  s.accounts_without_running_balance = 0;
  // False even with no accounts at all: having nothing to prove does not count as a complete
  // reconciliation.
  s.reconciliation_complete = false;
  s.discarded.clear();
  s.discarded_total = 0;
  s.blocked = 0;
  s.synthesised_account_codes = 0;
  // The change runs last, so a case states just what differs from the baseline.
  change(s);
  return s;
}

// The summary of the agreeing bank section as it stands.
LedgerImportSummary bank_summary() {
  // The account is reconciled although its debits of 250.00 and credits of 100.00 differ: balance
  // compares the two sides, while reconciliation compares the postings with the printed controls.
  // With one account of one reconciled, the reconciliation is complete. The six rows of the
  // section are two postings and the four discards below.
  return summary_where([](LedgerImportSummary& s) {
    s.accounts = 1;
    s.transactions = 2;
    s.period_from = "2024-03-05";
    s.period_to = "2024-03-20";
    s.debit_total = "250.00";
    s.credit_total = "100.00";
    s.balanced = false;
    s.accounts_reconciled = 1;
    s.reconciliation_complete = true;
    s.discarded = {{"AUDIT_TRAIL_TOTAL", 1}, {"CLOSING_BALANCE", 1}, {"OPENING_BALANCE", 1}, {"SECTION_HEADING", 1}};
    s.discarded_total = 4;
  });
}

TEST(PopulationSummary, CountsTotalsAndAccountProofs) {
  struct Case {
    const char* name;
    Rows rows;
    LedgerImportSummary expected;
  };
  std::vector<Case> cases;

  // The blocked row carries a debit of 5.00, yet the debit total stays "0" and the summary stays
  // balanced: only kept rows are added up, and a blocked row is counted apart from the discards.
  cases.push_back({"no kept rows",
                   {ledger_row(1, RowFate::discardTitle), ledger_row(2, RowFate::blocked, "5.00")},
                   summary_where([](LedgerImportSummary& s) {
                     s.discarded = {{"TITLE", 1}};
                     s.discarded_total = 1;
                     s.blocked = 1;
                   })});
  {
    // The rows are out of date order on purpose: the earliest date sits on the second row, so
    // taking the first and last rows as the period would fail.
    Rows rows = {posting_row(2, "2024-03-31", "10.00", "", "1000"), posting_row(3, "2023-04-01", "", "10.00", "2000"),
                 posting_row(4, "", "0.00", "0", "1000")};
    // With no date the third row cannot widen the period, but it still counts as a transaction.
    // Its sides "0.00" and "0" are both zero and make one zero-amount transaction, not two.
    rows[2].date.reset();
    cases.push_back({"the period spans the kept dates; zero sides count once", rows,
                     summary_where([](LedgerImportSummary& s) {
                       s.accounts = 2;
                       s.transactions = 3;
                       s.period_from = "2023-04-01";
                       s.period_to = "2024-03-31";
                       s.debit_total = "10.00";
                       s.credit_total = "10.00";
                       s.zero_amount_transactions = 1;
                       // Neither account has any control row, so both land here and none is
                       // reconciled or diverged.
                       s.accounts_without_running_balance = 2;
                     })});
  }
  {
    // 0.10 and 0.20 must give exactly "0.30", which binary floating point would miss. The credit
    // total keeps its own single decimal as "0.3" and still balances, as the comparison is by
    // value. The "n/a" row has no readable amount on either side, so it is the one zero-amount
    // transaction.
    Rows rows = {posting_row(2, "2024-03-01", "0.10", ""), posting_row(3, "2024-03-01", "0.20", ""),
                 posting_row(4, "2024-03-01", "", "0.3"), posting_row(5, "2024-03-01", "n/a", "")};
    cases.push_back({"exact totals, compared by value; an unreadable side adds nothing", rows,
                     summary_where([](LedgerImportSummary& s) {
                       s.accounts = 1;
                       s.transactions = 4;
                       s.period_from = "2024-03-01";
                       s.period_to = "2024-03-01";
                       s.debit_total = "0.30";
                       s.credit_total = "0.3";
                       s.zero_amount_transactions = 1;
                       s.accounts_without_running_balance = 1;
                     })});
  }
  {
    // Page headers stand before and after the title and the posting, so the three must be gathered
    // under one kind and not counted in runs.
    Rows rows = {ledger_row(1, RowFate::discardPageHeader), ledger_row(2, RowFate::discardTitle),
                 posting_row(3, "2024-03-01", "1.00", ""), ledger_row(4, RowFate::discardPageHeader),
                 ledger_row(5, RowFate::discardPageHeader)};
    // The count of synthesised codes follows this flag on the kept row, whatever the code itself
    // looks like.
    rows[2].account_code_synthesised = true;
    cases.push_back({"discards by kind, in key order; synthesised codes", rows,
                     summary_where([](LedgerImportSummary& s) {
                       s.accounts = 1;
                       s.transactions = 1;
                       s.period_from = "2024-03-01";
                       s.period_to = "2024-03-01";
                       s.debit_total = "1.00";
                       s.balanced = false;
                       s.accounts_without_running_balance = 1;
                       s.discarded = {{"PAGE_HEADER", 3}, {"TITLE", 1}};
                       s.discarded_total = 4;
                       s.synthesised_account_codes = 1;
                     })});
  }

  cases.push_back({"an agreeing account is reconciled", bank_section(), bank_summary()});
  {
    Rows rows = bank_section();
    // The new row goes between the postings of rows 7 and 9, inside the stretch from opening to
    // closing. Its amount could belong to the account, so nothing can be proved, but nothing is
    // shown to be wrong either.
    rows.insert(rows.begin() + 3, ledger_row(8, RowFate::blocked));
    LedgerImportSummary expected = bank_summary();
    expected.accounts_reconciled = 0;
    expected.accounts_without_running_balance = 1;
    expected.reconciliation_complete = false;
    expected.blocked = 1;
    cases.push_back({"a blocked row between its lines leaves it neither reconciled nor diverged", rows, expected});
  }
  {
    Rows rows = bank_section();
    // Index 5 is the closing line. It is a discarded row, so changing it moves the account from
    // reconciled to diverged and leaves the debit and credit totals alone.
    rows[5].debit = "1140.00";
    LedgerImportSummary expected = bank_summary();
    expected.accounts_reconciled = 0;
    expected.accounts_diverged = 1;
    expected.reconciliation_complete = false;
    cases.push_back({"a closing line that disagrees", rows, expected});
  }
  {
    Rows rows = bank_section();
    // Index 4 is the printed account total: it now claims credits of 90.00 while the kept postings
    // still add up to 100.00. The extra posting has a zero amount, so it lengthens the period and
    // the counts without touching either total.
    rows[4].credit = "90.00";
    rows.push_back(posting_row(12, "2024-03-25", "", "0"));  // after the closing: the pair is not checked
    LedgerImportSummary expected = bank_summary();
    expected.transactions = 3;
    expected.period_to = "2024-03-25";
    expected.zero_amount_transactions = 1;
    expected.accounts_reconciled = 0;
    expected.accounts_diverged = 1;
    expected.reconciliation_complete = false;
    cases.push_back({"an account total that disagrees diverges without a balance pair", rows, expected});
  }
  {
    // An opening line the user chose for a dated row cannot be checked, and a
    // second account prints no control: both stand outside the proved groups.
    Rows rows = bank_section();
    rows[1].date = "2024-03-01";
    // The second section repeats the same amounts under another code, so debits go from 250.00 to
    // 500.00, credits from 100.00 to 200.00 and each discard kind from 1 to 2. One account of two
    // is reconciled, which is not enough for a complete reconciliation.
    for (ClassifiedRow& row : bank_section("2000", "Sales", 20)) rows.push_back(row);
    LedgerImportSummary expected = bank_summary();
    expected.accounts = 2;
    expected.transactions = 4;
    expected.debit_total = "500.00";
    expected.credit_total = "200.00";
    expected.accounts_reconciled = 1;
    expected.accounts_without_running_balance = 1;
    expected.reconciliation_complete = false;
    expected.discarded = {{"AUDIT_TRAIL_TOTAL", 2}, {"CLOSING_BALANCE", 2}, {"OPENING_BALANCE", 2}, {"SECTION_HEADING", 2}};
    expected.discarded_total = 8;
    expected.period_to = "2024-03-20";
    cases.push_back({"an account no control proves counts apart from the proved ones", rows, expected});
  }
  {
    Rows rows = bank_section();
    // Index 2 is a kept posting. Its date role raises the interchange version and changes no count
    // or total.
    rows[2].date_role = DateRole::posting;
    LedgerImportSummary expected = bank_summary();
    expected.interchange_version = "ledvik-gl-interchange-v2-dates";
    cases.push_back({"a kept posting with a date role", rows, expected});
  }
  {
    Rows rows = bank_section();
    // Index 1 is the opening line, which is discarded, so the version stays at v1.
    rows[1].date_role = DateRole::document;
    cases.push_back({"a date role on a discarded row does not count", rows, bank_summary()});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The controls refer to rows by their position in the vector, so both calls must be given the
    // same rows in the same order.
    const LedgerImportSummary summary = summarise_population(c.rows, prove_account_controls(c.rows));
    EXPECT_EQ(describe(summary), describe(c.expected));
  }
}

TEST(PopulationSummary, KeptAndFirstRows) {
  const Rows rows = bank_section();
  const Rows kept = kept_row_copies(rows);
  // A fatal check, because the two lines after it index into the copies.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].identity.original_row_number, 7u);
  EXPECT_EQ(kept[1].identity.original_row_number, 9u);
  EXPECT_EQ(first_rows(rows, 3).size(), 3u);
  // Asking for more rows than there are returns them all instead of failing.
  EXPECT_EQ(first_rows(rows, 40).size(), rows.size());
  EXPECT_TRUE(first_rows(Rows{}, 3).empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

// The proposed layout of report shapes that accounting systems export.

#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using R = AssignmentRole;
using Rows = std::vector<std::vector<std::string>>;

// Wraps the rows as a single sheet numbered from 1, so the first entry of a table is row 1 in the
// header_row expectations. The texts pass through the cell spec syntax of the fixtures, so one
// starting with "=" or "#serial:" would become a formula or a day number instead of plain text.
OpenedSource source_of(const Rows& rows) {
  OpenedSource source;
  source.native_fingerprint = "1a2b";
  std::vector<std::vector<std::string>> specs = rows;
  source.sheets.push_back(testing::sheet_of("GL", specs));
  return source;
}

// Keeps the order of m.columns but drops the column index, so comparing the result checks which
// roles were given, in what order and how many, and not ColumnAssignment::column.
std::vector<R> roles_of(const LayoutMapping& m) {
  std::vector<R> roles;
  for (const ColumnAssignment& a : m.columns) roles.push_back(a.role);
  return roles;
}

TEST(LayoutSuggestion, RecognisesReportShapes) {
  struct Case {
    const char* name;
    Rows rows;
    LayoutKind kind;
    DateOrder order;
    std::vector<R> roles;
  };
  // The expected kind follows the account column: rows with an account code caption are flat, and
  // those with a date and amounts but no account caption are sectioned by account. Where several
  // debit columns compete, one pair gets the roles and the others are listed as ignore, so the
  // role list still has one entry per caption. The header-only cases expect DateOrder::source, as
  // there is no date to read an order from.
  const std::vector<Case> cases = {
      {"fixed flat export",
       {{"Date", "Account code", "Account name", "Description", "Reference", "Debit", "Credit"},
        {"2024-03-01", "1000", "Bank", "Sale", "R1", "10.00", ""}},
       LayoutKind::flat, DateOrder::iso,
       {R::date, R::accountCode, R::accountName, R::description, R::reference, R::debit, R::credit}},
      {"the same captions in capitals fall through",
       {{"DATE", "ACCOUNT CODE", "ACCOUNT NAME", "DESCRIPTION", "REFERENCE", "DEBIT", "CREDIT"}},
       LayoutKind::flat, DateOrder::source,
       {R::date, R::accountCode, R::accountName, R::description, R::reference, R::debit, R::credit}},
      {"labelled amounts",
       {{"Date", "Description", "Debit (ZAR)", "Credit (ZAR)", "Balance (LCY)", "Debit (USD)"}},
       LayoutKind::sectionedByAccount, DateOrder::source,
       {R::date, R::description, R::debit, R::credit, R::ignore, R::ignore}},
      {"posting date beside document date",
       {{"Posting Date", "Document Date", "Description", "Debit", "Credit"}},
       LayoutKind::sectionedByAccount, DateOrder::source, {R::date, R::ignore, R::description, R::debit, R::credit}},
      {"two posting dates both stay",
       {{"Posting Date", "Posting Date", "Debit", "Credit"}},
       LayoutKind::sectionedByAccount, DateOrder::source, {R::date, R::date, R::debit, R::credit}},
      {"unlabelled second pair: the plain pair is proposed, without a basis",
       {{"Date", "Account", "Debit", "Credit", "Debit FC", "Credit FC"}},
       LayoutKind::flat, DateOrder::source, {R::date, R::accountCode, R::debit, R::credit, R::ignore, R::ignore}},
      {"nothing recognised", {{""}, {""}}, LayoutKind::flat, DateOrder::source, {}},
  };
  for (const Case& c : cases) {
    // Puts the case name into a failure message, since all cases share the same assertion lines.
    SCOPED_TRACE(c.name);
    const OpenedSource source = source_of(c.rows);
    const LayoutMapping m = suggest_layout(source, source.sheets[0], std::nullopt);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.date_order, c.order);
    EXPECT_EQ(roles_of(m), c.roles);
    // Holds for the unrecognised sheet too, whose role list is empty. A header row of 1 is
    // therefore no sign that anything was recognised, and a caller has to look at the roles as
    // well.
    EXPECT_EQ(m.header_row, 1u);
  }
}

// The title, client and period lines push the captions down to row 4, so this covers finding a
// header below row 1 and reading the lines above it. The client name is expected exactly as
// printed, and the year end is the second date of the period in ISO form.
TEST(LayoutSuggestion, AccountTransactionsReportGivesClientAndYearEnd) {
  const Rows rows = {{"Account Transactions"},
                     {"Acme Trading (Pty) Ltd"},
                     {"For the period 1 July 2025 to 30 June 2026"},
                     {"Date", "Source", "Description", "Reference", "Debit", "Credit", "Running Balance"},
                     {"Bank"},
                     {"15 Jul 2025", "Receive Money", "Deposit", "R1", "10.00", "", "10.00"}};
  const OpenedSource source = source_of(rows);
  // The same answers are expected with the hint and without it, so the report must be recognisable
  // from its content alone.
  for (std::optional<std::string_view> hint : {std::optional<std::string_view>("xero"), std::optional<std::string_view>()}) {
    const LayoutMapping m = suggest_layout(source, source.sheets[0], hint);
    EXPECT_EQ(m.kind, LayoutKind::sectionedByAccount);
    EXPECT_EQ(m.header_row, 4u);
    EXPECT_EQ(m.client_name, "Acme Trading (Pty) Ltd");
    EXPECT_EQ(m.year_end, "2026-06-30");
  }
}

// The proposed year end is the end of the period the report names, and
// always a real calendar day.
TEST(LayoutSuggestion, YearEndIsTheRealLastDayOfThePeriod) {
  struct Case {
    std::string line;
    std::string year_end;
  };
  // An empty year_end means that nothing is proposed. A day that does not exist is refused and not
  // clamped: 2025 is no leap year, so 29 February 2025 gives nothing, while 29 February 2024 is
  // accepted. A line with only a month and a year gives nothing either, because the last day is
  // not filled in.
  const std::vector<Case> table = {
      {"For the period 1 July 2025 to 30 June 2026", "2026-06-30"},
      {"1 July 2025 to 30 June 2026", "2026-06-30"},
      {"1 March 2024 to 28 February 2025", "2025-02-28"},
      {"1 March 2023 to 29 February 2024", "2024-02-29"},
      {"1 March 2024 to 29 February 2025", ""},
      {"1 July 2025 to 31 June 2026", ""},
      {"31 February 2026", ""},
      {"30 June 2026", "2026-06-30"},
      {"For the year ended June 2026", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.line);
    // Only the third row varies between cases. The rest is a complete report, so an empty year end
    // can come only from the period line and not from a sheet that failed to be recognised.
    const Rows rows = {{"Account Transactions"},
                       {"Acme Trading (Pty) Ltd"},
                       {c.line},
                       {"Date", "Source", "Description", "Reference", "Debit", "Credit", "Running Balance"},
                       {"Bank"},
                       {"2025-07-15", "Receive Money", "Deposit", "R1", "10.00", "", "10.00"}};
    const OpenedSource source = source_of(rows);
    EXPECT_EQ(suggest_layout(source, source.sheets[0], "xero").year_end, c.year_end);
  }
}

TEST(LayoutSuggestion, AccountColumnFromTheDataNeedsFourInFivePostings) {
  // The first `labelled` postings carry an account code in Details and the others plain text. The
  // date is built with a fixed "0" before the day, so postings must stay at 9 or fewer for the
  // dates to be real.
  auto rows_with = [](int labelled, int postings) {
    Rows rows = {{"Date", "Details", "Debit", "Credit"}};
    for (int i = 0; i < postings; ++i) {
      rows.push_back({"2024-03-0" + std::to_string(i + 1), i < labelled ? "4000: Sales" : "Sales", "10.00", ""});
    }
    return rows;
  };
  struct Case {
    int labelled, postings;
    bool suggested;
  };
  // 4 of 5 is exactly 80 percent and passes, so the limit is inclusive. 3 of 4 is 75 percent and 3
  // of 5 is 60 percent, and both fall short.
  for (const Case& c : {Case{4, 5, true}, Case{3, 4, false}, Case{3, 5, false}}) {
    SCOPED_TRACE(std::to_string(c.labelled) + " of " + std::to_string(c.postings));
    const OpenedSource source = source_of(rows_with(c.labelled, c.postings));
    const LayoutMapping m = suggest_layout(source, source.sheets[0], std::nullopt);
    // Column 1 is Details, whose caption names no account, so the accountCode role has to come
    // from the cells. Comparing with a bool checks the refusals as well as the acceptance.
    EXPECT_EQ(m.columns[1].role == R::accountCode, c.suggested);
  }
}

TEST(LayoutSuggestion, AmountBasisAndDateOrderFromTheData) {
  // The basis comes from the (ZAR) captions and the date order from the data: 25 cannot be a
  // month, so 25/04/2025 is day first.
  const OpenedSource zar = source_of({{"Date", "Account", "Debit (ZAR)", "Credit (ZAR)"},
                                      {"25/04/2025", "1000", "10.00", ""}});
  const LayoutMapping m = suggest_layout(zar, zar.sheets[0], std::nullopt);
  EXPECT_EQ(m.amount_basis, AmountBasisChoice::zarAsShown);
  EXPECT_EQ(m.date_order, DateOrder::dayMonthYear);

  // The USD row has neither debit nor credit, so it does not stop the sheet from being taken as
  // rand.
  const OpenedSource currency = source_of({{"Date", "Account", "Debit", "Credit", "Currency"},
                                           {"2025-04-01", "1000", "10.00", "", "ZAR"},
                                           {"2025-04-01", "1000", "", "", "USD"}});
  EXPECT_EQ(suggest_layout(currency, currency.sheets[0], std::nullopt).amount_basis, AmountBasisChoice::zarAsShown);
  // Here the USD row carries an amount, so no basis may be proposed and the choice stays open.
  const OpenedSource mixed = source_of({{"Date", "Account", "Debit", "Credit", "Currency"},
                                        {"2025-04-01", "1000", "10.00", "", "USD"}});
  EXPECT_FALSE(suggest_layout(mixed, mixed.sheets[0], std::nullopt).amount_basis);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

/*
 * Tests classify_source_row on small sheets built in memory, where a layout assigns columns to
 * roles and the classifier decides whether a row is kept, discarded or blocked. The two
 * whole-sheet tests go through expect_walk, which feeds the rows in order and hands the account
 * from a section heading on to the rows below it. The other tests call the classifier on single
 * rows, to check dates, side fields, balance wording and signed amounts. Row numbers in
 * expectations start at 1, while sheet.row() counts from 0, so sheet.row(1) is original row 2.
 */
#include "ledvik/ledger_source/mapping/row_classification.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::sheet_of;
using R = AssignmentRole;
using F = RowFate;

// Omitted amounts are expected to be "0", not empty. A title row therefore needs only its number
// and fate, while a posting with a blank credit must spell out "" for that side.
struct Expect {
  std::uint32_t row;
  RowFate fate;
  std::string code = "";
  std::string name = "";
  std::string debit = "0";
  std::string credit = "0";
  std::string reason = "";
  std::string formula = "";
  std::string scope = "";
};

// Classifies every row in order, carrying the account section the way the
// row walk does, and compares each row with its expectation.
void expect_walk(const SourceSheet& sheet, const LayoutMapping& mapping, const std::vector<Expect>& expected) {
  // Starts empty, so rows above the first section heading are expected to carry no account.
  AccountSection section;
  std::size_t next = 0;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowClassification input{.source_key = "1a2b", .sheet = sheet, .row = sheet.row(r), .mapping = mapping,
                            .header_row_number = mapping.header_row, .section = section};
    ClassifiedRow row = classify_source_row(input);
    // The section changes only after the heading itself has been classified, so the new account
    // first reaches the following row. It stays until another heading replaces it; titles, totals
    // and balance lines leave it alone.
    if (row.fate == F::discardSectionHeading) section = {row.account_code, row.account_name, row.account_code_synthesised};
    // Expectations must be in ascending row order, because next only moves forward. A sheet row
    // without an expectation is still classified, and can still open a section, but is not
    // compared.
    if (next >= expected.size() || expected[next].row != row.identity.original_row_number) continue;
    const Expect& e = expected[next++];
    SCOPED_TRACE("row " + std::to_string(e.row));
    EXPECT_EQ(fate_word(row.fate), fate_word(e.fate));
    EXPECT_EQ(row.account_code, e.code);
    EXPECT_EQ(row.account_name, e.name);
    EXPECT_EQ(row.debit, e.debit);
    EXPECT_EQ(row.credit, e.credit);
    EXPECT_EQ(row.block_reason.value_or(""), e.reason);
    // value_or("") makes a missing reason and an empty one look alike, so this line ties the
    // presence of a reason to the blocked fate, in both directions.
    EXPECT_EQ(row.block_reason.has_value(), row.fate == F::blocked);
    EXPECT_EQ(row.control_formula.value_or(""), e.formula);
    EXPECT_EQ(row.control_scope.value_or(""), e.scope);
    EXPECT_EQ(row.identity.normalized_row_id, "1a2b:" + sheet.name() + ":" + std::to_string(e.row));
  }
  // An expectation that is out of order or names a row beyond the sheet stops next from advancing,
  // and this count turns that into a failure instead of silently skipped checks.
  EXPECT_EQ(next, expected.size()) << "not every expected row was seen";
}

// A cell written as "=SUM(E2:E14)|1,617.00" holds a formula before the bar and its displayed value
// after it. Many rows are near twins that differ in one respect: row 6 is a plain opening balance
// and row 9 the same with a date and account, row 11 is a total with an amount and row 12 one
// without, and row 19 repeats the formula of row 15 but adds a reference. Change such rows in
// pairs, or the contrast is lost.
TEST(RowClassification, FlatLedgerRows) {
  // A: date, B: account code, C: account name, D: description, E: debit, F: credit, G: reference.
  const SourceSheet sheet = sheet_of("GL", {
      {"Date", "Account", "Name", "Description", "Debit", "Credit", "Reference"},          // 1
      {"2024-01-31", "4000", "Sales", "Invoice 1", "1,500.00", "", "INV1"},                // 2
      {"", "", "", "", "", "", ""},                                                        // 3
      {"Date", "Account", "Name", "Description", "Debit", "Credit", "Reference"},          // 4
      {"Page 3 of 12", "", "", "", "", "", ""},                                            // 5
      {"", "", "", "Opening balance", "100.00", "", ""},                                   // 6
      {"", "", "", "Opening balance as at 2024/03/01", "", "(25.00)", ""},                 // 7
      {"", "", "", "Closing Balance:", "75.00", "", ""},                                   // 8
      {"2024-01-31", "4000", "Sales", "Opening balance", "100.00", "", ""},                // 9
      {"", "", "", "Opening balance b/f adjustment", "5.00", "", ""},                      // 10
      {"Total", "", "", "", "1500.00", "", ""},                                            // 11
      {"Total", "", "", "", "", "", ""},                                                   // 12
      {"Grand total", "", "", "", "9.00", "9.00", ""},                                     // 13
      {"", "", "", "Brought forward", "12", "", ""},                                       // 14
      {"", "", "", "", "=SUM(E2:E14)|1,617.00", "", ""},                                   // 15
      {"", "", "", "", "=SUM(F2:F14)|9.00", "=SUBTOTAL(9,F2:F14)|9.00", ""},               // 16
      {"", "", "", "", "=SUBTOTAL(109,E2:E14)|1617", "", ""},                              // 17
      {"", "", "", "", "=E17-F17|1617", "", ""},                                           // 18
      {"", "", "", "", "=SUM(E2:E14)|1,617.00", "", "REF"},                                // 19
      {"", "", "", "Being payment for March", "", "", ""},                                 // 20
      {"Being payment for March", "", "", "", "", "", ""},                                 // 21
      {"2024-02-01", "4000", "Sales", "Zero", "0.00", "", ""},                             // 22
      {"2024-02-01", "4000", "Sales", "Nothing", "", "", ""},                              // 23
      {"2024-02-01", "4000", "Sales", "Too big", "9,000,000,000,000.01", "", ""},          // 24
      {"2024-02-01", "4000", "Sales", "Largest", "9,000,000,000,000", "", ""},             // 25
      {"#VALUE!", "4000", "Sales", "Error date", "1.00", "", ""},                          // 26
      {"03/04/2024", "4000", "Sales", "Ambiguous", "1.00", "", ""},                        // 27
      {"05/05/2024", "4000", "Sales", "Same both ways", "1.00", "", ""},                   // 28
      {"13/04/2024", "4000/000 - Sales", "", "Day first only", "", "2.50", ""},            // 29
      {"2024-02-02", "", "", "No account", "1.00", "", ""},                                // 30
      {"2024-02-02", "Sales - North", "", "Unsplit", "1.00", "", ""},                      // 31
      {"Net movement:", "", "", "", "25.00", "", ""},                                      // 32
      {"Subtotal:", "", "", "", "", "7.00", ""},                                           // 33
      {"", "", "", "Balance brought forward", "", "", ""},                                 // 34
      {"Closing balance", "", "", "Balance b/f", "3.00", "", ""},                          // 35
      {"SUBTOTAL", "", "", "", "", "", ""},                                                // 36
  });
  // DateOrder::source settles no day or month order. So 03/04/2024 is blocked as ambiguous, while
  // 05/05/2024 reads the same both ways and 13/04/2024 can only be day first, and both are kept.
  LayoutMapping mapping = layout("GL", 1, LayoutKind::flat,
                                 {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description},
                                  {4, R::debit}, {5, R::credit}, {6, R::reference}},
                                 DateOrder::source);
  const std::string unreadable(kUnreadableAmountReason);
  // Kept amounts lose their thousands separators, "1,500.00" becoming "1500.00", but blocked rows
  // 19 and 24 show the cell's text unchanged. The limit is inclusive: 9,000,000,000,000 is kept
  // and one hundredth more is blocked. Recognised formula totals report "0" on both sides and put
  // the formula and its scope in the control fields. "4000/000 - Sales" splits into code and name,
  // whereas "Sales - North" has no code to split off and stays whole as the code.
  expect_walk(sheet, mapping, {
      {1, F::discardTitle},
      {2, F::keep, "4000", "Sales", "1500.00", ""},
      {3, F::discardTitle},
      {4, F::discardPageHeader},
      {5, F::discardPageHeader},
      {6, F::discardOpeningBalance, "", "", "100.00", ""},
      {7, F::discardOpeningBalance, "", "", "", "(25.00)"},
      {8, F::discardClosingBalance, "", "", "75.00", ""},
      {9, F::blocked, "4000", "Sales", "100.00", "", std::string(kDatedBalanceReason)},
      {10, F::blocked, "", "", "5.00", "", std::string(kBalancePrefixedReason)},
      {11, F::discardAuditTrailTotal, "", "", "1500.00", ""},
      {12, F::blocked, "", "", "", "", std::string(kTotalLineReason)},
      {13, F::discardAuditTrailTotal, "", "", "9.00", "9.00"},
      {14, F::discardAuditTrailTotal, "", "", "12", ""},
      {15, F::discardAuditTrailTotal, "", "", "0", "0", "", "SUM(E2:E14)", "full population"},
      {16, F::blocked, "", "", "9.00", "9.00", std::string(kNoDateReason)},
      {17, F::discardAuditTrailTotal, "", "", "0", "0", "", "SUBTOTAL(109,E2:E14)", "visible only"},
      {18, F::discardAuditTrailTotal, "", "", "0", "0", "", "E17-F17", "difference"},
      {19, F::blocked, "", "", "1,617.00", "", std::string(kNoDateReason)},
      {20, F::blocked, "", "", "", "", std::string(kNoDateReason)},
      {21, F::discardTitle},
      {22, F::keep, "4000", "Sales", "0.00", ""},
      {23, F::blocked, "4000", "Sales", "", "", std::string(kNoAmountReason)},
      {24, F::blocked, "4000", "Sales", "9,000,000,000,000.01", "", unreadable},
      {25, F::keep, "4000", "Sales", "9000000000000", ""},
      {26, F::blocked, "4000", "Sales", "1.00", "", std::string(kNoDateReason)},
      {27, F::blocked, "4000", "Sales", "1.00", "", std::string(kAmbiguousDateReason)},
      {28, F::keep, "4000", "Sales", "1.00", ""},
      {29, F::keep, "4000/000", "Sales", "", "2.50"},
      {30, F::blocked, "", "", "1.00", "", std::string(kNoAccountReason)},
      {31, F::keep, "Sales - North", "", "1.00", ""},
      // A trailing colon does not hide a total.
      {32, F::discardAuditTrailTotal, "", "", "25.00", ""},
      {33, F::discardAuditTrailTotal, "", "", "", "7.00"},
      // Undated balance and total lines that no test discards say what they are.
      {34, F::blocked, "", "", "", "", std::string(kBalancePrefixedReason)},
      {35, F::blocked, "", "", "3.00", "", std::string(kBalancePrefixedReason)},
      {36, F::blocked, "", "", "", "", std::string(kTotalLineReason)},
  });
}

TEST(RowClassification, DatesAndSideFieldsOfKeptRows) {
  const SourceSheet sheet = sheet_of("GL", {
      {"Doc. Date", "Account", "Debit", "Credit", "Source", "Contra Account", "User"},
      {"05/05/2024", "4000 Sales", "10", "", "AR", "1100", "jdoe"},
      {"#serial:45351", "4000 Sales", "10", "", "", "", ""},
  });
  // Source, Contra Account and User are left out of the mapping on purpose: the values expected
  // from them below have to be found through the header row's wording. The account column is
  // mapped as a name, so "4000 Sales" is not split.
  LayoutMapping mapping = layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::accountName}, {2, R::debit},
                                                             {3, R::credit}});
  RowClassification input{.source_key = "f", .sheet = sheet, .row = sheet.row(1), .mapping = mapping,
                          .header_row_number = 1};
  // The expected date does not hinge on this order, since 05/05/2024 is the same day whichever
  // part comes first.
  mapping.date_order = DateOrder::dayMonthYear;
  ClassifiedRow row = classify_source_row(input);
  EXPECT_EQ(row.fate, F::keep);
  EXPECT_EQ(row.date, "2024-05-05");
  // The mapping says only that the column is a date; the document role comes from the heading
  // "Doc. Date".
  EXPECT_EQ(row.date_role, DateRole::document);
  EXPECT_EQ(row.source_type, "AR");
  EXPECT_EQ(row.contra_account, "1100");
  EXPECT_EQ(row.entered_by, "jdoe");
  EXPECT_FALSE(row.transaction_number);
  // A name without a code gets a code made from it.
  EXPECT_EQ(row.account_name, "4000 Sales");
  EXPECT_TRUE(row.account_code_synthesised);
  EXPECT_FALSE(row.account_code.empty());

  // Reading the header once and passing it in must give the same row as leaving the classifier to
  // do without it. The input holds only a pointer, so header has to outlive the call.
  const HeaderColumns header = read_header_columns(sheet.row(0), mapping);
  input.header_columns = &header;
  EXPECT_EQ(classify_source_row(input), row);

  // The third row's date is a spreadsheet day number instead of text. Day 45292 is 1 January 2024,
  // and 59 days later, 45351, is the leap day.
  RowClassification serial{.source_key = "f", .sheet = sheet, .row = sheet.row(2), .mapping = mapping,
                           .header_row_number = 1};
  EXPECT_EQ(classify_source_row(serial).date, "2024-02-29");
}

// A dated posting whose label's letters and digits begin with a balance
// phrase is held back, however the label is cased, spaced or punctuated.
TEST(RowClassification, DatedRowsLabelledAsBalances) {
  // held means blocked with the dated-balance reason; otherwise the row must be kept with no
  // reason at all.
  struct Case {
    std::string description;
    bool held;
  };
  // Abbreviations such as "b/f" and "Bal." do not count as the phrase, and "Opening" alone is too
  // short. The hyphen in "brought-forward" and the trailing year do not prevent a match.
  const std::vector<Case> table = {
      {"Opening balance", true},
      {"OPENING BALANCE \u2013 March", true},
      {"Balance b/f", false},
      {"Bal. brought forward", false},
      {"Balance brought-forward 2024", true},
      {"B/F: carried forward", false},
      {"Carried fwd", false},
      {"\u00d6pening balance", false},  // the letters no longer spell the phrase
      {"Opening", false},
      {"Rent", false},
      {"", false},  // no description: the first cell, a date, is the label
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.description);
    // Only the description varies between cases; date, account and amount are fixed, so a
    // different fate can come only from the label.
    const SourceSheet sheet =
        sheet_of("GL", {{"Date", "Account", "Description", "Debit", "Credit"},
                        {"2024-03-01", "1000", c.description, "10.00", ""}});
    const LayoutMapping mapping = layout("GL", 1, LayoutKind::flat,
                                         {{0, R::date}, {1, R::accountCode}, {2, R::description}, {3, R::debit},
                                          {4, R::credit}});
    const ClassifiedRow row = classify_source_row(RowClassification{
        .source_key = "f", .sheet = sheet, .row = sheet.row(1), .mapping = mapping, .header_row_number = 1});
    EXPECT_EQ(row.fate, c.held ? F::blocked : F::keep);
    EXPECT_EQ(row.block_reason.value_or(""), c.held ? std::string(kDatedBalanceReason) : "");
    // Holding a row back must not lose its amount, so this is checked for both outcomes.
    EXPECT_EQ(row.debit, "10.00");
  }
}

// No column here holds an account, so postings depend on the heading above them. Row 4 opens 1000
// Bank, which rows 5 to 7 inherit; row 8 opens Trade debtors, which lasts until row 14. Row 14
// begins with a balance phrase but continues with another word, so it is a section name and not a
// balance line, and row 16 is still its total.
TEST(RowClassification, AccountSectionedReport) {
  // A: date, B: reference, C: description, D: debit, E: credit, F: balance.
  const SourceSheet sheet = sheet_of("Ledger", {
      {"General Ledger", "", "", "", "", ""},                                          // 1
      {"For the period ended 2024-02-29", "", "", "", "", ""},                         // 2
      {"Date", "Ref", "Description", "Debit", "Credit", "Balance"},                    // 3
      {"1000 - Bank", "", "", "", "", ""},                                             // 4
      {"", "", "Opening balance", "500.00", "", "500.00"},                             // 5
      {"2024-01-05", "DEP1", "Deposit", "200.00", "", "700.00"},                       // 6
      {"", "", "Closing balance", "", "", "700.00"},                                   // 7
      {"Trade debtors", "", "", "", "", ""},                                           // 8
      {"Account Transactions", "", "", "", "", ""},                                    // 9
      {"Date", "Ref", "Description", "Debit", "Credit", "Balance"},                    // 10
      {"2024-01-07", "INV9", "Invoice", "", "50", "-50"},                              // 11
      {"", "Opening balance", "Balance b/f", "", "", "0"},                             // 12
      {"", "Totals: Trade debtors", "", "", "50", ""},                                 // 13
      {"Opening balance adjustments", "", "", "", "", ""},                             // 14
      {"2024-01-09", "ADJ", "Adjust", "1.00", "", ""},                                 // 15
      {"", "", "Total Opening balance adjustments", "1.00", "", ""},                   // 16
  });
  // The header is row 3, so rows 1 to 3 are discarded as titles, while its repeat in row 10 counts
  // as a page header. The balance column is mapped as cumulative, so its figures never show up as
  // debit or credit: row 7 has 700.00 there and both sides stay empty.
  LayoutMapping mapping = layout("Ledger", 3, LayoutKind::sectionedByAccount,
                                 {{0, R::date}, {1, R::reference}, {2, R::description}, {3, R::debit},
                                  {4, R::credit}, {5, R::cumulative}});
  // Headings without a code get one made from the name, in capitals with hyphens between the
  // words.
  const std::string debtors = "TRADE-DEBTORS";
  const std::string adjust = "OPENING-BALANCE-ADJUSTMENTS";
  expect_walk(sheet, mapping, {
      {1, F::discardTitle},
      {2, F::discardTitle},
      {3, F::discardTitle},
      {4, F::discardSectionHeading, "1000", "Bank"},
      {5, F::discardOpeningBalance, "1000", "Bank", "500.00", ""},
      {6, F::keep, "1000", "Bank", "200.00", ""},
      {7, F::discardClosingBalance, "1000", "Bank", "", ""},
      {8, F::discardSectionHeading, debtors, "Trade debtors"},
      {9, F::discardTitle, debtors, "Trade debtors"},
      {10, F::discardPageHeader, debtors, "Trade debtors"},
      {11, F::keep, debtors, "Trade debtors", "", "50"},
      {12, F::discardOpeningBalance, debtors, "Trade debtors", "", ""},
      {13, F::discardAuditTrailTotal, debtors, "Trade debtors", "", "50"},
      {14, F::discardSectionHeading, adjust, "Opening balance adjustments"},
      {15, F::keep, adjust, "Opening balance adjustments", "1.00", ""},
      {16, F::discardAuditTrailTotal, adjust, "Opening balance adjustments", "1.00", ""},
  });
}

TEST(RowClassification, SignedEvidenceDecidesTheAmounts) {
  const SourceSheet sheet = sheet_of("General Ledger", {
      {"Date", "Account", "Net Amount (debit positive)", "Currency"},
      {"2024-01-31", "4000", "-12.50", "ZAR"},
      {"2024-01-31", "4000", "3", "ZAR"},
  });
  // With a signed column and no debit or credit column, the cell alone does not settle the side;
  // the evidence passed in does.
  LayoutMapping mapping = layout("General Ledger", 1, LayoutKind::flat,
                                 {{0, R::date}, {1, R::accountCode}, {2, R::signedAmount}});
  // Keyed by original row number, so entry 2 belongs to sheet.row(1). Row 3 deliberately has no
  // entry.
  SignedOccurrenceIndex index;
  index[2].projected = core::SignedProjection{"0", "12.5", "-12.5"};
  SignedReviewMap review;
  review[3] = std::string("Original signed amount / D/C sign conflict at C3 (\"3\") and E3 (\"C\"). No side is chosen.");
  RowClassification signed_row{.source_key = "k", .sheet = sheet, .row = sheet.row(1), .mapping = mapping,
                               .header_row_number = 1, .signed_occurrences = &index};
  ClassifiedRow kept = classify_source_row(signed_row);
  EXPECT_EQ(kept.fate, F::keep);
  EXPECT_EQ(kept.debit, "0");
  // The result is "12.5" as in the projection, not "12.50" as in the cell, which shows where the
  // amount was taken from.
  EXPECT_EQ(kept.credit, "12.5");

  // The index is supplied but lacks this row, so the row is blocked even though its cell holds a
  // readable 3.
  RowClassification without{.source_key = "k", .sheet = sheet, .row = sheet.row(2), .mapping = mapping,
                            .header_row_number = 1, .signed_occurrences = &index};
  EXPECT_EQ(classify_source_row(without).block_reason, std::string(kSignedEvidenceReason));

  // A review text for the row becomes its block reason word for word, so the reader sees the cells
  // in conflict and not a general message.
  RowClassification reviewed{.source_key = "k", .sheet = sheet, .row = sheet.row(2), .mapping = mapping,
                             .header_row_number = 1, .review_map = &review};
  EXPECT_EQ(classify_source_row(reviewed).block_reason, std::get<std::string>(review[3]));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

// End-to-end readings of small ledgers laid out the way accounting systems
// print them, from the opened source to the mapped population.

#include "ledvik/ledger_source/mapping/mapped_population.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/post_walk_checks.hpp"
#include "ledvik/ledger_source/mapping/review_entries.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::open_or_throw;
using testing::text_workbook;
using testing::to_bytes;
using testing::Bytes;
using R = AssignmentRole;

// Compares whole texts, so a need that merely contains the wanted words does not match.
bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Looks a row up by its printed number, counted from 1 with the header included. Numbers start
// again on another sheet, and the first match wins. The reference points into the population,
// which must outlive it. A missing row throws, which fails the test with the number in the
// message.
const ClassifiedRow& row_numbered(const MappedPopulation& p, std::uint32_t number) {
  for (const ClassifiedRow& row : p.rows) {
    if (row.identity.original_row_number == number) return row;
  }
  throw std::runtime_error("no row " + std::to_string(number));
}

// The common layout for the CSV ledgers. Its date order is source, so each test using it also runs
// the inference over the dates it contains.
LayoutMapping flat_csv_layout() {
  return layout(kCsvSheetName, 1, LayoutKind::flat,
                {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description}, {4, R::reference},
                 {5, R::debit}, {6, R::credit}},
                DateOrder::source);
}

// Takes row 1, so the first posting appended after it is row 2. The tests count their row numbers
// from that.
constexpr std::string_view kFlatHeader = "Date,Account code,Account name,Description,Reference,Debit,Credit\n";

// ---- Accounts read on many rows ----------------------------------------------

// One code read under two names is a split code, each name counted on every
// row that reads it however the accounts interleave; a name read in another
// case is the same name, counted under the first spelling read.
TEST(MappedPopulationAccounts, SplitCodesCountEveryRowOfEachName) {
  // code, name, debit, credit: the accounts interleave.
  const std::vector<std::array<std::string, 4>> postings = {
      {"1000", "Bank", "100.00", ""}, {"4000", "Sales", "", "100.00"}, {"1000", "Bank account", "5.00", ""},
      {"4000", "Sales", "", "5.00"},  {"1000", "BANK", "1.00", ""},    {"1000", "Bank account", "", "1.00"},
      {"1000", "Bank", "2.00", ""},   {"4000", "Sales", "", "2.00"},
  };
  std::string csv(kFlatHeader);
  for (const auto& [code, name, debit, credit] : postings) {
    // Date, description and reference are constant, so code, name and amounts are the only things
    // that tell the postings apart.
    csv += "2025-01-01," + code + "," + name + ",Fee,R1," + debit + "," + credit + "\n";
  }
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  // Bank is read on the first, fifth and seventh postings, the fifth as BANK, which makes 3; Bank
  // account is read on the third and sixth, which makes 2. Code 4000 has one name and so does not
  // appear.
  const std::vector<SplitCodeEntry> expected = {
      SplitCodeEntry{"1000", {NamedPostings{"Bank", 3}, NamedPostings{"Bank account", 2}}}};
  EXPECT_EQ(p.split_codes, expected);
  // Running the function again on the finished rows must give the same answer, which shows that it
  // needs nothing from the reading but the rows.
  EXPECT_EQ(find_split_codes(p.rows), expected);
}

// A code read from the source that a name-only account would be given too is
// a collision on every row that carries it, wherever those rows lie.
TEST(MappedPopulationAccounts, ASynthesisedCodeThatMeetsAReadCodeCollidesOnEveryRow) {
  // Taken from the function itself and not written out, so the collision still happens if the way
  // codes are made changes.
  const std::string taken = synthesise_account_code("Rent");
  const std::string csv = std::string(kFlatHeader) +
                          "2025-01-01,,Rent,Lease,R1,100.00,\n"
                          "2025-01-01," + taken + ",Lease payable,Lease,R1,,100.00\n"
                          "2025-01-02,4000,Sales,Fee,R2,,5.00\n"
                          "2025-01-02,,Rent,Lease,R2,5.00,\n"
                          "2025-01-03," + taken + ",Lease payable,Lease,R3,,1.00\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  // Rows 2 and 5 have a name but no code; rows 3 and 6 carry the same code as read. Row 4 lies
  // between them, so the collision cannot depend on the rows being neighbours.
  for (std::uint32_t number : {2u, 3u, 5u, 6u}) {
    SCOPED_TRACE(number);
    const ClassifiedRow& row = row_numbered(p, number);
    EXPECT_EQ(row.fate, RowFate::blocked);
    ASSERT_TRUE(row.block_reason.has_value());
    EXPECT_TRUE(row.block_reason->starts_with("Account identity collision")) << *row.block_reason;
  }
  EXPECT_EQ(row_numbered(p, 4).fate, RowFate::keep);
}

// ---- Date order --------------------------------------------------------------

TEST(MappedPopulationDateOrder, AmbiguousDatesAloneLeaveTheOrderToTheUser) {
  // 03/04/2025 can be 3 April or 4 March, and no other date in the file settles it.
  const std::string csv = std::string(kFlatHeader) +
                          "03/04/2025,1000,Bank,Deposit,R1,100.00,\n"
                          "03/04/2025,4000,Sales,Deposit,R1,,100.00\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  EXPECT_TRUE(contains(p.still_needed, kDateOrderStillNeeded));
  // Both rows are blocked rather than read under a guessed order, so no transaction is counted
  // although the amounts are readable.
  EXPECT_EQ(p.summary.transactions, 0u);
  ASSERT_EQ(p.blocked.size(), 2u);
  EXPECT_EQ(p.blocked[0].block_reason, std::string(kAmbiguousDateReason));
}

// A single date with 25 in first place can only be day first, and that decides the order for the
// ambiguous rows as well.
TEST(MappedPopulationDateOrder, OneDayFirstOnlyDateDecidesDayMonthYear) {
  const std::string csv = std::string(kFlatHeader) +
                          "03/04/2025,1000,Bank,Deposit,R1,100.00,\n"
                          "03/04/2025,4000,Sales,Deposit,R1,,100.00\n"
                          "25/04/2025,6000,Bank charges,Fee,R2,5.00,\n"
                          "25/04/2025,1000,Bank,Fee,R2,,5.00\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  EXPECT_TRUE(p.still_needed.empty()) << (p.still_needed.empty() ? "" : p.still_needed.front());
  // 03/04/2025 now reads as 3 April. Month first would have given 2025-03-04.
  EXPECT_EQ(row_numbered(p, 2).date, "2025-04-03");
  EXPECT_EQ(row_numbered(p, 4).date, "2025-04-25");
  EXPECT_EQ(p.summary.transactions, 4u);
  EXPECT_EQ(p.summary.accounts, 3u);
  // 100.00 from row 2 and 5.00 from row 4; the credits on rows 3 and 5 add up to the same.
  EXPECT_EQ(p.summary.debit_total, "105.00");
  EXPECT_TRUE(p.summary.balanced);
  EXPECT_EQ(p.summary.period_from, "2025-04-03");
  EXPECT_EQ(p.summary.period_to, "2025-04-25");
  EXPECT_EQ(p.summary.interchange_version, "ledvik-gl-interchange-v1");
  EXPECT_EQ(p.accounts_without_controls, 3u);  // a flat ledger prints no controls
  EXPECT_TRUE(p.synthesised_accounts.empty());
  // The sample stops at three of the four kept rows, while the review positions cover all four.
  ASSERT_EQ(p.sample_keeps.size(), 3u);
  EXPECT_EQ(p.keeps_for_review.size(), 4u);
  // CSV rows carry the record behind them.
  ASSERT_EQ(row_numbered(p, 2).identity.csv_records.size(), 1u);
  // Record numbers include the header record, so here the record number equals the row number.
  EXPECT_EQ(row_numbered(p, 2).identity.csv_records[0].record_number, 2u);
}

// 25/04 can only be day first and 04/25 only month first. No one order reads both, so the
// inference must leave the choice open and not go with the first date it meets.
TEST(MappedPopulationDateOrder, ConflictingDatesStayUndecided) {
  const std::string csv = std::string(kFlatHeader) +
                          "25/04/2025,1000,Bank,Deposit,R1,100.00,\n"
                          "04/25/2025,4000,Sales,Deposit,R1,,100.00\n"
                          "03/04/2025,4000,Sales,Deposit,R1,,1.00\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  EXPECT_TRUE(contains(p.still_needed, kDateOrderStillNeeded));
}

// ---- An account-sectioned report ---------------------------------------------

using Rows = std::vector<std::vector<std::string>>;

// Title lines, an account heading per section with opening and closing
// balances, a wrapped description, a literal account total, and a page
// break that repeats the column header.
Rows sectioned_report() {
  // The row numbers used by the tests follow from this table: the blank line is row 3, the column
  // header row 4, the Bank heading row 5 and the Sales heading row 14. The controls agree with the
  // postings: 1000.00 + 250.00 - 100.00 = 1150.00 for Bank, and 500.00 + 250.00 = 750.00 on the
  // credit side for Sales. Row 18 has a word where the amount belongs.
  return {
      {"Acme Trading (Pty) Ltd"},
      {"General Ledger for the period 1 March 2024 to 28 February 2025"},
      {},
      {"Date", "Reference", "Description", "Debit", "Credit"},
      {"1000 - Bank"},
      {"", "", "Opening balance", "1000.00"},
      {"2024-03-05", "INV1", "Sale to customer", "250.00"},
      {"", "", "for the March invoices"},
      {"2024-03-20", "PAY1", "Supplier payment", "", "100.00"},
      {"", "", "Account total", "250.00", "100.00"},
      {"", "", "Closing balance", "1150.00"},
      {"Page 1 of 2"},
      {"Date", "Reference", "Description", "Debit", "Credit"},
      {"4000 - Sales"},
      {"", "", "Opening balance", "", "500.00"},
      {"2024-03-05", "INV1", "Sale to customer", "", "250.00"},
      {"", "", "Closing balance", "", "750.00"},
      {"2024-03-31", "ADJ", "Adjustment", "twelve"},
  };
}

// No column carries an account, so the code and name of a posting can only come from the section
// heading above it. The header is on row 4, the rows above it being title lines.
LayoutMapping sectioned_layout(std::string_view sheet) {
  LayoutMapping m = layout(sheet, 4, LayoutKind::sectionedByAccount,
                           {{0, R::date}, {1, R::reference}, {2, R::description}, {3, R::debit}, {4, R::credit}},
                           DateOrder::iso);
  // Lets a line with nothing but a description join the posting above it, as row 8 of the report
  // does.
  m.wraps = true;
  return m;
}

TEST(MappedPopulationSectioned, ReadsAPrintedReportIntoPostingsAndProvedControls) {
  const OpenedSource source = open_or_throw(text_workbook("GL", sectioned_report()), "gl.xlsx");
  const MappedPopulation p = read_mapped_population(source, sectioned_layout("GL"), {});

  // The postings are rows 7, 9 and 16. The debits are the 250.00 of row 7; the credits are 100.00
  // + 250.00 = 350.00.
  EXPECT_EQ(p.summary.transactions, 3u);
  EXPECT_EQ(p.summary.accounts, 2u);
  EXPECT_EQ(p.summary.debit_total, "250.00");
  EXPECT_EQ(p.summary.credit_total, "350.00");
  // Sales agrees, but its blocked row leaves its pair incomplete.
  EXPECT_EQ(p.summary.accounts_reconciled, 1u);
  EXPECT_EQ(p.summary.accounts_diverged, 0u);
  EXPECT_TRUE(row_numbered(p, 17).control_note->ends_with(kIncompleteSuffix));
  EXPECT_EQ(p.summary.blocked, 1u);
  EXPECT_FALSE(p.summary.reconciliation_complete);  // one row is still blocked
  // Sales prints its controls, though they cannot be proved yet.
  EXPECT_EQ(p.accounts_without_controls, 0u);
  const std::map<std::string, std::uint64_t> discarded = {
      {"AUDIT_TRAIL_TOTAL", 1}, {"CLOSING_BALANCE", 2}, {"OPENING_BALANCE", 2},
      {"PAGE_HEADER", 2},       {"SECTION_HEADING", 2}, {"TITLE", 4}};
  // The 13 discards, the 3 postings, the 1 blocked row and the wrapped line absorbed by row 7
  // account for the 18 printed rows. The column header counts as a title on row 4 but as a page
  // header when it comes again on row 13.
  EXPECT_EQ(p.summary.discarded, discarded);

  const ClassifiedRow& sale = row_numbered(p, 7);
  EXPECT_EQ(sale.fate, RowFate::keep);
  EXPECT_EQ(sale.account_code, "1000");
  EXPECT_EQ(sale.account_name, "Bank");
  // The wrapped text is joined with one space, and its row number is kept so that the posting can
  // be traced to both printed lines.
  EXPECT_EQ(sale.description, "Sale to customer for the March invoices");
  EXPECT_EQ(sale.identity.continuation_rows, std::vector<std::uint32_t>{8});

  const ClassifiedRow& total = row_numbered(p, 10);
  EXPECT_EQ(total.fate, RowFate::discardAuditTrailTotal);
  // The scope begins at the heading on row 5, not at the first posting, and takes in the wrapped
  // line as a physical row.
  EXPECT_EQ(total.control_scope, "account section: rows 5 through 10 (all physical rows)");
  EXPECT_EQ(total.control_note, std::string(kAccountTotalMatches));

  const ClassifiedRow& closing = row_numbered(p, 11);
  EXPECT_EQ(closing.control_scope, "account opening at row 6 through closing at row 11 (all physical rows)");
  // 1000.00 + 250.00 - 100.00 - 1150.00 = 0.00. The account total on row 10 must stay out of the
  // movement, or the postings would count twice.
  EXPECT_EQ(closing.control_note,
            "Literal opening plus currently kept movement minus literal closing = 0.00. Figures retain source "
            "precision; formula-valued balance controls do not establish this check.");

  // The word "twelve" is reported as an unreadable amount; it is not taken as zero or as an empty
  // cell.
  ASSERT_EQ(p.blocked.size(), 1u);
  EXPECT_EQ(p.blocked[0].identity.original_row_number, 18u);
  EXPECT_EQ(p.blocked[0].block_reason, std::string(kUnreadableAmountReason));
  EXPECT_EQ(p.control_cells.size(), 5u);  // two openings, two closings, one account total
  // The summary counts the controls as a fresh proof over the finished rows
  // does, after their notes and scopes were written.
  EXPECT_EQ(p.summary, summarise_population(p.rows, prove_account_controls(p.rows)));
}

// Changes the printed controls and leaves the postings as they are, so the differences can be
// worked out from the edits alone.
TEST(MappedPopulationSectioned, ControlsThatDoNotAgreeSayByHowMuch) {
  Rows rows = sectioned_report();
  rows[9] = {"", "", "Account total", "260.00", "100.00"};   // the report's total is 10.00 high
  rows[10] = {"", "", "Closing balance", "1140.00"};         // and its closing 10.00 low
  // Removes the blocked row 18, so that the Sales controls are complete and the account can count
  // as reconciled.
  rows.pop_back();
  const OpenedSource source = open_or_throw(text_workbook("GL", rows), "gl.xlsx");
  const MappedPopulation p = read_mapped_population(source, sectioned_layout("GL"), {});
  // Printed minus kept: 260.00 - 250.00 = 10.00 for debits and 100.00 - 100.00 = 0.00 for credits.
  // The row remains a discarded total; the mismatch shows in the note and not in its fate.
  EXPECT_EQ(row_numbered(p, 10).control_note,
            "Literal account total does not match the kept sides: debit difference 10.00; credit difference 0.00 "
            "(source control minus kept postings). Structural disposition is unchanged.");
  // 1000.00 + 150.00 - 1140.00 = 10.00. A closing balance that is too low therefore gives a
  // positive difference.
  EXPECT_EQ(row_numbered(p, 11).control_note,
            "Literal opening plus currently kept movement minus literal closing = 10.00. Figures retain source "
            "precision; formula-valued balance controls do not establish this check.");
  // Bank has two failing controls but counts as one diverged account; Sales still agrees.
  EXPECT_EQ(p.summary.accounts_diverged, 1u);
  EXPECT_EQ(p.summary.accounts_reconciled, 1u);
}

// An account total that a page break cuts stays blocked, and says it is a
// total that could not be proven, not that it lacks a date: its caption and
// amounts on two pages, or its account's heading printed again over the
// total on the next page.
TEST(MappedPopulationSectioned, PageCutAccountTotalsSayWhyTheyStayBlocked) {
  const std::vector<std::string> header = {"Date", "Reference", "Description", "Debit", "Credit"};
  struct Case {
    const char* name;
    Rows rows;
    bool wraps;
    std::uint32_t total_row;
    std::string_view reason;
  };
  // The caption alone ends the first page; its amounts open the second.
  const Rows caption_cut = {{"Acme Trading (Pty) Ltd"}, {}, {}, header,
                            {"1000 - Bank"},
                            {"2024-03-05", "INV1", "Sale to customer", "250.00"},
                            {"2024-03-20", "PAY1", "Supplier payment", "", "100.00"},
                            {"", "", "Account total"},
                            {"Page 1 of 2"},
                            header,
                            {"", "", "", "250.00", "100.00"},
                            {"4000 - Sales"},
                            {"2024-03-05", "INV1", "Sale to customer", "", "250.00"}};
  // In all three cases the amounts stand on row 11: below the repeated column header in the first
  // two, and below the repeated heading and its caption in the third. The first two differ in
  // wraps alone, which shows that the reason does not depend on whether descriptions may wrap.
  const std::vector<Case> cases = {
      {"caption and amounts on two pages, postings that wrap", caption_cut, true, 11, kCutAccountTotalReason},
      {"caption and amounts on two pages", caption_cut, false, 11, kCutAccountTotalReason},
      {"the account's heading printed again over its total",
       {{"Acme Trading (Pty) Ltd"}, {}, {}, header,
        {"1000 - Bank"},
        {"2024-03-05", "INV1", "Sale to customer", "250.00"},
        {"2024-03-20", "PAY1", "Supplier payment", "", "100.00"},
        {"Page 1 of 2"},
        header,
        {"1000 - Bank"},
        {"", "", "Account total", "250.00", "100.00"},
        {"4000 - Sales"},
        {"2024-03-05", "INV1", "Sale to customer", "", "250.00"}},
       true, 11, kUnprovenAccountTotalReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedSource source = open_or_throw(text_workbook("GL", c.rows), "gl.xlsx");
    LayoutMapping mapping = sectioned_layout("GL");
    // Replaces the true that sectioned_layout sets, so that the second case is read without
    // wrapping.
    mapping.wraps = c.wraps;
    const MappedPopulation p = read_mapped_population(source, mapping, {});
    const ClassifiedRow& total = row_numbered(p, c.total_row);
    EXPECT_EQ(total.fate, RowFate::blocked);
    EXPECT_EQ(total.block_reason, std::string(c.reason));
    // The cut total is the one blocked row. The three postings around it are kept, so the page
    // break costs no amounts.
    EXPECT_EQ(p.summary.blocked, 1u);
    EXPECT_EQ(p.summary.transactions, 3u);
  }
}

// An override is a request, not a command: it settles a row the classification could not, but does
// not turn a readable posting into a title or an unreadable amount into a posting.
TEST(MappedPopulationSectioned, OverridesChangeOnlyWhatClassificationLeftOpen) {
  const OpenedSource source = open_or_throw(text_workbook("GL", sectioned_report()), "gl.xlsx");
  // Keep on an unreadable amount changes nothing; Title on a clean posting
  // changes nothing; the later of two overrides for one row wins.
  const std::vector<FateOverride> overrides = {
      {18, RowFate::keep}, {7, RowFate::discardTitle}, {18, RowFate::discardTitle}};
  const MappedPopulation p = read_mapped_population(source, sectioned_layout("GL"), overrides);
  EXPECT_EQ(row_numbered(p, 7).fate, RowFate::keep);
  EXPECT_EQ(row_numbered(p, 18).fate, RowFate::discardTitle);
  // The block reason must go when the override settles the row, or the row would be discarded and
  // still look blocked.
  EXPECT_FALSE(row_numbered(p, 18).block_reason);
  EXPECT_EQ(p.summary.blocked, 0u);
  // Row 18 was the one blocked row, so discarding it completes the reconciliation that was open
  // without the override.
  EXPECT_TRUE(p.summary.reconciliation_complete);
}

TEST(MappedPopulationSectioned, ReviewPagesWalkRowsAndTheirContinuations) {
  const OpenedSource source = open_or_throw(text_workbook("GL", sectioned_report()), "gl.xlsx");
  LayoutMapping m = sectioned_layout("GL");
  const MappedPopulation p = read_mapped_population(source, m, {});
  // The posting on row 7 absorbed row 8; block it by hand to review it.
  std::vector<ClassifiedRow> rows = p.rows;
  for (ClassifiedRow& row : rows) {
    // Changes a copy, so the population keeps its original fates for the last comparison of this
    // test.
    if (row.identity.original_row_number == 7) block_row(row, "held for review");
  }
  // Row 7, its continuation row 8, and row 18. A continuation takes a position of its own although
  // it is not a classified row.
  EXPECT_EQ(count_review_positions(rows, ReviewSelector::blocked), 3u);
  const auto page = review_entries_page(rows, ReviewSelector::blocked, source.find_sheet("GL"), 1);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].source_row.number, 8u);
  EXPECT_EQ(page[0].row.original_row_number, 7u);
  EXPECT_EQ(page[0].continuation_count, 1u);
  EXPECT_FALSE(page[0].source_csv_record);
  EXPECT_EQ(page[1].source_row.number, 18u);
  // The positions are 0 to 2, so a page starting at 3 is empty and not an error.
  EXPECT_TRUE(review_entries_page(rows, ReviewSelector::blocked, source.find_sheet("GL"), 3).empty());
  // Without the mapped sheet every position still counts, and pages hold nothing.
  EXPECT_TRUE(review_entries_page(rows, ReviewSelector::blocked, nullptr, 0).empty());
  // No discarded row here has continuations, so positions and discarded rows come to the same
  // number.
  EXPECT_EQ(count_review_positions(rows, ReviewSelector::discarded), p.summary.discarded_total);
}

// A report printed with its page-top block (company line, report title,
// column header) repeated at every page break, also inside an account.
Rows page_broken_report() {
  const std::vector<std::string> company = {"Acme Trading (Pty) Ltd"};
  const std::vector<std::string> title = {"General Ledger for the period 1 March 2024 to 28 February 2025"};
  const std::vector<std::string> header = {"Date", "Reference", "Description", "Debit", "Credit"};
  // The controls hold only if postings on both sides of a page break stay in their account:
  // 1000.00 + 250.00 + 40.00 - 100.00 = 1190.00 for Bank, and 500.00 + 290.00 + 10.00 = 800.00 for
  // Sales. The second break comes after a blank row and pads the company line with spaces, so an
  // exact comparison of the text would miss the repeat.
  return {
      company, title, {}, header,                                       // 1-4
      {"1000 - Bank"},                                                  // 5
      {"", "", "Opening balance", "1000.00"},                           // 6
      {"2024-03-05", "INV1", "Sale to customer", "250.00"},             // 7
      {"2024-03-06", "INV2", "Sale to customer", "40.00"},              // 8
      company, title, header,                                           // 9-11: page break
      {"2024-03-20", "PAY1", "Supplier payment", "", "100.00"},         // 12
      {"", "", "Account total", "290.00", "100.00"},                    // 13
      {"", "", "Closing balance", "1190.00"},                           // 14
      {"4000 - Sales"},                                                 // 15
      {"", "", "Opening balance", "", "500.00"},                        // 16
      {"2024-03-05", "INV1", "Sale to customer", "", "290.00"},         // 17
      {"", "", "", "", "", ""},                                         // 18
      {"  Acme Trading (Pty) Ltd  "}, title, header,                    // 19-21: page break
      {"2024-03-31", "INV3", "Sale to customer", "", "10.00"},          // 22
      {"", "", "Closing balance", "", "800.00"},                        // 23
  };
}

TEST(MappedPopulationSectioned, RepeatedPageTopsInsideAnAccountKeepItsPostings) {
  const OpenedSource source = open_or_throw(text_workbook("GL", page_broken_report()), "gl.xlsx");
  const MappedPopulation p = read_mapped_population(source, sectioned_layout("GL"), {});
  struct Posting {
    std::uint32_t row;
    std::string code;
  };
  // Rows 12 and 22 are the telling ones: they follow a repeated page top and must carry the
  // account opened before it.
  for (const Posting& posting : std::vector<Posting>{{7, "1000"}, {8, "1000"}, {12, "1000"}, {17, "4000"},
                                                     {22, "4000"}}) {
    SCOPED_TRACE(posting.row);
    const ClassifiedRow& row = row_numbered(p, posting.row);
    EXPECT_EQ(row.fate, RowFate::keep);
    EXPECT_EQ(row.account_code, posting.code);
    EXPECT_FALSE(row.account_code_synthesised);
  }
  // Rows 9 to 11 and 19 to 21 are the two repeated page tops, each a company line, a title and a
  // column header.
  for (std::uint32_t furniture : {9u, 10u, 11u, 19u, 20u, 21u}) {
    SCOPED_TRACE(furniture);
    EXPECT_EQ(row_numbered(p, furniture).fate, RowFate::discardPageHeader);
    // This is the kind of code a company line would get if it were taken for an account heading
    // and a code were made from its name.
    EXPECT_NE(row_numbered(p, furniture).account_code, "ACME-TRADING-PTY-LTD");
  }
  EXPECT_EQ(p.summary.transactions, 5u);
  EXPECT_EQ(p.summary.accounts, 2u);
  EXPECT_EQ(p.summary.synthesised_account_codes, 0u);
  // Both accounts agree with their printed balances, which would fail if a posting after a page
  // break had gone elsewhere.
  EXPECT_EQ(p.summary.accounts_reconciled, 2u);
  EXPECT_EQ(p.summary.accounts_diverged, 0u);
  EXPECT_EQ(p.summary.blocked, 0u);
  EXPECT_TRUE(p.synthesised_accounts.empty());
  EXPECT_EQ(p.accounts_without_controls, 0u);
  EXPECT_EQ(row_numbered(p, 13).fate, RowFate::discardAuditTrailTotal);
  EXPECT_EQ(row_numbered(p, 13).control_note, std::string(kAccountTotalMatches));
}

// A heading the user calls page furniture opens no account: the postings
// below it stay in the account they were printed under.
TEST(MappedPopulationSectioned, TheUsersFateForAHeadingComesBeforeTheAccountItWouldOpen) {
  Rows rows = page_broken_report();
  // Index 8 is row 9. With the added words the line no longer matches the page top, and it looks
  // like a heading without a code.
  rows[8] = {"Acme Trading (Pty) Ltd - continued"};  // no longer a repeat of the page top
  const OpenedSource source = open_or_throw(text_workbook("GL", rows), "gl.xlsx");
  // Read first without an override to show the problem: row 9 opens an account of its own, and the
  // payment on row 12 falls into it.
  const MappedPopulation alone = read_mapped_population(source, sectioned_layout("GL"), {});
  ASSERT_EQ(row_numbered(alone, 9).fate, RowFate::discardSectionHeading);
  EXPECT_TRUE(row_numbered(alone, 12).account_code_synthesised);
  // The reading says which account it made up, and for how many postings.
  EXPECT_EQ(alone.summary.synthesised_account_codes, 1u);
  EXPECT_EQ(alone.synthesised_accounts,
            (std::vector<SynthesisedAccount>{{"ACME-TRADING-PTY-LTD", "Acme Trading (Pty) Ltd - continued", 1}}));

  // The override has to be applied during the walk. Changing the fate of row 9 afterwards would
  // leave row 12 in the made-up account.
  const MappedPopulation p =
      read_mapped_population(source, sectioned_layout("GL"), {{9, RowFate::discardPageHeader}});
  EXPECT_EQ(row_numbered(p, 9).fate, RowFate::discardPageHeader);
  // The overridden row itself carries the account it was printed under, not one derived from its
  // own text.
  EXPECT_EQ(row_numbered(p, 9).account_code, "1000");
  EXPECT_EQ(row_numbered(p, 12).account_code, "1000");
  EXPECT_EQ(row_numbered(p, 12).account_name, "Bank");
  EXPECT_EQ(p.summary.accounts, 2u);
  EXPECT_EQ(p.summary.synthesised_account_codes, 0u);
  EXPECT_TRUE(p.synthesised_accounts.empty());
  EXPECT_EQ(p.summary.accounts_reconciled, 2u);
}

// ---- Single amounts with a D/C indicator ----------------------------------------

TEST(MappedPopulationSigned, AmountWithSideIndicatorBecomesASignedPopulation) {
  // One amount column with a D or C beside it, in place of separate debit and credit columns,
  // which sends the reading down the signed road.
  const std::string csv =
      "Date,Account code,Account name,Description,Amount,D/C,Currency\n"
      "2025-03-01,1000,Bank,Deposit,100.50,D,ZAR\n"
      "2025-03-01,4000,Sales,Deposit,100.50,C,ZAR\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  LayoutMapping m = layout(kCsvSheetName, 1, LayoutKind::flat,
                           {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description},
                            {4, R::amountMagnitude}, {5, R::sideIndicator}, {6, R::ignore}});
  m.amount_basis = AmountBasisChoice::zarAsShown;
  const MappedPopulation p = read_mapped_population(source, m, {});
  EXPECT_TRUE(p.still_needed.empty()) << (p.still_needed.empty() ? "" : p.still_needed.front());
  EXPECT_EQ(p.summary.interchange_version, "ledvik-gl-interchange-v4-signed-amount");
  ASSERT_TRUE(p.signed_population);
  EXPECT_EQ(p.signed_population->occurrences.size(), 2u);
  // The signed road gives 100.50 without its trailing zero, whereas amounts from debit and credit
  // columns keep their printed form, such as 5.00. The indicator decides which side is filled.
  EXPECT_EQ(row_numbered(p, 2).debit, "100.5");
  EXPECT_EQ(row_numbered(p, 3).credit, "100.5");
  EXPECT_TRUE(p.summary.balanced);

  // Without the ZAR-as-shown choice the rows are still read, and the choice is asked for.
  m.amount_basis = AmountBasisChoice::lcyAsShown;
  const MappedPopulation lcy = read_mapped_population(source, m, {});
  // Both postings are kept although the basis is refused. The refusal shows in the needs and in
  // the stale mark, not in missing rows.
  EXPECT_EQ(lcy.summary.transactions, 2u);
  EXPECT_EQ(lcy.still_needed.back(),
            "Choose the evidenced single-amount ZAR basis as shown; no currency or side convention is inferred");
  EXPECT_TRUE(lcy.amount_basis_stale);
}

// ---- Several sheets ----------------------------------------------------------------

Rows dated_rows(int first, int count) {
  // Builds one posting per day without a header. With first 1 and count 9 the days are 01 to 09
  // and the amounts 10.00 to 18.00. The caller must keep the last day within the month, since
  // nothing here checks it.
  Rows rows;
  for (int i = 0; i < count; ++i) {
    // Adds a zero below ten, so that the dates keep the two-digit day of their format.
    const std::string day = (first + i < 10 ? "0" : "") + std::to_string(first + i);
    rows.push_back({"2024-03-" + day, "1000", "Bank", "Receipt " + day, "R" + day, std::to_string(10 + i) + ".00", ""});
  }
  return rows;
}

// Creates the sheets in the order given, with text cells throughout.
Bytes workbook_of(const std::vector<std::pair<std::string, Rows>>& sheets) {
  return testing::xlsx_bytes([&](lxw_workbook* workbook) {
    for (const auto& [name, rows] : sheets) {
      lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
      for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
          // Empty strings are left unwritten, so a trailing empty value does not widen the sheet.
          // A row from dated_rows therefore fills six columns, not seven.
          if (!rows[r][c].empty()) {
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), rows[r][c].c_str(), nullptr);
          }
        }
      }
    }
  });
}

// The same columns as the CSV layout, but on a named sheet and with the date order left to the
// layout helper.
LayoutMapping flat_sheet_layout(std::string_view sheet) {
  return layout(sheet, 1, LayoutKind::flat,
                {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description}, {4, R::reference},
                 {5, R::debit}, {6, R::credit}});
}

// Puts the captions on top, which moves the first posting to row 2. The argument is a copy, so the
// caller's rows stay without a header.
Rows headed(Rows rows) {
  rows.insert(rows.begin(), {"Date", "Account code", "Account name", "Description", "Reference", "Debit", "Credit"});
  return rows;
}

// Puts an extra first cell on each row, so that the date and what follows sit one column further
// right than on the headed sheet.
Rows shifted(Rows rows, const std::string& account) {
  for (auto& row : rows) row.insert(row.begin(), account);
  return rows;
}

TEST(MappedPopulationSheets, ContinuationSheetsJoinTheHeadedSheet) {
  // The two sheets hold days 1 to 9 and 11 to 19. The dates must not overlap, because a
  // continuation that repeats dated amounts is refused.
  const OpenedSource source = open_or_throw(
      workbook_of({{"GL", headed(dated_rows(1, 9))}, {"GL cont", shifted(dated_rows(11, 9), "Bank")}}), "gl.xlsx");
  LayoutMapping m = flat_sheet_layout("GL");
  // The 1 matches the extra column that shifted puts in front.
  m.included_sheets = {{"GL cont", 1, true}};
  const MappedPopulation p = read_mapped_population(source, m, {});
  EXPECT_FALSE(p.refusal) << *p.refusal;
  // Nine postings from each sheet; the header is not counted.
  EXPECT_EQ(p.summary.transactions, 18u);
  EXPECT_EQ(p.rows.back().identity.sheet_name, "GL cont");
  // Code 1000 sits in the second column of the continuation sheet. Without the shift the account
  // column would have given Bank here.
  EXPECT_EQ(p.rows.back().account_code, "1000");
}

TEST(MappedPopulationSheets, RefusedContinuationSheets) {
  // The sheets are built for the refusals: Copy has the same days and amounts as GL, and Own has
  // different days but a header of its own.
  const OpenedSource source = open_or_throw(
      workbook_of({{"GL", headed(dated_rows(1, 10))}, {"Copy", dated_rows(1, 10)}, {"Own", headed(dated_rows(11, 3))}}),
      "gl.xlsx");
  struct Case {
    std::vector<IncludedSheet> included;
    std::string refusal;
  };
  // The four cases are a sheet that repeats amounts, the headed sheet chosen again, a name not in
  // the workbook, and a sheet with its own header. Each has its own text, so a refusal given for
  // the wrong cause fails the test.
  const std::vector<Case> cases = {
      {{{"Copy", 0, false}},
       "The selected continuation population on Copy repeats dated amounts already on GL. Competing representations "
       "require source review before confirmation or publication; no duplicate occurrence is silently removed."},
      {{{"GL", 0, false}},
       "The selected population repeats sheet GL. Repeated membership cannot grant confirmation or publication; no "
       "physical occurrence is resolved by repeating a sheet choice."},
      {{{"Nowhere", 0, false}},
       "The headerless continuation population names Nowhere, which is not in this workbook. Its missing source "
       "cannot be ignored to grant confirmation or publication."},
      {{{"Own", 0, false}},
       "Sheet Own has its own posting header. Separately headed populations require a supported confirmed "
       "multi-sheet contract; the headerless continuation choice cannot grant confirmation or publication. Review "
       "these sheets separately."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.included.front().sheet_name);
    LayoutMapping m = flat_sheet_layout("GL");
    m.included_sheets = c.included;
    const MappedPopulation p = read_mapped_population(source, m, {});
    EXPECT_EQ(p.refusal, c.refusal);
    // The same text must stand in both places: as the refusal and among the needs.
    EXPECT_TRUE(contains(p.still_needed, c.refusal));
  }
}

TEST(MappedPopulationSheets, AMissingSheetAsksWhichSheetHoldsThePostings) {
  const OpenedSource source =
      open_or_throw(workbook_of({{"GL", headed(dated_rows(1, 10))}, {"Copy", dated_rows(1, 10)}}), "gl.xlsx");
  // No sheet is named Ledger, so the reading ends before the row walk and must answer with a
  // question instead of choosing a sheet.
  const MappedPopulation p = read_mapped_population(source, flat_sheet_layout("Ledger"), {});
  EXPECT_TRUE(p.rows.empty());
  // The early return still supplies a summary with a version, so a caller need not treat this
  // result differently.
  EXPECT_EQ(p.summary.interchange_version, "ledvik-gl-interchange-v1");
  // GL counts seven columns because of its captions, Copy six because its empty credit cells were
  // not written. The ten source rows are the postings of Copy.
  EXPECT_EQ(p.still_needed.back(),
            "These sheets are not one continuous layout, so they are not joined. The headerless sheet repeats dated "
            "amounts already on the headed sheet, so it is not added again. GL has a header on row 1 and 7 columns; "
            "Copy has no header in its first 40 rows, 6 columns and 10 source rows. Choose the sheet that holds the "
            "posting population.");
  const OpenedSource one = open_or_throw(workbook_of({{"GL", headed(dated_rows(1, 3))}}), "gl.xlsx");
  // With a single sheet there is nothing to compare, so the text is the short request.
  EXPECT_EQ(read_mapped_population(one, flat_sheet_layout("Ledger"), {}).still_needed.back(),
            "Choose an existing source sheet");
}

// ---- A large ledger ----------------------------------------------------------------

// A ledger large enough for the large roads (its rows classified in
// quarters, the packet-reader check in quarters): every row comes out in
// source order and each check falls on its own row, at the edges of every
// quarter too.
TEST(MappedPopulationLarge, EachCheckFallsOnItsOwnRowAcrossTheQuarters) {
  // Rows 2 to 40,001 after the header: the quarters begin at rows 10,001, 20,001 and 30,001.
  constexpr std::uint32_t kPostings = 40'000;
  // The failing rows sit on both sides of each quarter boundary, such as 10,000 and 10,001, and on
  // the first and last posting. A check that lost or shifted a row at an edge would show here.
  const std::set<std::uint32_t> totals = {2, 10'000, 10'001, 20'000, 20'001, 30'000, 30'001, kPostings + 1};
  // Placed next to the totals, so that two different block reasons meet at the boundaries and a
  // reason put on a neighbouring row is noticed.
  const std::set<std::uint32_t> both_sides = {3, 10'002, 20'002, 30'002, kPostings};
  std::string csv(kFlatHeader);
  for (std::uint32_t n = 2; n <= kPostings + 1; ++n) {
    const std::string reference = totals.contains(n) ? "Total" : "R" + std::to_string(n);
    // Each posting debits 5.00; the chosen rows also credit 1.00, which no single posting may do.
    csv += "2025-01-01,1000,Bank,Fee," + reference + ",5.00," + (both_sides.contains(n) ? "1.00" : "") + "\n";
  }
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});

  ASSERT_EQ(p.rows.size(), kPostings + 1);
  for (std::uint32_t i = 0; i < p.rows.size(); ++i) {
    const ClassifiedRow& row = p.rows[i];
    const std::uint32_t n = i + 1;
    ASSERT_EQ(row.identity.original_row_number, n);
    if (n == 1) {
      // In a flat ledger the column header comes out as a title row.
      EXPECT_EQ(row.fate, RowFate::discardTitle);
    } else if (totals.contains(n)) {
      EXPECT_EQ(row.fate, RowFate::blocked) << n;
      EXPECT_EQ(row.block_reason, std::string(kPacketReaderReason)) << n;
    } else if (both_sides.contains(n)) {
      EXPECT_EQ(row.fate, RowFate::blocked) << n;
      EXPECT_EQ(row.block_reason, std::string(kBothSidesReason)) << n;
    } else {
      // Stops at the first wrong row, since an offset would otherwise report thousands of
      // failures.
      ASSERT_EQ(row.fate, RowFate::keep) << n;
      ASSERT_EQ(row.reference, "R" + std::to_string(n));
      ASSERT_EQ(row.debit, "5.00");
    }
  }
  EXPECT_EQ(p.summary.blocked, totals.size() + both_sides.size());
  EXPECT_EQ(p.summary.transactions, kPostings - totals.size() - both_sides.size());
  // 40,000 postings less 8 totals and 5 two-sided rows leave 39,987, and 5 times that is
  // 199935.00.
  EXPECT_EQ(p.summary.debit_total, std::to_string(5 * p.summary.transactions) + ".00");
  ASSERT_EQ(p.blocked.size(), totals.size() + both_sides.size());
  // The first and last blocked rows are the first and last postings, so the list is in source
  // order and reaches both ends.
  EXPECT_EQ(p.blocked.front().identity.original_row_number, 2u);
  EXPECT_EQ(p.blocked.back().identity.original_row_number, kPostings + 1);
}

// A flat ledger the user's fate gives a section: the rows after it stand in
// that section on a large sheet as on a small one. The first rows of both
// come out the same, and furniture after the heading carries its account
// wherever it lies.
TEST(MappedPopulationLarge, AHeadingTheUserMakesGivesItsSectionOnALargeSheetToo) {
  // Builds the same ledger up to a chosen length, so that its first 300 rows are identical in the
  // small and the large file. The page lines at 50 and 250 lie on either side of row 100; the one
  // at 15,000 exists in the large file alone.
  auto ledger = [](std::uint32_t last_row) {
    std::string csv(kFlatHeader);
    for (std::uint32_t n = 2; n <= last_row; ++n) {
      if (n == 50 || n == 250 || n == 15'000) {
        csv += "Page " + std::to_string(n) + " of 99,,,,,,\n";
      } else if (n == 100) {
        csv += "2025-01-01,1000,Bank,Fee,Total,5.00,\n";  // a posting the packet reader could not carry
      } else {
        csv += "2025-01-01,4000,Sales,Fee,R" + std::to_string(n) + ",,5.00\n";
      }
    }
    return csv;
  };
  // Row 100 would be blocked for its reference, which leaves its fate open to the user. As a
  // heading it opens the section of account 1000, Bank.
  const std::vector<FateOverride> heading = {{100, RowFate::discardSectionHeading}};
  const OpenedSource small_source = open_or_throw(to_bytes(ledger(300)), "gl.csv");
  const OpenedSource large_source = open_or_throw(to_bytes(ledger(20'001)), "gl.csv");
  const MappedPopulation small = read_mapped_population(small_source, flat_csv_layout(), heading);
  const MappedPopulation large = read_mapped_population(large_source, flat_csv_layout(), heading);

  ASSERT_EQ(small.rows.size(), 300u);
  ASSERT_EQ(large.rows.size(), 20'001u);
  for (std::size_t i = 0; i < small.rows.size(); ++i) {
    ClassifiedRow row = large.rows[i];  // the two files differ in their fingerprint alone
    // The fingerprint and the row id differ between the files, so they are copied across before
    // the rows are compared as a whole.
    row.identity.workbook_fingerprint = small.rows[i].identity.workbook_fingerprint;
    row.identity.normalized_row_id = small.rows[i].identity.normalized_row_id;
    ASSERT_EQ(row, small.rows[i]) << "row " << i + 1;
  }
  // Row 50 comes before the heading, so no account is open yet and its code stays empty.
  EXPECT_EQ(row_numbered(large, 50).fate, RowFate::discardPageHeader);
  EXPECT_EQ(row_numbered(large, 50).account_code, "");
  EXPECT_EQ(row_numbered(large, 100).fate, RowFate::discardSectionHeading);
  // Row 250 follows the heading closely and row 15,000 follows it from a distant part of the
  // sheet; both must carry the account that row 100 opened.
  for (std::uint32_t n : {250u, 15'000u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(row_numbered(large, n).fate, RowFate::discardPageHeader);
    EXPECT_EQ(row_numbered(large, n).account_code, "1000");
    EXPECT_EQ(row_numbered(large, n).account_name, "Bank");
  }
  EXPECT_EQ(row_numbered(large, 20'001).fate, RowFate::keep);
  // The open section does not override a code that a posting prints for itself.
  EXPECT_EQ(row_numbered(large, 20'001).account_code, "4000");
  // Taken off are the header, the three page lines and the row turned into a heading, which leaves
  // 19,996.
  EXPECT_EQ(large.summary.transactions, 20'001u - 1 - 4);
}

// The summary of a large ledger counts every quarter of it: the period's
// ends, the accounts and the discards found in different quarters.
TEST(MappedPopulationLarge, TheSummaryCountsEveryQuarter) {
  constexpr std::uint32_t kLastRow = 20'001;  // quarters of 5,000 rows
  std::string csv(kFlatHeader);
  for (std::uint32_t n = 2; n <= kLastRow; ++n) {
    if (n == 7'000 || n == 18'000) {
      csv += "Page " + std::to_string(n) + " of 99,,,,,,\n";
      continue;
    }
    // The latest date is on row 3 and the earliest on row 19,999, so the period is right only if
    // the first and last quarters are both counted and compared.
    const std::string date = n == 3 ? "2025-12-31" : n == 19'999 ? "2025-01-02" : "2025-06-15";
    const std::string debit = n == 12'000 ? "0.00" : "2.50";
    // Integer division names the accounts: rows up to 4,999 give A0, and rows 20,000 and 20,001
    // give A4. That makes five accounts, one of them with just two rows.
    csv += date + ",A" + std::to_string(n / 5'000) + ",Account,Fee,R" + std::to_string(n) + "," + debit + ",\n";
  }
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  EXPECT_EQ(p.summary.period_from, "2025-01-02");
  EXPECT_EQ(p.summary.period_to, "2025-12-31");
  EXPECT_EQ(p.summary.accounts, 5u);
  // The header and the two page lines are taken off. The zero amount on row 12,000 still counts as
  // a transaction.
  EXPECT_EQ(p.summary.transactions, kLastRow - 3);
  EXPECT_EQ(p.summary.zero_amount_transactions, 1u);
  EXPECT_EQ(p.summary.debit_total, "49992.50");  // 19,997 postings of 2.50
  EXPECT_EQ(p.summary.credit_total, "0");
  const std::map<std::string, std::uint64_t> discarded = {{"PAGE_HEADER", 2}, {"TITLE", 1}};
  EXPECT_EQ(p.summary.discarded, discarded);
  EXPECT_EQ(p.summary.discarded_total, 3u);
}

// A total that would overflow is left as it stood, row by row in source
// order, however the rows are tallied.
TEST(MappedPopulationLarge, SumsThatWouldOverflowAreTakenInRowOrder) {
  constexpr std::uint32_t kLastRow = 20'001;
  const std::string huge = "999999999999.999999999999999";  // the largest plain amount, at the finest scale
  std::string csv(kFlatHeader);
  std::vector<std::string> debits;
  for (std::uint32_t n = 2; n <= kLastRow; ++n) {
    // Each hundredth row is huge, so the running total comes near its limit early and later
    // additions are refused again and again.
    debits.push_back(n % 100 == 0 ? huge : "1.00");
    csv += "2025-01-01,1000,Bank,Fee,R" + std::to_string(n) + "," + debits.back() + ",\n";
  }
  Decimal expected;
  // The reference result: an addition that does not fit is skipped, the total stays as it was, and
  // the next row is tried. Which amounts fit depends on the order, so separate totals per quarter
  // added together could give another answer.
  for (const std::string& debit : debits) {
    if (auto sum = expected.checked_add(*Decimal::parse(debit))) expected = *sum;
  }
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const MappedPopulation p = read_mapped_population(source, flat_csv_layout(), {});
  // A skipped addition affects the total alone; the row stays a kept posting and is counted.
  ASSERT_EQ(p.summary.transactions, kLastRow - 1);
  EXPECT_EQ(p.summary.debit_total, expected.to_text());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

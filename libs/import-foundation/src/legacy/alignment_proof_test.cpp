/*
 * Exercises prove_legacy_alignment on small ledgers held as cells: it proves some sheets in full
 * and checks that others are refused with an exact reason and row. Row builders describe a sheet
 * line by line, sheet() turns the lines into cells, and small edit helpers change one line of a
 * known good ledger so that a case differs from it in a chosen place. Refusal cases also go
 * through prove_raw_biff4_source, which must give the same answer from bytes. Two lower-level
 * parts, the section walk and the number handling, are called directly at the end. Rows count from
 * 1 and columns from 0.
 */
#include "ledvik/import/legacy/alignment_proof.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledvik/import/legacy/biff4_reader.hpp"
#include "legacy/ledger_sheet.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::import {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// ProofRefusal and not in the unnamed one below. With it, a failed comparison prints the refusal
// message instead of raw bytes.
void PrintTo(const ProofRefusal& refusal, std::ostream* os) {
  *os << legacy_refusal_message(refusal);
}

namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing::rows;
using testing::At;
using testing::RowSpec;
using testing::sheet;
using Rows = std::vector<RowSpec>;
// Marks a side or field with no value. In a posting it means that the cell is absent, which the
// proof treats differently from a cell holding 0 or an empty text.
constexpr std::nullopt_t none = std::nullopt;

// The sample ledger: one page, one account, headings one column left of their numbers.
RowSpec sample_opening() { return opening("1000 (Bank)", 100.0); }
// The balances must follow from the opening of 100: 100 + 50 = 150 here, then 150 - 30 = 120 for
// the payment, which is also the closing figure. Changing one amount breaks the lines after it.
RowSpec sample_sale() { return posting("01/03/2024", "INV1", "Sale", 50.0, none, 150); }
RowSpec sample_payment() { return posting("15/03/2024", "PAY1", "Payment", none, 30.0, 120); }
// Resulting rows: 1 page control, 2 header, 3 account type, 4 opening, 5 sale, 6 payment, 7
// closing. The edits and expected refusal rows in the tests below rely on these positions.
Rows sample_rows() {
  return {page_control(1, 1), header(),         account_type("Assets"), sample_opening(),
          sample_sale(),      sample_payment(), closing(120.0)};
}

// Three pages with footers; the last posting carries the balance across page furniture.
Rows three_page_rows() {
  // Page controls land on rows 1, 7 and 11, headers on 2, 8 and 12, and footers on 6, 10 and 15.
  // The single account runs from the opening on row 4 to the closing on row 14, so its section
  // spans both page breaks.
  return {page_control(1, 3),
          header(),
          account_type("Assets"),
          sample_opening(),
          sample_sale(),
          footer(),
          page_control(2, 3),
          header(),
          sample_payment(),
          footer(),
          page_control(3, 3),
          header(),
          posting("20/03/2024", "CHQ7", "Carried", none, none, 120),
          closing(120.0),
          footer()};
}

// Takes the sheet's 1-based row number, so row 5 is element 4. The rows come in by value, which
// leaves the caller's list unchanged and lets calls be nested. A row outside the list makes at()
// throw; row 0 wraps to a huge index and throws too.
Rows replace(Rows rows, std::size_t sheet_row, RowSpec row) {
  rows.at(sheet_row - 1) = std::move(row);
  return rows;
}

// The new line becomes row sheet_row and later lines move down by one: inserting at 6 in the
// sample pushes the payment to 7 and the closing to 8. Valid values run from 1 to size + 1; the
// iterator arithmetic is not checked, unlike at() in replace.
Rows insert(Rows rows, std::size_t sheet_row, RowSpec row) {
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(sheet_row - 1), std::move(row));
  return rows;
}

// n must not exceed the number of rows. Dropping one line from the sample removes the page
// control, so a preamble line can then be inserted as row 1 with the header back on row 2;
// dropping two removes the header as well.
Rows drop_first(Rows rows, std::size_t n) {
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n));
  return rows;
}

// Needs at least one row, because pop_back on an empty vector is undefined.
Rows drop_last(Rows rows) {
  rows.pop_back();
  return rows;
}

// Builds the full proof of one posting, so that a test compares all the fields set here at once.
// Dates are given in ISO form and amounts as the text the proof displays, such as "50" and not
// 50.0.
PostingProof expected_posting(std::uint32_t row, std::string date, std::string reference,
                              std::string description, std::optional<std::string> debit,
                              std::optional<std::string> credit, std::string running) {
  PostingProof p;
  p.row = row;
  p.date = std::move(date);
  p.reference = std::move(reference);
  p.description = std::move(description);
  p.debit = std::move(debit);
  p.credit = std::move(credit);
  p.displayed_running = std::move(running);
  // Derived from the stored sides, since the arguments have been moved from. A posting with
  // neither debit nor credit can only repeat the balance before it, so the flag is true for
  // exactly those postings.
  p.unchanged_running_continuity = !p.debit && !p.credit;
  return p;
}

TEST(LegacyAlignment, ProvesTheSampleLedger) {
  const auto proof = prove_legacy_alignment(testing::sample_ledger_cells());
  ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());

  AlignmentProof expected;
  expected.version = 1;
  expected.day_first = true;
  // Rows are 1-based while the column fields below are 0-based, so header row 2 is the second line
  // but date column 0 is the first column.
  expected.header_rows = {2};
  expected.date_column = 0;
  expected.reference_column = 1;
  expected.description_column = 2;
  // The headings stand over columns 3 to 5 but the numbers lie in 4 to 6. The proof records both,
  // because amounts read under the printed headings would be off by one: the Credit heading stands
  // over the debit figures.
  expected.printed_amount_columns = {3, 4, 5};
  expected.physical_amount_columns = {4, 5, 6};
  expected.furniture_rows = {1, 2, 3};
  BlockProof block;
  block.opening_row = 4;
  block.closing_row = 7;
  block.account_label = "1000 (Bank)";
  block.account_code = "1000";
  block.account_name = "Bank";
  // Plus one means the printed balance equals debits minus credits: 100 + 50 - 30 is printed as
  // 120.
  block.displayed_running_orientation = 1;
  block.postings = {expected_posting(5, "2024-03-01", "INV1", "Sale", "50", none, "150"),
                    expected_posting(6, "2024-03-15", "PAY1", "Payment", none, "30", "120")};
  expected.blocks = {block};
  EXPECT_EQ(*proof, expected);

  // Shows that the row builders give the same proof as the ready-made cells. The refusal cases
  // depend on this, as they edit sample_rows() and expect the edit alone to cause the refusal.
  const auto from_rows = prove_legacy_alignment(sheet(sample_rows()));
  ASSERT_TRUE(from_rows.has_value());
  EXPECT_EQ(*from_rows, expected);
}

TEST(LegacyAlignment, ProvesPagesFootersAndCarriedBalances) {
  const auto proof = prove_legacy_alignment(sheet(three_page_rows()));
  ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());
  EXPECT_EQ(proof->header_rows, (std::vector<std::uint32_t>{2, 8, 12}));
  // Furniture is whatever belongs to the page and not to an account: page controls, headers, the
  // account type line and footers. Rows 4, 5, 9, 13 and 14 are missing from the list because they
  // form the account section.
  EXPECT_EQ(proof->furniture_rows, (std::vector<std::uint32_t>{1, 2, 3, 6, 7, 8, 10, 11, 12, 15}));
  ASSERT_EQ(proof->blocks.size(), 1u);
  const BlockProof& block = proof->blocks[0];
  EXPECT_EQ(block.opening_row, 4u);
  EXPECT_EQ(block.closing_row, 14u);
  ASSERT_EQ(block.postings.size(), 3u);
  // The carried line has no amounts and follows a footer, a page control and a header. Its 120 is
  // accepted because it repeats the balance of the payment on row 9; the furniture between them
  // does not break the continuity.
  EXPECT_EQ(block.postings[2],
            expected_posting(13, "2024-03-20", "CHQ7", "Carried", none, none, "120"));
  EXPECT_TRUE(block.postings[2].unchanged_running_continuity);
}

TEST(LegacyAlignment, ProvesLayoutVariants) {
  // Each check looks only at what its variant is about; that the sheet proves at all is asserted
  // once in the loop.
  struct Case {
    const char* name;
    Rows rows;
    std::function<void(const AlignmentProof&)> check;
  };
  const std::vector<Case> cases = {
      {"gap between Description and Debit",
       {{{0, "Ledger Accounts"}, {6, "Page 1 of 1"}},
        {{0, "Date"},
         {1, "Reference"},
         {2, "Description"},
         {4, "Debit"},
         {5, "Credit"},
         {6, "Balance"}},
        sample_opening(),
        sample_sale(),
        sample_payment(),
        closing(120.0)},
       [](const AlignmentProof& p) {
         // Here the printed and physical columns agree: the headings leave column 3 empty and
         // stand directly over the numbers. A gap is allowed at this place, whereas one inside the
         // first three headings is refused in the tests below.
         EXPECT_EQ(p.printed_amount_columns, (std::array<std::uint32_t, 3>{4, 5, 6}));
         EXPECT_EQ(p.physical_amount_columns, (std::array<std::uint32_t, 3>{4, 5, 6}));
       }},
      {"credit-balance account printed credit-positive",
       {page_control(1, 1), header(), account_type("Liabilities"),
        opening("2000 (Creditors)", none, 500.0),
        posting("15/03/2024", "GRN1", "Purchase", none, 200.0, 700),
        posting("19/03/2024", "PAY2", "Payment", 300.0, none, 400), closing(none, 400.0)},
       [](const AlignmentProof& p) {
         ASSERT_EQ(p.blocks.size(), 1u);
         // Debits minus credits run -500, -700, -400 while the sheet prints 700 and 400, so the
         // signs match only after multiplying by -1. The closing 400 on the credit side is -400 in
         // the same terms.
         EXPECT_EQ(p.blocks[0].displayed_running_orientation, -1);
         EXPECT_EQ(p.blocks[0].account_name, "Creditors");
       }},
      {"decimal sums, not binary ones: 0.1 + 0.2 is 0.3",
       {header(), opening("1000 (Bank)", 0.1), posting("13/03/2024", "A", "a", 0.2, none, 0.3),
        posting("14/03/2024", "B", "b", none, 0.05, 0.25), closing(0.25)},
       [](const AlignmentProof& p) {
         ASSERT_EQ(p.blocks.size(), 1u);
         // Adding the doubles 0.1 and 0.2 gives 0.30000000000000004, which would not equal the
         // printed 0.3. The sheet proves only because the amounts are summed as decimals; the next
         // line is 0.3 - 0.05 = 0.25.
         EXPECT_EQ(p.blocks[0].postings[0].displayed_running, "0.3");
         EXPECT_EQ(p.blocks[0].postings[1].credit, "0.05");
       }},
      {"number references shown as displayed",
       {header(),
        sample_opening(),
        {{0, "01/03/2024"}, {1, 1001.0}, {2, "Sale"}, {4, 50.0}, {6, 150.0}},
        {{0, "15/03/2024"}, {1, 12.5}, {2, "Payment"}, {5, 30.0}, {6, 120.0}},
        closing(120.0)},
       [](const AlignmentProof& p) {
         // References may be numeric cells. They become text without a trailing ".0", so 1001.0
         // reads "1001", while 12.5 keeps its fraction.
         EXPECT_EQ(p.blocks[0].postings[0].reference, "1001");
         EXPECT_EQ(p.blocks[0].postings[1].reference, "12.5");
       }},
      {"preamble, blank lines and two accounts",
       {{{0, "ACME Trading (Pty) Ltd"}},
        {{0, "General ledger for March 2024"}, {3, " "}},
        header(),
        account_type("Assets"),
        sample_opening(),
        sample_sale(),
        sample_payment(),
        closing(120.0),
        blank(),
        opening("1100 (Petty cash)", 5.0),
        posting("16/03/2024", "PC1", "Stamps", none, 1.25, 3.75),
        posting("17/03/2024", "PC2", "Top-up", 10.0, none, 13.75),
        closing(13.75)},
       [](const AlignmentProof& p) {
         // The two text lines above the header, the header, the account type line and the blank
         // line between the accounts are furniture. The second section therefore starts at row 10
         // and needs no account type line of its own.
         EXPECT_EQ(p.furniture_rows, (std::vector<std::uint32_t>{1, 2, 3, 4, 9}));
         ASSERT_EQ(p.blocks.size(), 2u);
         EXPECT_EQ(p.blocks[1].account_code, "1100");
         EXPECT_EQ(p.blocks[1].account_name, "Petty cash");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto proof = prove_legacy_alignment(sheet(c.rows));
    ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());
    // An ASSERT that fails inside a check returns from that lambda only, so the loop carries on
    // with the next variant.
    c.check(*proof);
  }
}

TEST(LegacyAlignment, DecidesTheDateOrderFromEveryDate) {
  struct Case {
    const char* first;
    const char* second;
    std::optional<bool> day_first;  // none: refused with the reason
    const char* reason;
    const char* first_iso;
  };
  // An order holds only if it gives real dates for the whole sheet. 13/02 rules out month first
  // and 02/13 rules out day first, so together they leave no order. 01/02 twice fits both orders
  // with different results and is refused, while 05/05 reads the same either way and reports day
  // first. 13/13 is a date in neither order, and 1/2 lacks two-digit parts, so such lines do not
  // count as dated at all.
  const std::vector<Case> cases = {
      {"01/02/2020", "13/02/2020", true, "", "2020-02-01"},
      {"02/13/2020", "01/02/2020", false, "", "2020-02-13"},
      {"05/05/2020", "05/05/2020", true, "", "2020-05-05"},
      {"29/02/2024", "01/03/2024", true, "", "2024-02-29"},
      {"01/02/2020", "01/02/2020", none, "ambiguous date order", ""},
      {"13/02/2020", "02/13/2020", none, "ambiguous date order", ""},
      {"13/13/2020", "13/13/2020", none, "no dated details", ""},
      {"1/2/2020", "1/3/2020", none, "no dated details", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    const auto proof = prove_legacy_alignment(
        sheet({header(), sample_opening(), posting(c.first, "A", "a", 10.0, none, 110),
               posting(c.second, "B", "b", none, 10.0, 100), closing(100.0)}));
    // Tests whether a value is present, not whether it is true: the month-first case holds false
    // and must still take this branch.
    if (c.day_first) {
      ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());
      EXPECT_EQ(proof->day_first, *c.day_first);
      EXPECT_EQ(proof->blocks[0].postings[0].date, c.first_iso);
    } else {
      ASSERT_FALSE(proof.has_value());
      // Row 0 says that the refusal concerns the sheet as a whole, since no single date is to
      // blame.
      EXPECT_EQ(proof.error(), (ProofRefusal{c.reason, 0}));
    }
  }
}

// Every refusal the proof can reach from a sheet, with the row it names. Each
// sheet is also written as a worksheet file and proved from its bytes.
TEST(LegacyAlignment, RefusesWithTheReasonAndRow) {
  // Same headings in the same order, one column further right. It is a valid header by itself, so
  // inserting it reaches the check that repeated headers use the same columns.
  const RowSpec shifted_header = {{1, "Date"},  {2, "Reference"}, {3, "Description"},
                                  {4, "Debit"}, {5, "Credit"},    {6, "Balance"}};
  // Base for the cases about footers and page order, which need more than one page. The one-page
  // sample has no footer.
  const Rows pages = three_page_rows();
  // Two accounts whose debits together pass the decimal range.
  const Rows huge = {header(),
                     opening("1000 (Bank)", none, 5e28),
                     posting("13/03/2024", "A", "a", 5e28, none, 0),
                     posting("14/03/2024", "B", "b", none, 1e28, -1e28),
                     closing(none, 1e28),
                     opening("2000 (Cash)", none, 5e28),
                     posting("15/03/2024", "C", "c", 5e28, none, 0),
                     posting("16/03/2024", "D", "d", none, 1e28, -1e28),
                     closing(none, 1e28)};
  struct Case {
    const char* name;
    Rows rows;
    const char* reason;
    // Row in the sheet after the edits, or 0 when the reason belongs to no single row, such as a
    // page count that is never reached.
    std::uint32_t row;
  };
  // A case must pass the earlier checks to reach its own, so some edits come in pairs. The balance
  // a cent out also changes the closing to 120.01; otherwise the two would disagree with each
  // other as well. Some refusals name another row than the edited one: a missing footer on row 6
  // is reported at the page control on row 7, and a failed running balance at the closing line. In
  // the unused debit case, a credit of -50 still gives 150, yet the sheet is refused because the
  // debit column stays empty.
  const std::vector<Case> cases = {
      // The printed header.
      {"title with Date and Reference above the header",
       insert(sample_rows(), 1, {{0, "Date"}, {1, "Reference"}, {2, "Ledger"}}), "conflicting ordered header", 1},
      {"header holding a number", replace(sample_rows(), 2, with(header(), {6, 1.0})),
       "conflicting ordered header", 2},
      {"header out of order",
       replace(sample_rows(), 2,
               {{0, "Date"}, {1, "Reference"}, {2, "Description"}, {3, "Credit"}, {4, "Debit"}, {5, "Balance"}}),
       "conflicting ordered header", 2},
      {"gap inside the first three headings",
       replace(sample_rows(), 2,
               {{0, "Date"}, {1, "Reference"}, {3, "Description"}, {4, "Debit"}, {5, "Credit"}, {6, "Balance"}}),
       "noncontiguous header group", 2},
      {"repeated header in other columns", insert(sample_rows(), 6, shifted_header), "repeated headers disagree", 6},
      {"no header", drop_first(sample_rows(), 2), "no ordered header", 0},
      // Dates and the amount group.
      {"no slash dates",
       replace(replace(sample_rows(), 5, posting("1/3/2024", "INV1", "Sale", 50.0, none, 150)), 6,
               posting("15/3/2024", "PAY1", "Payment", none, 30.0, 120)),
       "no dated details", 0},
      {"stray text beside the amounts", replace(sample_rows(), 5, with(sample_sale(), {7, "x"})),
       "no unique structural amount group", 0},
      {"two amount-shaped triples", replace(sample_rows(), 5, with(with(sample_sale(), {8, 50.0}), {10, 150.0})),
       "no unique structural amount group", 0},
      {"no room for a group", {header(), {{0, "13/03/2024"}, {1, "A"}, {2, "a"}, {3, 1.0}}},
       "no unique structural amount group", 0},
      {"debit column never used",
       replace(sample_rows(), 5, posting("01/03/2024", "INV1", "Sale", none, -50.0, 150)),
       "no unique structural amount group", 0},
      // Page controls and footers.
      {"page control with other text", replace(sample_rows(), 1, with(page_control(1, 1), {2, "x"})),
       "unproved page control", 1},
      {"page control without its title", replace(sample_rows(), 1, {{5, "Page 1 of 1"}}), "unproved page control", 1},
      {"page control not above a header", insert(sample_rows(), 2, {{0, "ACME"}}), "unproved page control", 1},
      {"page count not reached", replace(sample_rows(), 1, page_control(1, 2)), "incomplete page sequence", 0},
      {"pages out of order", replace(replace(pages, 7, page_control(3, 3)), 11, page_control(2, 3)),
       "incomplete page sequence", 0},
      {"page footer row missing", replace(pages, 6, gap()), "missing page footer", 7},
      {"page footer with a third cell", replace(pages, 6, with(footer(), {4, "x"})), "unproved page footer", 6},
      {"page footer with a number", replace(pages, 6, {{0, "Printed by Ledgerline"}, {2, 3.0}}),
       "unproved page footer", 6},
      {"page footer label outside the Date column",
       replace(pages, 6, {{1, "Printed by Ledgerline"}, {2, "03/07/2019 14:05"}}), "unproved footer label", 6},
      {"page footer without a time", replace(pages, 6, footer("03/07/2019")), "conflicting footer", 6},
      {"page footer label changes", replace(pages, 10, {{0, "Printed by someone"}, {2, "03/07/2019 14:05"}}),
       "conflicting footer", 10},
      {"closing footer that does not match is a source row",
       replace(pages, 15, {{0, "Printed by someone"}, {2, "03/07/2019 14:05"}}), "unexplained source row", 15},
      // Preamble and account-type lines.
      {"number in the preamble", insert(drop_first(sample_rows(), 1), 1, {{0, "ACME"}, {3, 2024.0}}),
       "numeric preamble", 1},
      {"decimal text in the preamble", insert(drop_first(sample_rows(), 1), 1, {{0, " -12.5 "}}),
       "numeric preamble", 1},
      {"account type without a name", replace(sample_rows(), 3, {{0, "Account Type :"}}),
       "unproved account type boundary", 3},
      {"account type with a stray cell", replace(sample_rows(), 3, with(account_type("Assets"), {3, "x"})),
       "unproved account type boundary", 3},
      {"account type inside a section", insert(sample_rows(), 6, account_type("Assets")),
       "unproved account type boundary", 6},
      // Opening lines.
      {"second opening before the closing", insert(sample_rows(), 6, opening("2000 (Cash)", 5.0)),
       "overlapping account sections", 6},
      {"opening without a label", replace(sample_rows(), 4, {{3, "Opening Balance"}, {4, 100.0}}),
       "missing account identity", 4},
      {"opening label a number", replace(sample_rows(), 4, {{0, 1000.0}, {3, "Opening Balance"}, {4, 100.0}}),
       "missing account identity", 4},
      {"label without a bracketed name", replace(sample_rows(), 4, opening("Bank", 100.0)),
       "unreadable account identity", 4},
      {"label not closed by a bracket", replace(sample_rows(), 4, opening("1000 (Bank) main", 100.0)),
       "unreadable account identity", 4},
      {"empty account name", replace(sample_rows(), 4, opening("1000 ()", 100.0)),
       "duplicate or empty account identity", 4},
      {"empty account code", replace(sample_rows(), 4, opening(" (Bank)", 100.0)),
       "duplicate or empty account identity", 4},
      {"account code used twice",
       [&] {
         // The second section adds up (120 + 5 = 125) and its name differs, so the repeated code
         // 1000 is the only thing wrong. The refusal names its opening line, row 8, the first one
         // after the sample's seven.
         Rows rows = sample_rows();
         rows.push_back(opening("1000 (Bank again)", 120.0));
         rows.push_back(posting("20/03/2024", "X", "x", 5.0, none, 125));
         rows.push_back(closing(125.0));
         return rows;
       }(),
       "duplicate or empty account identity", 8},
      {"opening debit as text", replace(sample_rows(), 4, {{0, "1000 (Bank)"}, {3, "Opening Balance"}, {4, "12.5"}}),
       "unreadable debit", 4},
      {"opening debit an empty text",
       replace(sample_rows(), 4, {{0, "1000 (Bank)"}, {3, "Opening Balance"}, {4, ""}, {5, 1.0}}),
       "unreadable debit", 4},
      {"opening credit an empty text", replace(sample_rows(), 4, with(sample_opening(), {5, ""})),
       "unreadable credit", 4},
      {"opening without an amount", replace(sample_rows(), 4, opening("1000 (Bank)", none)),
       "boundary has no explicit side", 4},
      {"opening beyond the decimal range", replace(sample_rows(), 4, opening("1000 (Bank)", 5e28, -5e28)),
       "decimal range", 4},
      {"opening with a note", replace(sample_rows(), 4, with(sample_opening(), {2, "note"})),
       "unexplained opening cells", 4},
      // Posting lines.
      {"posting before any opening", Rows{page_control(1, 1), header(), sample_sale(), sample_payment(), closing(120.0)},
       "posting outside explicit account", 3},
      {"posting sides beyond the decimal range together",
       replace(replace(sample_rows(), 5, posting("01/03/2024", "INV1", "Sale", 5e28, 5e28, 100)), 6,
               posting("15/03/2024", "PAY1", "Payment", none, 30.0, 70)),
       "absolute amount decimal range", 5},
      {"posting without a reference", replace(sample_rows(), 5, {{0, "01/03/2024"}, {2, "Sale"}, {4, 50.0}, {6, 150.0}}),
       "missing reference", 5},
      {"posting with an empty reference", replace(sample_rows(), 5, posting("01/03/2024", "", "Sale", 50.0, none, 150)),
       "missing reference", 5},
      {"posting description a number",
       replace(sample_rows(), 5, {{0, "01/03/2024"}, {1, "INV1"}, {2, 7.0}, {4, 50.0}, {6, 150.0}}),
       "missing description", 5},
      {"blank sides straight after the opening",
       insert(sample_rows(), 5, posting("01/03/2024", "BF", "Brought forward", none, none, 100)),
       "blank sides have no preceding posting", 5},
      {"blank sides after a blank line",
       insert(insert(sample_rows(), 6, blank()), 7, posting("02/03/2024", "C", "Carried", none, none, 150)),
       "blank sides have no preceding posting", 7},
      {"blank sides across a row with no cells",
       insert(insert(sample_rows(), 6, gap()), 7, posting("02/03/2024", "C", "Carried", none, none, 150)),
       "blank-side continuity crosses an unexplained physical gap", 7},
      // Closing lines and whole sections.
      {"closing before any opening", insert(sample_rows(), 4, closing(0.0)), "closing without opening", 4},
      {"closing with the account label", replace(sample_rows(), 7, with(closing(120.0), {0, "1000 (Bank)"})),
       "unexplained closing cells", 7},
      {"closing amount as text", replace(sample_rows(), 7, {{3, "Closing Balance"}, {5, "120"}}), "unreadable credit", 7},
      {"every balance zero",
       {header(), opening("1000 (Bank)", 0.0), posting("13/03/2024", "A", "a", 0.0, 0.0, 0), closing(0.0)},
       "running orientation is absent, ambiguous or inconsistent", 4},
      {"running balance a cent out",
       replace(replace(sample_rows(), 6, posting("15/03/2024", "PAY1", "Payment", none, 30.0, 120.01)), 7,
               closing(120.01)),
       "running orientation is absent, ambiguous or inconsistent", 7},
      {"movement beyond the decimal range",
       {header(), opening("1000 (Bank)", none, 5e28), posting("13/03/2024", "A", "a", 5e28, none, 0),
        posting("14/03/2024", "B", "b", 5e28, none, 5e28), posting("15/03/2024", "C", "c", none, 1e28, 4e28),
        closing(4e28)},
       "decimal range", 6},
      {"undated line", insert(sample_rows(), 7, {{0, "1/4/2024"}, {1, "X"}, {2, "x"}, {5, 1.0}, {6, 119.0}}),
       "unexplained source row", 7},
      {"last section never closed", drop_last(sample_rows()),
       "incomplete account section", 0},
      {"debits of all accounts beyond the decimal range", huge, "complete population decimal range", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LiteralCell> cells = sheet(c.rows);
    const auto proof = prove_legacy_alignment(cells);
    ASSERT_FALSE(proof.has_value());
    EXPECT_EQ(proof.error(), (ProofRefusal{c.reason, c.row}));
    // The message carries the row even when it is 0, so refusals about the whole sheet read "at
    // row 0".
    EXPECT_EQ(legacy_refusal_message(proof.error()),
              "Legacy source proof refused at row " + std::to_string(c.row) + ": " + c.reason);
    // The same cells must be refused alike after being written out and read back. This also covers
    // fine distinctions surviving the file format, such as an empty text cell, which is an
    // unreadable amount, against a cell that is absent.
    const auto from_bytes = prove_raw_biff4_source(testing::biff4_sheet(cells));
    ASSERT_FALSE(from_bytes.has_value());
    EXPECT_EQ(from_bytes.error(), proof.error());
  }
}

// The section walk's own checks on amounts, which a sheet that passed the
// layout phase always satisfies; run here on a layout given by hand.
TEST(LegacyAlignment, SectionWalkRefusesUnreadablePostingAmounts) {
  // Each posting row goes on row 3, between the opening and the closing, and spoils one amount
  // cell; the other fields are valid so that the walk gets as far as the amounts.
  struct Case {
    const char* name;
    RowSpec posting_row;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"debit as text",
       {{0, "01/03/2024"}, {1, "A"}, {2, "a"}, {4, "50"}, {6, 150.0}},
       "unreadable debit"},
      {"credit as text",
       {{0, "01/03/2024"}, {1, "A"}, {2, "a"}, {5, ""}, {6, 150.0}},
       "unreadable credit"},
      {"running balance as text",
       {{0, "01/03/2024"}, {1, "A"}, {2, "a"}, {4, 50.0}, {6, "150"}},
       "unreadable running balance"},
      {"no running balance",
       {{0, "01/03/2024"}, {1, "A"}, {2, "a"}, {4, 50.0}},
       "missing running balance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LiteralCell> cells =
        sheet({header(), sample_opening(), c.posting_row, closing(150.0)});
    const legacy_sheet::LedgerSheet view(cells);
    legacy_sheet::Layout layout;
    // Columns of the six headings in printed order, Date to Balance, as they lie in the row that
    // header() builds.
    layout.header.at = {0, 1, 2, 3, 4, 5};
    layout.header_rows = {1};
    // First physical amount column, so the walk reads the debit from column 4, the credit from 5
    // and the running balance from 6. It has to match the cells in the cases above, not the
    // printed Debit heading in column 3.
    layout.group_start = 4;
    layout.furniture = {1};
    const auto blocks = legacy_sheet::prove_sections(view, layout);
    ASSERT_FALSE(blocks.has_value());
    EXPECT_EQ(blocks.error(), (ProofRefusal{c.reason, 3}));
  }
}

TEST(LegacyAlignment, LaterCellAtOnePositionStands) {
  auto cells = testing::sample_ledger_cells();
  // Put in front of the sample cells, so it comes before the INV1 cell for the same row 5 and
  // column 1. The order in the vector decides which one counts; appending "OLD" instead would make
  // it the later cell.
  cells.insert(cells.begin(), testing::text_cell(5, 1, "OLD"));
  const auto proof = prove_legacy_alignment(cells);
  ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());
  EXPECT_EQ(proof->blocks[0].postings[0].reference, "INV1");
}

TEST(LegacyAlignment, DisplaysNumbersAsShortestPlainDecimals) {
  struct Case {
    double value;
    std::string text;
  };
  // The text uses the fewest digits that still identify the double, so 0.1 stays "0.1" but
  // 0.30000000000000004 needs all its digits. Exponents are written out as zeros: the largest
  // double becomes 17 digits and 292 zeros, 309 in all. Negative zero keeps its sign.
  const std::vector<Case> cases = {
      {1250.5, "1250.5"},
      {7, "7"},
      {0.1, "0.1"},
      {-30, "-30"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {-0.0, "-0"},
      {123456789.125, "123456789.125"},
      {0.30000000000000004, "0.30000000000000004"},
      {5e28, "50000000000000000000000000000"},
      {-1.5e-5, "-0.000015"},
      {0.0, "0"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(displayed_number_text(c.value), c.text);
  }
  // Too many places for an exact decimal, and too large: unreadable, never rounded.
  for (double v : {1e-29, 1e29}) {
    SCOPED_TRACE(v);
    // Display and amounts have different limits: 1e21 and even the largest double can be shown as
    // text, but an amount must fit the decimal type. 5e28 is accepted as an amount in the tests
    // above, while 1e29 is not, and 1e-29 would need 29 decimal places.
    const LiteralCell cell = testing::number_cell(1, 0, v);
    EXPECT_EQ(legacy_sheet::classify_amount_cell(&cell).kind, legacy_sheet::AmountKind::Unreadable);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

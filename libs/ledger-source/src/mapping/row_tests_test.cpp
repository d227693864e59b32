/*
 * Exercises the row tests on small in-memory sheets, mostly with tables in which each case changes
 * one detail of a row that would otherwise pass. Fixture rows are read by index while mappings and
 * identities use row numbers, so sheet.row(1) is row 2 unless a sheet sets another first number. A
 * cell written "=formula|text" becomes a formula with the text after the bar as its cached value.
 */
#include "ledvik/ledger_source/mapping/row_tests.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::sheet_of;
using R = AssignmentRole;

const std::vector<std::string> kHeader = {"Date", "Ref", "Description", "Debit", "Credit"};

// Has no account code or account name column on purpose, so headings have to be recognised from
// the label itself. Tests that need a code column build their own layout.
LayoutMapping sectioned(std::string_view sheet = "GL", std::uint32_t header_row = 1) {
  return layout(sheet, header_row, LayoutKind::sectionedByAccount,
                {{0, R::date}, {1, R::reference}, {2, R::description}, {3, R::debit}, {4, R::credit}});
}

// Builds the smallest block that can pass: header on row 1, heading on row 2, then opening line,
// repeated header and posting on rows 3 to 5. The heading sits at index 1, so the three rows
// needed below it are just there.
TEST(RowTests, LeadingHeadingNeedsItsOpeningLineRepeatedHeaderAndPosting) {
  struct Case {
    std::string name;
    std::string label;
    std::vector<std::string> repeat;
    std::string posting_date;
    bool recognised;
  };
  // Each refused case breaks one condition: the posting's date, one word of the repeated header,
  // or the label.
  const std::vector<Case> table = {
      {"name with a code", "Bank 1000", kHeader, "2024-01-05", true},
      {"posting undated", "Bank 1000", kHeader, "", false},
      {"header differs in one cell", "Bank 1000", {"Date", "Ref", "Details", "Debit", "Credit"}, "2024-01-05", false},
      {"plain name without digits", "Trade debtors", kHeader, "2024-01-05", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const SourceSheet sheet = sheet_of("GL", {
        kHeader,
        {c.label, "", "", "", ""},
        {"Opening balance", "", "", "100.00", ""},
        c.repeat,
        {c.posting_date, "R1", "Deposit", "50.00", ""},
    });
    auto heading = recognise_leading_heading(sheet, sheet.row(1), sectioned());
    EXPECT_EQ(heading.has_value(), c.recognised);
    if (heading) {
      EXPECT_EQ(heading->name, "Bank 1000");
      EXPECT_EQ(heading->code, synthesise_account_code("Bank 1000"));
      EXPECT_TRUE(heading->synthesised);
    }
  }
}

// Both sheets are too short for a full leading-heading block, so the outcome depends on the code
// cell of the first dated row.
TEST(RowTests, CompactHeadingAndUncodedPostings) {
  LayoutMapping mapping = layout("GL", 1, LayoutKind::sectionedByAccount,
                                 {{0, R::date}, {1, R::accountCode}, {2, R::description}, {3, R::debit}, {4, R::credit}});
  // The opening balance line has no date but is stepped over as a caption, which lets the search
  // reach 4000-001 on row 4.
  const SourceSheet coded = sheet_of("GL", {{"Date", "Code", "Description", "Debit", "Credit"},
                                            {"4000 Sales", "", "", "", ""},
                                            {"", "", "Opening balance", "", ""},
                                            {"2024-01-05", "4000-001", "Invoice", "10", ""}});
  EXPECT_TRUE(is_compact_account_heading(coded, coded.row(1), mapping));
  EXPECT_EQ(first_dated_account_code(coded, 2, mapping), "4000-001");
  EXPECT_FALSE(heads_uncoded_postings(coded, coded.row(1), mapping));

  // Leaving the code cell blank swaps the two answers for the same label.
  const SourceSheet uncoded = sheet_of("GL", {{"Date", "Code", "Description", "Debit", "Credit"},
                                              {"4000 Sales", "", "", "", ""},
                                              {"2024-01-05", "", "Invoice", "10", ""}});
  EXPECT_FALSE(is_compact_account_heading(uncoded, uncoded.row(1), mapping));
  EXPECT_TRUE(heads_uncoded_postings(uncoded, uncoded.row(1), mapping));
}

TEST(RowTests, SectionHeadings) {
  LayoutMapping mapping = sectioned();
  struct Case {
    std::vector<std::string> row;
    std::optional<SectionHeading> expected;
  };
  // The first three rows contain a real code and must not be marked as synthesised. 31/01/2024 can
  // only be read with the day first, which is why the code tries both orders. In the last row the
  // formula is the reason for refusal, as its cached text is an ordinary name.
  const std::vector<Case> table = {
      {{"1000 - Bank", "", "", "", ""}, SectionHeading{"1000", "Bank", false}},
      {{"1000: Bank", "", "", "", ""}, SectionHeading{"1000", "Bank", false}},
      {{"4000 Sales Revenue", "", "", "", ""}, SectionHeading{"4000", "Sales Revenue", false}},
      {{"Bank charges", "", "", "", ""}, SectionHeading{synthesise_account_code("Bank charges"), "Bank charges", true}},
      {{"Bank charges", "", "", "12.00", ""}, std::nullopt},
      {{"Total", "", "", "", ""}, std::nullopt},
      {{"For the period ended 2024-02-29", "", "", "", ""}, std::nullopt},
      {{"31/01/2024", "", "", "", ""}, std::nullopt},
      {{"=A1|Bank", "", "", "", ""}, std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.row[0]);
    // No posting follows the heading, so a label that merely has the form of a code could not be
    // confirmed. "4000 Sales Revenue" therefore has to succeed by splitting into code and name.
    const SourceSheet sheet = sheet_of("GL", {kHeader, c.row});
    EXPECT_EQ(recognise_section_heading(sheet.row(1), mapping, sheet), c.expected);
  }
}

// The label is on row 3, two above the header on row 5, with the report title on row 1. Row 2 must
// exist but may be blank.
TEST(RowTests, PreHeaderHeading) {
  struct Case {
    std::string label;
    std::string above;
    bool expected;
  };
  // The second label fails on its last word and the third on its first word once the colon is
  // removed. The last case keeps the accepted label and changes only the row above it.
  const std::vector<Case> table = {
      {"Trade debtors", "", true},
      {"Acme Trading Ltd", "", false},
      {"Company: Acme", "", false},
      {"Trade debtors", "printed 2024-03-01", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.label + " / " + c.above);
    const SourceSheet sheet = sheet_of("GL", {{"General Ledger", "", "", "", ""},
                                              {c.above, "", "", "", ""},
                                              {c.label, "", "", "", ""},
                                              {"", "", "", "", ""},
                                              kHeader});
    EXPECT_EQ(is_pre_header_heading(sheet, sheet.row(2), sectioned("GL", 5).columns), c.expected);
  }
}

TEST(RowTests, LabelledTotalRow) {
  LayoutMapping mapping = sectioned();
  const std::string_view captions[] = {"Account total"};
  struct Case {
    std::string name;
    std::vector<std::string> row;
    bool expected;
  };
  // The formula's cached value, 1250.00, would be a fine amount, so the formula alone causes the
  // refusal. The stray x stands before the caption and is turned away for matching no caption.
  const std::vector<Case> table = {
      {"label and a debit", {"", "", "Account total", "1250.00", ""}, true},
      {"a formula in a cell", {"", "", "Account total", "=SUM(D2:D3)|1250.00", ""}, false},
      {"a second label", {"", "x", "Account total", "1250.00", ""}, false},
      {"no amount", {"", "", "Account total", "", ""}, false},
      {"another caption", {"", "", "Grand total", "1250.00", ""}, false},
      {"a dated row", {"2024-01-01", "", "Account total", "1250.00", ""}, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const SourceSheet sheet = sheet_of("GL", {kHeader, c.row});
    EXPECT_EQ(is_labelled_total_row(sheet.row(1), mapping, captions), c.expected);
  }
}

TEST(RowTests, FindsTheHeadingThatOpensASection) {
  // The rows share sheet, code and name, so fate and order decide the search until a case changes
  // one of them.
  auto row = [](RowFate fate, std::uint32_t number) {
    return new_classified_row(make_source_identity("f", "GL", number), fate, "1000", "Bank", false);
  };
  std::vector<ClassifiedRow> before = {row(RowFate::discardSectionHeading, 2), row(RowFate::keep, 3),
                                       row(RowFate::keep, 4)};
  const ClassifiedRow total = row(RowFate::discardAuditTrailTotal, 5);
  auto found = find_section_heading(before, total);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->index, 0u);
  EXPECT_TRUE(found->posting_between);
  // The expected value is the heading's row number, 2, whereas the index found above is 0.
  EXPECT_EQ(section_heading_row(before, total), 2u);

  // Placed between the two postings: walking back, the search passes one kept row, meets the
  // closing balance and stops before the heading. The repeated number 4 has no effect, as the
  // search does not compare row numbers.
  before.insert(before.begin() + 2, row(RowFate::discardClosingBalance, 4));
  EXPECT_FALSE(find_section_heading(before, total));

  // The code still matches, so this shows that a different name alone separates two sections.
  std::vector<ClassifiedRow> other_account = {row(RowFate::discardSectionHeading, 2)};
  other_account[0].account_name = "Cash";
  EXPECT_FALSE(find_section_heading(other_account, total));
}

TEST(RowTests, ControlRowAmounts) {
  const std::vector<ColumnAssignment> columns = sectioned().columns;
  struct Case {
    std::string name;
    std::vector<std::string> row;
    std::string debit, credit;
    std::optional<std::string> formula;
  };
  // The formula cases expect normalised amounts and the literal case expects its text untouched.
  // In the "n/a" case the credit of 5 is lost as well, because one unreadable side marks both.
  const std::vector<Case> table = {
      {"cached formula normalised", {"", "", "Total", "=SUM(D2:D9)|1,250.0004", ""}, "1250", "", "SUM(D2:D9)"},
      {"two formulas", {"", "", "Total", "=SUM(D2:D9)|5", "=SUM(E2:E9)|6.50"}, "5", "6.50",
       "SUM(D2:D9) | SUM(E2:E9)"},
      {"cache not a two-place amount", {"", "", "Total", "=SUM(D2:D9)|1.2345", ""}, "[unreadable]", "[unreadable]",
       "SUM(D2:D9)"},
      {"n/a without formula", {"", "", "Total", "n/a", "5"}, "[unreadable]", "[unreadable]", std::nullopt},
      {"literal amounts kept", {"", "", "Total", "(1,000.00)", ""}, "(1,000.00)", "", std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const SourceSheet sheet = sheet_of("GL", {kHeader, c.row});
    ClassifiedRow out = read_control_row_amounts(
        sheet.row(1), columns, new_classified_row(make_source_identity("f", "GL", 2), RowFate::discardAuditTrailTotal,
                                                  "", "", false));
    EXPECT_EQ(out.debit, c.debit);
    EXPECT_EQ(out.credit, c.credit);
    EXPECT_EQ(out.control_formula, c.formula);
    // The note has to appear exactly when a formula was recorded.
    EXPECT_EQ(out.control_note.has_value(), c.formula.has_value());
    EXPECT_EQ(out.description, "Total");
  }
}

TEST(RowTests, ControlCellEvidenceOnAShiftedContinuationSheet) {
  OpenedSource source;
  source.sheets.push_back(sheet_of("GL", {{"Date", "", "", "", "", "Debit", "Credit"}}));
  // The single row is numbered 7 and its formula is at index 7, which is column H.
  source.sheets.push_back(sheet_of("Cont", {{"", "", "", "", "", "", "", "=SUM(H1:H6)|90", "", ""}}, 7));
  LayoutMapping mapping = layout("GL", 1, LayoutKind::flat, {{0, R::date}, {5, R::debit}, {6, R::credit}});
  // A shift of 2 moves debit from 5 to 7 and credit from 6 to 8, so the references become H7 and
  // I7.
  mapping.included_sheets.push_back(IncludedSheet{"Cont", 2, false});
  ClassifiedRow row = new_classified_row(make_source_identity("f", "Cont", 7), RowFate::discardAuditTrailTotal, "",
                                         "", false);
  auto evidence = build_control_cell_evidence(source, mapping, row);
  ASSERT_TRUE(evidence);
  EXPECT_EQ(evidence->selected_debit_cell, "H7");
  EXPECT_EQ(evidence->selected_credit_cell, "I7");
  EXPECT_EQ(evidence->scope, kCaptionOnlyScope);
  // Of the ten cells two are kept: H7 for its content and I7, though blank, because it is the
  // selected credit cell.
  ASSERT_EQ(evidence->cells.size(), 2u);
  EXPECT_EQ(evidence->cells[0], (ControlCell{"H7", "90", std::nullopt, "SUM(H1:H6)"}));
  EXPECT_EQ(evidence->cells[1], (ControlCell{"I7", "", std::nullopt, std::nullopt}));

  // A row whose sheet is not in the source yields no evidence.
  row.identity = make_source_identity("f", "Missing", 7);
  EXPECT_FALSE(build_control_cell_evidence(source, mapping, row));
}

TEST(RowTests, SearchesAndSplitCodes) {
  // Rows are numbered 4, 5 and 6. The last one holds a formula with an empty cached value.
  const SourceSheet sheet = sheet_of("GL", {{"a"}, {""}, {"=B1|"}}, 4);
  EXPECT_EQ(find_row_by_number(sheet, 5).index, 1u);
  EXPECT_TRUE(find_row_by_number(sheet, 5).found);
  EXPECT_FALSE(find_row_by_number(sheet, 8).found);
  // A number past the end gives the row count as its index, which callers must not read as a row.
  EXPECT_EQ(find_row_by_number(sheet, 8).index, 3u);
  EXPECT_FALSE(find_row_by_number(SourceSheet{}, 1).found);
  EXPECT_EQ(next_filled_row(sheet, 0, 4), 2u);  // the formula row, past the blank one

  // Given out of order to show the sorting by name; a single name, tried further down, is not a
  // split.
  auto entry = split_code_entry("4000", {{"Sales", 3}, {"Revenue", 1}});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->names[0], (NamedPostings{"Revenue", 1}));
  EXPECT_EQ(entry->names[1], (NamedPostings{"Sales", 3}));
  EXPECT_FALSE(split_code_entry("4000", {{"Sales", 3}}));
  EXPECT_EQ(first_text_label(sheet_of("GL", {{" 12.00 ", "  Bank ", "x"}}).row(0)), "Bank");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

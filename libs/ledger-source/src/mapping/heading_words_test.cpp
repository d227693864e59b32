/*
 * Tests the text rules that the mapping step applies to headings, captions and row labels. Heading
 * tests run one string through several classifiers, caption tests go on to find columns and a
 * header row in a sheet, and row tests read dates, texts and amounts from mapped cells. The last
 * test decides which classified rows are excluded by their description, reference and amounts.
 * Expected values are mostly in tables, with the tested text as the trace.
 */
#include "ledvik/ledger_source/mapping/heading_words.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(HeadingWords, AmountWordsAndQualifiers) {
  struct Case {
    std::string heading;
    std::optional<AmountWord> word;
    std::optional<AmountQualifier> qualifier;
    bool qualified;
  };
  // The three answers are independent. "Debit (thousands)" is qualified although no qualifier can
  // be parsed from it, "Amount USD" is qualified without being an amount word, and "(if avail)"
  // does not qualify a heading at all.
  const std::vector<Case> table = {
      {"Debit", AmountWord::debit, std::nullopt, false},
      {"Debit (if avail)", AmountWord::debit, std::nullopt, false},
      {"Credits.", AmountWord::credit, std::nullopt, false},
      {"Debit ZAR", AmountWord::debit, AmountQualifier{"ZAR", std::nullopt}, true},
      {"Credit Amount (LCY)", AmountWord::credit, AmountQualifier{"LCY", std::nullopt}, true},
      {"Debit (ZAR, units)", AmountWord::debit, AmountQualifier{"ZAR", "units"}, true},
      {"Saldo", AmountWord::cumulative, std::nullopt, false},
      {"Running  balance", AmountWord::cumulative, std::nullopt, false},
      {"Debit (thousands)", AmountWord::debit, std::nullopt, true},
      {"Amount USD", std::nullopt, std::nullopt, true},
      {"Description", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(amount_heading_word(c.heading), c.word);
    EXPECT_EQ(parse_amount_qualifier(c.heading), c.qualifier);
    EXPECT_EQ(is_qualified_amount_heading(c.heading), c.qualified);
  }
}

TEST(HeadingWords, TotalsCurrenciesAndMoneyText) {
  EXPECT_TRUE(is_total_heading("Grand Total"));
  EXPECT_TRUE(is_total_heading("Opening balance b/f"));
  // The plural is not a summary label here, although is_total_like accepts "Totals:" further down.
  // The two tests are not interchangeable.
  EXPECT_FALSE(is_total_heading("Totals"));
  EXPECT_TRUE(is_currency_or_unit_heading(" Source   Currency "));
  EXPECT_FALSE(is_currency_or_unit_heading("Currency code"));
  // The code must depend on the name alone, so that rows with the same name share an account. A
  // blank name still has to give a usable code.
  EXPECT_EQ(synthesise_account_code("Trade debtors"), synthesise_account_code("Trade debtors"));
  EXPECT_FALSE(synthesise_account_code("  ").empty());
  EXPECT_EQ(normalise_money_text(" 12.50 "), "12.50");
  EXPECT_EQ(normalise_money_text("1,250.0004"), "1250");
  // Rounding gives 0.30, and the result is printed without trailing zeros. The text "12.50" above
  // keeps its zero because it is never rounded.
  EXPECT_EQ(normalise_money_text("0.3000000001"), "0.3");
  EXPECT_EQ(normalise_money_text("1.2345"), std::nullopt);
  EXPECT_EQ(normalise_money_text(""), "");
  EXPECT_EQ(normalise_money_text("n/a"), std::nullopt);
}

TEST(CaptionMatching, KeysListsAndHeaderRows) {
  // Full stops and brackets are dropped without leaving a space behind, so "Doc.Date" closes up
  // into one word.
  EXPECT_EQ(normalise_caption("G/L Account No."), "g/l account no");
  EXPECT_EQ(normalise_caption("Debit Amount (LCY)"), "debit amount lcy");
  EXPECT_EQ(normalise_caption("Doc.Date"), "docdate");
  const std::string_view account_no[] = {"g/l account no."};
  // The list entry ends in a full stop that the normalised caption lacks, so the comparison has to
  // overlook it.
  EXPECT_TRUE(caption_matches("G/L Account No.", account_no));
  const std::string_view doc_date[] = {"doc. date"};
  // Closing up "Doc.Date" gives "docdate", while the listed caption has a space between its words,
  // so the two stay different.
  EXPECT_FALSE(caption_matches("Doc.Date", doc_date));
  EXPECT_TRUE(heading_matches("Debit Amount (ZAR)", "debit"));
  EXPECT_FALSE(heading_matches("Debit Amount (ZAR)", "credit"));

  const std::string_view date[] = {"Date"};
  const std::string_view debit[] = {"debit"};
  // Columns 0 and 2 both match because case is ignored. That is ambiguous for unique_column, which
  // gives nothing, while first_matching_column settles for column 0.
  const SourceSheet two_dates = testing::sheet_of("GL", {{"Date", "Debits", "date"}});
  EXPECT_EQ(unique_column(two_dates.row(0), date), std::nullopt);
  EXPECT_EQ(first_matching_column(two_dates.row(0), date), 0u);
  const SourceSheet one_date = testing::sheet_of("GL", {{"Date", "Debits"}});
  EXPECT_EQ(unique_column(one_date.row(0), date), 0u);

  // Fifteen title rows put the headings at index 15, which is out of the search's reach. Removing
  // one row moves them to index 14, the last place where they are still found.
  std::vector<std::vector<std::string>> rows(15, std::vector<std::string>{"title"});
  rows.push_back({"Date", "Debit"});
  EXPECT_EQ(find_header_row(testing::sheet_of("GL", rows), date, debit), std::nullopt);
  rows.erase(rows.begin());
  EXPECT_EQ(find_header_row(testing::sheet_of("GL", rows), date, debit), 14u);
}

TEST(RowLabels, LabelTests) {
  EXPECT_TRUE(label_equals("  Opening Balance: ", "opening balance"));
  // One closing colon is overlooked, but a second one makes the label different.
  EXPECT_FALSE(label_equals("Opening balance::", "opening balance"));
  for (std::string text : {"Account Transactions", "For the period ended 2024-02-29", "Balance sheet as at 28 February",
                           "29/02/2024"}) {
    EXPECT_TRUE(is_title_like(text)) << text;
  }
  // Beginning with the letters of "Account" is not enough to make a title.
  EXPECT_FALSE(is_title_like("Accounts receivable"));
  EXPECT_TRUE(is_total_like("Totals:"));
  EXPECT_TRUE(is_total_like("NET MOVEMENT"));
  // Go by these outcomes and not by the function's name: a code followed by a name passes, and so
  // does an opening balance text, but a plain account name does not.
  EXPECT_TRUE(is_name_like("4000 Sales"));
  EXPECT_FALSE(is_name_like("Trade debtors"));
  EXPECT_TRUE(is_name_like("opening balance adjustment"));
  EXPECT_FALSE(is_name_like("Page 12 of 40"));
}

TEST(RowLabels, RowDatesAndRoleTexts) {
  using R = AssignmentRole;
  const LayoutMapping mapping = testing::layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::reference}});
  // The "#serial:" prefix makes a fixture cell hold a spreadsheet day number. 45351 is 59 days
  // after 45292, which is 1 January 2024, so it falls on 29 February. The third row has one cell
  // only, to test a missing reference column.
  const SourceSheet sheet = testing::sheet_of("GL", {{"#serial:45351", " R1 "}, {"#serial:20000", ""}, {"2024-03-01"}});
  EXPECT_EQ(row_date(sheet.row(0), mapping), "2024-02-29");
  EXPECT_EQ(row_date(sheet.row(1), mapping), std::nullopt);  // 20000 is read as text
  EXPECT_EQ(role_text(sheet.row(0), mapping.columns, R::reference), "R1");
  // A blank cell and, on the next line, a cell past the end of the row both give no text, so
  // callers need not tell them apart.
  EXPECT_EQ(role_text(sheet.row(1), mapping.columns, R::reference), std::nullopt);
  EXPECT_EQ(role_text(sheet.row(2), mapping.columns, R::reference), std::nullopt);
  const LayoutMapping two_dates = testing::layout("GL", 1, LayoutKind::flat, {{0, R::date}, {2, R::date}});
  // Column 0 still holds a readable date, but two columns with the date role leave the choice open
  // and no date is returned.
  EXPECT_EQ(row_date(sheet.row(0), two_dates), std::nullopt);
}

TEST(RowLabels, NonzeroAmounts) {
  struct Case {
    std::string text;
    bool nonzero;
  };
  // Unreadable text counts as not nonzero, the same as an empty cell. Signs, brackets and leading
  // zeros do not hide a zero, and the last case has 27 digits to cover long values.
  const std::vector<Case> table = {
      {"0", false},    {"", false},      {"0.00", false}, {" 0 ", false}, {"-0", false},
      {"(0)", false},  {"n/a", false},   {"12.5", true},  {"-0.01", true}, {"(5)", true},
      {"1,000", true}, {"00", false},   {"0.000", false}, {"1500.50", true}, {"007", true},
      {"0.05", true},  {"999999999999.999999999999999", true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_nonzero_amount(c.text), c.nonzero);
  }
}

TEST(RowLabels, PacketReaderExclusion) {
  // Builds a fresh row that is not excluded, as the check on the unchanged posting confirms, so
  // each exclusion below comes from the fields changed after it.
  auto posting = [] {
    ClassifiedRow row = new_classified_row(make_source_identity("f", "GL", 2), RowFate::keep, "1000", "Bank", false);
    row.date = "2024-01-31";
    row.source_type = "GJ";
    row.description = "Transfer";
    row.debit = "100";
    row.credit = "";
    return row;
  };
  ClassifiedRow total_description = posting();
  total_description.description = "Total";
  EXPECT_TRUE(is_packet_reader_excluded(total_description));
  ClassifiedRow total_reference = posting();
  total_reference.reference = "Total";
  EXPECT_TRUE(is_packet_reader_excluded(total_reference));
  ClassifiedRow balance_reference = posting();
  balance_reference.reference = "Opening balance b/f";
  // A balance label in the reference is not enough while only the debit is filled. Setting the
  // credit to 100 as well, on this same row, turns the answer round.
  EXPECT_FALSE(is_packet_reader_excluded(balance_reference));
  balance_reference.credit = "100";
  EXPECT_TRUE(is_packet_reader_excluded(balance_reference));
  EXPECT_FALSE(is_packet_reader_excluded(posting()));

  // A reference that is one of the report's total words, in any case and
  // with white space about it, excludes the row; one with more words does not
  // by that rule.
  struct Case {
    std::string reference;
    bool excluded;
  };
  // The whole trimmed text must be one of the words: "EndOfReport" matches in its closed-up form
  // but "end of report" does not, and "Totally" shows that a matching beginning is not enough.
  const std::vector<Case> references = {
      {"TOTAL", true},         {" subTotal\t", true},   {"GrandTotal", true},  {"EndOfReport", true},
      {"reportfooter ", true}, {"Totally", false},      {"Report", false},     {"Footer", false},
      {"INV-1000", false},     {"Total of page", false}, {"end of report", false},
  };
  for (const Case& c : references) {
    SCOPED_TRACE(c.reference);
    ClassifiedRow row = posting();
    row.reference = c.reference;
    EXPECT_EQ(is_packet_reader_excluded(row), c.excluded);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

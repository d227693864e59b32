// The journal workbook: buckets by sheet name or by heading row, the header
// row, the journal rows and their grouping, and the exact amounts.
#include "journal_sample/journal_workbook.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal_sample/workbook_fixtures.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::journal_workbook;
using testing::kJournalHeader;
using testing::SheetSpec;
using Rows = std::vector<std::vector<std::string>>;

// bucket: journal ids
std::vector<std::pair<std::string, std::vector<std::string>>> shape(const std::vector<JournalBucket>& buckets) {
  // Keeps the order of buckets and of journals, so comparing two shapes checks both. A bucket
  // without journals stays in as a name with an empty list, which lets a test tell an empty bucket
  // from a missing one.
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const JournalBucket& bucket : buckets) {
    out.emplace_back(bucket.bucket, std::vector<std::string>{});
    // The ids go to the pair added just above, so the pair must be in place before its journals
    // are walked.
    for (const Journal& journal : bucket.journals) out.back().second.push_back(journal.id);
  }
  return out;
}

// One sheet row in the import's column order, where only the cells that the cases vary are
// parameters. A leading "#" makes the fixture write a number cell and "@" a date cell; other text
// stays a text cell. So "#10" tests a stored number and "1,000.00" a text amount.
std::vector<std::string> row(const std::string& date, const std::string& document, const std::string& debit,
                             const std::string& credit = "") {
  return {date, "GJ", document, "1000", "Rent", "ab", debit, credit};
}

// The header takes sheet row 1, so the first line passed in lands in row 2. The refusal texts
// further down that name G2 and H3 depend on this.
Rows journal_rows(const Rows& lines) {
  Rows rows{kJournalHeader};
  rows.insert(rows.end(), lines.begin(), lines.end());
  return rows;
}

using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The heading cases show how a section runs on until the next heading. In the last one "YearEnd"
// opens nothing, although it does as a sheet name, and "Notes" hides the "material" behind it, so
// all three journals stay in yearEnd and count 1 to 3. In the case before it, JV2 opens a new
// section and becomes JV2-1. Sheet2 holds a good listing there, which would show up as a further
// bucket if later sheets were read.
TEST(JournalWorkbook, BucketsComeFromSheetNamesOrHeadingRows) {
  const Rows one = journal_rows({row("2025-02-01", "JV1", "#10", "")});
  const struct {
    const char* name;
    std::vector<SheetSpec> sheets;
    Shape expected;
  } cases[] = {
      {"named sheets, in workbook order; others ignored",
       {{"Material journals", one}, {"Year-End", one}, {"Notes", one}},
       {{"material", {"JV1-1"}}, {"yearEnd", {"JV1-1"}}}},
      {"YearEnd as a sheet name", {{"YearEnd", one}}, {{"yearEnd", {"JV1-1"}}}},
      {"the first word that matches decides", {{"Unusual material", one}}, {{"material", {"JV1-1"}}}},
      {"two sheets of one class, one without journals",
       {{"material a", one}, {"material b", {{"nothing"}}}}, {{"material", {"JV1-1"}}, {"material", {}}}},
      {"heading rows on the first sheet, empty sections kept",
       {{"Sheet1",
         {{"Material"}, kJournalHeader, row("2025-02-01", "JV1", "#10"), {"Year_End journals"}, kJournalHeader,
          {"unusual"}, kJournalHeader, row("2025-02-02", "JV2", "#5")}},
        {"Sheet2", one}},
       {{"material", {"JV1-1"}}, {"yearEnd", {}}, {"unusual", {"JV2-1"}}}},
      {"a heading is judged by the row's first text; YearEnd is no heading",
       {{"Sheet1",
         {{"", "  ", "year-end"}, kJournalHeader, row("2025-02-01", "JV1", "#10"), {"YearEnd"},
          row("2025-02-02", "JV2", "#5"), {"Notes", "material"}, row("2025-02-03", "JV3", "#5")}}},
       {{"yearEnd", {"JV1-1", "JV2-2", "JV3-3"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto buckets = import_journal_workbook(journal_workbook(c.sheets));
    ASSERT_TRUE(buckets) << buckets.error().message;
    // The order counts as well: buckets are expected in the order of their sheets or headings, not
    // in a fixed order of the three names.
    EXPECT_EQ(shape(*buckets), c.expected);
  }
}

// None of the readable workbooks here has a sheet name that classifies, so the import falls back
// to heading rows on the first sheet. On that path at least one journal must turn up: empty
// sections are kept beside a filled one, but a workbook with nothing except empty sections is
// refused.
TEST(JournalWorkbook, WorkbooksWithoutJournalsWhereTheyMustBeAreRefused) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"not a workbook", {'{', '}'}},
      {"a first sheet without headings", journal_workbook({{"Sheet1", journal_rows({row("2025-02-01", "JV1", "#1")})}})},
      {"headings but no header row below them",
       journal_workbook({{"Sheet1", {{"Material"}, row("2025-02-01", "JV1", "#1")}}})},
      {"headings and header rows but no journal", journal_workbook({{"Sheet1", {{"Material"}, kJournalHeader}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto buckets = import_journal_workbook(c.bytes);
    ASSERT_FALSE(buckets);
    EXPECT_EQ(buckets.error().code, "WORKBOOK_READ_FAILED");
    // The message is compared too, because a fault that kept the code but brought its own wording
    // would break the rule of one message for every workbook fault.
    EXPECT_EQ(buckets.error().message, journal_workbook_read_failed().message);
  }
  // A classified sheet without a header row is an empty bucket instead.
  auto empty = import_journal_workbook(journal_workbook({{"Material", {row("2025-02-01", "JV1", "#1")}}}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(shape(*empty), (Shape{{"material", {}}}));
}

// A skipped row takes no number, so after D is dropped for its date, E is the fourth journal and
// reads E-4. Serial 45716 is 28 February 2025 in Excel's default date system, and the .75 only
// adds a time of day. In the grouping case the last line has the date and document number of the
// first two, but a line of another date stands between them, so it starts a third journal, JV1-3.
TEST(JournalWorkbook, TheHeaderRowAndTheJournalRowsUnderIt) {
  const struct {
    const char* name;
    Rows rows;
    Shape expected;
  } cases[] = {
      // (The credit cells are written so that the used area is eight columns wide.)
      {"Posting_Date and Document No. make a header",
       {row("2025-02-01", "JV0", "#1", "#0"), {"Posting_Date", "", "Document No."}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {"JV1-1"}}}},
      // A listing headed "Document Number" is read like one headed "Document No".
      {"Posting_Date and Document Number make a header",
       {{"Posting_Date", "Source", "Document Number"}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {"JV1-1"}}}},
      {"Document Numbers too", {{"Posting Date", "Document_Numbers"}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {"JV1-1"}}}},
      {"Document alone does not", {{"Posting Date", "Document"}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {}}}},
      {"PostingDate does not", {{"PostingDate", "", "Document No"}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {}}}},
      {"both words in one cell", {{"posting date / document no"}, row("2025-02-01", "JV1", "#1", "#0")},
       {{"material", {"JV1-1"}}}},
      {"rows above the header are never lines",
       {row("2025-02-01", "JV0", "#1"), kJournalHeader, row("2025-02-01", "JV1", "#1")}, {{"material", {"JV1-1"}}}},
      {"posting dates: text with a trailing space, a serial number, a date cell; 28/02/2025 skips",
       {kJournalHeader, row("2025-02-28 ", "A", "#1"), row("#45716", "B", "#1"), row("@2025-02-28", "C", "#1"),
        row("28/02/2025", "D", "#1"), row("#45716.75", "E", "#1")},
       {{"material", {"A-1", "B-2", "C-3", "E-4"}}}},
      {"no document number, or both amounts zero or blank, skips",
       {kJournalHeader, row("2025-02-01", "  ", "#1"), row("2025-02-01", "A", "#0", ""), row("2025-02-01", "B", "", ""),
        row("2025-02-01", "C", "0.00", " "), row("2025-02-01", "D", "", "#-3")},
       {{"material", {"D-1"}}}},
      {"one date and document are one journal; numbering restarts per bucket",
       {kJournalHeader, row("2025-02-01", "JV1", "#1"), row("2025-02-01", "JV1", "", "#1"),
        row("2025-02-02", "JV1", "#2"), row("2025-02-01", "JV1", "#3")},
       {{"material", {"JV1-1", "JV1-2", "JV1-3"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sheet name settles the bucket in each case, so only the header and row rules decide the
    // outcome and a missing header gives an empty bucket, not a refusal.
    auto buckets = import_journal_workbook(journal_workbook({{"material", c.rows}}));
    ASSERT_TRUE(buckets) << buckets.error().message;
    EXPECT_EQ(shape(*buckets), c.expected);
  }

  // The table above makes one bucket per workbook and can't show the count starting again, so this
  // needs two sheets. JV1-1 then stands in both buckets: a journal id is unique only within its
  // own bucket.
  auto two = import_journal_workbook(journal_workbook(
      {{"material", journal_rows({row("2025-02-01", "JV1", "#1")})},
       {"unusual", journal_rows({row("2025-02-01", "JV1", "#1"), row("2025-02-02", "JV1", "#1")})}}));
  ASSERT_TRUE(two);
  EXPECT_EQ(shape(*two), (Shape{{"material", {"JV1-1"}}, {"unusual", {"JV1-1", "JV1-2"}}}));

  // Seven columns wide: no cell for the credit, so no line at all.
  Rows narrow{{"Posting Date", "Source", "Document No", "Account", "Description", "User", "Debit"},
              {"2025-02-01", "GJ", "JV1", "1000", "Rent", "ab", "#10"}};
  auto none = import_journal_workbook(journal_workbook({{"material", narrow}}));
  ASSERT_TRUE(none);
  // The header row is still recognised by its words and the sheet by its name, so the short row
  // costs the line but not the bucket.
  EXPECT_EQ(shape(*none), (Shape{{"material", {}}}));
}

// The first journal's lines differ in user and in how their amounts are written, to show which
// values come from the first line and that totals are compared by value, not by text.
TEST(JournalWorkbook, AJournalCarriesItsFirstLineAndExactAmounts) {
  auto buckets = import_journal_workbook(journal_workbook(
      {{"Material", journal_rows({{"2025-02-01", " GJ ", "JV1", " 1000 ", " Rent ", " ab ", "#1234.56", ""},
                                  {"2025-02-01", "GJ", "JV1", "2000", "Rent", "cd", " 1e3 ", "2234.56"},
                                  {"2025-02-03", "GJ", "JV2", "2000", "x", "", "#0.1", "#0.10"}})}}));
  ASSERT_TRUE(buckets) << buckets.error().message;
  ASSERT_EQ(buckets->size(), 1u);
  const Journal& first = buckets->at(0).journals.at(0);
  EXPECT_EQ(first.id, "JV1-1");
  EXPECT_EQ(first.document_no, "JV1");
  EXPECT_EQ(first.posting_date, "2025-02-01");
  // The second line was entered by "cd"; the journal keeps the user of its first line. The padding
  // around " ab " is gone as well.
  EXPECT_EQ(first.user_id, "ab");
  // The import has no source for ticks, a comment or provenance, so they must come out empty and
  // not hold something taken from the sheet.
  EXPECT_TRUE(first.ticks.empty());
  EXPECT_TRUE(first.comment.empty());
  EXPECT_FALSE(first.source_provenance);
  ASSERT_EQ(first.lines.size(), 2u);
  const JournalLine& line = first.lines[0];
  EXPECT_EQ(line.source_code, "GJ");
  EXPECT_EQ(line.account_no, "1000");
  EXPECT_EQ(line.description, "Rent");
  EXPECT_EQ(line.debit.to_text(), "1234.56");  // a fractional number cell, exact and unrounded
  EXPECT_TRUE(line.credit.is_zero());
  EXPECT_FALSE(line.source_provenance);
  // The cell reads " 1e3 ", so a text amount may have spaces around it and an exponent. The
  // normalized text is compared, which leaves open how to_text would write such a value.
  EXPECT_EQ(first.lines[1].debit.to_normalized_text(), "1000");
  EXPECT_EQ(first.lines[1].credit.to_text(), "2234.56");
  // Debits of 1234.56 and 1000 make 2234.56, which equals the second line's credit exactly. The
  // blank credit of the first line counts as zero.
  EXPECT_TRUE(first.balanced);
  const Journal& second = buckets->at(0).journals.at(1);
  EXPECT_EQ(second.id, "JV2-2");
  // 0.1 against 0.10 balances, as the two are the same decimal.
  EXPECT_TRUE(second.balanced);
  EXPECT_EQ(second.lines.at(0).credit.to_text(), "0.1");
}

// Two kinds of refusal meet here. An amount text that is no number names its cell: debit is the
// seventh column and credit the eighth, so the first line's debit is G2 and the second line's
// credit H3. A total beyond the decimal range gets the general workbook refusal, although each of
// its two debits reads well alone. The row without a posting date is dropped before its "1,000.00"
// can refuse anything.
TEST(JournalWorkbook, AnAmountThatIsNoNumberOrASumBeyondTheDecimalRangeRefuses) {
  const struct {
    const char* name;
    Rows lines;
    std::optional<std::size_t> journals;  // none: refused
    std::string words = {};  // the refusal's words, for an amount that is no number
  } cases[] = {
      {"a debit of 1,000.00", {row("2025-02-01", "JV1", "1,000.00")}, std::nullopt,
       "The amount in cell G2 of the sheet \"material\" reads \"1,000.00\", which is not an amount this import takes: "
       "a plain number, without thousands separators or a currency sign (such as 1000.00). Correct that cell and "
       "import the workbook again."},
      {"a credit of R10", {row("2025-02-01", "JV1", "#1"), row("2025-02-01", "JV1", "#1", "R10")}, std::nullopt,
       "The amount in cell H3 of the sheet \"material\" reads \"R10\", which is not an amount this import takes: "
       "a plain number, without thousands separators or a currency sign (such as 1000.00). Correct that cell and "
       "import the workbook again."},
      {"an unbalanced journal imports", {row("2025-02-01", "JV1", "#1", "#2")}, 1},
      {"a row that is no journal row keeps its text", {row("", "JV1", "1,000.00")}, 0},
      {"two debits beyond the decimal range",
       {row("2025-02-01", "JV1", "50000000000000000000000000000"),
        row("2025-02-01", "JV1", "50000000000000000000000000000")},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto buckets = import_journal_workbook(journal_workbook({{"material", journal_rows(c.lines)}}));
    if (!c.journals) {
      ASSERT_FALSE(buckets);
      // Empty words stand for the general refusal, so a new case for an unreadable amount must
      // give its full message or it will be checked against the wrong code.
      EXPECT_EQ(buckets.error().code, c.words.empty() ? "WORKBOOK_READ_FAILED" : "JOURNAL_AMOUNT_UNREAD");
      if (!c.words.empty()) {
        EXPECT_EQ(buckets.error().message, c.words);
      }
      continue;
    }
    ASSERT_TRUE(buckets) << buckets.error().message;
    ASSERT_EQ(buckets->at(0).journals.size(), *c.journals);
    // A case that expects one journal must be an unbalanced one, as here with 1 against 2: the
    // import marks the difference and does not refuse it. A balanced single journal added to the
    // table would fail on this check.
    if (*c.journals == 1) {
      EXPECT_FALSE(buckets->at(0).journals[0].balanced);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review

/*
 * Checks the column recognition functions with small tables of inputs and expected verdicts. JSON
 * text is parsed into a selection and header cells, by default describing a sheet whose signed
 * balance column C is headed on row 4. The recognition tests then change that accepted starting
 * point and compare the verdict with the expected one. Evidence and header cells have to be
 * changed together wherever a test means to isolate another rule, since a text mismatch alone
 * leads to rejection.
 */
#include "opening_balance/source/column_recognition.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

// EXPECT_TRUE records an unreadable text as a failure without stopping the test, so a default
// selection is returned to give the caller a value.
ImportSelection selection_of(const std::string& text) {
  auto selection = records::read_record_text<ImportSelection>(text);
  EXPECT_TRUE(selection.has_value()) << (selection ? "" : selection.error());
  return selection ? *selection : ImportSelection{};
}

std::vector<SourceCell> cells_of(const std::string& text) {
  auto cells = records::read_from_text(cell_list, text);
  EXPECT_TRUE(cells.has_value()) << text;
  return cells ? *cells : std::vector<SourceCell>{};
}

// A client sheet "TB": code, name and a signed balance column C headed on row 4.
const std::string kSelection = R"({
  "measureEvidence": {"version": 1, "measureId": "v1:TB:4:3",
    "sourceFingerprint": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "columns": [3], "role": "closing", "asOf": "2024-02-28", "decision": "sourceHeadings",
    "headings": [{"address": "C4", "text": "Balance at 28 February 2024"}]},
  "role": "clientOpeningComparatives", "provider": "client", "sheetName": "TB",
  "balanceDate": "2024-02-28", "reportDate": null, "headerRow": 4, "firstDataRow": 5,
  "codeColumn": 1, "descriptionColumn": 2, "combinedColumn": null, "signedBalanceColumn": 3,
  "debitColumn": null, "creditColumn": null, "blankAsZero": false, "dashAsZero": false,
  "confirmed": true})";

// The row number is whatever follows the first character of the address, so this works for
// one-letter columns only: "C4" gives 4, while "AA4" would give "A4" and break the JSON. The text
// is inserted unescaped and must hold no quote or backslash. The column number is not derived from
// the letter, so the caller keeps the two in step.
std::string header_cell(const std::string& address, int column, const std::string& text) {
  return R"({"address":")" + address + R"(","rowNumber":)" + address.substr(1) +
         R"(,"columnNumber":)" + std::to_string(column) + R"(,"formatted":")" + text +
         R"(","raw":")" + text + R"(","cellType":"s","hasCachedValue":true})";
}

// Row 4 matches headerRow in kSelection. The balance heading is the last of the three cells, which
// is why later cases reach it as h[2].
std::vector<SourceCell> header(const std::string& balance_heading) {
  return cells_of("[" + header_cell("A4", 1, "Account") + "," + header_cell("B4", 2, "Description") +
                  "," + header_cell("C4", 3, balance_heading) + "]");
}

// Slashed dates are read day first, so "3/1/2024" is 3 January. A date after "year end:" wins
// wherever it stands in the text, so the printing date is passed over in both orders. Impossible
// dates such as 31/02/2024 give no date instead of rolling into the next month, and a bare year or
// a two-digit year gives none even in lenient mode.
TEST(ColumnRecognition, YearEndDates) {
  const struct {
    const char* text;
    bool lenient;
    std::optional<std::string> date;
  } cases[] = {
      {"Balance at 28 February 2024", false, "2024-02-28"},
      {"Balance at 28 February 2024", true, "2024-02-28"},
      {"Balance 28 Feb 2024", false, std::nullopt},
      {"Balance 28 Feb 2024", true, "2024-02-28"},
      {"February 28, 2024", false, "2024-02-28"},
      {"Year end: 31/03/2024, printed 05/04/2024", false, "2024-03-31"},
      {"Printed 05/04/2024; YEAR END: 31/03/2024", false, "2024-03-31"},
      {"3/1/2024", false, "2024-01-03"},
      {"+3/+1/2024", false, "2024-01-03"},
      {"2024-13-01", false, std::nullopt},
      {"31/02/2024", false, std::nullopt},
      {"Closing 2024-02-29;", false, "2024-02-29"},
      {"Balance 2023", true, std::nullopt},
      {"29/02/24", true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_year_end_date(c.text, c.lenient), c.date) << c.text << " lenient " << c.lenient;
  }
}

// Whole words count, split at punctuation: "CR." is a credit, but "Debited" is no side word.
// "Dr/Cr" names both sides and so gives none.
TEST(ColumnRecognition, SideWords) {
  const struct {
    const char* text;
    std::optional<Side> side;
  } cases[] = {{"Debit", Side::Debit},         {"Dr/Cr", std::nullopt},   {"Credits", Side::Credit},
               {"Debit balance", Side::Debit}, {"CR.", Side::Credit},     {"Balance", std::nullopt},
               {"Debited", std::nullopt},      {"Dr 2024", Side::Debit}};
  for (const auto& c : cases) EXPECT_EQ(side_word(c.text), c.side) << c.text;
}

TEST(ColumnRecognition, SelectedColumnHeaders) {
  ImportSelection plain = selection_of(kSelection);
  // Without measure evidence the header cells alone decide.
  plain.measure_evidence.reset();
  const struct {
    const char* heading;
    bool passes;
  } cases[] = {{"Closing 2024-02-28", true},  {"Closing 2024-02-29", false}, {"Movement", false},
               {"Closing YTD", false},        {"Balance 2023", true},        {"Closing 28/02/2024", true},
               {"Closing 29/02/2024", false}, {"Year to date", false},       {"Period credit", false}};
  // A date in the heading must equal the expected one, so 2024-02-29 fails against 2024-02-28.
  // "Balance 2023" still passes because a bare year is not read as a date. "Closing YTD" fails
  // despite its closing word.
  for (const auto& c : cases) {
    EXPECT_EQ(recognise_selected_columns(plain, header(c.heading), "2024-02-28"), c.passes) << c.heading;
  }
  // A prior audited closing must not be reported after its balance date.
  plain.role = "priorAuditedClosing";
  plain.report_date = "2024-03-01";
  EXPECT_FALSE(recognise_selected_columns(plain, header("Closing"), "2024-02-28"));
  // The limit is inclusive: a report dated on the balance date itself is accepted.
  plain.report_date = "2024-02-28";
  EXPECT_TRUE(recognise_selected_columns(plain, header("Closing"), "2024-02-28"));
}

// With Account, Prelim and Rep headings, the month in the Rep heading and the report date are
// checked together against 2024-02-29. "Rep 2/24" names the balance month and passes with a report
// date of 29 February or 5 March, but not with 28 February or none. "Rep 3/24" names another month
// and fails on both dates tried. A bare "Rep" passes on the balance date and fails one day later.
TEST(ColumnRecognition, WorkingTrialBalanceReportColumn) {
  ImportSelection wtb = selection_of(kSelection);
  wtb.measure_evidence.reset();
  wtb.role = "priorAuditedClosing";
  wtb.provider = "caseware";
  const auto cells = [](const std::string& rep) {
    return cells_of("[" + header_cell("A4", 1, "Account") + "," + header_cell("B4", 2, "Prelim") + "," +
                    header_cell("C4", 3, rep) + "]");
  };
  const struct {
    const char* rep;
    std::optional<std::string> report_date;
    bool passes;
  } cases[] = {
      {"Rep 2/24", std::nullopt, false}, {"Rep 2/24", "2024-02-28", false}, {"Rep 2/24", "2024-02-29", true},
      {"Rep 2/24", "2024-03-05", true},  {"Rep 02/2024", "2024-02-29", true}, {"Rep 3/24", "2024-02-29", false},
      {"Rep 3/24", "2024-03-31", false}, {"Rep", "2024-02-29", true},        {"Rep", "2024-03-01", false},
      {"Rep 13/24", "2024-02-29", false}, {"Reported", "2024-02-29", false}};
  for (const auto& c : cases) {
    // One selection serves the whole table, so the date is assigned for every row; an empty
    // optional also clears the date left by the row before.
    wtb.report_date = c.report_date;
    EXPECT_EQ(recognise_selected_columns(wtb, cells(c.rep), "2024-02-29"), c.passes)
        << c.rep << " " << c.report_date.value_or("none");
  }
}

// Evidence must agree with the selection, the expected date and the header cells. The first row
// changes nothing and passes, which shows that a rejection further down comes from that row's own
// change.
TEST(ColumnRecognition, MeasureEvidence) {
  using Change = std::function<void(ImportSelection&, std::vector<SourceCell>&)>;
  // This cell stands on row 2, above the selected column and within the heading rows. Adding it to
  // the header cells without listing it in the evidence makes the recognition fail, so evidence
  // cannot leave out a heading that is there.
  const std::string two_up = header_cell("C2", 3, "Balance at 28 February 2024");
  const std::string three_up = header_cell("C1", 3, "Balance at 28 February 2024");
  const struct {
    const char* name;
    Change change;
    bool passes;
  } cases[] = {
      {"as recognised", [](auto&, auto&) {}, true},
      {"version 2", [](auto& s, auto&) { s.measure_evidence->version = 2; }, false},
      {"version 0", [](auto& s, auto&) { s.measure_evidence->version = 0; }, false},
      {"another id", [](auto& s, auto&) { s.measure_evidence->measure_id = "v1:TB:4:4"; }, false},
      {"another date", [](auto& s, auto&) { s.measure_evidence->as_of = "2024-02-29"; }, false},
      {"short fingerprint", [](auto& s, auto&) { s.measure_evidence->source_fingerprint = "abc"; }, false},
      {"unknown role", [](auto& s, auto&) { s.measure_evidence->role = "budget"; }, false},
      {"heading text differs from its cell",
       [](auto& s, auto&) { s.measure_evidence->headings[0].text = "Balance"; }, false},
      {"undated heading from source headings",
       [](auto& s, auto& h) {
         // Evidence and cell get the same new text, so they still agree; what is missing is a
         // date, which the sourceHeadings decision needs here.
         s.measure_evidence->headings[0].text = "Balance";
         h[2].formatted = "Balance";
       },
       false},
      {"undated heading confirmed by the user",
       [](auto& s, auto& h) {
         s.measure_evidence->headings[0].text = "Balance";
         // The same undated heading is enough once the decision is confirmedPriorClose.
         s.measure_evidence->decision = "confirmedPriorClose";
         h[2].formatted = "Balance";
       },
       true},
      {"forbidden heading word",
       [](auto& s, auto& h) {
         // The date is right and both texts agree, so the word "Prelim" is what rejects this
         // heading.
         s.measure_evidence->headings[0].text = "Prelim 28 February 2024";
         h[2].formatted = "Prelim 28 February 2024";
       },
       false},
      {"heading three rows up",
       [&](auto& s, auto& h) {
         // Row 1 is three rows above header row 4, the farthest distance accepted here. The date
         // now comes from C1 while C4 says only "Closing", and both cells are present to match the
         // evidence.
         s.measure_evidence->headings[0].address = "C1";
         s.measure_evidence->headings.push_back({"C4", "Closing", std::nullopt, std::nullopt});
         h[2].formatted = "Closing";
         h.push_back(cells_of("[" + three_up + "]")[0]);
       },
       true},
      {"heading four rows up",
       [&](auto& s, auto& h) {
         // Header row 5 puts C1 four rows up. The measure id moves to row 5 as well and the cells
         // are cleared, so neither a stale id nor a differing cell text can be the cause of the
         // rejection.
         s.header_row = 5;
         s.measure_evidence->measure_id = "v1:TB:5:3";
         s.measure_evidence->headings[0].address = "C1";
         h.clear();
       },
       false},
      {"merged heading left of the column",
       [&](auto& s, auto& h) {
         // A merged heading is listed at its first cell, B2, and counts for column 3 because B2:D2
         // covers columns 2 to 4. The header cells hold no B2 cell, and the heading is still
         // accepted.
         s.measure_evidence->headings[0] = {"B2", "Balance at 28 February 2024", std::nullopt, "B2:D2"};
         s.measure_evidence->headings.push_back({"C4", "Closing", std::nullopt, std::nullopt});
         h[2].formatted = "Closing";
         (void)two_up;
       },
       true},
      {"merge that misses the column",
       [](auto& s, auto& h) {
         // A2:B2 covers columns 1 and 2 only, so its date says nothing about column 3.
         s.measure_evidence->headings[0] = {"A2", "Balance at 28 February 2024", std::nullopt, "A2:B2"};
         s.measure_evidence->headings.push_back({"C4", "Closing", std::nullopt, std::nullopt});
         h[2].formatted = "Closing";
       },
       false},
      {"raw date held by the cell",
       [](auto& s, auto& h) {
         // The text carries no date, so the raw value supplies it, and the cell's own raw value
         // has to hold the same date.
         s.measure_evidence->headings[0] = {"C4", "Closing", "2024-02-28", std::nullopt};
         h[2].formatted = "Closing";
         h[2].raw = json::Value("2024-02-28");
       },
       true},
      {"raw date the cell does not hold",
       [](auto& s, auto& h) {
         s.measure_evidence->headings[0] = {"C4", "Closing", "2024-02-28", std::nullopt};
         // Only the formatted text changes. The cell's raw value is still "Balance at 28 February
         // 2024", which is not the raw date the evidence claims.
         h[2].formatted = "Closing";
       },
       false},
      {"a debit side with no credit heading",
       [](auto& s, auto& h) {
         // A signed balance column cannot be headed by one side alone, even with the right date.
         s.measure_evidence->headings[0].text = "Debit 28 February 2024";
         h[2].formatted = "Debit 28 February 2024";
       },
       false},
      {"a heading cell left out of the evidence",
       [&](auto&, auto& h) { h.push_back(cells_of("[" + two_up + "]")[0]); }, false},
      {"interval wording from the source headings",
       [](auto& s, auto& h) {
         // Read day first, the interval ends on 28 February 2024, the balance date, yet interval
         // wording is not accepted under the sourceHeadings decision.
         s.measure_evidence->headings[0].text = "Period: 01/03/23 .. 28/02/24";
         h[2].formatted = "Period: 01/03/23 .. 28/02/24";
       },
       false},
      {"interval wording confirmed by the user",
       [](auto& s, auto& h) {
         // The same interval passes when the decision is confirmedPriorClose.
         s.measure_evidence->decision = "confirmedPriorClose";
         s.measure_evidence->headings[0].text = "Period: 01/03/23 .. 28/02/24";
         h[2].formatted = "Period: 01/03/23 .. 28/02/24";
       },
       true},
  };
  for (const auto& c : cases) {
    // Selection and cells are built anew for each row, so no change carries over to the next.
    ImportSelection selection = selection_of(kSelection);
    std::vector<SourceCell> cells = header("Balance at 28 February 2024");
    c.change(selection, cells);
    EXPECT_EQ(recognise_selected_columns(selection, cells, "2024-02-28"), c.passes) << c.name;
  }
}

// At most 32 heading cells describe a measure: here the balance column L
// headed on row 4, and merged headings to its left on the three rows above.
TEST(ColumnRecognition, ThirtyTwoHeadingsAtMost) {
  const auto with_headings = [](std::size_t count) {
    ImportSelection selection = selection_of(kSelection);
    selection.signed_balance_column = 12;
    auto& evidence = *selection.measure_evidence;
    // The id is the version, sheet name, header row and column, so moving the balance to column 12
    // has to change the id and the column list too.
    evidence.measure_id = "v1:TB:4:12";
    evidence.columns = {12};
    evidence.headings = {{"L4", "Balance at 28 February 2024", std::nullopt, std::nullopt}};
    // Eleven columns by three rows offer 33 merged headings, and L4 makes 34, enough to reach the
    // 33 that must fail.
    for (char column = 'A'; column <= 'K' && evidence.headings.size() < count; ++column) {
      for (int row = 1; row <= 3 && evidence.headings.size() < count; ++row) {
        const std::string address = std::string(1, column) + std::to_string(row);
        // Each merge runs on to column L, for example A1:L1, so it covers the selected column 12;
        // a shorter one would be rejected for missing the column and hide the limit under test.
        evidence.headings.push_back({address, "Closing balance", std::nullopt, address + ":L" + std::to_string(row)});
      }
    }
    // Guards the generator: a shorter list than asked for would test the wrong side of the limit.
    EXPECT_EQ(evidence.headings.size(), count);
    const auto cells = cells_of("[" + header_cell("L4", 12, "Balance at 28 February 2024") + "]");
    return recognise_selected_columns(selection, cells, "2024-02-28");
  };
  EXPECT_TRUE(with_headings(2));
  EXPECT_TRUE(with_headings(32));
  EXPECT_FALSE(with_headings(33));
}

TEST(ColumnRecognition, DebitAndCreditColumnsInOrder) {
  ImportSelection selection = selection_of(kSelection);
  // The signed column has to go, or it would count as a selected amount column ahead of debit and
  // credit.
  selection.signed_balance_column.reset();
  selection.debit_column = 5;
  selection.credit_column = 6;
  auto& evidence = *selection.measure_evidence;
  evidence.measure_id = "v1:TB:4:5,6";
  evidence.columns = {5, 6};
  evidence.headings = {{"E4", "Debit 28 February 2024", std::nullopt, std::nullopt},
                       {"F4", "Credit 28 February 2024", std::nullopt, std::nullopt}};
  const auto cells = cells_of("[" + header_cell("E4", 5, "Debit 28 February 2024") + "," +
                              header_cell("F4", 6, "Credit 28 February 2024") + "]");
  EXPECT_TRUE(recognise_selected_columns(selection, cells, "2024-02-28"));
  // The columns must be listed debit first, as selected; the same two numbers in the other order
  // are rejected.
  evidence.columns = {6, 5};
  EXPECT_FALSE(recognise_selected_columns(selection, cells, "2024-02-28"));
  evidence.columns = {5, 6};
  // The order inside the measure id is checked as well: "6,5" fails although the column list is
  // right again.
  evidence.measure_id = "v1:TB:4:6,5";
  EXPECT_FALSE(recognise_selected_columns(selection, cells, "2024-02-28"));
}

TEST(ColumnRecognition, BalanceOverAOneYearPeriod) {
  ImportSelection selection = selection_of(kSelection);
  selection.balance_date = "2024-02-29";
  // A blank policy must be present for the pair to be recognised; the end of this test removes it
  // and expects a rejection.
  selection.recognized_blank_policy = BlankPolicy{};
  auto& evidence = *selection.measure_evidence;
  evidence.as_of = "2024-02-29";
  evidence.headings = {{"C3", "Balance", std::nullopt, std::nullopt},
                       {"C4", "Period: 01/03/23 .. 29/02/24", std::nullopt, std::nullopt}};
  const auto cells = header("Period: 01/03/23 .. 29/02/24");
  // Only the day-first reading spans one year, and it ends on the balance date.
  EXPECT_TRUE(is_balance_period_pair(selection));
  EXPECT_TRUE(recognise_selected_columns(selection, cells, "2024-02-29"));

  // A year ending on 29 February 2024 starts on 1 March 2023, so an end of 28/02/24 is one day
  // short. "23/03/01 .. 24/02/29" spans that same year when read year first. A period from
  // 29/02/24 to 28/02/25 is one day too long. The colon after "Period" is required, the spaces
  // around the dots are not.
  const struct {
    const char* period;
    const char* balance_date;
    bool pair;
  } cases[] = {{"Period: 01/03/23 .. 29/02/24", "2024-02-29", true},
               {"Period: 01/03/23 .. 28/02/24", "2024-02-28", false},
               {"Period: 01/03/23..29/02/24", "2024-02-29", true},
               {"Period: 23/03/01 .. 24/02/29", "2024-02-29", true},
               {"Period: 01/03/23 .. 29/02/24", "2023-02-28", false},
               {"Period: 29/02/24 .. 28/02/25", "2025-02-28", false},
               {"Period 01/03/23 .. 29/02/24", "2024-02-29", false}};
  for (const auto& c : cases) {
    evidence.headings[1].text = c.period;
    selection.balance_date = c.balance_date;
    EXPECT_EQ(is_balance_period_pair(selection), c.pair) << c.period << " " << c.balance_date;
  }
  // The last row left a text without its colon, so text and date are restored first; the missing
  // blank policy is then the only reason to fail.
  evidence.headings[1].text = "Period: 01/03/23 .. 29/02/24";
  selection.balance_date = "2024-02-29";
  selection.recognized_blank_policy.reset();
  EXPECT_FALSE(is_balance_period_pair(selection));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance

/*
 * Pins down validate_measure_selection, measure_dated_at, canonical_date and
 * propose_measure_selection with GoogleTest. The tests build on one valid sheet and one valid
 * selection, made afresh by sheet() and closing_selection(). Each refusal case spoils that valid
 * state just enough to reach the check it is about and compares the exact message, so the order of
 * the checks matters too. The other tests cover accepted roles, dates and proposals.
 */
#include "ledvik/import/measures/measure_selection.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

const std::string kPrint(64, 'a');

// Builds a measure of one column with one heading cell in row 5, the header row that sheet()
// declares. Conflicts, interval and basis are not set, so a test adds just what it is about.
Measure measure(std::string id, std::uint32_t column, std::string role, std::optional<std::string> as_of,
                std::string heading) {
  Measure m;
  m.id = std::move(id);
  m.columns = {column};
  m.representation = "signed";
  m.role = std::move(role);
  m.as_of = std::move(as_of);
  m.headings = {{5, column, std::move(heading), std::nullopt}};
  return m;
}

// A sheet with a closing balance at the year end, a comparative at the prior
// year end and an opening balance, as the measure reading leaves them.
SheetMeasureEvidence sheet() {
  // The year end 2024-02-29 is a leap day, so its prior year end has another day number,
  // 2023-02-28. "py" and "open" share that date but differ in role and column, which lets both
  // selections below use the same prior_date.
  SheetMeasureEvidence e;
  e.sheet_name = "TB";
  e.header_row = 5;
  e.code_column = 1;
  e.name_column = 2;
  e.measures = {measure("cur", 3, "closing", "2024-02-29", "Closing 29/02/2024"),
                measure("py", 4, "comparative", "2023-02-28", "Prior 28/02/2023"),
                measure("open", 5, "opening", "2023-02-28", "Opening 28/02/2023")};
  return e;
}

// Passes validation as it stands. The role is closing although the tests ask for movement, which
// the validator permits.
Selection closing_selection() {
  Selection s;
  s.source_fingerprint = core::Sha256Fingerprint{kPrint};
  s.sheet_name = "TB";
  s.current_measure_id = "cur";
  s.current_role = "closing";
  s.current_date = "2024-02-29";
  s.prior_measure_id = "py";
  s.prior_date = "2023-02-28";
  s.scope_confirmed = true;
  return s;
}

// The start is the day after the opening balance at 2023-02-28, as a derived movement requires.
// "open" takes the place of the comparative, and its column 5 does not overlap column 3.
Selection derived_selection() {
  Selection s = closing_selection();
  s.current_role = "movementFromBalances";
  s.prior_measure_id = "open";
  s.period_start = "2023-03-01";
  return s;
}

TEST(MeasureSelection, AcceptsAndBuildsEvidence) {
  // The sheet and selection are temporaries; the result can be read afterwards because it holds
  // copies.
  auto evidence = validate_measure_selection(sheet(), closing_selection(), kPrint, "movement", "2024-02-29");
  ASSERT_TRUE(evidence) << evidence.error();
  // The version is 1 because sheet() sets no identity layout; with one it would be 2.
  EXPECT_EQ(evidence->version, 1);
  EXPECT_EQ(evidence->selection, closing_selection());
  EXPECT_EQ(evidence->header_row, 5U);
  EXPECT_EQ(evidence->code_column, 1U);
  EXPECT_EQ(evidence->name_column, 2U);
  EXPECT_EQ(evidence->current.id, "cur");
  ASSERT_TRUE(evidence->prior);
  EXPECT_EQ(evidence->prior->id, "py");
  EXPECT_FALSE(evidence->blank_balance_policy);

  auto derived = validate_measure_selection(sheet(), derived_selection(), kPrint, "movement", "2024-02-29");
  EXPECT_TRUE(derived) << derived.error();
}

// change receives the evidence, the selection and the current fingerprint, in that order, and
// edits them in place. message must match the refusal word for word.
struct RefusalCase {
  std::string name;
  std::function<void(SheetMeasureEvidence&, Selection&, std::string&)> change;
  std::string message;
};

TEST(MeasureSelection, RefusesWithItsMessage) {
  const std::vector<RefusalCase> cases = {
      {"combined layout with a name column",
       [](auto& e, auto&, auto&) { e.identity_layout = "combined"; },
       "The account identity layout is unsupported or contradictory."},
      {"workbook saved again", [](auto&, auto&, auto& print) { print = std::string(64, 'b'); },
       "The workbook changed after preview. Choose it again and review the measures."},
      {"empty fingerprint",
       [](auto&, auto& s, auto& print) {
         // Both fingerprints are emptied, so they are equal and only the test for an empty one can
         // refuse them.
         print.clear();
         s.source_fingerprint.hex.clear();
       },
       "The workbook changed after preview. Choose it again and review the measures."},
      {"scope not confirmed", [](auto&, auto& s, auto&) { s.scope_confirmed = false; },
       "Choose the sheet, amount columns and dates before importing. A date or a sheet name does not "
       "establish the entity, book, currency, units or posting basis."},
      {"unknown current role", [](auto&, auto& s, auto&) { s.current_role = "opening"; },
       "This import requires movement amounts. Closing balances cannot be relabelled as ledger movement."},
      {"current date not the reporting date", [](auto&, auto& s, auto&) { s.current_date = "2024-02-28"; },
       "The selected current period must match the engagement reporting date."},
      {"no such current measure", [](auto&, auto& s, auto&) { s.current_measure_id = "zzz"; },
       "Choose a current measure from this source."},
      {"conflicting headings",
       [](auto& e, auto&, auto&) { e.measures[0].conflicts = {"CONFLICTING_PERIODS"}; },
       "The selected source headings conflict. Correct or re-export the report before importing."},
      {"unknown role cannot be a closing balance", [](auto& e, auto&, auto&) { e.measures[0].role = "unknown"; },
       "The selected source role or date contradicts the current measure requested."},
      {"relative prior current", [](auto& e, auto&, auto&) { e.measures[0].relative_prior = true; },
       "The selected source role or date contradicts the current measure requested."},
      {"headings name another year",
       [](auto& e, auto&, auto&) { e.measures[0].headings[0].text = "Closing 2023"; },
       "The selected source role or date contradicts the current measure requested."},
      {"derived movement without start",
       [](auto&, auto& s, auto&) {
         // Starting from the derived selection gets the case past the role and date checks, so the
         // missing start is what fails.
         s = derived_selection();
         s.period_start.reset();
       },
       "The derived movement needs the day after its dated opening balance as the start date."},
      {"movement start after reporting date",
       [](auto& e, auto& s, auto&) {
         // The measure becomes an undated movement so that it fits the role; only then is the
         // start checked, and 2024-03-01 lies after 2024-02-29.
         e.measures[0].role = "movement";
         e.measures[0].as_of.reset();
         e.measures[0].headings[0].text = "Movement";
         s.current_role = "movement";
         s.period_start = "2024-03-01";
       },
       "Confirm the exact start date of the ledger movement period."},
      {"movement start not canonical",
       [](auto& e, auto& s, auto&) {
         e.measures[0].role = "movement";
         e.measures[0].as_of.reset();
         e.measures[0].headings[0].text = "Movement";
         s.current_role = "movement";
         s.period_start = "2023-3-1";
       },
       "Confirm the exact start date of the ledger movement period."},
      {"movement interval differs",
       [](auto& e, auto& s, auto&) {
         e.measures[0].role = "movement";
         e.measures[0].as_of.reset();
         // The interval ends on the reporting date but starts on 2023-04-01, a month after the
         // confirmed 2023-03-01. The heading names the same interval, so the heading check passes
         // first.
         e.measures[0].interval = std::array<std::string, 2>{"2023-04-01", "2024-02-29"};
         e.measures[0].headings[0].text = "Movement 2023-04-01 to 2024-02-29";
         s.current_role = "movement";
         s.period_start = "2023-03-01";
       },
       "The source movement interval differs from the confirmed ledger interval."},
      {"prior id without date", [](auto&, auto& s, auto&) { s.prior_date.reset(); },
       "Choose both the comparative measure and its actual date, or omit both."},
      {"derived movement without opening",
       [](auto&, auto& s, auto&) {
         s = derived_selection();
         // Id and date go together; clearing one alone would give the message about choosing both.
         s.prior_measure_id.reset();
         s.prior_date.reset();
       },
       "A dated opening balance is required to derive ledger movement."},
      {"no such comparative", [](auto&, auto& s, auto&) { s.prior_measure_id = "zzz"; },
       "Choose the comparative measure from this source."},
      {"comparative is the current measure", [](auto&, auto& s, auto&) { s.prior_measure_id = "cur"; },
       "The comparative needs a separate compatible measure and its actual earlier closing date."},
      {"comparative dated on the reporting date",
       [](auto& e, auto& s, auto&) {
         // as_of moves along with the chosen date, so the refusal comes from the rule that the
         // prior date be earlier, which is tested first.
         s.prior_date = "2024-02-29";
         e.measures[1].as_of = "2024-02-29";
       },
       "The comparative needs a separate compatible measure and its actual earlier closing date."},
      {"opening a day off",
       [](auto&, auto& s, auto&) {
         s = derived_selection();
         // This is the opening date itself; only the day after it, 2023-03-01, is accepted.
         s.period_start = "2023-02-28";
       },
       "The derived movement must start on the day after the opening-balance date."},
      {"no header row", [](auto& e, auto&, auto&) { e.header_row.reset(); }, "A source header row is required."},
      {"no code column", [](auto& e, auto&, auto&) { e.code_column.reset(); },
       "A unique account-code column is required."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies keep one case's change out of the next.
    SheetMeasureEvidence e = sheet();
    Selection s = closing_selection();
    std::string print = kPrint;
    c.change(e, s, print);
    auto result = validate_measure_selection(e, s, print, "movement", "2024-02-29");
    // A fatal assertion, because the error text read next has meaning only for a refusal.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(MeasureSelection, RolesTheClosingChoiceAccepts) {
  for (const char* role : {"closing", "preliminary", "reported"}) {
    SCOPED_TRACE(role);
    SheetMeasureEvidence e = sheet();
    e.measures[0].role = role;
    EXPECT_TRUE(validate_measure_selection(e, closing_selection(), kPrint, "movement", "2024-02-29"));
  }
  // An undated "unknown" measure serves only as a movement.
  SheetMeasureEvidence e = sheet();
  e.measures[0].role = "unknown";
  e.measures[0].as_of.reset();
  e.measures[0].headings[0].text = "Amount";
  // The selection keeps its comparative "py", which a movement may also carry.
  Selection s = closing_selection();
  s.current_role = "movement";
  s.period_start = "2023-03-01";
  EXPECT_TRUE(validate_measure_selection(e, s, kPrint, "movement", "2024-02-29"));
}

TEST(MeasureSelection, DatedAt) {
  Measure m = measure("m", 3, "closing", "2024-02-29", "Closing 29/02/2024");
  EXPECT_TRUE(measure_dated_at(m, "2024-02-29"));
  EXPECT_FALSE(measure_dated_at(m, "2023-02-28"));
  // A date taken from a year with a stated basis still stands.
  Measure from_year = measure("m", 3, "closing", "2024-02-29", "Closing 2024");
  from_year.as_of_basis = "heading \"Closing 2024\"";
  EXPECT_TRUE(measure_dated_at(from_year, "2024-02-29"));
  // Now as_of differs from the date asked for. The bare year and the basis still allow it; once
  // the basis is removed below, the same call fails.
  from_year.as_of = "2024-03-31";
  EXPECT_TRUE(measure_dated_at(from_year, "2024-02-29"));
  from_year.as_of_basis.reset();
  EXPECT_FALSE(measure_dated_at(from_year, "2024-02-29"));
  EXPECT_FALSE(canonical_date("2023-3-1"));
  EXPECT_TRUE(canonical_date("2023-03-01"));
}

TEST(MeasureSelection, Proposal) {
  WorkbookMeasureInspection inspection{kPrint, {sheet()}};
  auto proposal = propose_measure_selection(inspection, "2024-02-29");
  ASSERT_TRUE(proposal);
  EXPECT_EQ(proposal->current_measure_id, "cur");
  EXPECT_EQ(proposal->current_role, "closing");
  // "open" has the same date, but opening is not a comparative role, so "py" is the only match.
  EXPECT_EQ(proposal->prior_measure_id, "py");
  EXPECT_EQ(proposal->prior_date, "2023-02-28");
  EXPECT_FALSE(proposal->scope_confirmed);

  SheetMeasureEvidence second = sheet();
  second.sheet_name = "TB2";
  // A second sheet with a candidate makes the choice unclear, so nothing is proposed.
  inspection.sheets.push_back(second);
  EXPECT_FALSE(propose_measure_selection(inspection, "2024-02-29"));
  EXPECT_FALSE(propose_measure_selection({kPrint, {sheet()}}, "29/02/2024"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

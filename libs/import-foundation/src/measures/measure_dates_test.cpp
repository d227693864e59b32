/*
 * Exercises the reading of heading stacks, the twelve-month range rules and the date inference
 * built on them. Small builders turn plain texts into cells and measures, and tables then run them
 * through the functions under test. The stack tests check role, date, interval and conflicts
 * together, because these depend on one another. The dating tests check the full inference first
 * and then the agreement rules it uses, so a failure in both points to a rule rather than to the
 * inference.
 */
#include "ledvik/import/measures/measure_dates.hpp"

#include <gtest/gtest.h>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// The result is dereferenced unchecked, so text must be a valid ISO date; an empty optional here
// would be undefined behaviour.
Date iso(const char* text) { return *parse_iso(text); }

// A stack of heading cells in one column, top row first, ending at row 5.
std::vector<ObservedCell> stack_of(std::vector<std::string> texts, std::uint32_t column = 3) {
  std::vector<ObservedCell> out;
  // The start row is counted back from 5: two texts take rows 4 and 5. More than five texts would
  // leave the valid rows, which start at 1.
  auto row = static_cast<std::uint32_t>(6 - texts.size());
  for (auto& t : texts) out.push_back({row++, column, std::move(t), std::nullopt});
  return out;
}

// interval comes last with a default so that rows without one can leave it out.
struct StackCase {
  std::vector<std::string> texts;
  bool paired;
  std::string role;
  std::optional<std::string> as_of;
  bool relative_prior;
  std::vector<std::string> conflicts;
  std::optional<std::array<std::string, 2>> interval = std::nullopt;
};

TEST(MeasureStack, RolesDatesAndConflicts) {
  // The two date pairs show what the linking word does: "2023-12-31 to 2024-12-31" is an interval
  // without conflict, while the same dates in separate cells conflict. Three dates conflict even
  // with "to" between them, since an interval takes exactly two.
  const std::vector<StackCase> cases = {
      {{"Closing balance 2024"}, false, "closing", std::nullopt, false, {}},
      {{"Closing", "Movement"}, false, "unknown", std::nullopt, false, {"CONFLICTING_ROLES"}},
      {{"Prior year"}, false, "comparative", std::nullopt, true, {}},
      {{"Prior year closing"}, false, "closing", std::nullopt, true, {}},
      {{"31 March 2024"}, false, "closing", "2024-03-31", false, {}},
      {{"Audited", "31 March 2024"}, false, "unknown", "2024-03-31", false, {}},
      {{"Balance", "31 March 2024"}, false, "closing", "2024-03-31", false, {}},
      {{"2023-12-31 to 2024-12-31"}, false, "unknown", std::nullopt, false, {},
       std::array<std::string, 2>{"2023-12-31", "2024-12-31"}},
      {{"2023-12-31", "2024-12-31"}, false, "unknown", std::nullopt, false, {"CONFLICTING_PERIODS"}},
      {{"2022-12-31 to 2023-12-31 to 2024-12-31"}, false, "unknown", std::nullopt, false,
       {"CONFLICTING_PERIODS"}},
      {{"Closing 2023", "Dec 2024"}, false, "closing", std::nullopt, false, {"CONFLICTING_PERIODS"}},
      {{"Closing Feb 2024", "Mar 2024"}, false, "closing", std::nullopt, false, {"CONFLICTING_PERIODS"}},
      {{"Closing 31 March 2024", "2023"}, false, "closing", "2024-03-31", false, {"CONFLICTING_PERIODS"}},
      {{"Closing 13/2024"}, false, "closing", std::nullopt, false, {"CONFLICTING_PERIODS"}},
      {{"Closing March"}, false, "closing", std::nullopt, false, {"UNRESOLVED_PERIOD"}},
      {{"Closing debit"}, false, "closing", std::nullopt, false, {"UNPAIRED_SIDE"}},
      {{"Closing debit"}, true, "closing", std::nullopt, false, {}},
      {{"Adj's"}, false, "adjustment", std::nullopt, false, {}},
      {{"Prelims"}, false, "unknown", std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    // Only the bottom text is traced, so the two "Closing debit" rows print alike and differ only
    // in paired.
    SCOPED_TRACE(c.texts.back());
    const auto stack = stack_of(c.texts);
    // The bottom cell acts as the heading cell, so a side word must stand in the last text to be
    // noticed. Every row needs at least one text for back() to be valid.
    const StackReading r = classify_measure_stack(stack, c.paired, stack.back());
    EXPECT_EQ(r.role, c.role);
    EXPECT_EQ(r.as_of, c.as_of);
    EXPECT_EQ(r.relative_prior, c.relative_prior);
    EXPECT_EQ(r.conflicts, c.conflicts);
    EXPECT_EQ(r.interval, c.interval);
  }
}

TEST(MeasureStack, WorkbookDatesAndRepeatedPositions) {
  // A single column whose only heading carries a workbook date is a closing balance.
  std::vector<ObservedCell> dated = {{5, 3, "Year end", std::string("2024-02-29")}};
  // The text "Year end" holds no date; the workbook date both supplies as_of and makes the cell
  // count as dated, which leads to closing.
  auto r = classify_measure_stack(dated, false, dated.back());
  EXPECT_EQ(r.role, "closing");
  EXPECT_EQ(r.as_of, "2024-02-29");

  // The same cell twice counts once.
  std::vector<ObservedCell> repeated = {{5, 3, "Closing", {}}, {5, 3, "Closing", {}}};
  r = classify_measure_stack(repeated, false, repeated.back());
  // Both entries share row 5, column 3, so the second is dropped.
  EXPECT_EQ(r.headings.size(), 1U);
}

TEST(MeasureSides, DebitCreditSide) {
  EXPECT_EQ(debit_credit_side("Dr"), "debit");
  EXPECT_EQ(debit_credit_side("Credits"), "credit");
  EXPECT_EQ(debit_credit_side("Krediet"), "credit");
  EXPECT_EQ(debit_credit_side("Debit Credit"), std::nullopt);
  EXPECT_EQ(debit_credit_side("Balance"), std::nullopt);
}

TEST(TwelveMonthRanges, CompactRangeWords) {
  struct Case {
    std::string text;
    std::vector<Date> candidates;
    std::optional<Date> expected;
  };
  // Read day first, the first row ends on 2024-02-28, one day short of the candidate, and gives
  // nothing. A start of 01/04/2023 covers only eleven months. The row with spaces splits into
  // three words, none of them a whole range, and the row with two valid ranges is refused because
  // their ends differ.
  const std::vector<Case> cases = {
      {"01/03/23..28/02/24", {iso("2024-02-29")}, std::nullopt},
      {"01/03/2023..29/02/2024", {iso("2024-02-29")}, iso("2024-02-29")},
      {"01/01/24..31/12/24", {iso("2024-12-31")}, iso("2024-12-31")},
      {"Balance (2023-03-01..2024-02-29)", {iso("2024-02-29"), iso("2023-02-28")}, iso("2024-02-29")},
      {"2022-03-01..2023-02-28", {iso("2024-02-29"), iso("2023-02-28")}, iso("2023-02-28")},
      {"01/04/2023..29/02/2024", {iso("2024-02-29")}, std::nullopt},
      {"2023-03-01 .. 2024-02-29", {iso("2024-02-29")}, std::nullopt},
      {"2023-03-01..2024-02-29 2022-03-01..2023-02-28", {iso("2024-02-29"), iso("2023-02-28")}, std::nullopt},
      {"2023..2024", {iso("2024-02-29")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(twelve_month_range_date(c.text, c.candidates), c.expected);
  }
}

TEST(TwelveMonthRanges, StartOfTwelveMonths) {
  EXPECT_EQ(twelve_month_start(iso("2024-02-29")), iso("2023-03-01"));
  EXPECT_EQ(twelve_month_start(iso("2023-12-31")), iso("2023-01-01"));
  // The next day is 2024-02-29, and twelve months back there is no such day, so the start falls on
  // 2023-02-28.
  EXPECT_EQ(twelve_month_start(iso("2024-02-28")), iso("2023-02-28"));
  EXPECT_EQ(trim_to_date_characters("(01/03/2023..29/02/2024)."), "01/03/2023..29/02/2024");
  EXPECT_EQ(trim_to_date_characters("none"), "");
}

// Inference reads only the representation, role and headings; the id and columns merely fill the
// measure. "signed" is needed, since is_dateable_balance refuses anything else.
Measure signed_measure(std::vector<std::string> texts, std::string role = "unknown") {
  Measure m;
  m.id = "v1:TB:5:3";
  m.columns = {3};
  m.representation = "signed";
  m.role = std::move(role);
  m.headings = stack_of(std::move(texts));
  return m;
}

TEST(MeasureDating, InferDateFromOwnHeadings) {
  const std::vector<Date> candidates = {iso("2024-02-29"), iso("2023-02-28")};
  struct Case {
    std::vector<std::string> texts;
    std::string role;
    std::optional<Date> expected;
  };
  // The refused rows each break a different rule: a start one month late, movement in the heading,
  // budget as the role, no balance word, and a year mention of 2023 against an end in 2024.
  // "Balance 2024" over the same range passes because the year matches the end date.
  const std::vector<Case> cases = {
      {{"Balance 01/03/2023..29/02/2024"}, "unknown", iso("2024-02-29")},
      {{"Balance 01/03/2022..28/02/2023"}, "unknown", iso("2023-02-28")},
      {{"Balance 2023-03-01 to 2024-02-29"}, "unknown", iso("2024-02-29")},
      {{"Balance 2023-04-01 to 2024-02-29"}, "unknown", std::nullopt},
      {{"Movement balance 01/03/2023..29/02/2024"}, "unknown", std::nullopt},
      {{"Balance 01/03/2023..29/02/2024"}, "budget", std::nullopt},
      {{"Closing 01/03/2023..29/02/2024"}, "unknown", std::nullopt},
      {{"Balance 2023", "01/03/2023..29/02/2024"}, "unknown", std::nullopt},
      {{"Balance 2024", "01/03/2023..29/02/2024"}, "unknown", iso("2024-02-29")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.back());
    EXPECT_EQ(infer_measure_date(signed_measure(c.texts, c.role), candidates), c.expected);
  }
  Measure pair = signed_measure({"Balance 01/03/2023..29/02/2024"});
  // The heading is the one that gives a date in the first table row, so the changed representation
  // alone causes the refusal.
  pair.representation = "debitCredit";
  EXPECT_EQ(infer_measure_date(pair, candidates), std::nullopt);
}

TEST(MeasureDating, HeadingsAgreeAndWithinPeriod) {
  EXPECT_TRUE(headings_agree_with_date(stack_of({"Closing 2024"}), "2024-02-29"));
  EXPECT_TRUE(headings_agree_with_date(stack_of({"Feb 2024"}), "2024-02-29"));
  EXPECT_FALSE(headings_agree_with_date(stack_of({"Mar 2024"}), "2024-02-29"));
  EXPECT_FALSE(headings_agree_with_date(stack_of({"2023"}), "2024-02-29"));
  EXPECT_FALSE(headings_agree_with_date(stack_of({"March"}), "2024-03-31"));
  EXPECT_FALSE(headings_agree_with_date(stack_of({"13/2024"}), "2024-03-31"));
  // The year matches, but the date text lacks the two-digit month and is not accepted as ISO.
  EXPECT_FALSE(headings_agree_with_date(stack_of({"2024"}), "2024-2-29"));
  // With no cells there is nothing to disagree, so a valid date is enough.
  EXPECT_TRUE(headings_agree_with_date({}, "2024-02-29"));

  EXPECT_TRUE(headings_within_period(stack_of({"Movement 2023-03-01 to 2024-02-29"}), "2023-03-01", "2024-02-29"));
  // March 2023 lies inside the period from its first day; February 2023 below ends one day before
  // the start.
  EXPECT_TRUE(headings_within_period(stack_of({"Movement Mar 2023"}), "2023-03-01", "2024-02-29"));
  EXPECT_FALSE(headings_within_period(stack_of({"Movement Feb 2023"}), "2023-03-01", "2024-02-29"));
  // The heading is harmless here; the reversed period causes the failure.
  EXPECT_FALSE(headings_within_period(stack_of({"Movement"}), "2024-02-29", "2023-03-01"));
  EXPECT_FALSE(headings_within_period(stack_of({"Movement March"}), "2023-03-01", "2024-02-29"));
  EXPECT_FALSE(headings_within_period(stack_of({"Movement 13/2023"}), "2023-03-01", "2024-02-29"));
}

TEST(MeasureDating, RangeWordsAgree) {
  EXPECT_TRUE(range_words_agree("Balance 01/03/2023..29/02/2024", iso("2024-02-29")));
  // The range is a proper twelve months, but it ends on 2023-02-28 and not on the date asked
  // about.
  EXPECT_FALSE(range_words_agree("Balance 01/03/2022..28/02/2023", iso("2024-02-29")));
  // Dots without a digit are not treated as a range, so nothing is left to disagree.
  EXPECT_TRUE(range_words_agree("Balance ..", iso("2024-02-29")));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

// The date order a source's own dates show: only rows whose dates read one
// way alone and that carry a parseable amount vote, and votes must agree.

#include "ledvik/ledger_source/mapping/sheet_choice.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using Rows = std::vector<std::vector<std::string>>;

// Each case becomes a source with one sheet named GL, its mapping built to match, and the inferred
// order is compared as an optional, so "decides nothing" is checked as an empty result.
TEST(SheetChoice, TheDateOrderComesFromRowsThatDecideIt) {
  struct Case {
    const char* name;
    Rows rows;  // after the header: date, debit, credit
    std::optional<DateOrder> order;
  };
  // The cases for rows that do not vote put a day-first date in the doubtful row and a month-first
  // date in a good one. Had the doubtful row voted, the two would disagree and the result would be
  // empty instead of monthDayYear.
  const Case cases[] = {
      {"a day past twelve first", {{"25/04/2025", "10.00", ""}}, DateOrder::dayMonthYear},
      {"a day past twelve second", {{"04/25/2025", "", "10.00"}}, DateOrder::monthDayYear},
      {"ambiguous dates decide nothing", {{"05/04/2025", "10.00", ""}, {"01/02/2025", "", "3.00"}}, std::nullopt},
      {"ISO dates decide nothing", {{"2025-04-25", "10.00", ""}}, std::nullopt},
      {"a row without an amount does not vote", {{"25/04/2025", "", ""}, {"04/25/2025", "1.00", ""}},
       DateOrder::monthDayYear},
      {"an unreadable amount does not vote", {{"25/04/2025", "ten", ""}, {"04/25/2025", "1.00", ""}},
       DateOrder::monthDayYear},
      {"an amount past the limit does not vote",
       {{"25/04/2025", "1000000000000000000000.00", ""}, {"04/25/2025", "1.00", ""}}, DateOrder::monthDayYear},
      {"disagreeing votes decide nothing", {{"25/04/2025", "1.00", ""}, {"04/25/2025", "1.00", ""}}, std::nullopt},
      {"ambiguous rows beside a vote", {{"05/04/2025", "1.00", ""}, {"13/04/2025", "", "2.00"}},
       DateOrder::dayMonthYear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header is put in front of the case's rows as row 1, matching header_row below, so the
    // cases list data rows only.
    Rows rows = {{"Date", "Debit", "Credit"}};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    OpenedSource source;
    source.sheets.push_back(testing::sheet_of("GL", rows));
    LayoutMapping mapping;
    mapping.sheet_name = "GL";
    mapping.header_row = 1;
    mapping.columns = {{0, AssignmentRole::date}, {1, AssignmentRole::debit}, {2, AssignmentRole::credit}};
    EXPECT_EQ(infer_source_date_order(source, mapping), c.order);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source

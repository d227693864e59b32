/*
 * Runs the start-up decision and the family lookups against real values of the environment
 * variable, then checks the statement table against its own spellings. The variable and the
 * current kind belong to the whole process, so each test that sets them puts them back at its end.
 * The checks use EXPECT, which carries on after a failure, so that clean-up is still reached.
 */
#include "routing/paper_kinds.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Null removes the variable, which is a different case from setting it to an empty text; the last
// argument of setenv makes it replace a value left by the previous case.
void set_kind_variable(const char* value) {
  if (value == nullptr) ::unsetenv("LEDVIK_STATEMENT_KIND");
  else ::setenv("LEDVIK_STATEMENT_KIND", value, 1);
}

// Spells out the full notice, line end included, so a change of wording in the start-up code must
// be made here too. The value passed in is the trimmed one.
const std::string unknown_line(std::string_view value) {
  return "Ledvik: '" + std::string(value) + "' is not a statement item this paper knows; opening Revenue.\n";
}

// What start-up decides for each value of the variable: the route, the
// statement kind (launch state and current kind), the window title and what
// goes to standard error.
TEST(LaunchState, EachValueOpensItsPaperWithItsTitle) {
  // One row carries every visible outcome of a launch, so a new paper needs a single new row here.
  struct Case {
    const char* value;  // null: unset
    std::optional<std::string> route;
    StatementKind kind;
    std::string title;
    std::string notice;
  };
  // The rows cover blank values, spellings with capitals or hyphens, near misses and the other
  // three families. " OPERATING-GAINS " shows two rules at once: the spaces are trimmed, as the
  // notice quotes the bare word, but the case is not folded, so revenue opens.
  const Case cases[] = {
      {nullptr, std::nullopt, StatementKind::revenue, "Ledvik Workpapers", ""},
      {"", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", ""},
      {"  ", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", ""},
      {" costOfSales ", std::nullopt, StatementKind::cost_of_sales, "Ledvik Cost of Sales WP", ""},
      {"cost-of-sales", std::nullopt, StatementKind::cost_of_sales, "Ledvik Cost of Sales WP", ""},
      {"otherIncome", std::nullopt, StatementKind::other_income, "Ledvik Other Income WP", ""},
      {"other-income", std::nullopt, StatementKind::other_income, "Ledvik Other Income WP", ""},
      {"investment-income", std::nullopt, StatementKind::investment_income, "Ledvik Investment Income WP", ""},
      {"operatingGains", std::nullopt, StatementKind::operating_gains, "Ledvik Operating Gains WP", ""},
      {"finance-cost", std::nullopt, StatementKind::finance_cost, "Ledvik Finance Cost WP", ""},
      {"operating-expenses", std::nullopt, StatementKind::operating_expenses, "Ledvik Operating Expenses WP", ""},
      {"ppe", std::nullopt, StatementKind::ppe, "Ledvik PPE WP", ""},
      {"Revenue", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", unknown_line("Revenue")},
      {"other_income", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", unknown_line("other_income")},
      {" OPERATING-GAINS ", std::nullopt, StatementKind::revenue, "Ledvik Workpapers",
       unknown_line("OPERATING-GAINS")},
      {"wages", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", unknown_line("wages")},
      {"gl-analyser", "gl-analyser", StatementKind::revenue, "GL Analyser", ""},
      {"disclosure-checklist", "disclosure-checklist", StatementKind::revenue, "Disclosure Checklist WP", ""},
      {" cash-and-bank", "cash-and-bank", StatementKind::revenue, "Cash and Bank WP", ""},
      {"analytical-review", "analytical-review", StatementKind::revenue, "Analytical Review WP", ""},
      {"capital-and-reserves", "capital-and-reserves", StatementKind::revenue, "Capital and Reserves WP", ""},
      {"borrowings-and-loans", "borrowings-and-loans", StatementKind::revenue, "Borrowings and Loans WP", ""},
      {"debtors", std::nullopt, StatementKind::revenue, "Ledvik Trade Debtors WP", ""},
      {"creditors", std::nullopt, StatementKind::revenue, "Ledvik Trade Creditors WP", ""},
      {"loans-from-group", std::nullopt, StatementKind::revenue, "Loans from Group Companies", ""},
      {"loans-to-group", std::nullopt, StatementKind::revenue, "Loans to Group Companies", ""},
      {"financial-liabilities", std::nullopt, StatementKind::revenue, "Financial Liabilities", ""},
      {"other-financial-assets", std::nullopt, StatementKind::revenue, "Other Financial Assets", ""},
      {"prepayments", std::nullopt, StatementKind::revenue, "Prepayments", ""},
      {"Debtors", std::nullopt, StatementKind::revenue, "Ledvik Workpapers", unknown_line("Debtors")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    // Must come before the launch decision and stay set until the title is checked, since both
    // read the variable.
    set_kind_variable(c.value);
    // A window of another kind may have run in this process: start from the
    // initial value, and mark it so that a kind left unwritten shows.
    set_current_statement_kind(StatementKind::ppe);
    // A new stream for each case keeps an earlier notice from counting towards this one.
    std::ostringstream notices;
    const LaunchState state = decide_launch_state(notices);
    EXPECT_EQ(state.tool_route, c.route);
    EXPECT_EQ(state.statement_kind, c.kind);
    EXPECT_EQ(main_window_title(state), c.title);
    EXPECT_EQ(notices.str(), c.notice);
    // Only a statement window writes the current kind.
    const bool statement_window = !c.route && !trade_kind_from_env() && !balance_kind_from_env();
    // For "debtors" the marker PPE must survive although the launch state says revenue; for
    // "wages" the marker must have been replaced by revenue.
    EXPECT_EQ(current_statement_kind(), statement_window ? c.kind : StatementKind::ppe);
  }
  // Restores the unset variable and the initial kind, so that tests running later in this process
  // do not inherit the last row.
  set_kind_variable(nullptr);
  set_current_statement_kind(StatementKind::revenue);
}

// Each value is put to all three lookups, so a row shows both the family that accepts it and that
// the other two refuse it.
TEST(PaperFamilies, ReadTheTrimmedValueExactly) {
  struct Case {
    const char* value;
    std::optional<std::string> route, trade, balance;
  };
  // " debtors\t" shows that a tab is trimmed as well as a space; "creditor" shows that a value one
  // letter short does not match.
  const Case cases[] = {
      {"gl-analyser", "gl-analyser", std::nullopt, std::nullopt},
      {" debtors\t", std::nullopt, "debtors", std::nullopt},
      {"prepayments ", std::nullopt, std::nullopt, "prepayments"},
      {"GL-Analyser", std::nullopt, std::nullopt, std::nullopt},
      {"creditor", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set_kind_variable(c.value);
    EXPECT_EQ(tool_route_from_env(), c.route);
    EXPECT_EQ(trade_kind_from_env(), c.trade);
    EXPECT_EQ(balance_kind_from_env(), c.balance);
  }
  // Leaves the variable unset for whichever test runs next.
  set_kind_variable(nullptr);
}

// Only the six routes, trimmed and matched byte for byte, open a tool; the
// variable is read afresh on every call.
TEST(ToolRoute, IsOneOfTheSixRoutesOrNone) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> route;
  };
  // Besides the six routes, the rows hold values that are good in other families, such as
  // "debtors" and "revenue", which must not open a tool. "gl analyser" shows that a space does not
  // stand in for the hyphen.
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {" gl-analyser ", "gl-analyser"},
      {"GL-ANALYSER", std::nullopt},
      {"gl analyser", std::nullopt},
      {"debtors", std::nullopt},
      {"prepayments", std::nullopt},
      {"revenue", std::nullopt},
      {"gl-analyser", "gl-analyser"},
      {"analytical-review", "analytical-review"},
      {"cash-and-bank", "cash-and-bank"},
      {"capital-and-reserves", "capital-and-reserves"},
      {"borrowings-and-loans", "borrowings-and-loans"},
      {"disclosure-checklist", "disclosure-checklist"},
  };
  // The variable changes on each pass within one process, so a lookup that kept its first answer
  // would fail from the first accepted route on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    set_kind_variable(c.value);
    EXPECT_EQ(tool_route_from_env(), c.route);
  }
  set_kind_variable(nullptr);
}

// Guards the statement table against edits that put its columns out of step, by walking every row
// instead of listing expected values.
TEST(StatementKinds, IndexNameAndSpellingsAgree) {
  const auto kinds = statement_kinds();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].name);
    // Lookup by kind uses the enum value as the row index, so a row inserted or moved out of order
    // would return another paper's titles; this catches it.
    EXPECT_EQ(static_cast<std::size_t>(kinds[i].kind), i);
    // A kind's name must itself be an accepted spelling, so that a name written into the variable
    // opens the same paper.
    EXPECT_EQ(statement_kind_for_spelling(kinds[i].name), kinds[i].kind);
    for (std::string_view spelling : kinds[i].spellings) {
      // An empty second spelling marks a kind with one spelling and is not a value to look up.
      if (!spelling.empty()) {
        EXPECT_EQ(statement_kind_for_spelling(spelling), kinds[i].kind);
      }
    }
  }
  // Two rows have an empty spelling, yet an empty value must name no kind.
  EXPECT_EQ(statement_kind_for_spelling(""), std::nullopt);
  // The accepted spelling is "ppe"; capitals are refused because matching is exact.
  EXPECT_EQ(statement_kind_for_spelling("PPE"), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

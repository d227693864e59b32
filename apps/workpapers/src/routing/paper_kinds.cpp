/*
 * Maps one environment variable to the paper a window serves, using fixed tables of values and
 * titles. Start-up tries the tool routes, then the trade and balance kinds, and last the statement
 * spellings; only that last path writes the shared current kind. The window title is worked out
 * from the launch state and a fresh read of the variable, so the variable must stay unchanged
 * between the two calls.
 */
#include "routing/paper_kinds.hpp"

#include <mutex>

#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::workpapers {

namespace {

// The rows view string literals and the tables are constants, so the spans handed out stay valid
// for the life of the program.
constexpr std::array<PaperFamilyRow, 6> tool_route_rows{{
    {"gl-analyser", "GL Analyser"},
    {"cash-and-bank", "Cash and Bank WP"},
    {"analytical-review", "Analytical Review WP"},
    {"capital-and-reserves", "Capital and Reserves WP"},
    {"borrowings-and-loans", "Borrowings and Loans WP"},
    {"disclosure-checklist", "Disclosure Checklist WP"},
}};

constexpr std::array<PaperFamilyRow, 2> trade_kind_rows{{
    {"debtors", "Ledvik Trade Debtors WP"},
    {"creditors", "Ledvik Trade Creditors WP"},
}};

constexpr std::array<PaperFamilyRow, 5> balance_kind_rows{{
    {"loans-to-group", "Loans to Group Companies"},
    {"loans-from-group", "Loans from Group Companies"},
    {"financial-liabilities", "Financial Liabilities"},
    {"other-financial-assets", "Other Financial Assets"},
    {"prepayments", "Prepayments"},
}};

using K = StatementKind;
// Row order must follow the enum values, because rows are looked up by index: cost_of_sales is 5
// and must be the sixth row. A kind with one spelling leaves the second empty.
constexpr std::array<StatementKindRow, 8> statement_kind_rows{{
    {K::revenue, "revenue", {"revenue", ""}, "Ledvik Workpapers", "Workpapers"},
    {K::other_income, "otherIncome", {"otherIncome", "other-income"}, "Ledvik Other Income WP", "Other Income WP"},
    {K::investment_income, "investmentIncome", {"investmentIncome", "investment-income"},
     "Ledvik Investment Income WP", "Investment Income WP"},
    {K::operating_gains, "operatingGains", {"operatingGains", "operating-gains"}, "Ledvik Operating Gains WP",
     "Operating Gains WP"},
    {K::finance_cost, "financeCost", {"financeCost", "finance-cost"}, "Ledvik Finance Cost WP", "Finance Cost WP"},
    {K::cost_of_sales, "costOfSales", {"costOfSales", "cost-of-sales"}, "Ledvik Cost of Sales WP",
     "Cost of Sales WP"},
    {K::operating_expenses, "operatingExpenses", {"operatingExpenses", "operating-expenses"},
     "Ledvik Operating Expenses WP", "Operating Expenses WP"},
    {K::ppe, "ppe", {"ppe", ""}, "Ledvik PPE WP", "PPE WP"},
}};

std::optional<std::string> family_value(std::span<const PaperFamilyRow> family) {
  auto value = core::read_nonempty_env(statement_kind_variable);
  if (!value) return std::nullopt;
  // The whole value must equal a row's value; a value from another family gives none here, not an
  // error.
  for (const PaperFamilyRow& row : family) {
    if (row.value == *value) return value;
  }
  return std::nullopt;
}

std::string_view family_title(std::span<const PaperFamilyRow> family, std::string_view value) {
  for (const PaperFamilyRow& row : family) {
    if (row.value == value) return row.window_title;
  }
  // A value outside the family falls back to the revenue title, so the caller has a title in every
  // case.
  return statement_kind_row(StatementKind::revenue).window_title;
}

// The current statement kind: one byte behind its lock.
std::mutex current_kind_lock;
// Held as an index, not a row; zero is revenue, which is what readers get before anything is
// written.
std::uint8_t current_kind_index = 0;

}  // namespace

std::span<const PaperFamilyRow> tool_routes() { return tool_route_rows; }
std::span<const PaperFamilyRow> trade_kinds() { return trade_kind_rows; }
std::span<const PaperFamilyRow> balance_kinds() { return balance_kind_rows; }

std::span<const StatementKindRow, 8> statement_kinds() { return statement_kind_rows; }

const StatementKindRow& statement_kind_row(StatementKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // An enum can hold a number beyond the table through a cast, so the index is checked and such a
  // kind reads as revenue.
  return index < statement_kind_rows.size() ? statement_kind_rows[index] : statement_kind_rows[0];
}

std::optional<StatementKind> statement_kind_for_spelling(std::string_view value) {
  // Without this guard an empty value would match the empty second spelling of the revenue row.
  if (value.empty()) return std::nullopt;
  for (const StatementKindRow& row : statement_kind_rows) {
    for (std::string_view spelling : row.spellings) {
      if (spelling == value) return row.kind;
    }
  }
  return std::nullopt;
}

std::optional<std::string> tool_route_from_env() { return family_value(tool_route_rows); }
std::optional<std::string> trade_kind_from_env() { return family_value(trade_kind_rows); }
std::optional<std::string> balance_kind_from_env() { return family_value(balance_kind_rows); }

StatementKind current_statement_kind() {
  std::uint8_t index = 0;
  {
    // The lock covers just the copy of the byte; the table lookup afterwards reads constants and
    // needs none.
    std::lock_guard lock(current_kind_lock);
    index = current_kind_index;
  }
  return statement_kind_row(static_cast<StatementKind>(index)).kind;
}

void set_current_statement_kind(StatementKind kind) {
  std::lock_guard lock(current_kind_lock);
  current_kind_index = static_cast<std::uint8_t>(kind);
}

LaunchState decide_launch_state(std::ostream& notices) {
  // Returns before the current kind is written, so a tool window leaves it untouched; the revenue
  // in the state is a filler.
  if (auto route = tool_route_from_env()) return {std::move(route), StatementKind::revenue};
  if (trade_kind_from_env() || balance_kind_from_env()) return {std::nullopt, StatementKind::revenue};
  StatementKind kind = StatementKind::revenue;
  // An unset or blank variable skips this block and opens revenue without a notice; a notice is
  // written only for a value that no table knows.
  if (auto value = core::read_nonempty_env(statement_kind_variable)) {
    if (auto known = statement_kind_for_spelling(*value)) {
      kind = *known;
    } else {
      notices << "Ledvik: '" << *value << "' is not a statement item this paper knows; opening Revenue.\n";
    }
  }
  // Written even when the kind fell back to revenue, so an earlier value in the same process does
  // not linger.
  set_current_statement_kind(kind);
  return {std::nullopt, kind};
}

std::string main_window_title(const LaunchState& state) {
  if (state.tool_route) return std::string(family_title(tool_route_rows, *state.tool_route));
  // The state does not record trade or balance kinds, so they are looked up again here. No value
  // is in both tables, so the order of these two tests does not change the title.
  if (auto balance = balance_kind_from_env()) return std::string(family_title(balance_kind_rows, *balance));
  if (auto trade = trade_kind_from_env()) return std::string(family_title(trade_kind_rows, *trade));
  return std::string(statement_kind_row(state.statement_kind).window_title);
}

}  // namespace ledvik::workpapers

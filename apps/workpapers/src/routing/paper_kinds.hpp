#pragma once
// Which paper a workpapers window serves.
//
// One running program serves one paper, named by LEDVIK_STATEMENT_KIND. Its
// value, trimmed, belongs to one of four families, checked in this order:
// a tool route ("gl-analyser", ...), a trade kind ("debtors", "creditors"),
// a balance kind ("prepayments", ...) and a statement kind (eight papers,
// each with its accepted spellings). Every match is exact and
// case-sensitive. The statement kind a window serves is one process-wide
// value behind a lock, revenue until start-up writes it (statement windows
// only) and never changed afterwards.
//
//   LaunchState state = decide_launch_state(std::cerr);  // once, at start-up
//   std::string title = main_window_title(state);         // "Ledvik Cost of Sales WP"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace ledvik::workpapers {

inline constexpr std::string_view statement_kind_variable = "LEDVIK_STATEMENT_KIND";

// ---- The four families -----------------------------------------------------------

// A value of a family and the window title it gives.
struct PaperFamilyRow {
  std::string_view value;
  std::string_view window_title;
};

// The six tool routes, the two trade kinds and the five balance kinds, each
// in the order it is matched.
[[nodiscard]] std::span<const PaperFamilyRow> tool_routes();
[[nodiscard]] std::span<const PaperFamilyRow> trade_kinds();
[[nodiscard]] std::span<const PaperFamilyRow> balance_kinds();

// The eight statement papers, stored by index 0 to 7.
enum class StatementKind : std::uint8_t {
  revenue = 0,
  other_income = 1,
  investment_income = 2,
  operating_gains = 3,
  finance_cost = 4,
  cost_of_sales = 5,
  operating_expenses = 6,
  ppe = 7,
};

struct StatementKindRow {
  StatementKind kind;
  std::string_view name;                      // what `statement_kind` answers
  std::array<std::string_view, 2> spellings;  // accepted in the variable; the second may be empty
  std::string_view window_title;
  std::string_view document_title;
};

[[nodiscard]] std::span<const StatementKindRow, 8> statement_kinds();
[[nodiscard]] const StatementKindRow& statement_kind_row(StatementKind kind);
// The kind one of the accepted spellings names (exact), or none.
[[nodiscard]] std::optional<StatementKind> statement_kind_for_spelling(std::string_view value);

// ---- Reading the variable --------------------------------------------------------

// The variable's trimmed value when it is one of the family's values, else none.
[[nodiscard]] std::optional<std::string> tool_route_from_env();
[[nodiscard]] std::optional<std::string> trade_kind_from_env();
[[nodiscard]] std::optional<std::string> balance_kind_from_env();

// ---- The current statement kind --------------------------------------------------

[[nodiscard]] StatementKind current_statement_kind();
void set_current_statement_kind(StatementKind kind);

// ---- Start-up's choice -----------------------------------------------------------

struct LaunchState {
  std::optional<std::string> tool_route;
  StatementKind statement_kind = StatementKind::revenue;
};

// Decides what the window serves: a tool route; else a trade or balance kind
// (revenue, the current kind left as it is); else the statement kind the
// variable spells, written into the current kind. A value no family accepts
// gives revenue and one line on `notices`.
[[nodiscard]] LaunchState decide_launch_state(std::ostream& notices);

// The title of the main window: the route's; else the balance kind's, the
// trade kind's (read again, balance first) or the statement kind's.
[[nodiscard]] std::string main_window_title(const LaunchState& state);

}  // namespace ledvik::workpapers

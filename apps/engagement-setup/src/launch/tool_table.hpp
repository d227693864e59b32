#pragma once
// The audit programs this program starts, one row per launch command: the
// four programs of their own and the workpapers program once for each of its
// 21 paper kinds. The row order is the order of the availability list.
//
//   const ToolRow& row = find_tool_row("launch_ppe_wp");
//   row.stem;  // "ledvik_workpapers"
//   row.kind;  // "ppe"

#include <array>
#include <optional>
#include <string_view>

namespace ledvik::engagement_setup {

struct ToolRow {
  std::string_view command;  // the launch command's name
  std::string_view stem;     // the program file beside this program
  std::string_view display;  // the tool's name in messages
  std::string_view hint;     // how a developer builds the missing program
  std::optional<std::string_view> kind;  // the paper the workpapers open
};

inline constexpr std::string_view ledger_tidy_hint = "cmake --build build --target ledvik_ledger_tidy";
inline constexpr std::string_view sample_planner_hint = "cmake --build build --target ledvik_sample_planner";
inline constexpr std::string_view journal_picker_hint = "cmake --build build --target ledvik_journal_picker";
inline constexpr std::string_view records_review_hint = "cmake --build build --target ledvik_records_review";
inline constexpr std::string_view workpapers_hint = "cmake --build build --target ledvik_workpapers";

inline constexpr std::string_view workpapers_stem = "ledvik_workpapers";

inline constexpr std::array<ToolRow, 25> tool_table = {{
    {"launch_ledger_tidy", "ledvik_ledger_tidy", "Ledger Tidy", ledger_tidy_hint, std::nullopt},
    {"launch_sample_planner", "ledvik_sample_planner", "Sample Planner", sample_planner_hint, std::nullopt},
    {"launch_journal_picker", "ledvik_journal_picker", "Journal Picker", journal_picker_hint, std::nullopt},
    {"launch_records_review_wp", "ledvik_records_review", "Records Review WP", records_review_hint, std::nullopt},
    {"launch_workpapers", workpapers_stem, "Workpapers", workpapers_hint, "revenue"},
    {"launch_other_income_wp", workpapers_stem, "Other Income WP", workpapers_hint, "otherIncome"},
    {"launch_investment_income_wp", workpapers_stem, "Investment Income WP", workpapers_hint, "investmentIncome"},
    {"launch_operating_gains_wp", workpapers_stem, "Operating Gains WP", workpapers_hint, "operatingGains"},
    {"launch_finance_cost_wp", workpapers_stem, "Finance Cost WP", workpapers_hint, "financeCost"},
    {"launch_cost_of_sales_wp", workpapers_stem, "Cost of Sales WP", workpapers_hint, "costOfSales"},
    {"launch_operating_expenses_wp", workpapers_stem, "Operating Expenses WP", workpapers_hint, "operatingExpenses"},
    {"launch_ppe_wp", workpapers_stem, "PPE WP", workpapers_hint, "ppe"},
    {"launch_loans_to_group_wp", workpapers_stem, "Loans to Group Companies", workpapers_hint, "loans-to-group"},
    {"launch_loans_from_group_wp", workpapers_stem, "Loans from Group Companies", workpapers_hint, "loans-from-group"},
    {"launch_financial_liabilities_wp", workpapers_stem, "Financial Liabilities", workpapers_hint,
     "financial-liabilities"},
    {"launch_other_financial_assets_wp", workpapers_stem, "Other Financial Assets", workpapers_hint,
     "other-financial-assets"},
    {"launch_prepayments_wp", workpapers_stem, "Prepayments", workpapers_hint, "prepayments"},
    {"launch_trade_debtors_wp", workpapers_stem, "Trade Debtors WP", workpapers_hint, "debtors"},
    {"launch_trade_creditors_wp", workpapers_stem, "Trade Creditors WP", workpapers_hint, "creditors"},
    {"launch_gl_analyser", workpapers_stem, "GL Analyser", workpapers_hint, "gl-analyser"},
    {"launch_disclosure_checklist", workpapers_stem, "Disclosure Checklist WP", workpapers_hint,
     "disclosure-checklist"},
    {"launch_analytical_review", workpapers_stem, "Analytical Review WP", workpapers_hint, "analytical-review"},
    {"launch_cash_and_bank", workpapers_stem, "Cash and Bank WP", workpapers_hint, "cash-and-bank"},
    {"launch_capital_and_reserves", workpapers_stem, "Capital and Reserves WP", workpapers_hint,
     "capital-and-reserves"},
    {"launch_borrowings_and_loans", workpapers_stem, "Borrowings and Loans WP", workpapers_hint,
     "borrowings-and-loans"},
}};

// The row whose command is exactly `command`. Every launch command passes
// its own name; any other name is a programming error (the process aborts
// with "unknown live tool {command}").
[[nodiscard]] const ToolRow& find_tool_row(std::string_view command);

// The row, or null, for callers that hold a name from outside.
[[nodiscard]] const ToolRow* tool_row_or_null(std::string_view command);

}  // namespace ledvik::engagement_setup

#pragma once
// Take-on leases from a workbook: the first sheet of an xlsx file holds one
// lease a row under eight headings (any order, further columns ignored);
// each row becomes a sealed lease of the active entity that continues from
// its import date with the liability and right-of-use asset stated there.
//
//   auto answer = import_leases(state, "company-1", bytes);
//   // {"importedCount":2,"warnings":[...],"portfolio":{...the readiness view...}}
//
// All or nothing for the register: the first row that fails stops the
// import with its message and the register is left as it was; it is written
// once, under the register lock, after the last row. The rows' "createLease"
// audit events go into the log in one write after the register's: a failed
// import leaves no event, and when the log cannot be written the register is
// put back as it was. Stated balances more than a cent away from what the
// engine expects at the import date are imported with a warning.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/company_state.hpp"
#include "engine/records/lease_input.hpp"
#include "import/import_value_readers.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::lease {

// The import columns, in the order a missing one is named and a row is read.
inline constexpr std::array<std::string_view, 8> lease_import_headings = {
    "lease_number", "provider",       "start_date",     "end_date",
    "import_date",  "liability_at_import", "roua_at_import", "interest_rate"};

// A heading cell's text as a key: trimmed, ASCII letters small, every space
// and hyphen an underscore ("Lease Number" and "lease-number" give
// "lease_number").
[[nodiscard]] std::string normalise_import_heading(std::string_view text);

// A workbook cell as the lease import reads it: a number whose stored text
// is whole is an integer, any other number a float with its stored decimal
// text; a date-time by its serial (1900 system); text, ISO dates and
// durations as text; errors and formulas without a value empty.
[[nodiscard]] LeaseCell lease_cell_of(const import::workbook::Cell& cell, import::workbook::DateSystem system);

// The data rows of the workbook's first sheet (hidden or not), blank rows
// left out, or the refusal: "Cannot read Excel file: {e}", "Excel file
// contains no worksheets.", "Cannot read worksheet: {e}", "Import file is
// empty.", "Missing required column '{heading}'.", "Import file contains no
// data rows.". Number cells under the amount and rate headings are read as
// numbers, never as serial dates.
[[nodiscard]] Result<std::vector<ImportRow>> read_lease_import_rows(std::span<const std::uint8_t> xlsx);

// The level payment in arrears that repays the migration's liability over
// the monthly periods left from the import date at the borrowing rate, in
// cents; or the date readers' and calendar's texts.
[[nodiscard]] Result<Decimal> import_level_payment(const LeaseInput& input);

// What the engine expects at the import date: the liability and the
// right-of-use asset at the beginning of the import date's period, of a
// lease paying that level payment from its start.
struct ExpectedImportBalances {
  Decimal liability;
  Decimal rou_asset;
};
[[nodiscard]] Result<ExpectedImportBalances> expected_balances_at_import(const LeaseInput& input);

// The lease input of one checked row for an entity of `framework`: monthly
// payments in arrears of the level payment, a level schedule, no
// exemptions, the SME test answered 90 / 95, the migration block with both
// balances in cents, and the ROU amount as the asset value. The payment's
// failure is returned.
struct ImportedLeaseTerms {
  std::string lease_number, provider, start_date, end_date, import_date;
  Decimal liability, rou_asset;
  double interest_rate = 0;
};
[[nodiscard]] Result<LeaseInput> imported_lease_input(const ImportedLeaseTerms& terms, AccountingFramework framework);

// The row steps before the register is consulted: the row's texts checked
// and read ("Row {n}: ..."), the liability above zero and the ROU asset not
// below it, then the lease input built.
[[nodiscard]] Result<LeaseInput> imported_row_input(const ImportRow& row, std::size_t n, AccountingFramework framework);

// The command: {importedCount, warnings, portfolio} as JSON text, or the
// first failure's text.
[[nodiscard]] Result<std::string> import_leases(CompanyState& state, std::string_view active_company_id,
                                                std::span<const std::uint8_t> xlsx);

// For tests: where new lease ids come from (the clock when empty).
void set_import_lease_id_source(std::function<std::string()> source);

}  // namespace ledvik::lease

#pragma once
// The reviewed layout of the test ledgers (Date, Journal, Details, Account,
// Name, Debit, Credit, Balance; heading on row 1 of the sheet "GL"), as the
// page sends it to the import run. Shared by the command tests and the
// benchmark, so it needs nothing of GoogleTest.

#include <filesystem>
#include <string>

#include "command_records/argument_records.hpp"

namespace ledvik::sample_planner::testing {

// The reviewed layout of ledger_sheet, as the page sends it.
inline ImportFileRequest ledger_request(const std::filesystem::path& path, std::string fingerprint,
                                        bool with_balance = false) {
  namespace sp = sample_planning;
  ImportFileRequest r;
  r.path = path.string();
  r.expected_workbook_fingerprint = std::move(fingerprint);
  r.sheet_name = "GL";
  r.header_row = 1;
  r.mapping.amount = sp::DebitCreditAmounts{5, 6, sp::PositiveSide::DebitPositive};
  r.mapping.transaction_date = 0;
  r.mapping.journal_number = 1;
  r.mapping.description = 2;
  r.mapping.account_code = 3;
  r.mapping.account_name = 4;
  if (with_balance) r.mapping.running_balance = 7;
  r.conventions.decimal = sp::DecimalConvention{U'.', std::nullopt};
  r.conventions.accepted_currency_tokens = {"R", "ZAR"};
  r.conventions.dates.convention = sp::DateConvention::AutoSafe;
  r.conventions.dates.required_field = sp::DateField::Transaction;
  r.requirements = sp::ImportRequirements{sp::SamplingUnitKind::Line, true};
  return r;
}

}  // namespace ledvik::sample_planner::testing

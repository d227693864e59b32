/*
 * Builds one ready-to-run import input from five literal sheet rows, with a mapping, conventions
 * and requirements that fit them. ExampleLedger joins the pieces; a caller that edits rows must
 * call refresh() before running the import, because that is where input takes them over.
 */
#pragma once
// A small mapped ledger for the import engine's tests.
//
// Columns: 0 Date, 1 Journal, 2 Details, 3 Account, 4 Name, 5 Debit,
// 6 Credit, 7 Balance, 8 Approver; header on row 1.

#include <string>
#include <vector>

#include "import/testing/sheet_builders.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning::testing {

inline ColumnMapping example_mapping() {
  ColumnMapping m;
  // The Balance column follows the same sign: the credit of 100.00 on row 2 gives -100.00 and the
  // 50.00 on row 3 takes it to -150.00. Account 5000 then starts afresh at 12.50.
  m.amount = DebitCreditAmounts{5, 6, PositiveSide::DebitPositive};
  m.transaction_date = 0;
  m.journal_number = 1;
  m.description = 2;
  m.account_code = 3;
  m.account_name = 4;
  m.running_balance = 7;
  m.custom_risk_columns = {{"Approver", 8}};
  return m;
}

inline ImportConventions example_conventions() {
  ImportConventions c;
  c.decimal = DecimalConvention{U'.', std::nullopt};
  c.accepted_currency_tokens = {"R", "ZAR"};
  c.dates.convention = DateConvention::AutoSafe;
  c.dates.required_field = DateField::Transaction;
  return c;
}

inline ImportRequirements example_requirements() { return ImportRequirements{SamplingUnitKind::Line, true}; }

inline std::vector<SheetRow> example_rows() {
  return {
      row(1, {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit", "Balance", "Approver"}),
      row(2, {"2024-03-01", "J1", "Cash sale", "4000", "Sales", "", "100.00", "-100.00", "Ann"}),
      row(3, {"2024-03-02", "J2", "Card sale", "4000", "Sales", "", "50.00", "-150.00", "Ann"}),
      row(4, {"2024-03-02", "J3", "Bank fee", "5000", "Bank charges", "12.50", "", "12.50", "Ben"}),
      row(5, {"2024-04-03", "J4", "Bank fee", "5000", "Bank charges", "7.50", "", "20.00", "Ben"}),
  };
}

struct ExampleLedger {
  std::vector<SheetRow> rows = example_rows();
  ImportRunInput input;
  // rows is declared with its initializer, so it is filled before this body runs and refresh() can
  // read it.
  ExampleLedger() {
    input.file_name = "ledger.xlsx";
    input.workbook_fingerprint = std::string(64, 'a');
    input.sheet_name = "GL";
    input.header_row = 1;
    // Columns 0 to 8, so the width must grow with any column added to the mapping.
    input.sheet_width = 9;
    input.mapping = example_mapping();
    input.conventions = example_conventions();
    input.requirements = example_requirements();
    refresh();
  }
  void refresh() { input.scanned_rows = rows; }
};

// The defaults make complete evidence: a nonblank reason, an actor and a time that carries its
// zone.
inline RowDecision decision(std::uint32_t row, std::string reason = "not a posting") {
  return RowDecision{row, std::move(reason), "auditor@firm", "2024-05-01T10:00:00.000Z"};
}

}  // namespace ledvik::sample_planning::testing

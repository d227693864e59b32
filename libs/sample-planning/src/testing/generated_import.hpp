/*
 * Builds an accepted import whose content depends only on the requested row count, so repeated
 * runs get identical data. Each row is derived from its zero-based index alone, and the rows are
 * then moved into one shared collection under fixed import details.
 */
#pragma once
// A generated accepted import for benchmarks: rows of a general ledger with a
// date, a description holding characters JSON escapes, a debit amount and, on
// every seventh row, an issue for review.
//
//   const AcceptedImport accepted = generated_accepted_import(300000);

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::testing {

inline ImportedRow make_row(std::uint32_t n) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = std::string(64, 'a');
  row.identity.sheet_name = "General Ledger";
  // Index 0 becomes sheet row 2, leaving row 1 unused.
  row.identity.original_row_number = n + 2;
  row.identity.normalized_row_id = compute_source_row_id(std::string(64, 'a'), "GL", n + 2);
  // The fraction runs from 10 to 99, so it has two digits without padding: n = 123456 gives
  // "23456.76" and n = 0 gives "0.10".
  const std::string amount = std::to_string(n % 100000) + "." + std::to_string(10 + n % 90);
  row.original_mapped_values.emplace(MappedField{MappedFieldKind::TransactionDate, {}},
                                     SourceValueSnapshot{SourceValueKind::NativeDate, "45352", {}});
  row.original_mapped_values.emplace(
      MappedField{MappedFieldKind::Description, {}},
      SourceValueSnapshot{SourceValueKind::Text, "Payment \"Acme\" café " + std::to_string(n), {}});
  row.original_mapped_values.emplace(MappedField{MappedFieldKind::DebitAmount, {}},
                                     SourceValueSnapshot{SourceValueKind::Number, amount, {}});
  row.normalized.dates = {{DateRole::Transaction, "2024-03-01"}};
  row.normalized.description = "Payment \"Acme\" café " + std::to_string(n);
  // Code and name use the same remainder, so each of the 50 codes keeps one name: n = 73 gives
  // "1023" and "Account 23".
  row.normalized.account_code = std::to_string(1000 + n % 50);
  row.normalized.account_name = "Account " + std::to_string(n % 50);
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, amount, amount, amount, "0"};
  // Index 0 counts too, so indices 0, 7 and 14 are flagged, which are sheet rows 2, 9 and 16.
  if (n % 7 == 0) {
    row.issues.push_back(ImportIssue{ImportIssueCode::BlankDescription, ImportIssueSeverity::Review,
                                     MappedField{MappedFieldKind::Description, {}},
                                     "Description is blank and should be reviewed before testing."});
    row.classification = RowClassification::Review;
  }
  return row;
}

inline AcceptedImport generated_accepted_import(std::uint32_t count) {
  std::vector<ImportedRow> rows;
  rows.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) rows.push_back(make_row(n));
  AcceptedImport accepted;
  accepted.accepted_by = "AB";
  // The same for any count, so imports of different sizes cannot be told apart by this
  // fingerprint.
  accepted.full_import_fingerprint = std::string(64, 'c');
  accepted.import.file_name = "ledger.xlsx";
  accepted.import.mapping.amount = DebitCreditAmounts{5, 6, PositiveSide::DebitPositive};
  accepted.import.rows = SharedRows(std::move(rows));
  return accepted;
}

}  // namespace ledvik::sample_planning::testing

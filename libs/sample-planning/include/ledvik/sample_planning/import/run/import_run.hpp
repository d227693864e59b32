#pragma once
// The import run: a mapped worksheet turned into an import result.
//
// `run_ledger_import` refuses inconsistent decisions, conventions and mapping
// before it reads a single row, then joins continuation rows, finds account
// section headings, classifies every transaction row, flags duplicates and
// assembles the result with its counts, month distribution and mapping
// fingerprint. It is pure: the same input gives the same result byte for byte.
//
//   LEDVIK_TRY(ImportResult result, run_ledger_import(input));
//   error.display();  // "Invalid column mapping: debit and credit must be different columns"

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/classify.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning {

enum class ImportErrorKind : std::uint8_t {
  HeaderRowNotFound,
  NoSourceRows,
  InvalidMapping,
  InvalidConvention,
  InvalidDecision,
};

struct ImportError {
  ImportErrorKind kind = ImportErrorKind::InvalidMapping;
  std::string detail;  // empty for the two kinds whose text stands alone
  // The text shown to the user.
  [[nodiscard]] std::string display() const;
  friend bool operator==(const ImportError&, const ImportError&) = default;
};

[[nodiscard]] Result<ImportResult, ImportError> run_ledger_import(const ImportRunInput& input);

// What the user settled for one worksheet of a workbook.
struct WorkbookImportRequest {
  std::uint32_t header_row = 0;
  ColumnMapping mapping;
  ImportConventions conventions;
  ImportRequirements requirements;
  ImportDecisionLedger decisions;
};

// The import run over a sheet as the workbook reader loaded it (its file
// name, fingerprint, name, width and rows).
[[nodiscard]] Result<ImportResult, ImportError> run_workbook_import(const workbook::SourceSheet& sheet,
                                                                    const WorkbookImportRequest& request);

// The row groups of the data rows (every row its own group, or continuation
// rows joined to the transaction above them).
[[nodiscard]] std::vector<RowGroup> group_continuation_rows(std::span<const SheetRow> data_rows,
                                                            const RowJoin& join);

// The account section headings among the groups' rows.
[[nodiscard]] AccountSections collect_account_sections(const std::vector<RowGroup>& groups);

// A 0-based column as the 1-based number a user reads, without overflow.
[[nodiscard]] std::string column_number_text(std::uint64_t column);

}  // namespace ledvik::sample_planning

#include "ledvik/sample_planning/import/unsigned_import_markers/unsigned_import_markers.hpp"

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning {

namespace {

Result<void> refuse_rows(const SharedRows& rows) {
  for (const ImportedRow& row : rows.get()) {
    LEDVIK_TRY_VOID(core::refuse_signed_source_artifacts(records::record_to_value(row)));
  }
  return ok();
}

}  // namespace

Result<void> refuse_unsigned_import_markers(const ImportResult& import) {
  // The members without the rows: copying shares the row lists, and an empty
  // list stands in for each.
  ImportResult members = import;
  members.rows = SharedRows();
  if (members.signed_source_account_scope) members.signed_source_account_scope->complete_rows = SharedRows();
  if (members.legacy_alignment_account_scope) members.legacy_alignment_account_scope->complete_rows = SharedRows();
  LEDVIK_TRY_VOID(core::refuse_signed_source_artifacts(import_result_to_value(members)));
  LEDVIK_TRY_VOID(refuse_rows(import.rows));
  if (import.signed_source_account_scope) LEDVIK_TRY_VOID(refuse_rows(import.signed_source_account_scope->complete_rows));
  if (import.legacy_alignment_account_scope) {
    LEDVIK_TRY_VOID(refuse_rows(import.legacy_alignment_account_scope->complete_rows));
  }
  return ok();
}

}  // namespace ledvik::sample_planning

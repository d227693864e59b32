#include "ledvik/sample_planning/import/unsigned_import_markers/unsigned_import_markers.hpp"

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"

#include <string_view>

namespace ledvik::sample_planning {

namespace {

// Whether one member with a text value is a marker, as the scan of a
// written record would find it.
bool is_marker_member(std::string_view key, std::string_view value) {
  core::SignedMarkerScan scan;
  scan.begin_object();
  scan.key(key);
  scan.text(value);
  return scan.found();
}

// A row's JSON carries keys of its own schema, none a marker, except where it
// holds source evidence and the names of its custom risk columns, which are
// object keys beside text values; a row with evidence is scanned as written,
// without a value tree.
Result<void> refuse_row(const ImportedRow& row) {
  const NormalizedFields& n = row.normalized;
  if (n.source_signed_occurrence || n.source_amount_basis || n.source_amount_evidence || n.source_row_identity) {
    core::SignedMarkerScan scan;
    records::write_record(scan, row);
    if (scan.found()) return fail(std::string(core::signed_artifacts_message));
    return ok();
  }
  for (const auto& [name, value] : n.custom_risk) {
    if (is_marker_member(name, value)) return fail(std::string(core::signed_artifacts_message));
  }
  return ok();
}

Result<void> refuse_rows(const SharedRows& rows) {
  for (const ImportedRow& row : rows.get()) LEDVIK_TRY_VOID(refuse_row(row));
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

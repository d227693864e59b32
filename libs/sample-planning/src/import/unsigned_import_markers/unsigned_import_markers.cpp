#include "ledvik/sample_planning/import/unsigned_import_markers/unsigned_import_markers.hpp"

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ledvik::sample_planning {

namespace {

// Whether a member is a marker: its key alone, or (given a text value) a
// schema-like key with a signed prefix.
bool is_marker_member(std::string_view key, std::string_view value, bool has_text) {
  for (std::string_view k : core::signed_source_keys) {
    if (key == k) return true;
  }
  if (!has_text || (key != "schema" && key != "version" && key != "interchangeVersion")) return false;
  for (std::string_view prefix : core::signed_schema_prefixes) {
    if (value.starts_with(prefix)) return true;
  }
  return false;
}

// Receives a record as the record writer gives it and notes a marker the
// way the walk over its value tree would: a signed key on any member, or a
// `schema`, `version` or `interchangeVersion` member whose value is a text
// with a signed prefix. Texts inside arrays follow no key and are no markers.
class MarkerScan {
 public:
  void begin_object() { pending_.reset(); }
  void end_object() {}
  void begin_array() { pending_.reset(); }
  void end_array() {}
  void key(std::string_view name) {
    found_ = found_ || is_marker_member(name, {}, false);
    pending_ = name;
  }
  void null() { pending_.reset(); }
  void boolean(bool) { pending_.reset(); }
  void unsigned_integer(std::uint64_t) { pending_.reset(); }
  void signed_integer(std::int64_t) { pending_.reset(); }
  void text(std::string_view t) {
    if (pending_) found_ = found_ || is_marker_member(*pending_, t, true);
    pending_.reset();
  }
  [[nodiscard]] bool found() const noexcept { return found_; }

 private:
  std::optional<std::string_view> pending_;  // the key whose value comes next
  bool found_ = false;
};

// A row's JSON carries keys of its own schema, none a marker, except where it
// holds source evidence and the names of its custom risk columns, which are
// object keys beside text values; a row with evidence is scanned as written,
// without a value tree.
Result<void> refuse_row(const ImportedRow& row) {
  const NormalizedFields& n = row.normalized;
  if (n.source_signed_occurrence || n.source_amount_basis || n.source_amount_evidence || n.source_row_identity) {
    MarkerScan scan;
    records::write_record(scan, row);
    if (scan.found()) return fail(std::string(core::signed_artifacts_message));
    return ok();
  }
  for (const auto& [name, value] : n.custom_risk) {
    if (is_marker_member(name, value, true)) return fail(std::string(core::signed_artifacts_message));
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

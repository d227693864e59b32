// The sidecar's stored bytes in one pass. The document without its rows is
// one small value, laid out exactly as the evidence-store writer lays out a
// whole one; the rows are then written one by one into the place that layout
// gives them (the evidence store, or the import itself when nothing moves).
// Whether anything moves depends on signed-source artifacts anywhere,
// the rows included: the rows are checked as they are written, and the first
// row that holds one starts the writing again with every array in place.
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

json::Object* member_object(json::Value& holder, std::string_view key) {
  json::Object* object = holder.as_object();
  if (object == nullptr) return nullptr;
  const auto at = object->find(key);
  return at == object->end() ? nullptr : at->second.as_object();
}

// Where the (empty) rows array of the accepted import ended up: still in the
// import, or moved into the evidence store under the full-import
// fingerprint, the import keeping their count. The accepted import is the
// first object the walk meets with that fingerprint, so the store's array
// for it is always the one taken from these rows.
json::Value* rows_place(json::Value& document, const EngagementLedger& ledger) {
  json::Object* accepted = member_object(document, "accepted");
  json::Object* import = nullptr;
  if (accepted != nullptr) {
    const auto at = accepted->find(std::string_view("import"));
    if (at != accepted->end()) import = at->second.as_object();
  }
  if (import == nullptr) return nullptr;
  if (const auto at = import->find(std::string_view("rows")); at != import->end()) return &at->second;
  json::Object* store = member_object(document, "evidenceStore");
  if (store == nullptr) return nullptr;
  const auto moved = store->find(std::string_view(ledger.accepted.full_import_fingerprint));
  if (moved == store->end()) return nullptr;
  import->insert_or_assign(std::string("rowCount"),
                           json::Value(static_cast<std::uint64_t>(ledger.accepted.import.rows->size())));
  return &moved->second;
}

// Writes `value` with the rows in place of `place`; stops at a row with a
// signed-source artifact when `rows_must_be_unsigned`.
class RowsWriter {
 public:
  RowsWriter(json::TextWriter& out, const json::Value* place, const std::vector<ImportedRow>& rows,
             bool rows_must_be_unsigned)
      : out_(out), place_(place), rows_(rows), rows_must_be_unsigned_(rows_must_be_unsigned) {}

  void write(const json::Value& value) {
    if (signed_row_) return;
    if (&value == place_) {
      write_rows();
    } else if (const json::Object* object = value.as_object()) {
      out_.begin_object();
      for (const auto& [key, member] : *object) {
        out_.key(key);
        write(member);
      }
      out_.end_object();
    } else if (const json::Array* array = value.as_array()) {
      out_.begin_array();
      for (const json::Value& element : *array) write(element);
      out_.end_array();
    } else {
      out_.value(value);
    }
  }

  [[nodiscard]] bool met_signed_row() const noexcept { return signed_row_; }

 private:
  void write_rows() {
    out_.begin_array();
    for (const ImportedRow& row : rows_) {
      const json::Value value = records::record_to_value(row);
      if (rows_must_be_unsigned_ && !core::refuse_signed_source_artifacts(value)) {
        signed_row_ = true;
        return;
      }
      out_.value(value);
    }
    out_.end_array();
  }

  json::TextWriter& out_;
  const json::Value* place_;
  const std::vector<ImportedRow>& rows_;
  bool rows_must_be_unsigned_;
  bool signed_row_ = false;
};

}  // namespace

Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(const EngagementLedger& ledger) {
  const auto encode_failed = [](std::string text) {
    return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                   "AUDIT_LEDGER_ENCODE_FAILED: " + std::move(text)});
  };
  EngagementLedger without_rows = ledger;  // the rows stay shared, never copied
  without_rows.accepted.import.rows = SharedRows();
  // First with the arrays moved to the store when the rest holds no signed
  // artifact; again with every array in place when it does, or a row does.
  for (const bool moving : {true, false}) {
    json::Value document = records::record_to_value(without_rows);
    if (moving) {
      if (!core::refuse_signed_source_artifacts(document)) continue;
      EvidenceStore store;
      move_evidence_to_store(document, store);
      write_evidence_store_field(document, std::move(store));
    }
    const json::Value* place = rows_place(document, ledger);
    if (place == nullptr) return encode_failed("the accepted import has no rows to write");
    json::TextWriter out(json::TextStyle::Compact);
    RowsWriter writer(out, place, ledger.accepted.import.rows.get(), moving);
    writer.write(document);
    if (writer.met_signed_row()) continue;
    auto text = std::move(out).finish();
    if (!text) return encode_failed(std::move(text).error());
    return std::move(text).value();
  }
  return encode_failed("the accepted import has no rows to write");  // not reached: the second pass always writes
}

}  // namespace ledvik::sample_planning::engagement

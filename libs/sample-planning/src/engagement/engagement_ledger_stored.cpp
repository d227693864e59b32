// The sidecar's stored bytes in one pass. The document without its rows is
// one small value, laid out exactly as the evidence-store writer lays out a
// whole one; the rows are then written one by one into the place that layout
// gives them (the evidence store, or the import itself when nothing moves).
// Whether anything moves depends on signed-source artifacts anywhere,
// the rows included: the rows are checked as they are written, and the first
// row that holds one starts the writing again with every array in place.
// Each row goes from its record straight into the text, its objects' members
// in name order, never built as a value; the text is handed on a piece at a
// time, so a save can stream it into its file.
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"

#include <cstdint>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "engagement/name_ordered_writer.hpp"
#include "engagement/placed_writer.hpp"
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

// After the first rows a text kept whole is given room for all of them (a quarter
// more than those rows' length suggests), so that a long text is not moved
// each time it outgrows its buffer; room never written costs no memory.
constexpr std::size_t sample_rows = 64;
std::size_t room_for_rows(std::size_t written, std::size_t rows_start, std::size_t rows_written, std::size_t rows) {
  const std::size_t per_row = (written - rows_start) / rows_written + 1;
  return written + per_row * (rows - rows_written) / 4 * 5 + 4096;
}

enum class RowsWritten { Whole, SignedRow, Refused };

// Writes `document` with the rows in place of `place`, handing the text to
// `sink` a piece at a time between rows (the objects then open are the
// value's own, already in name order); stops, the text unfinished, at a row
// with a signed-source artifact when `rows_must_be_unsigned`, or when the
// sink refuses a piece. Each row is written from its record, as its value
// would be, and scanned as it is written.
RowsWritten write_with_rows(NameOrderedWriter& out, StoredTextSink& sink, const json::Value& document,
                            const json::Value* place, const std::vector<ImportedRow>& rows,
                            bool rows_must_be_unsigned) {
  const auto take = [&sink](std::string_view bytes) { return sink.take(bytes); };
  const std::size_t piece = sink.piece_size();
  RowsWritten outcome = RowsWritten::Whole;
  write_placed(out, document, [&](const json::Value& value) {
    if (outcome != RowsWritten::Whole) return true;  // nothing more is written
    if (&value != place) return false;
    out.begin_array();
    const std::size_t rows_start = out.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ImportedRow& row = rows[i];
      if (i == sample_rows && piece == SIZE_MAX) out.reserve(room_for_rows(out.size(), rows_start, i, rows.size()));
      if (out.held() >= piece && !out.drain(take)) {
        outcome = RowsWritten::Refused;
        return true;
      }
      core::SignedMarkerScan scan;
      if (rows_must_be_unsigned) out.watch(&scan);
      records::write_record(out, row);
      out.watch(nullptr);
      if (scan.found()) {
        outcome = RowsWritten::SignedRow;
        return true;
      }
    }
    out.end_array();
    return true;
  });
  return outcome;
}

}  // namespace

Result<void, DocumentWriteError> write_engagement_ledger_stored(const EngagementLedger& ledger, StoredTextSink& sink) {
  const auto encode_failed = [](std::string text) {
    return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                   "AUDIT_LEDGER_ENCODE_FAILED: " + std::move(text)});
  };
  const auto refused = [&] { return encode_failed("the text could not be handed on"); };
  EngagementLedger without_rows = ledger;  // the rows stay shared, never copied
  without_rows.accepted.import.rows = SharedRows();
  // First with the arrays moved to the store when the rest holds no signed
  // artifact; again with every array in place when it does, or a row does.
  bool started = false;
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
    if (started && !sink.restart()) return refused();
    started = true;
    NameOrderedWriter out;
    const RowsWritten outcome = write_with_rows(out, sink, document, place, ledger.accepted.import.rows.get(), moving);
    if (outcome == RowsWritten::SignedRow) continue;
    if (out.failed()) return encode_failed(out.failure());
    if (outcome == RowsWritten::Refused) return refused();
    auto text = std::move(out).finish();
    if (!text) return encode_failed(std::move(text).error());
    if (!sink.take_last(std::move(text).value())) return refused();
    return ok();
  }
  return encode_failed("the accepted import has no rows to write");  // not reached: the second pass always writes
}

Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(const EngagementLedger& ledger) {
  StoredTextBuffer whole;
  LEDVIK_TRY_VOID(write_engagement_ledger_stored(ledger, whole));
  return std::move(whole).take();
}

}  // namespace ledvik::sample_planning::engagement

// The sidecar's stored bytes in one pass. The document without its rows is
// one small value, laid out exactly as the evidence-store writer lays out a
// whole one; the rows are then written one by one into the place that layout
// gives them (the evidence store, or the import itself when nothing moves).
// Whether anything moves depends on signed-source artifacts anywhere,
// the rows included: the rows are checked as they are written, and the first
// row that holds one starts the writing again with every array in place
// (unless a sealed ledger's acceptance already found these very rows free
// of them).
// Each row goes from its record straight into the text, its objects' members
// in name order, never built as a value; the text is handed on a piece at a
// time, so a save can stream it into its file.
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "engagement/name_ordered_writer.hpp"
#include "engagement/placed_writer.hpp"
#include "engagement/row_rounds.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"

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

enum class RowsWritten { Whole, SignedRow, Refused, Failed, Unsealed };

// Writes rows[begin, end) as array elements into `out` (commas between
// them), each scanned as it is written when `scan_rows`; false at the first
// row with a signed-source artifact.
bool write_row_range(NameOrderedWriter& out, const std::vector<ImportedRow>& rows, std::size_t begin, std::size_t end,
                     bool scan_rows) {
  for (std::size_t i = begin; i < end; ++i) {
    // A row's stored text is written straight into bytes, unless it must be
    // scanned or holds a text only the record writer can answer for.
    if (!scan_rows &&
        out.value_text([&row = rows[i]](std::string& text) { return append_stored_row_text(text, row); })) {
      continue;
    }
    core::SignedMarkerScan scan;
    if (scan_rows) out.watch(&scan);
    records::write_record(out, rows[i]);
    out.watch(nullptr);
    if (scan.found()) return false;
  }
  return true;
}

// The rows of a text handed on in pieces, written in rounds of blocks at
// once (engagement/row_rounds.hpp), each block as elements of an array in a
// writer of its own.
RowsWritten stream_rows(NameOrderedWriter& out, StoredTextSink& sink, const std::vector<ImportedRow>& rows,
                        bool scan_rows, std::string& failure) {
  const auto take = [&sink](std::string_view bytes) { return sink.take(bytes); };
  if (!out.drain(take)) return out.failed() ? RowsWritten::Failed : RowsWritten::Refused;
  struct Block {
    std::string text;
    std::string failure;
    bool unsigned_rows = true;
  };
  std::vector<Block> written(row_block_slots);
  RowsWritten outcome = RowsWritten::Whole;
  bool any = false;
  // About a piece of text in each block (a ledger's row runs to a few
  // hundred bytes or a few kilobytes).
  const std::size_t block_rows = std::clamp<std::size_t>(sink.piece_size() / 1024, 1, 2048);
  in_row_rounds(
      rows.size(), block_rows,
      [&](std::size_t b, std::size_t begin, std::size_t end) {
        NameOrderedWriter block;
        block.begin_array();
        written[b].unsigned_rows = write_row_range(block, rows, begin, end, scan_rows);
        written[b].failure = block.failed() ? block.failure() : std::string();
        auto text = std::move(block).finish();
        written[b].text = text ? std::move(text).value() : std::string();  // "[" and the rows
      },
      [&](std::size_t b) {
        Block& block = written[b];
        if (!block.failure.empty()) {
          failure = std::move(block.failure);
          outcome = RowsWritten::Failed;
        } else if (!block.unsigned_rows) {
          outcome = RowsWritten::SignedRow;
        } else if (block.text.size() > 1) {
          if ((any && !sink.take(",")) || !sink.take(std::string_view(block.text).substr(1))) {
            outcome = RowsWritten::Refused;
          }
          any = true;
        }
        return outcome == RowsWritten::Whole;
      });
  return outcome;
}

// Writes `document` with the rows in place of `place` (the objects then open
// are the value's own, already in name order); stops, the text unfinished,
// at a row with a signed-source artifact when `rows_must_be_unsigned`, when
// the sink refuses a piece, or at a failure (its text in `failure`). A sink
// that keeps the text whole is given it at the end; any other is handed the
// rows as they are written. Each row is written from its record, as its
// value would be, and scanned as it is written.
//
// A sealed ledger whose fingerprint may still be being worked out is
// written with `fingerprint` in its place in `document` taken from it, only
// once the rows are written; a fingerprint that could not be worked out
// stops the writing there (Unsealed).
RowsWritten write_with_rows(NameOrderedWriter& out, StoredTextSink& sink, const json::Value& document,
                            const json::Value* place, const std::vector<ImportedRow>& rows,
                            bool rows_must_be_unsigned, std::string& failure, const SealedEngagementLedger* sealed,
                            const json::Value* fingerprint_place) {
  const bool whole = sink.piece_size() == SIZE_MAX;
  RowsWritten outcome = RowsWritten::Whole;
  write_placed(out, document, [&](const json::Value& value) {
    if (outcome != RowsWritten::Whole) return true;  // nothing more is written
    if (sealed != nullptr && &value == fingerprint_place) {
      auto fingerprint = sealed->fingerprint();
      if (!fingerprint) {
        outcome = RowsWritten::Unsealed;
      } else {
        out.text(*fingerprint);
      }
      return true;
    }
    if (&value != place) return false;
    out.begin_array();
    if (!whole) {
      outcome = stream_rows(out, sink, rows, rows_must_be_unsigned, failure);
    } else {
      const std::size_t rows_start = out.size();
      const std::size_t sampled = std::min(rows.size(), sample_rows);
      if (!write_row_range(out, rows, 0, sampled, rows_must_be_unsigned)) {
        outcome = RowsWritten::SignedRow;
        return true;
      }
      if (sampled < rows.size()) out.reserve(room_for_rows(out.size(), rows_start, sampled, rows.size()));
      if (!write_row_range(out, rows, sampled, rows.size(), rows_must_be_unsigned)) outcome = RowsWritten::SignedRow;
    }
    if (outcome == RowsWritten::Whole) out.end_array();
    return true;
  });
  return outcome;
}

// The top-level `fingerprint` of a document value.
const json::Value* fingerprint_member(const json::Value& document) {
  const json::Object* object = document.as_object();
  if (object == nullptr) return nullptr;
  const auto at = object->find(std::string_view("fingerprint"));
  return at == object->end() ? nullptr : &at->second;
}

// `rows_unsigned`: the rows are known to hold no signed-source marker, and
// are not looked through for one. With `sealed`, `ledger` is its unsealed
// form and the fingerprint comes from it.
Result<void, DocumentWriteError> write_stored(const EngagementLedger& ledger, bool rows_unsigned, StoredTextSink& sink,
                                              const SealedEngagementLedger* sealed = nullptr) {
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
    std::string failure;
    const json::Value* fingerprint_place = sealed != nullptr ? fingerprint_member(document) : nullptr;
    if (sealed != nullptr && fingerprint_place == nullptr) return encode_failed("the ledger has no fingerprint to write");
    const RowsWritten outcome = write_with_rows(out, sink, document, place, ledger.accepted.import.rows.get(),
                                                moving && !rows_unsigned, failure, sealed, fingerprint_place);
    if (outcome == RowsWritten::SignedRow) continue;
    if (outcome == RowsWritten::Unsealed) {
      const ProjectError issue = sealed->fingerprint().error();
      return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                     issue.code + ": " + issue.message});
    }
    if (outcome == RowsWritten::Failed) return encode_failed(std::move(failure));
    if (out.failed()) return encode_failed(out.failure());
    if (outcome == RowsWritten::Refused) return refused();
    auto text = std::move(out).finish();
    if (!text) return encode_failed(std::move(text).error());
    if (!sink.take_last(std::move(text).value())) return refused();
    return ok();
  }
  return encode_failed("the accepted import has no rows to write");  // not reached: the second pass always writes
}

}  // namespace

Result<void, DocumentWriteError> write_engagement_ledger_stored(const EngagementLedger& ledger, StoredTextSink& sink) {
  return write_stored(ledger, false, sink);
}

Result<void, DocumentWriteError> write_engagement_ledger_stored(const SealedEngagementLedger& ledger,
                                                               StoredTextSink& sink) {
  return write_stored(ledger.unsealed(), ledger.rows_found_unsigned(), sink, &ledger);
}

Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(const EngagementLedger& ledger) {
  StoredTextBuffer whole;
  LEDVIK_TRY_VOID(write_engagement_ledger_stored(ledger, whole));
  return std::move(whole).take();
}

Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(const SealedEngagementLedger& ledger) {
  StoredTextBuffer whole;
  LEDVIK_TRY_VOID(write_engagement_ledger_stored(ledger, whole));
  return std::move(whole).take();
}

}  // namespace ledvik::sample_planning::engagement

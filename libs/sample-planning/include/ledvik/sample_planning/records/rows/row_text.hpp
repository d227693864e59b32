#pragma once
// An imported row's compact text written straight into bytes: the same bytes
// as `records::write_record` writes for the row, made without a writer call
// per member, for lists of many rows (an import's rows, written for its
// fingerprint or its stored text).
//
//   std::string text;
//   if (!append_row_text(text, row)) records::write_record(writer, row);
//
// Every member is written here, an adopted row's source evidence and CSV
// record sources among them. A row with a text that is not well-formed UTF-8 is
// left to the record writer (which gives the failure): false, `out` unchanged.

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {

// Appends the row's compact text to `out`; false, `out` unchanged, for a row
// with a text that is not well-formed UTF-8.
[[nodiscard]] bool append_row_text(std::string& out, const ImportedRow& row);

// The same text with each member written null left out (every such member
// follows another in its object), for a reader that takes an absent member
// as null: the row's issues without a field, its decisions and normalised
// fields it does not hold. False, `out` unchanged, as above.
[[nodiscard]] bool append_row_text_without_nulls(std::string& out, const ImportedRow& row);

struct PopulationUnit;

// Appends a population unit's compact text to `out`, its lines written as a
// row's members are: the bytes `records::write_record` writes for the unit;
// false, `out` unchanged, for a unit with a text that is not well-formed UTF-8.
[[nodiscard]] bool append_unit_text(std::string& out, const PopulationUnit& unit);

// Appends the row's stored text to `out`: the same members with every
// object's in name order, the bytes the row's value
// (`records::record_to_value`) is written as; false, `out` unchanged, for a
// row with a text that is not well-formed UTF-8.
[[nodiscard]] bool append_stored_row_text(std::string& out, const ImportedRow& row);

// The row's compact text appended to `out` by whichever writer takes it: this
// one, else the record writer. For a row neither can write, the record
// writer's failure text, `out` then holding part of the row.
[[nodiscard]] Result<void> append_any_row_text(std::string& out, const ImportedRow& row);

// The same for a population unit: this writer's text, else the record
// writer's, else its failure text.
[[nodiscard]] Result<void> append_any_unit_text(std::string& out, const PopulationUnit& unit);

template <class W>
inline constexpr bool is_compact_writer = false;
template <class Sink>
inline constexpr bool is_compact_writer<records::CompactWriter<Sink>> = true;

// The rows as a compact array, into a compact writer: the bytes of writing
// each row with `records::write_record`, gathered and handed on in large
// pieces. A row `append_row_text` leaves goes through the record writer.
template <class Sink>
void write_rows_compact(records::CompactWriter<Sink>& w, const std::vector<ImportedRow>& rows) {
  static constexpr std::size_t kPiece = 65536;
  w.begin_array();
  std::string piece;
  piece.reserve(kPiece + 4096);
  bool first = true;
  // The writer puts a comma before its own next value only once it has
  // written one; text handed to it raw leaves that as it was.
  bool writer_commas = false;
  for (const ImportedRow& row : rows) {
    const std::size_t mark = piece.size();
    if (!first) piece.push_back(',');
    if (append_row_text(piece, row)) {
      first = false;
      if (piece.size() >= kPiece) {
        w.append(piece.data(), piece.size());
        piece.clear();
      }
      continue;
    }
    piece.resize(mark);
    if (!first && !writer_commas) piece.push_back(',');
    if (!piece.empty()) w.append(piece.data(), piece.size());
    piece.clear();
    records::write_record(w, row);
    if (w.failed()) return;
    first = false;
    writer_commas = true;
  }
  if (!piece.empty()) w.append(piece.data(), piece.size());
  w.end_array();
}

}  // namespace ledvik::sample_planning

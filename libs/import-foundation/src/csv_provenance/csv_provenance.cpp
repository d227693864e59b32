/*
 * Checks that occurrences share one source and that their CSV records claim separate parts of it
 * in number order. A first pass tests each occurrence alone and against the first one; a second
 * walks the records by number to find overlaps. The first fault decides the message.
 */
#include "ledvik/import/csv_provenance/csv_provenance.hpp"

#include <map>
#include <string>

namespace ledvik::import {

namespace {

constexpr const char* owner_conflict =
    "CSV provenance has a missing or conflicting source/record owner.";
constexpr const char* ownership_changes =
    "CSV provenance changes, repeats or crosses original record/line ownership.";
constexpr const char* spans_overlap = "CSV provenance overlaps original source lines or bytes.";

}  // namespace

Result<void> check_csv_provenance(std::span<const core::SignedOccurrence> occurrences) {
  if (occurrences.empty()) return ok();
  const core::SignedSourceOccurrence& first = occurrences.front().source;
  // Sorting by number makes the input order irrelevant, and a failed emplace reveals a repeated
  // number. The pointers refer to the caller's occurrences.
  std::map<std::uint32_t, const core::CsvRecordSource*> by_record;
  for (const core::SignedOccurrence& occurrence : occurrences) {
    const core::SignedSourceOccurrence& source = occurrence.source;
    if (source.source_fingerprint.hex.empty() || source.source_digest.hex.empty() ||
        source.source_fingerprint != first.source_fingerprint ||
        source.source_digest.hex != first.source_digest.hex) {
      return fail(owner_conflict);
    }
    const core::CsvRecordSource& record = source.csv_record;
    if (record.record_number == 0 || record.record_number != source.source_row ||
        record.start_line < record.record_number || record.end_line < record.start_line ||
        record.end_byte < record.start_byte ||
        !by_record.emplace(record.record_number, &record).second) {
      return fail(ownership_changes);
    }
  }
  const core::CsvRecordSource* previous = nullptr;
  for (const auto& [number, record] : by_record) {
    // Equality also fails, because a line end separates neighbours: "a,b\n" ends at byte 3 and the
    // next record starts at 4.
    if (previous != nullptr &&
        (previous->end_line >= record->start_line || previous->end_byte >= record->start_byte)) {
      return fail(spans_overlap);
    }
    previous = record;
  }
  return ok();
}

}  // namespace ledvik::import

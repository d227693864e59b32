/*
 * Reads and writes signed occurrences and related source evidence as JSON, and compares amount
 * cells. Occurrences can be read plainly through the `records` layer, or exactly, with a round
 * trip that must reproduce the input. Rows of text cells take the plain path after a strict JSON
 * parse.
 */
#include "ledvik/core/evidence/source_evidence.hpp"

#include "ledvik/core/json/reader.hpp"

namespace ledvik::core {

Result<SignedOccurrence> signed_occurrence_from_value(const json::Value& value) {
  return records::read_record<SignedOccurrence>(value);
}

Result<SignedOccurrence> read_signed_occurrence_exact(const json::Value& value) {
  auto occurrence = signed_occurrence_from_value(value);
  if (!occurrence) return occurrence;
  // Writing the parsed record back exposes anything the typed form did not carry over, because the
  // result then differs from the input.
  if (!records::same_json(signed_occurrence_to_value(*occurrence), value)) {
    return fail("Signed occurrence contains unsupported literal evidence.");
  }
  return occurrence;
}

// Only the first cell of each row is read. A `skip` at or past the row count gives an empty list,
// not an error.
Result<std::vector<SignedOccurrence>> read_signed_occurrences_from_rows(
    std::span<const std::vector<std::string>> rows, std::size_t skip) {
  std::vector<SignedOccurrence> out;
  for (std::size_t i = skip; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    // An empty row is parsed as empty text, since `front()` on an empty vector is undefined.
    auto value = json::read_strict_json_value(row.empty() ? std::string_view() : row.front());
    if (!value) return fail(std::move(value).error());
    auto occurrence = signed_occurrence_from_value(*value);
    if (!occurrence) return fail(std::move(occurrence).error());
    out.push_back(std::move(occurrence).value());
  }
  return out;
}

json::Value signed_occurrence_to_value(const SignedOccurrence& occurrence) {
  return records::record_to_value(occurrence);
}

json::Value amount_evidence_to_value(const AmountEvidence& evidence) {
  return records::record_to_value(evidence);
}

json::Value csv_record_source_to_value(const CsvRecordSource& record) {
  return records::record_to_value(record);
}

json::Value source_identity_to_value(const SourceIdentity& identity) {
  return records::record_to_value(identity);
}

// Cells are compared by position, so the same cells in another order are unequal.
bool amount_cells_equal(std::span<const AmountCell> a, std::span<const AmountCell> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].column != b[i].column || a[i].header != b[i].header || a[i].text != b[i].text) {
      return false;
    }
  }
  return true;
}

}  // namespace ledvik::core

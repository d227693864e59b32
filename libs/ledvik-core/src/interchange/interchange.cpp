/*
 * Derives the names that go with an interchange packet, its file path and its row ids, and
 * converts packets and their parts to and from JSON. The conversions all delegate to the records
 * layer, and the readers return a Result so that a value that does not fit is reported to the
 * caller.
 */
#include "ledvik/core/interchange/interchange.hpp"

#include <string>
#include <utility>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::core::interchange {

std::string packet_path_for_workbook(std::string_view workbook_path) {
  const std::size_t slash = workbook_path.rfind('/');
  // The dot is sought only in the last path component, so "v1.2/ledger" becomes
  // "v1.2/ledger.interchange.json".
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = workbook_path.substr(name_start);
  const std::size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension (".ledger" has none).
  if (dot == std::string_view::npos || dot == 0) {
    return std::string(workbook_path) + ".interchange.json";
  }
  // Keeps everything through the last dot: "books/gl.xlsx" is cut to "books/gl." and becomes
  // "books/gl.interchange.json".
  std::string out(workbook_path.substr(0, name_start + dot + 1));
  out += "interchange.json";
  return out;
}

// Joins the parts as they stand, for example "4aa3e4b34416e6c9:GL:12". The sheet name is not
// escaped and may hold colons itself, so the row is what follows the last one.
std::string normalized_row_id(const NativeFingerprint& fingerprint, std::string_view sheet_name,
                              std::uint32_t row) {
  std::string id = fingerprint.hex;
  id += ':';
  id += sheet_name;
  id += ':';
  id += std::to_string(row);
  return id;
}

// The fuzz target aborts if this text does not read back to an equal record, so writer and reader
// must change together.
Result<std::string> write_interchange_packet(const InterchangeFile& file) {
  return records::to_pretty_text(file);
}

json::Value interchange_to_value(const InterchangeFile& file) { return records::record_to_value(file); }

Result<std::string> amount_basis_compact_json(const AmountBasis& basis) {
  return records::to_compact_text(basis);
}

json::Value amount_basis_to_value(const AmountBasis& basis) { return records::record_to_value(basis); }

Result<InterchangeFile> read_interchange_value(const json::Value& value) {
  return records::read_record<InterchangeFile>(value);
}

Result<AmountBasis> read_amount_basis(const json::Value& value) {
  return records::read_record<AmountBasis>(value);
}

Result<LedgerImportSummary> read_ledger_import_summary(const json::Value& value) {
  return records::read_record<LedgerImportSummary>(value);
}

Result<std::vector<GeneralLedgerRecord>> read_general_ledger_records(const json::Value& value) {
  return records::list(records::record<GeneralLedgerRecord>).read(value);
}

Result<SourceIdentity> read_record_source_identity(const json::Value& value) {
  return records::read_record<SourceIdentity>(value);
}

}  // namespace ledvik::core::interchange

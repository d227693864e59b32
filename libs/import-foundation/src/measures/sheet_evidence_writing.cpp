/*
 * Writes one sheet's measure evidence as a JSON object, with a fixed order of keys and each
 * measure handed to records::write_record.
 */
#include "ledvik/import/measures/sheet_evidence_writing.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "ledvik/core/records/record.hpp"

namespace ledvik::import {

namespace {

// Writes null for a missing number, so the key is there in either case.
void optional_number(json::TextWriter& out, std::string_view key, const std::optional<std::uint32_t>& number) {
  out.key(key);
  if (number) {
    out.unsigned_integer(*number);
  } else {
    out.null();
  }
}

}  // namespace

void write_sheet_measure_evidence(json::TextWriter& out, const SheetMeasureEvidence& sheet) {
  out.begin_object();
  out.key("version");
  out.text(sheet.version);
  out.key("sheetName");
  out.text(sheet.sheet_name);
  optional_number(out, "headerRow", sheet.header_row);
  optional_number(out, "codeColumn", sheet.code_column);
  optional_number(out, "nameColumn", sheet.name_column);
  out.key("nameColumnInferred");
  out.boolean(sheet.name_column_inferred);
  // Unlike the numbers above, a missing layout leaves its key out altogether, so a reader must
  // accept both shapes.
  if (sheet.identity_layout) {
    out.key("identityLayout");
    out.text(*sheet.identity_layout);
  }
  out.key("measures");
  out.begin_array();
  for (const auto& measure : sheet.measures) records::write_record(out, measure);
  out.end_array();
  out.end_object();
}

}  // namespace ledvik::import

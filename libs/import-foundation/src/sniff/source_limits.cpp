/*
 * Builds the message shown for a refused workbook, quoting row numbers when the row limit was the
 * cause.
 */
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import {

std::string grouped_count(std::uint64_t count) {
  std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Commas are placed by the digits still to come: 1234567 gets one before index 1 and index 4,
    // giving 1,234,567. The test on i stops 123 from becoming ,123.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string workbook_refusal_message(WorkbookRefusal refusal, const LimitReached& reached) {
  if (refusal != WorkbookRefusal::resource_limit || reached.limit != LimitMet::rows || reached.rows_allowed == 0) {
    return std::string(workbook_refusal_message(refusal));
  }
  const std::string allowed = grouped_count(reached.rows_allowed);
  // The last row is quoted only when it exceeds the allowance; otherwise just the allowance is
  // given.
  std::string rows = reached.last_row > reached.rows_allowed
                         ? "a sheet runs to row " + grouped_count(reached.last_row) + "; at most " + allowed +
                               " rows can be read."
                         : "a sheet holds more than " + allowed + " rows; at most " + allowed + " can be read.";
  return "This workbook exceeds the import resource limits: " + rows +
         " Export a narrower report with the same complete accounting scope; no rows have been imported.";
}

}  // namespace ledvik::import

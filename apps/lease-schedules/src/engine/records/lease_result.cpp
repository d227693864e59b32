/*
 * Turns JSON text into lease result records, and a full result back into compact text or a generic
 * value. Each function picks a record type or list codec and passes the work to the records
 * library. The result, the finance charge allocation and the disclosure detail may be absent, so
 * their readers look for a bare `null` first. The classification and the two lists go straight to
 * the library.
 */
#include "engine/records/lease_result.hpp"

LEDVIK_RECORD_COMPILE_HERE(ledvik::lease::LeaseCalculationResult);

namespace ledvik::lease {

namespace {

namespace r = ledvik::records;

// Trims JSON whitespace only: " null " has first 1 and last 4, so the four letters compared are
// "null". Blank text is not null and goes on to the record reader.
bool is_null_text(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return false;
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1) == "null";
}

// A record that may be given as `null`: none then, the record otherwise.
template <class T>
Result<std::optional<T>> read_nullable_record(std::string_view text) {
  if (is_null_text(text)) return std::optional<T>();
  // Reached for any text but `null`; a refusal passes on unchanged, position included.
  auto read = r::read_record_from_text<T>(text);
  if (!read) return fail(std::move(read).error());
  return std::optional<T>(std::move(*read));
}

}  // namespace

Result<std::optional<LeaseCalculationResult>> read_lease_calculation_result_json(std::string_view text) {
  return read_nullable_record<LeaseCalculationResult>(text);
}

Result<ClassificationResult> read_classification_result_json(std::string_view text) {
  return r::read_record_from_text<ClassificationResult>(text);
}

Result<std::optional<FinanceChargeAllocation>> read_finance_charge_allocation_json(std::string_view text) {
  return read_nullable_record<FinanceChargeAllocation>(text);
}

Result<std::vector<AmortizationRow>> read_amortization_rows_json(std::string_view text) {
  return r::read_from_text(r::list(r::record<AmortizationRow>), text);
}

Result<std::vector<JournalEntry>> read_journal_entries_json(std::string_view text) {
  return r::read_from_text(r::list(r::record<JournalEntry>), text);
}

Result<std::optional<LeaseDisclosureDetail>> read_lease_disclosure_detail_json(std::string_view text) {
  return read_nullable_record<LeaseDisclosureDetail>(text);
}

Result<void> write_lease_calculation_result_json(records::TextBuffer& out, const LeaseCalculationResult& result) {
  return records::write_compact(out, result);
}

json::Value lease_calculation_result_to_value(const LeaseCalculationResult& result) {
  return records::record_to_value(result);
}

}  // namespace ledvik::lease

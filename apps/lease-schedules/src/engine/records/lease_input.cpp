/*
 * Gives LeaseInput plain functions over the generic record templates, so that callers read, write
 * and convert it through one schema table, whether it arrives as text or as an already parsed
 * value.
 */
#include "engine/records/lease_input.hpp"

LEDVIK_RECORD_COMPILE_HERE(ledvik::lease::LeaseInput);

namespace ledvik::lease {

Result<LeaseInput> read_lease_input_json(std::string_view text) {
  return records::read_record_from_text<LeaseInput>(text);
}

Result<LeaseInput> read_lease_input_from_value(const json::Value& value) {
  return records::read_record_from_value<LeaseInput>(value);
}

Result<void> write_lease_input_json(records::TextBuffer& out, const LeaseInput& input) {
  return records::write_compact(out, input);
}

json::Value lease_input_to_value(const LeaseInput& input) { return records::record_to_value(input); }

}  // namespace ledvik::lease

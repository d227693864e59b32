// Fuzzes the readers of the command argument records, whose text comes from
// the page: the first byte picks the record, the rest is the JSON text.
// A record read straight from the text must equal the one read by way of the
// text's value, and a record read must read back equal from its own writing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "command_records/argument_records.hpp"

namespace {

namespace r = ledvik::records;

template <class T>
void check(std::string_view text) {
  auto straight = r::read_record_from_text<T>(text);
  auto parsed = r::read_record_from_parsed_text<T>(text);
  if (straight.has_value() != parsed.has_value()) __builtin_trap();
  if (!straight) {
    if (straight.error().empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  if (!(*straight == *parsed)) __builtin_trap();
  auto written = r::to_compact_text(*straight);
  if (!written) return;  // a text that is not well-formed UTF-8 cannot be written back
  auto again = r::read_record_from_text<T>(*written);
  if (!again || !(*again == *straight)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planner;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: check<ImportFileRequest>(text); break;
    case 1: check<FirmPolicyOverrideInput>(text); break;
    case 2: check<LegacyTransfer>(text); break;
    case 3: check<ExceptionInput>(text); break;
    default: check<CreateAuditProjectInput>(text); break;
  }
  return 0;
}

// Reads arbitrary bytes as a lease input. Nothing may crash; what is read
// from text must read alike from its value, and once written it must read
// back and write the same bytes again (the first write settles the scale
// and the digits a double keeps; after it nothing moves). The generic value
// form of the read-back reads back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/records/lease_input.hpp"
#include "ledvik/core/json/reader.hpp"

namespace {

std::string written(const ledvik::lease::LeaseInput& input) {
  ledvik::records::TextBuffer out;
  if (!ledvik::lease::write_lease_input_json(out, input)) std::abort();
  return std::move(out).take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::lease;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto input = read_lease_input_json(text);
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    const auto from_value = read_lease_input_from_value(*value);
    if (bool(from_value) != bool(input)) std::abort();
    if (input && !(*from_value == *input)) std::abort();
  }
  if (!input) return 0;
  const std::string first = written(*input);
  const auto again = read_lease_input_json(first);
  if (!again) std::abort();
  if (written(*again) != first) std::abort();
  const auto from_generic = read_lease_input_from_value(lease_input_to_value(*again));
  if (!from_generic || !(*from_generic == *again)) std::abort();
  return 0;
}

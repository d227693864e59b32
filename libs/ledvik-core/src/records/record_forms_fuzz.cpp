// Reads arbitrary bytes as a record using every form of the toolkit. What is
// accepted must write out identically through every sink, read back from its
// own text and from its value, and write the same bytes again. Reading
// straight from the text and by way of its value must agree: both accept with
// equal records, or both refuse in the same words (a surplus positional
// element is placed differently, so there only the words are compared), also
// when a repeated key under `counts` keeps its later value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "records/record_forms_fixture.hpp"

namespace {
namespace f = ledvik::records::forms_fixture;
namespace r = ledvik::records;

bool same_refusal(const std::string& a, const std::string& b) {
  constexpr std::string_view kSurplus = "trailing characters at line ";
  if (a.starts_with(kSurplus) && b.starts_with(kSurplus)) return true;
  return a == b;
}

template <class T>
void check(std::string_view text, r::TextReading reading = {}) {
  const auto record = r::read_record_from_text<T>(text, reading);
  const auto parsed = r::read_record_from_parsed_text<T>(text, reading);
  if (bool(record) != bool(parsed)) std::abort();
  if (!record) {
    if (!same_refusal(record.error(), parsed.error())) std::abort();
    return;
  }
  if (!(*record == *parsed)) std::abort();
  if (r::round_trip_fault(*record)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check<f::Everything>(text);
  check<f::Addition>(text);
  check<f::Everything>(text, {.later_value_wins_under = "counts"});
  return 0;
}

// Reads arbitrary bytes as a record using every form of the toolkit. What is
// accepted must write out identically through every sink, read back from its
// own texts and from its value, and write the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "records/record_forms_fixture.hpp"

namespace {
namespace f = ledvik::records::forms_fixture;
namespace r = ledvik::records;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check<f::Everything>(text);
  check<f::Addition>(text);
  return 0;
}

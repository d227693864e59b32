// Reads population results and definitions from arbitrary text; whatever
// reads must write back to text that reads again to the same record, and the
// length pass must count exactly the bytes written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/population/population.hpp"

namespace {

using namespace ledvik::sample_planning;

// Text that does not read is no finding, so a failed read returns quietly. After a good read any
// disagreement aborts, which the fuzzer reports as a crash.
template <class T, class Write, class Length, class Read>
void round_trip(const ledvik::Result<T>& read, Write write, Length length, Read read_again) {
  if (!read) return;
  ledvik::records::TextBuffer buffer;
  if (!write(buffer, *read)) std::abort();
  // The length function adds to the counter it is given, so the count must start at zero to be
  // comparable with the buffer's size.
  std::uint64_t count = 0;
  if (!length(*read, count) || count != buffer.bytes().size()) std::abort();
  auto again = read_again(buffer.bytes());
  if (!again || !(*again == *read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = read_population_result_from_text(text);
  round_trip(result, write_population_result_compact_json<ledvik::records::TextBuffer>,
             population_result_compact_length, read_population_result_from_text);
  // Run only on a result that read, and only to see that it returns; it may refuse the record, so
  // its answer is dropped.
  if (result) (void)validate_integrity(*result);
  round_trip(read_population_definition_from_text(text),
             write_population_definition_compact_json<ledvik::records::TextBuffer>,
             population_definition_compact_length, read_population_definition_from_text);
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    auto from_ipc = read_population_result_from_ipc(*value);
    // The two value readers must agree on accepting or refusing the same value; their messages are
    // not compared here.
    if (bool(from_ipc) != bool(read_population_result_from_value(*value))) std::abort();
    round_trip(read_population_definition_from_ipc(*value),
               write_population_definition_compact_json<ledvik::records::TextBuffer>,
               population_definition_compact_length, read_population_definition_from_text);
  }
  return 0;
}

// Reads arbitrary bytes as a selection preview, a sample run and a list of
// selected units. What is accepted must write the same bytes through every
// sink, read back from its own texts and from its value, and write the same
// bytes again.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"

namespace {
namespace r = ledvik::records;
namespace run = ledvik::sample_planning::run;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}

void check_units(std::string_view text) {
  const auto units = r::read_from_text(run::selected_units_codec, text);
  if (!units) return;
  const auto compact = r::codec_to_text(run::selected_units_codec, *units, ledvik::json::TextStyle::Compact);
  if (!compact) return;  // a text that is not well-formed UTF-8
  const auto again = r::read_from_text(run::selected_units_codec, *compact);
  if (!again || *again != *units) std::abort();
  const auto input = run::selection_fingerprint_input(*units);
  if (!input || *input != "[\"audit-selection-v2\"," + *compact + "]") std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check<run::SelectionPreview>(text);
  check<run::SampleRun>(text);
  check_units(text);
  return 0;
}

// Reads arbitrary bytes as a section account scope, a stored TB-only review
// and a review as a command sends it. What is accepted must give the same
// bytes through every sink, read back equal from its texts and its value, and
// write the same bytes again; the scope digest must be computable whenever
// the scope can be written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"

namespace {
namespace r = ledvik::records;
namespace scope = ledvik::sample_planning::section_scope;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = scope::read_section_account_scope_from_text(text);
  if (read && *read) {
    if (r::round_trip_fault(**read)) std::abort();
    const bool writable = r::to_compact_text(**read).has_value();
    if (writable != scope::section_scope_digest("p", "a", "f", **read).has_value()) std::abort();
  }
  check<scope::ReviewedTbOnlyScope>(text);
  check<scope::TbOnlyScopeReview>(text);
  return 0;
}

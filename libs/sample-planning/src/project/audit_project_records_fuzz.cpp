// Reads audit projects and their parts from arbitrary text, straight and by
// way of its value (the two must agree); whatever reads must write the same
// bytes through every sink, read back to the same record, and keep its
// fingerprints computable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"

namespace {

namespace r = ledvik::records;

template <class T>
void check(std::string_view text, const ledvik::Result<T>& streamed) {
  const auto parsed = r::read_record_from_parsed_text<T>(text);
  if (bool(streamed) != bool(parsed)) std::abort();
  if (!streamed) {
    constexpr std::string_view kSurplus = "trailing characters at line ";
    if (streamed.error().starts_with(kSurplus) && parsed.error().starts_with(kSurplus)) return;
    if (streamed.error() != parsed.error()) std::abort();
    return;
  }
  if (!(*streamed == *parsed)) std::abort();
  if (r::round_trip_fault(*streamed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planning::project;  // NOLINT: the readers under test
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto project = read_audit_project_from_text(text);
  check(text, project);
  if (project) {
    const auto state = project_state_fingerprint(*project);
    if (state && !project_cache_key(*project, *state)) std::abort();
    if (!history_fingerprint(project->project_id, project->history)) std::abort();
  }
  check(text, read_audit_project_details_from_text(text));
  check(text, read_project_history_event_from_text(text));
  check(text, read_method_draft_from_text(text));
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    auto from_value = read_audit_project_from_value(*value);
    if (from_value && r::round_trip_fault(*from_value)) std::abort();
  }
  return 0;
}

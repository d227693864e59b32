// Reads arbitrary bytes as a seed, a timestamp and a sampling plan. A seed is
// accepted only as 64 lower-case hex digits and then draws; a timestamp only
// when the instant reader also takes it; a readable plan is checked as a
// draft without failing in any other way than a refusal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"
#include "ledvik/sample_planning/sampling/timestamps.hpp"

namespace sampling = ledvik::sample_planning::sampling;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto seed = sampling::decode_seed(text);
  if (seed) {
    if (size != 64) std::abort();
    for (const char c : text) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    }
    sampling::Sha256CounterRng draws(*seed, text.substr(0, 8));
    if (draws.bounded(7) >= 7) std::abort();
  }
  if (sampling::is_rfc3339_with_offset(text) && !ledvik::records::parse_rfc3339(text)) std::abort();
  const auto plan = ledvik::records::read_record_from_text<ledvik::sample_planning::plan::SamplingPlan>(text);
  if (plan) {
    const auto checked = sampling::validate_draft_plan(*plan);
    if (!checked && checked.error().message.empty()) std::abort();
  }
  return 0;
}

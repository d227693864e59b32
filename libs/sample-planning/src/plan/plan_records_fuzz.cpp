// Reads arbitrary bytes as a sampling plan, a MUS plan and a list of
// assertion judgements. What is accepted must write the same bytes through
// every sink, read back from its own texts and from its value, and write the
// same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/mus/plan.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"

namespace {
namespace r = ledvik::records;
namespace mus = ledvik::sample_planning::mus;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}

void check_judgements(std::string_view text) {
  const auto list = r::read_from_text(mus::kAssertionJudgements, text);
  if (!list) return;
  const auto compact = r::codec_to_text(mus::kAssertionJudgements, *list, ledvik::json::TextStyle::Compact);
  if (!compact) std::abort();
  const auto again = r::read_from_text(mus::kAssertionJudgements, *compact);
  if (!again || *again != *list) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check<ledvik::sample_planning::plan::SamplingPlan>(text);
  check<mus::MusPlan>(text);
  check_judgements(text);
  return 0;
}

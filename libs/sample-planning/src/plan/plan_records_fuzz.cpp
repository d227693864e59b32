// Reads arbitrary bytes as a sampling plan, a MUS plan and a list of
// assertion judgements. What is accepted must write the same bytes through
// every sink, read back from its own compact and indented text and from its
// value, and write the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/mus/plan.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"

namespace {
namespace r = ledvik::records;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (!record) return;
  const auto compact = r::to_compact_text(*record);
  if (!compact) return;  // a text that is not well-formed UTF-8 is refused alike below
  const auto buffered = r::compact_text_buffer(*record);
  const auto length = r::compact_length(*record);
  const auto digest = r::compact_digest(*record);
  if (!buffered || *buffered != *compact) std::abort();
  if (!length || *length != compact->size()) std::abort();
  if (!digest || *digest != *ledvik::core::source_sha256_hex(*compact)) std::abort();
  const auto pretty = r::to_pretty_text(*record);
  if (!pretty) std::abort();
  const auto again = r::read_record_from_text<T>(*compact);
  if (!again || !(*again == *record)) std::abort();
  const auto from_pretty = r::read_record_from_text<T>(*pretty);
  if (!from_pretty || !(*from_pretty == *record)) std::abort();
  const auto from_value = r::read_record_from_value<T>(r::record_to_value(*record));
  if (!from_value || !(*from_value == *record)) std::abort();
  const auto rewritten = r::to_compact_text(*again);
  if (!rewritten || *rewritten != *compact) std::abort();
}

void check_judgements(std::string_view text) {
  namespace mus = ledvik::sample_planning::mus;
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
  check<ledvik::sample_planning::mus::MusPlan>(text);
  check_judgements(text);
  return 0;
}

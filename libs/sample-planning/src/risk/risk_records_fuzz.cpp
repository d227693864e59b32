// Reads risk configurations, evaluations and rule matches from arbitrary
// text; whatever reads must write back and read again to the same record and
// the same compact bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace {

namespace r = ledvik::records;

template <class T>
void round_trip(const ledvik::Result<T>& read) {
  if (!read) return;
  auto text = r::to_compact_text(*read);
  if (!text) std::abort();
  auto length = r::compact_length(*read);
  if (!length || *length != text->size()) std::abort();
  auto again = r::read_record_from_text<T>(*text, ledvik::sample_planning::risk_text_reading);
  if (!again || !(*again == *read)) std::abort();
  auto pretty = r::to_pretty_text(*read);
  if (!pretty) std::abort();
  auto from_value = r::read_record_from_value<T>(r::record_to_value(*read));
  if (!from_value || !(*from_value == *read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planning;  // NOLINT: the readers under test
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip(read_risk_config_from_text(text));
  round_trip(read_risk_evaluation_from_text(text));
  round_trip(read_rule_match_from_text(text));
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    round_trip(r::read_record_from_value<RiskConfig>(*value));
    round_trip(r::read_record_from_value<RiskEvaluation>(*value));
    round_trip(read_risk_rule_reason_body(*value));
  }
  return 0;
}

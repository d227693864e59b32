// Reads risk configurations, evaluations and rule matches from arbitrary
// text, straight and by way of its value (the two must agree); whatever reads
// must write the same bytes through every sink and read back to the same
// record and the same compact bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace {

namespace r = ledvik::records;

template <class T>
void round_trip(const ledvik::Result<T>& read) {
  if (read && r::round_trip_fault(*read)) std::abort();
}

// Reading straight from the text and by way of its value agree: equal
// records, or the same words (a surplus positional element is placed
// differently, so there only the words are compared).
template <class T>
void agree(std::string_view text, const ledvik::Result<T>& streamed) {
  const auto parsed = r::read_record_from_parsed_text<T>(text, ledvik::sample_planning::risk_text_reading);
  if (bool(streamed) != bool(parsed)) std::abort();
  if (streamed) {
    if (!(*streamed == *parsed)) std::abort();
    return;
  }
  constexpr std::string_view kSurplus = "trailing characters at line ";
  if (streamed.error().starts_with(kSurplus) && parsed.error().starts_with(kSurplus)) return;
  if (streamed.error() != parsed.error()) std::abort();
}

template <class T>
void check(std::string_view text, const ledvik::Result<T>& streamed) {
  agree(text, streamed);
  round_trip(streamed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planning;  // NOLINT: the readers under test
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, read_risk_config_from_text(text));
  check(text, read_risk_evaluation_from_text(text));
  check(text, read_rule_match_from_text(text));
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    round_trip(r::read_record_from_value<RiskConfig>(*value));
    round_trip(r::read_record_from_value<RiskEvaluation>(*value));
    round_trip(read_risk_rule_reason_body(*value));
  }
  return 0;
}

// Fuzzed request bytes through the whole exchange, in process: whatever
// arrives, the answer is one line of ASCII JSON that the strict reader reads
// back, with exit status 0 or 2, and a refusal or the last-resort record is
// never a reading without its reasons.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/adapter.hpp"
#include "ledvik/core/json/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  static const ExchangeOptions options = [] {
    ExchangeOptions o;
    o.build_fingerprint = std::string(64, '0');
    return o;
  }();
  const ExchangeOutcome outcome =
      exchange(std::string_view(reinterpret_cast<const char*>(data), size), options);
  if (outcome.exit_status != 0 && outcome.exit_status != 2) std::abort();
  const std::string& out = outcome.output;
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) std::abort();
  for (char c : out) {
    if ((static_cast<unsigned char>(c) & 0x80) != 0) std::abort();
  }
  const auto result = ledvik::json::read_strict_json_value(std::string_view(out).substr(0, out.size() - 1));
  if (!result || !result->is_object()) std::abort();
  const auto* status = result->find("status");
  if (outcome.exit_status == 2 && (status == nullptr || status->as_text() == nullptr ||
                                   *status->as_text() != "review_required")) {
    std::abort();
  }
  return 0;
}

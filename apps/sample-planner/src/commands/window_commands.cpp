/*
 * Builds the answers of three commands directly as JSON text, with no worker involved. The seed
 * and disclosure answers can fail and then carry a coded error in place of the text. The launch
 * target has no failure, since a missing value is simply written as null.
 */
#include "commands/window_commands.hpp"

#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"
#include "lib/application_config.hpp"
#include "ledvik/platform/random/random_bytes.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planner {

namespace {

std::string text_or_null(const std::optional<std::string>& text) {
  return text ? platform::json_quote(*text) : std::string("null");
}

}  // namespace

std::string launch_target_json() {
  const auto client = core::launch_engagement_client();
  const auto year_end = core::launch_engagement_year_end();
  return "{\"clientName\":" + text_or_null(client) + ",\"yearEnd\":" + text_or_null(year_end) + "}";
}

std::string seed_hex(const std::array<std::uint8_t, 32>& bytes) { return platform::lower_hex(bytes); }

CommandAnswer selection_seed_answer() {
  std::array<std::uint8_t, 32> bytes{};
  // Leaves before the array is turned into text, so a failed draw cannot answer with the zeros it
  // started from.
  if (!platform::fill_random_bytes(bytes)) {
    return fail(coded_error("AUDIT_SELECTION_SEED_UNAVAILABLE",
                            "A selection seed could not be drawn from the system's random source. Nothing was "
                            "changed, so please try again."));
  }
  // Hex digits need no JSON escaping, so bare quotes are enough: 32 bytes give 64 digits and a
  // text of 66 characters.
  return "\"" + seed_hex(bytes) + "\"";
}

CommandAnswer method_disclosure_answer() {
  auto text = sample_planning::build_method_disclosure_json(program_version);
  if (!text) return fail(coded_error("AUDIT_METHOD_DISCLOSURE_UNAVAILABLE", text.error()));
  return std::move(*text);
}

}  // namespace ledvik::sample_planner

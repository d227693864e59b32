/*
 * Turns refusals in sampling into SamplingError values, each holding a kind to branch on and a
 * finished sentence to show. The factories share no state: they word the message, then pass it
 * with its kind through one file-local helper. Nothing is thrown or logged here, so the caller has
 * to hand the value on.
 */
#include "ledvik/sample_planning/sampling/sampling_error.hpp"

namespace ledvik::sample_planning::sampling {

namespace {
SamplingError make(SamplingError::Kind kind, std::string message) {
  return SamplingError{kind, std::move(message)};
}
// Copies both views into a new string, so the message does not depend on the caller's buffer
// staying alive.
std::string joined(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}
}  // namespace

SamplingError SamplingError::invalid_population(std::string_view detail) {
  return make(Kind::InvalidPopulation, joined("Invalid population: ", detail));
}
SamplingError SamplingError::risk(std::string_view detail) {
  return make(Kind::Risk, joined("Risk evaluation failed: ", detail));
}
SamplingError SamplingError::invalid_plan(std::string_view detail) {
  return make(Kind::InvalidPlan, joined("Invalid sampling plan: ", detail));
}
// Takes no argument, so the rejected seed never shows up in the message.
SamplingError SamplingError::invalid_seed() {
  return make(Kind::InvalidSeed, std::string(kInvalidSeedMessage));
}
SamplingError SamplingError::unknown_unit(std::string_view unit_id) {
  return make(Kind::UnknownUnit,
              "That unit ID is not in this population. Add only a stable unit ID from the built "
              "sample list (" +
                  std::string(unit_id) + ").");
}
// Unit u1 with strata A and B gives "Unit 'u1' belongs to overlapping strata: A, B." The names
// keep the caller's order, and an empty list leaves just a space and the full stop after the
// colon.
SamplingError SamplingError::overlapping_strata(std::string_view unit_id,
                                                const std::vector<std::string>& strata) {
  std::string message = "Unit '" + std::string(unit_id) + "' belongs to overlapping strata: ";
  for (std::size_t i = 0; i < strata.size(); ++i) {
    if (i > 0) message += ", ";
    message += strata[i];
  }
  message += ".";
  return make(Kind::OverlappingStrata, std::move(message));
}
SamplingError SamplingError::unsupported_method(std::string_view detail) {
  return make(Kind::UnsupportedMethod, joined("Unsupported sampling method: ", detail));
}
SamplingError SamplingError::invalid_decimal(std::string_view text) {
  return make(Kind::InvalidDecimal, "Sampling decimal '" + std::string(text) + "' is not canonical.");
}
SamplingError SamplingError::serialization(std::string_view detail) {
  return make(Kind::Serialization, joined("Cannot fingerprint selection: ", detail));
}
SamplingError SamplingError::randomness(std::string_view detail) {
  return make(Kind::Randomness, joined("Cannot generate OS seed: ", detail));
}

}  // namespace ledvik::sample_planning::sampling

#pragma once
// Why a selection could not be made: one kind and the text the user reads.
// Each outer layer puts its own words in front (a finalisation writes
// "Selection preview failed: " before this text).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::sample_planning::sampling {

struct SamplingError {
  enum class Kind : std::uint8_t {
    InvalidPopulation,
    Risk,
    InvalidPlan,
    InvalidSeed,
    UnknownUnit,
    OverlappingStrata,
    UnsupportedMethod,
    InvalidDecimal,
    Serialization,
    Randomness,
  };
  Kind kind = Kind::InvalidPlan;
  std::string message;
  friend bool operator==(const SamplingError&, const SamplingError&) = default;

  // "Invalid population: {detail}"
  static SamplingError invalid_population(std::string_view detail);
  // "Risk evaluation failed: {detail}"
  static SamplingError risk(std::string_view detail);
  // "Invalid sampling plan: {detail}"
  static SamplingError invalid_plan(std::string_view detail);
  // "Seed must be 64 lowercase hexadecimal characters."
  static SamplingError invalid_seed();
  static SamplingError unknown_unit(std::string_view unit_id);
  // "Unit '{unit}' belongs to overlapping strata: a, b."
  static SamplingError overlapping_strata(std::string_view unit_id,
                                          const std::vector<std::string>& strata);
  static SamplingError unsupported_method(std::string_view detail);
  // "Sampling decimal '{text}' is not canonical."
  static SamplingError invalid_decimal(std::string_view text);
  // "Cannot fingerprint selection: {detail}"
  static SamplingError serialization(std::string_view detail);
  // "Cannot generate OS seed: {detail}"
  static SamplingError randomness(std::string_view detail);
};

inline constexpr std::string_view kInvalidSeedMessage =
    "Seed must be 64 lowercase hexadecimal characters.";

}  // namespace ledvik::sample_planning::sampling

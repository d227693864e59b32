#pragma once
// The one source of every random choice a selection makes: a counter
// generator keyed by the plan's recorded seed and a domain naming the use,
// and the frozen shuffling selector built on it. The same seed, domain and
// requests give the same numbers on every machine, for good: a finalised
// run is verified by drawing it again.
//
//   LEDVIK_TRY(auto seed, decode_seed(plan.seed));
//   Sha256CounterRng draws(seed, kRepresentativeDomain);
//   std::uint64_t j = draws.bounded(10);   // 0 to 9, unbiased
//
// Block k of a generator is SHA-256 over the tag "sha256-counter-fisher-yates-v1",
// the domain's byte length (8 bytes, big-endian), the domain, the 32 seed
// bytes and k (8 bytes, big-endian); each block gives four values, read
// big-endian from its bytes 0-7, 8-15, 16-23 and 24-31. Nothing here may
// change in place: a new behaviour is a new version beside this one.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/sampling/sampling_error.hpp"

namespace ledvik::sample_planning::sampling {

using SeedBytes = std::array<std::uint8_t, 32>;

// Mixed into every block under every algorithm version.
inline constexpr std::string_view kBlockTag = "sha256-counter-fisher-yates-v1";

// The draw domains.
inline constexpr std::string_view kRepresentativeDomain = "representative";
inline constexpr std::string_view kMusRandomStartDomain = "mus/random-start/v1";
inline constexpr std::string_view kMusMinimumOneDomain = "mus/minimum-one-pps/v1";

// New plans are drawn with this version.
inline constexpr plan::SelectionAlgorithm kCurrentSelectionAlgorithm =
    plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;

// Versions 2 and 3 hold material units out of the residual under every method.
[[nodiscard]] bool stratifies_material_units(plan::SelectionAlgorithm algorithm) noexcept;

// Exactly 64 characters from "0123456789abcdef" (no upper case, nothing
// trimmed), two to a byte, high four bits first; else InvalidSeed.
[[nodiscard]] Result<SeedBytes, SamplingError> decode_seed(std::string_view text);

// A fresh seed from 32 bytes of the operating system's random source, or
// Randomness with the source's text.
[[nodiscard]] Result<std::string, SamplingError> generate_os_seed();

// SHA-256 of `bytes`, the 32-byte digest.
[[nodiscard]] std::array<std::uint8_t, 32> sha256_digest(std::span<const std::uint8_t> bytes) noexcept;

class Sha256CounterRng {
 public:
  Sha256CounterRng(const SeedBytes& seed, std::string_view domain);

  // The next unsigned 64-bit value.
  [[nodiscard]] std::uint64_t next_u64() noexcept;
  // An unbiased whole number in 0 to bound - 1; the bound is at least 1.
  // Values below 2^64 mod bound are discarded.
  [[nodiscard]] std::uint64_t bounded(std::uint64_t bound) noexcept;

 private:
  void refill() noexcept;

  std::vector<std::uint8_t> input_;  // tag, length, domain, seed, counter
  std::uint64_t counter_ = 0;
  std::array<std::uint8_t, 32> buffer_{};
  std::size_t offset_ = 32;
};

// The frozen shuffling selector: the seed is decoded first (InvalidSeed even
// with no candidates); the candidates are sorted by their bytes and
// de-duplicated; for i from n - 1 down to 1, j = bounded(i + 1) and entries
// i and j swap; the first min(requested, n) entries are kept, in draw order.
[[nodiscard]] Result<std::vector<std::string>, SamplingError> select_unit_ids_v1(
    std::span<const std::string> candidates, std::uint64_t requested_size, std::string_view seed,
    std::string_view domain);

}  // namespace ledvik::sample_planning::sampling

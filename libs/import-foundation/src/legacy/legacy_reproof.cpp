// The re-proof of a stored legacy population against its original file.

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"

namespace ledvik::import {

Result<void> reprove_legacy_population(const core::LegacyPopulation& population,
                                       std::span<const std::uint8_t> bytes) {
  static constexpr const char* kIdentityChanged =
      "Legacy alignment original source identity changed.";
  if (population.version != 1) return fail(kIdentityChanged);
  if (core::native_source_fingerprint(bytes) != population.source_identity.native_fingerprint) {
    return fail(kIdentityChanged);
  }
  LEDVIK_TRY(const std::string digest, core::source_sha256_hex(bytes));
  // Compared byte for byte: a digest stored in upper case no longer names these bytes.
  if (digest != population.source_identity.source_digest.hex) return fail(kIdentityChanged);

  const auto proof = prove_raw_biff4_source(bytes);
  if (!proof) return fail(legacy_refusal_message(proof.error()));
  if (*proof != population.proof) {
    return fail("Legacy alignment evidence differs from the original source proof.");
  }
  return ok();
}

}  // namespace ledvik::import

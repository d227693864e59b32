#pragma once
// The four fingerprints of a lease calculation: of its context (the entity
// and the policies it was computed under), of its input, of the discount-rate
// evidence it applied and of its authoritative result. Each is the SHA-256 of
// a compact canonical JSON payload, 64 lower-case hex digits.
//
// Saved registers hold digests of these exact bytes: the payloads' keys,
// their order, the version and policy texts and the text of every number are
// fixed. Decimals are canonical text ("1500.00" is "1500"), floats their
// exact binary value as canonical text (0.1 is "0.1000000000000000055511151231"),
// dates and identifiers as stored.
//
//   auto input = lease_calculation_input_fingerprint(lease.input);
//   if (!input) return fail(input.error());       // a check's message
//   fingerprint_matches(input, stored) == FingerprintMatch::Matches

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/company_records.hpp"
#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// ---- Fixed values ---------------------------------------------------------------

inline constexpr std::uint32_t kFingerprintSchemaVersion = 1;
inline constexpr std::uint32_t kResultSchemaVersion = 1;
inline constexpr std::uint32_t kProvenanceSchemaVersion = 1;
inline constexpr std::string_view kFingerprintAlgorithm = "sha256";
inline constexpr std::string_view kCurrencyCode = "ZAR";
inline constexpr std::string_view kCalculationPolicyRevision = "lease-calculation-policy-v2";
inline constexpr std::string_view kRoundingPolicyRevision = "cent-half-even-v1";
inline constexpr std::string_view kPaymentDateConventionRevision = "contractual-period-v1";
inline constexpr std::string_view kFinalPaymentConventionRevision = "final-liability-bearing-payment-v1";
inline constexpr std::string_view kCalculationEngineRevision = "lease-engine-v1";

// The entity a lease is calculated for, and its saved result judged in.
struct LeaseCalculationContext {
  std::string company_id;
  std::uint32_t financial_year_end_month = 12;
  AccountingFramework accounting_framework = AccountingFramework::FullIfrs;
  friend bool operator==(const LeaseCalculationContext&, const LeaseCalculationContext&) = default;
};

// The context of an entity's profile: its id, year-end month and framework.
[[nodiscard]] LeaseCalculationContext lease_calculation_context(const CompanyProfile& company);

// "0" for zero of any sign or scale; otherwise plain notation without the
// fraction's trailing zeros: 1500.00 -> "1500", -12.50 -> "-12.5".
[[nodiscard]] std::string canonical_decimal_text(const Decimal& value);

// A stored periodic rate read as a decimal: plain notation, else exponent
// notation when the text holds an "e" or "E"; none when neither reads.
[[nodiscard]] std::optional<Decimal> read_periodic_rate(std::string_view text);

// ---- Payloads -------------------------------------------------------------------
// The exact JSON text each fingerprint hashes.

// Takes the month as given (callers refuse one outside 1 to 12 first).
[[nodiscard]] Result<std::string> lease_calculation_context_payload(const LeaseCalculationContext& context);
// Fails with the input checks' message, a modification's resolution message
// or a float's labelled conversion message.
[[nodiscard]] Result<std::string> lease_calculation_input_payload(const LeaseInput& input);
// Fails with "Cannot canonicalise Lease applied periodic rate as a decimal."
// for a rate that does not read as a decimal.
[[nodiscard]] Result<std::string> lease_applied_rate_evidence_payload(
    std::string_view input_fingerprint, std::string_view engine_revision, std::string_view rate_source,
    const std::optional<std::string>& periodic_rate, const std::optional<std::string>& solver_revision);
// `commencementPayment`, `vatGuidance` and `disclosureNote` do not enter it.
[[nodiscard]] Result<std::string> lease_authoritative_result_payload(const LeaseCalculationResult& result);

// One modification of the input payload: resolved to its schedule period,
// its floats converted.
struct CanonicalModification {
  std::uint32_t resolved_period = 0;
  const LeaseModification* modification = nullptr;
  std::optional<Decimal> new_borrowing_rate_percent;
  std::optional<Decimal> scope_decrease_percent;
  std::optional<Decimal> scope_increase_percent;
};
// The input's modifications in resolved-period order, those of one period in
// stored order; the first resolution or conversion message otherwise. The
// entries point into `input`.
[[nodiscard]] Result<std::vector<CanonicalModification>> canonical_modifications(const LeaseInput& input);

// ---- Fingerprints ---------------------------------------------------------------

[[nodiscard]] Result<std::string> lease_calculation_context_fingerprint(const LeaseCalculationContext& context);
[[nodiscard]] Result<std::string> lease_calculation_input_fingerprint(const LeaseInput& input);
[[nodiscard]] Result<std::string> lease_applied_rate_evidence_fingerprint(
    std::string_view input_fingerprint, std::string_view engine_revision, std::string_view rate_source,
    const std::optional<std::string>& periodic_rate, const std::optional<std::string>& solver_revision);
[[nodiscard]] Result<std::string> lease_authoritative_result_fingerprint(const LeaseCalculationResult& result);

enum class FingerprintMatch : std::uint8_t { Matches, Differs };
// Byte equality of a computed fingerprint and a stored one (upper case or
// spaces differ); the computation's message when it failed.
[[nodiscard]] Result<FingerprintMatch> fingerprint_matches(const Result<std::string>& computed,
                                                           std::string_view stored);

}  // namespace ledvik::lease

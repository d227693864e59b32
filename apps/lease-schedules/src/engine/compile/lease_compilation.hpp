#pragma once
// Compiling one lease: its input and classification become the calculation
// result and the evidence of the rate it was measured at. A pure function:
// the same input always gives the same result; a failure is one message
// text, with no partial result.
//
//   auto compiled = compile_lease_input(input, 2);  // year end February
//   if (!compiled) return fail(compiled.error());
//   compiled->result.amortization;                   // the rows
//   compiled->evidence.periodic_rate;                // the Day-1 rate

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view kImplicitRateSolverRevision = "implicit-rate-bisection-v1";

enum class AppliedRateSource : std::uint8_t {
  NotApplicableExpensed,
  ImplicitCalculated,
  ImplicitContract,
  IncrementalBorrowing,
  LegacyUnrecorded,
};

// "notApplicableExpensed", "implicitCalculated", ...
[[nodiscard]] std::string_view applied_rate_source_name(AppliedRateSource source) noexcept;

// The source a capitalised lease's rate must come from, by the input's
// `rateSource`: the same three, or LegacyUnrecorded when none is recorded.
[[nodiscard]] AppliedRateSource applied_rate_source_of(const LeaseInput& input) noexcept;

struct RateEvidence {
  AppliedRateSource source = AppliedRateSource::NotApplicableExpensed;
  std::optional<Decimal> periodic_rate;          // the rate at commencement; none when expensed
  std::optional<std::string> solver_revision;    // only for a rate solved from the cash price
  friend bool operator==(const RateEvidence&, const RateEvidence&) = default;
};

struct CompiledLease {
  LeaseCalculationResult result;
  RateEvidence evidence;
  // The rate solved from the cash price, when that is the rate source.
  [[nodiscard]] std::optional<Decimal> solved_implicit_rate() const {
    return evidence.solver_revision ? evidence.periodic_rate : std::nullopt;
  }
  friend bool operator==(const CompiledLease&, const CompiledLease&) = default;
};

// One period of the liability at rate r: interest, capital and closing in
// cents. The final period repays the opening balance and books the rest of
// the payment as interest; a closing balance never falls below zero.
struct LiabilityPeriod {
  Decimal interest;
  Decimal capital;
  Decimal closing;
};
[[nodiscard]] Result<LiabilityPeriod> roll_liability_period(const Decimal& opening, const Decimal& payment,
                                                            const Decimal& rate, bool final_period);

// The calculation of a classified lease; `year_end_month` (1 to 12) places
// the first reporting date of a capitalised lease.
[[nodiscard]] Result<CompiledLease> compile_lease_core(const LeaseInput& input,
                                                       const ClassificationResult& classification,
                                                       std::uint32_t year_end_month);

// The compile step of the commands and of sealing: the input's field
// checks, "Payment amount must be greater than zero.", classification, then
// compile_lease_core.
[[nodiscard]] Result<CompiledLease> compile_lease_input(const LeaseInput& input, std::uint32_t year_end_month);

}  // namespace ledvik::lease

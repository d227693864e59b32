#pragma once
// Whether a saved result, with its input and provenance, could have come
// from a sound calculation: journals that balance exactly, a schedule of
// rising periods without negative balances, a disclosure that adds up and
// matches the root maturity analysis, the IFRS for SMEs fair-value cap, and
// rate evidence that agrees with the stored input. Amounts are compared by
// value (1.5 equals 1.50), with no tolerance.
//
// Each check gives nothing or the first failure's detail, a lower-case
// phrase without a full stop ("journal entry is not exactly balanced"), which
// the readiness check shows inside its malformed-result explanation.

#include "engine/records/lease_register.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view kFullIfrsLabel = "IFRS 16";
inline constexpr std::string_view kIfrsSmeLabel = "IFRS for SMEs (Section 20)";

// The checks in order; the first failure ends them.
[[nodiscard]] Result<void> verify_authoritative_lease_result(const LeaseCalculationResult& result,
                                                             const LeaseRecord& lease,
                                                             const LeaseResultProvenance& provenance);

// Every journal has a title and lines, every line an account and no negative
// side, and each journal's debits equal its credits.
[[nodiscard]] Result<void> check_result_journals(const std::vector<JournalEntry>& journals);
// The schedule, finance-charge allocation, maturity analysis and disclosure
// of a capitalised result under `framework`.
[[nodiscard]] Result<void> check_capitalized_result(const LeaseCalculationResult& result,
                                                    AccountingFramework framework);
[[nodiscard]] Result<void> check_maturity_buckets(const std::vector<MaturityBucket>& buckets);
// The last, payment-free row of an ordinary lease paid in advance.
[[nodiscard]] Result<void> check_advance_asset_tail(const LeaseCalculationResult& result, const LeaseInput& input);
[[nodiscard]] Result<void> check_expensed_result(const LeaseCalculationResult& result);
// The applied rate source, rate and solver revision against the treatment
// and the input's rate source.
[[nodiscard]] Result<void> check_rate_lineage(const LeaseCalculationResult& result, const LeaseInput& input,
                                              const LeaseResultProvenance& provenance);

// An RFC 3339 date-time ("2026-07-26T10:00:00Z", "...:00.000+00:00") with a
// zero offset; the verification's detail otherwise.
[[nodiscard]] Result<void> check_calculation_timestamp(std::string_view text);

}  // namespace ledvik::lease

#pragma once
// Previews of a floating rate change, and the plan that turns dated changes
// of entity prime into such changes for one prime-following lease. Pure
// functions: they compile the lease as given, read the liability at the
// effective date and solve for the missing figure; nothing is stored.
//
//   auto rate = solve_modification_rate(input, 2, "2027-03-01", Decimal(10240));
//   rate->implied_annual_rate_percent;  // 11.7635
//   auto pay = solve_modification_payment(input, 2, "2027-03-01", 11.75);
//   pay->derived_payment_amount;     // 10237.42
//
// A failure is the one message text the user sees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_register.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The rate a quoted instalment implies from the effective date on.
struct ModificationRateDerivation {
  Decimal opening_liability;                 // the opening balance of the effective period's row
  std::uint32_t remaining_periods = 0;       // remaining payments
  Decimal implied_annual_rate_percent;       // 4 places
  Decimal day1_annual_rate_percent;          // 4 places
  Decimal divergence_basis_points;           // 1 place, signed
  bool exceeds_typical_movement = false;     // |divergence| > 300
  friend bool operator==(const ModificationRateDerivation&, const ModificationRateDerivation&) = default;
};

// The instalment a new annual rate implies from the effective date on.
struct ModificationPaymentDerivation {
  Decimal opening_liability;
  std::uint32_t remaining_periods = 0;
  Decimal derived_payment_amount;             // cents
  Decimal annual_rate_percent;                // 4 places
  Decimal previous_payment_amount;            // current_payment_amount
  Decimal payment_change_percent;             // 2 places; 0 without a current instalment
  Decimal rate_change_basis_points;           // 1 place, signed
  bool instalment_move_outruns_rate_move = false;
  friend bool operator==(const ModificationPaymentDerivation&, const ModificationPaymentDerivation&) = default;
};

// The instalment in force: the new payment of the last event that is
// neither an early termination nor an additional payment and carries an
// amount above zero, else the lease's payment amount.
[[nodiscard]] Decimal current_payment_amount(const LeaseInput& input);
// The annual rate in force: the new rate of the last floating rate change,
// else (also when that one carries none) the borrowing rate.
[[nodiscard]] double current_annual_rate_percent(const LeaseInput& input);

[[nodiscard]] Result<ModificationRateDerivation> solve_modification_rate(const LeaseInput& input,
                                                                         std::uint32_t year_end_month,
                                                                         std::string_view effective_date,
                                                                         const Decimal& new_payment_amount);

// A rate that is not finite counts as 0.
[[nodiscard]] Result<ModificationPaymentDerivation> solve_modification_payment(const LeaseInput& input,
                                                                               std::uint32_t year_end_month,
                                                                               std::string_view effective_date,
                                                                               double new_borrowing_rate_percent);

// ---- Entity prime --------------------------------------------------------------

inline constexpr std::string_view kPrimeNotReplannedExpensed =
    "Expense-path leases are not remesured when entity prime is updated.";
inline constexpr std::string_view kPrimeNotReplannedStepped =
    "This lease has a stepped payment schedule (escalation, index or custom amounts). A prime remesurement would "
    "replace every remaining contractual payment with one level instalment. Capture the rate change as a "
    "structural modification with stepped remaining payments instead.";
inline constexpr std::string_view kPrimeNotFollowed = "This lease does not follow entity prime.";
inline constexpr std::string_view kNoPrimeDateInTerm = "None of the selected prime dates fall in this lease term.";

// The changes sorted by date text (stable), each checked in that order:
// the percent within 0 to 100, the date readable, no date twice.
[[nodiscard]] Result<std::vector<EntityPrimeChange>> normalised_prime_changes(std::vector<EntityPrimeChange> changes);

struct PlannedPrimeChange {
  std::string effective_date;
  Decimal remeasurement_adjustment;  // of the change's row after recompiling; 0 when none
  friend bool operator==(const PlannedPrimeChange&, const PlannedPrimeChange&) = default;
};

struct EntityPrimePlan {
  std::vector<LeaseModification> modifications;  // one floating rate change per planned date
  std::vector<PlannedPrimeChange> changes;
  Decimal total_remeasurement;
  double current_rate_percent = 0;
  Decimal current_payment_amount;
  double new_rate_percent = 0;  // after the last change
  Decimal new_payment_amount;
  std::vector<std::string> skipped_dates;
  std::optional<std::string> note;
  friend bool operator==(const EntityPrimePlan&, const EntityPrimePlan&) = default;
};

// The plan for one lease record, or the reason it is not replanned (the
// constants above) or the failure that stops it.
[[nodiscard]] Result<EntityPrimePlan> plan_entity_prime_change(
    const LeaseRecord& lease, std::uint32_t year_end_month, const std::vector<EntityPrimeChange>& changes,
    const std::optional<EntityPrimePaymentOverride>& bank_instalment);

}  // namespace ledvik::lease

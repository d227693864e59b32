#pragma once
// One recorded lease event applied to the running state of a schedule being
// compiled. The schedule hands every event of a period to
// apply_lease_modification, in order, at the start of that period's row; the
// engine checks what the event's type needs, changes the state and returns
// the columns the row records. A failed check is the sentence shown to the
// user; the caller then drops the state.
//
// A lease whose Day-1 rate was solved from the asset's cash price carries
// that periodic rate in the state: an index escalation under IFRS 16 is
// remeasured at it and leaves it in use, while an event with a revised rate
// ends its use for the rest of the schedule.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_modification.hpp"
#include "engine/schedule/payment_expansion.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

using SteppedRemainder = std::map<std::uint32_t, Decimal>;

// The running state of a schedule at the start of row p.
struct ScheduleState {
  std::uint32_t final_period = 1;
  double annual_rate_percent = 0;  // the rate in force
  Decimal payment;                 // the regular instalment from row p on
  Decimal liability;               // opening balance of row p
  // The new liability before its rounding to cents, set when a modification
  // measures the liability again; the schedule carries it unrounded so the
  // rows stay with the present value of the payments still due.
  std::optional<Decimal> measured_liability;
  Decimal rou_carrying_amount;     // before row p's depreciation
  Decimal depreciation_per_period;
  std::optional<SteppedRemainder> stepped;
  // The periodic rate solved from the cash price while it is still used.
  std::optional<Decimal> solved_rate;
};

struct ModificationOutcome {
  std::string modification_note;
  Decimal remeasurement_adjustment;
  Decimal additional_payment;
  std::optional<Decimal> contingent_rent;
  std::optional<Decimal> scope_derecognition_liability;
  std::optional<Decimal> scope_derecognition_rou;
  std::optional<Decimal> modification_gain_loss;
  std::optional<Decimal> scope_recognition_liability;  // never set
  std::optional<Decimal> scope_recognition_rou;        // never set
  std::optional<Decimal> termination_settlement;
  bool instalment_changed = false;
  ModificationType modification_type = ModificationType::FloatingRateChange;
};

// The label of a type in notes and journal titles: "Floating rate change", ...
[[nodiscard]] std::string modification_type_label(ModificationType type);
// The type's name in capitalised form: "FloatingRateChange", ...
[[nodiscard]] std::string modification_type_name(ModificationType type);

// Applies one event at period p, `entered_rate_percent` being the input's
// borrowingRatePercent.
[[nodiscard]] Result<ModificationOutcome> apply_lease_modification(const LeaseModification& modification,
                                                                   const LeaseInput& input,
                                                                   double entered_rate_percent, std::uint32_t period,
                                                                   ScheduleState& state);

// The stepped remainder of rows p to N from a structural modification's
// remaining payments, or the first fault's message.
[[nodiscard]] Result<SteppedRemainder> build_stepped_remainder(const std::vector<CustomPaymentEntry>& entries,
                                                               std::uint32_t period, std::uint32_t final_period,
                                                               const Decimal& new_payment);

// The contractual exceptions among the rows still to be paid from p:
// (amount, k) with payment index p + k - 1, ascending k.
[[nodiscard]] std::vector<ScheduledCashFlow> remaining_exception_rows(const LeaseInput& input, std::uint32_t period,
                                                                      std::uint32_t final_period);
// The rows still to be paid from p: the exception amount where the payment
// index has one, else the regular payment; (amount, k).
[[nodiscard]] std::vector<ScheduledCashFlow> remaining_payment_stream(const LeaseInput& input, std::uint32_t period,
                                                                      std::uint32_t final_period,
                                                                      const Decimal& regular_payment);
// The stepped amounts in row order, exponents counting up from `first`.
[[nodiscard]] std::vector<ScheduledCashFlow> stepped_payment_stream(const SteppedRemainder& stepped,
                                                                    std::uint32_t first);

// "{label} — payment {payment}, rate {rate}% p.a.", two decimals each.
[[nodiscard]] std::string default_modification_note(ModificationType type, const Decimal& payment,
                                                     const Decimal& annual_rate_percent);

}  // namespace ledvik::lease

/*
 * Records a modification on a stored lease and logs it. Under the register lock, modify_lease
 * copies the lease and checks its revision, then record_event takes the requested event through
 * number checks, clamping, the rules of its type and its place among the earlier events. The
 * accepted event is added to the lease's input and the whole lease is sealed again. The order of
 * writing matters: the pending event first, then the register, then the workspace's audit log, so
 * that a stop or a failed write can be completed or undone.
 */
#include "commands/modify_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "commands/register_commands.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/modification/modification_engine.hpp"
#include "engine/seal/result_sealing.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "storage/audited_save.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// The limit for a settlement on either side of zero, as a positive one is payable and a negative
// one receivable.
const Decimal& settlement_bound() { return money_bound(); }

// Looks only at numbers that are present; whether one is required is decided in check_event_type.
// It has to run before prepare_event, whose comparisons would let a NaN through unchanged.
Result<void> check_event_numbers(const LeaseModificationPayload& event) {
  if (event.new_borrowing_rate_percent) {
    LEDVIK_TRY_VOID(check_percent_number(*event.new_borrowing_rate_percent, "Modification borrowing rate percent"));
  }
  if (event.scope_decrease_percent) {
    LEDVIK_TRY_VOID(check_finite_number(*event.scope_decrease_percent, "Scope decrease percent"));
  }
  if (event.scope_increase_percent) {
    LEDVIK_TRY_VOID(check_finite_number(*event.scope_increase_percent, "Scope increase percent"));
  }
  return ok();
}

// Brings values into range in place instead of refusing them. It runs before check_event_type and
// built_description, so the rules and the text work on the amounts that will be stored.
void prepare_event(LeaseModificationPayload& event) {
  event.new_payment_amount = clamp_money_amount(event.new_payment_amount);
  if (event.ad_hoc_payment_amount) event.ad_hoc_payment_amount = clamp_money_amount(*event.ad_hoc_payment_amount);
  if (event.settlement_amount) {
    const Decimal low = settlement_bound().negated();
    if (*event.settlement_amount < low) event.settlement_amount = low;
    if (*event.settlement_amount > settlement_bound()) event.settlement_amount = settlement_bound();
  }
  // A negative rate becomes 0 and still counts as given: -2.5 turns into 0.0 and meets the rule
  // that a rate change needs a rate.
  if (event.new_borrowing_rate_percent && *event.new_borrowing_rate_percent < 0) event.new_borrowing_rate_percent = 0.0;
  event.description = leading_characters(event.description, modification_description_characters);
}

// Both ends are excluded: 0.1 and 99.9 pass, 0 and 100 do not.
bool strictly_inside_percent(double x) { return x > 0 && x < 100; }

// Returns the first rule broken. The event is not const because an early termination has its
// payment set to zero here.
Result<void> check_event_type(LeaseModificationPayload& event) {
  using T = ModificationType;
  const T type = event.modification_type;
  // An additional payment falls under this rule too: it needs the ongoing instalment as well as
  // the extra amount.
  if (type != T::EarlyTermination && !event.new_payment_amount.is_positive()) {
    return fail(std::string("New payment amount must be greater than zero."));
  }
  // An empty list counts as no stepped payments and passes for each type.
  if (event.remaining_payments && !event.remaining_payments->empty() && type != T::StructuralModification) {
    return fail(std::string("Stepped remaining payments are only supported on structural modifications / term extensions."));
  }
  const bool rate = event.new_borrowing_rate_percent.has_value();
  switch (type) {
    case T::FloatingRateChange:
      if (!rate) return fail(std::string("Floating rate change requires a new borrowing rate."));
      break;
    // Needs no more than the new payment, as the Day 1 rate is retained.
    case T::CpiIndexEscalation:
      break;
    case T::StructuralModification:
      if (!rate) return fail(std::string("Structural modification requires a new borrowing rate."));
      if (!event.new_contract_end_date) return fail(std::string("Structural modification requires a new contract end date."));
      break;
    case T::PartialTermination:
      if (!event.scope_decrease_percent) return fail(std::string("Partial termination requires scope decrease percent."));
      if (!strictly_inside_percent(*event.scope_decrease_percent)) {
        return fail(std::string("Scope decrease percent must be greater than 0 and less than 100."));
      }
      if (!rate) return fail(std::string("Partial termination requires a revised borrowing rate."));
      break;
    case T::ScopeIncrease:
      if (!event.scope_increase_percent) return fail(std::string("Scope increase requires scope increase percent."));
      if (!strictly_inside_percent(*event.scope_increase_percent)) {
        return fail(std::string("Scope increase percent must be greater than 0 and less than 100."));
      }
      if (!rate) return fail(std::string("Scope increase requires a revised borrowing rate."));
      // An end date is refused and not dropped, so a term extension cannot pass unnoticed as a
      // change of scope.
      if (event.new_contract_end_date) {
        return fail(std::string(
            "Scope increase does not extend the lease term \xE2\x80\x94 omit the new contract end date. Use structural "
            "modification for term extensions."));
      }
      break;
    case T::EarlyTermination:
      // A payment sent along with a termination is discarded, so the stored event carries zero
      // whatever was entered.
      event.new_payment_amount = Decimal();
      break;
    case T::AdHocPayment:
      // A missing amount is read as zero and so fails the same test.
      if (!event.ad_hoc_payment_amount.value_or(Decimal()).is_positive()) {
        return fail(std::string("Additional / bulk payment amount must be greater than zero."));
      }
      if (rate) {
        return fail(std::string("An additional / bulk payment keeps the current discount rate. Record a floating rate "
                                "change on its own date if the rate also moved."));
      }
      if (event.new_contract_end_date) {
        return fail(std::string("An additional / bulk payment does not change the lease term. Use a structural "
                                "modification for a term extension."));
      }
      if (event.scope_decrease_percent || event.scope_increase_percent) {
        return fail(std::string("An additional / bulk payment does not change the underlying asset. Do not enter a "
                                "scope percentage."));
      }
      if (event.settlement_amount) {
        return fail(std::string("Settlement amount is only for early termination. Enter the extra cash as the "
                                "additional / bulk payment amount."));
      }
      break;
  }
  return ok();
}

// Goes through the float's exact decimal value, so the rounding to one place is done in decimal; a
// number that cannot be converted shows as zero.
std::string one_place(double percent) {
  auto exact = decimal_from_float(percent);
  return fixed_places_text(exact ? *exact : Decimal(), 1);
}

// The text for an event entered without a description. It runs after check_event_type, so the
// fields a type requires are present and the fallbacks do not show for them. A rate of 12.5 reads
// "rate 12.5% p.a.".
std::string built_description(const LeaseModificationPayload& event) {
  using T = ModificationType;
  const std::string head = modification_type_label(event.modification_type) + " effective " + event.effective_date;
  const std::string dash = " \xE2\x80\x94 ";
  const std::string payment = two_decimal_text(event.new_payment_amount);
  const std::string rate = percent_as_shown(event.new_borrowing_rate_percent.value_or(0));
  switch (event.modification_type) {
    case T::FloatingRateChange:
      return head + dash + "payment " + payment + ", rate " + rate + "% p.a.";
    case T::CpiIndexEscalation:
      return head + dash + "payment " + payment + " (Day 1 rate retained)";
    case T::StructuralModification:
      return head + dash + "payment " + payment + ", rate " + rate + "% p.a., new end " +
             event.new_contract_end_date.value_or("\xE2\x80\x94");
    case T::PartialTermination:
      return head + dash + one_place(event.scope_decrease_percent.value_or(0)) + "% scope derecognised, payment " +
             payment + ", rate " + rate + "% p.a.";
    case T::ScopeIncrease:
      return head + dash + one_place(event.scope_increase_percent.value_or(0)) + "% additional scope, payment " +
             payment + ", rate " + rate + "% p.a.";
    case T::EarlyTermination: {
      // The word carries the sign and the amount is shown without one: -500 becomes a settlement
      // receivable of 500. A missing or zero settlement leaves only the head.
      const Decimal settlement = event.settlement_amount.value_or(Decimal());
      if (settlement.is_zero()) return head;
      if (settlement.is_positive()) return head + dash + "settlement payable " + two_decimal_text(settlement);
      return head + dash + "settlement receivable " + two_decimal_text(settlement.abs());
    }
    case T::AdHocPayment:
      return head + dash + "additional payment " + two_decimal_text(event.ad_hoc_payment_amount.value_or(Decimal())) +
             ", ongoing instalment " + payment;
  }
  return head;
}

// Steps 9 to 12: the event's period, checked against the events already recorded.
Result<std::uint32_t> place_event(const LeaseInput& input, LeaseModificationPayload& event) {
  // The start date is parsed only so that an unreadable one is reported before the periods are
  // worked out.
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  (void)start;
  LEDVIK_TRY(Date effective, parse_iso_date_field(event.effective_date));
  // The mapping every recorded event is resolved with, so the periods compare.
  LEDVIK_TRY(std::uint32_t period, period_of_date_anchored(input, effective));
  // The periods of earlier events are resolved again from the present input and not taken from
  // their stored effective_from_period.
  std::vector<std::uint32_t> recorded;
  for (const LeaseModification& earlier : input.modifications) {
    LEDVIK_TRY(std::uint32_t at, resolve_modification_effective_date(earlier, input));
    recorded.push_back(at);
  }
  // Only a new additional payment is barred from a shared period. With events on periods 5 and 9,
  // an additional payment on 9 is refused, while a CPI change on 9 passes here and also passes the
  // order check below, which refuses only earlier periods.
  if (event.modification_type == ModificationType::AdHocPayment &&
      std::find(recorded.begin(), recorded.end(), period) != recorded.end()) {
    return fail("An additional / bulk payment cannot share schedule period " + std::to_string(period) +
                " with another modification. Record each event on its own date.");
  }
  // Without recorded events there is no maximum to read, as max_element would return the end
  // iterator.
  if (!recorded.empty()) {
    const std::uint32_t latest = *std::max_element(recorded.begin(), recorded.end());
    if (latest > period) {
      return fail("This event falls on schedule period " + std::to_string(period) +
                  ", before an event already recorded on period " + std::to_string(latest) +
                  ". Lease events are recorded in date order because each one fixes the instalment that follows "
                  "it. Remove the later event(s), record this one, then re-enter them.");
    }
  }
  // The entered period numbers serve only for the order; the payments then run without gaps from
  // the event's own period. For an event on period 13, entries numbered 1, 2 and 5 become 13, 14
  // and 15. Entries with equal numbers keep the order in which they were entered.
  if (event.remaining_payments) {
    std::stable_sort(event.remaining_payments->begin(), event.remaining_payments->end(),
                     [](const CustomPaymentEntry& a, const CustomPaymentEntry& b) { return a.period < b.period; });
    std::uint32_t next = period;
    for (CustomPaymentEntry& entry : *event.remaining_payments) entry.period = next++;
  }
  return period;
}

// Under the register lock: the event checked, placed and appended to
// `lease`, the lease sealed again, the audit event saved, then the lease put
// into the register alone.
Result<void> record_event(CompanyState& state, const CompanyProfile& company, const ModifyLeaseRequest& request,
                          LeaseRecord& lease) {
  // A copy, because the steps below clamp, reset and renumber fields while the request stays as it
  // was sent.
  LeaseModificationPayload event = request.modification;
  LEDVIK_TRY_VOID(check_event_numbers(event));
  prepare_event(event);
  LEDVIK_TRY_VOID(check_event_type(event));
  LEDVIK_TRY(std::uint32_t period, place_event(lease.input, event));

  // Filled from the checked event and not from the request; the period is the one place_event
  // worked out.
  LeaseModification recorded;
  recorded.modification_type = event.modification_type;
  recorded.effective_date = event.effective_date;
  recorded.effective_from_period = period;
  recorded.new_payment_amount = event.new_payment_amount;
  recorded.new_borrowing_rate_percent = event.new_borrowing_rate_percent;
  recorded.new_contract_end_date = event.new_contract_end_date;
  recorded.scope_decrease_percent = event.scope_decrease_percent;
  recorded.scope_increase_percent = event.scope_increase_percent;
  recorded.settlement_amount = event.settlement_amount;
  recorded.remaining_payments = event.remaining_payments;
  recorded.ad_hoc_payment_amount = event.ad_hoc_payment_amount;
  // The blank test comes after clamping and placing, so a built text shows the amounts as stored.
  recorded.description = text::is_blank(event.description) ? built_description(event) : event.description;
  // The event is added to a copy of the input, so a failed sealing leaves `lease` unchanged.
  LeaseInput input = lease.input;
  input.modifications.push_back(std::move(recorded));

  // Kept so that the register can be put back if the audit log cannot be saved.
  const LeaseRecord before = lease;
  LEDVIK_TRY(SealedLease sealed, seal_lease_result(lease.id, input, lease_calculation_context(company)));
  // The input that came back from the sealing is stored, so that input, result and provenance
  // belong together.
  lease.input = std::move(sealed.input);
  lease.result = std::move(sealed.result);
  lease.result_provenance = std::move(sealed.provenance);
  // This time is also the lease's new revision: an edit that still names the earlier one is
  // checked against it in modify_lease.
  lease.updated_at = now_rfc3339();

  // The event bears the lease's new `updatedAt`, and is put down before the
  // register is written and logged only after: a stop in between leaves what
  // the next start needs to log it when the change stands, or drop it.
  const AuditEvent logged{lease.updated_at, AuditActionType::ModifyLease, lease.id,
                          "Applied " + modification_type_label(event.modification_type) + " to lease " +
                              lease_reference(lease) + " effective " + event.effective_date};
  LEDVIK_TRY(PendingLeaseEvent pending, PendingLeaseEvent::put_down(logged));
  // These calls mark the points at which the stop tests kill the process, so each must stay
  // directly after the write it names.
  reach_audited_save_step(AuditedSaveStep::EventPutDown);
  // The register did not take the change, so the pending event is settled at once; otherwise it
  // would wait for a change that was never stored.
  if (auto written = put_lease_record(lease); !written) {
    pending.settle();
    return fail(std::move(written).error());
  }
  reach_audited_save_step(AuditedSaveStep::RegisterWritten);
  // The event joins the log only now that the register holds the change, so a stop before this
  // point cannot leave a log entry for a change that was not stored.
  auto saved = change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
    workspace.audit_log.push_back(logged);
    return ok();
  });
  if (!saved) {
    // The lease put back as it was: no change stands without its event. When
    // even that fails the pending event stays for the next start to log.
    if (auto restored = put_lease_record(before); !restored) {
      return fail(std::move(saved).error() + " The change stays in the register; its audit-log entry is added at "
                  "the next start. " + restored.error());
    }
    pending.settle();
    return fail(std::move(saved).error());
  }
  reach_audited_save_step(AuditedSaveStep::WorkspaceWritten);
  // Settled last, once both files are written. A stop just before this line leaves an event that
  // the log already holds, and the next start does not add it again.
  pending.settle();
  return ok();
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

// Gives the shortest digits that read back as the same number, without an exponent: 12.5 stays
// "12.5" and 5.0 becomes "5". Infinity and NaN show as "0".
std::string percent_as_shown(double percent) {
  if (!std::isfinite(percent)) return "0";
  // Large enough for any finite double in fixed notation: the largest has 309 digits before the
  // point, and the smallest need some 330 characters.
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed);
  if (end.ec != std::errc()) return "0";
  std::string out(buffer, end.ptr);
  // Negative zero is printed with its sign, which would look odd in a description.
  return out == "-0" ? "0" : out;
}

// The lock is held from the lookup to the last write, so the revision checked is still the stored
// one when the lease is written. The company is settled before the lock is taken, and a changed
// active company ends the call there.
Result<std::string> modify_lease(CompanyState& state, const ModifyLeaseRequest& request,
                                 const std::optional<std::string>& read_revision) {
  LEDVIK_TRY(CompanyProfile company,
             copy_named_active_company(state, request.active_company_id, active_company_changed_text));
  LeaseRecord lease;
  auto recorded = with_register_lock([&]() -> Result<void> {
    auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
      LEDVIK_TRY(const LeaseRecord* found, find_entity_lease(portfolio, request.lease_id, company.id));
      LEDVIK_TRY_VOID(check_lease_revision(*found, read_revision));
      // Copied out because `found` points into the portfolio, which is only lent to this callback,
      // while record_event needs the lease afterwards.
      lease = *found;
      return ok();
    });
    if (!looked) return looked;
    return record_event(state, company, request, lease);
  });
  if (!recorded) return fail(std::move(recorded).error());
  // record_event has updated this copy in place, so the reply shows the lease as it was just
  // stored.
  return saved_lease_reply(lease, company);
}

}  // namespace ledvik::lease

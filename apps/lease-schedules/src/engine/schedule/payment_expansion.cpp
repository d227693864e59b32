/*
 * Turns a lease's payment terms into a list of cash flows, each an amount with its period number.
 * The expansion checks dates, schedule and terminal values first, then takes custom entries as
 * given or walks the lease slot by slot, pricing each slot through the same helper that serves
 * single-slot queries, and finally appends the terminal cash. Exceptions are resolved to payment
 * numbers before any slot is priced. The expansion reports bad terms as errors, while the
 * single-slot query leaves out exceptions it cannot place. Two small helpers then read the
 * finished list.
 */
#include "engine/schedule/payment_expansion.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {
namespace {

const Decimal kCent = Decimal::from_cents(1);

// The decimal of the double 1 + percent / 100; 0 when it is not finite.
Decimal growth_factor(double percent) {
  // The sum is formed as a double before conversion: 5.5 gives 1.055. The expansion rejects
  // percents that are not finite before it gets here, so the fallback to 0 does not arise there.
  const double factor = 1.0 + percent / 100.0;
  auto decimal = decimal_from_float(factor);
  return decimal ? *decimal : Decimal{};
}

// A level-with-exceptions exception whose payment number resolved.
struct ResolvedException {
  // Counts contractual payments from 1, starting after any deferred periods; it is not a slot of
  // the lease.
  std::uint32_t number = 0;
  Decimal amount;
};

// Exceptions resolved once: those that fail to resolve are left out.
std::vector<ResolvedException> resolve_quietly(const LeaseInput& input, const LevelWithExceptionsSchedule& schedule) {
  std::vector<ResolvedException> out;
  const std::int64_t payments = contractual_payment_count(input);
  auto calendar = LeaseCalendar::of(input);
  for (const CustomPaymentEntry& entry : schedule.exceptions) {
    // An undated entry already carries its payment number and is taken without a range check; only
    // dated entries need the calendar, and they are dropped when it cannot be built.
    if (!entry.payment_date) {
      out.push_back({entry.period, entry.amount});
    } else if (calendar) {
      if (auto number = calendar->resolve(entry, payments)) out.push_back({*number, entry.amount});
    }
  }
  return out;
}

// With yearly rounding the next year grows from the rounded amount, so the choice carries forward:
// 10.10 at 3% gives 10.40 and then 10.712, or 10.71, while unrounded growth gives 10.71509, or
// 10.72.
Result<Decimal> multiply(const Decimal& a, const Decimal& b, bool round_each_year) {
  auto product = a.rounded_mul(b);
  if (!product) return fail(std::string(kAmountTooLarge));
  return round_each_year ? cents(*product) : *product;
}

// The amount of the latest lease year stepped to: an expansion walks the
// slots in ascending order, so each year's amount grows from the previous
// one instead of from the base again.
struct YearSteps {
  std::uint32_t year = 0;
  Decimal amount;
};

// Prices one slot, counted from 0 at the lease start with deferred slots included. `steps` lets a
// caller that moves forward reuse the last year's amount; without it the growth is worked out from
// the base.
Result<Decimal> instalment(const LeaseInput& input, std::uint32_t slot, bool round_each_year,
                           const std::vector<ResolvedException>& exceptions, std::int64_t deferred,
                           YearSteps* steps = nullptr) {
  const Decimal base = input.financial.payment_amount;
  const std::uint32_t per_year = payments_per_year(input.financial.payment_interval);
  // Whole years since the start: with 12 payments a year, slot 14 is in year 1. Deferred slots
  // count too, so a lease deferred for 12 slots makes its first payment at the year 1 amount.
  const std::uint32_t years = slot / per_year;
  const PaymentSchedule& schedule = input.financial.payment_schedule;
  if (std::holds_alternative<LevelWithExceptionsSchedule>(schedule)) {
    for (const ResolvedException& e : exceptions) {
      // Converts a payment number to a slot: payment 3 after 2 deferred periods is slot 2 + 2 = 4.
      // Number 0 is treated like 1.
      const std::int64_t at = std::max<std::int64_t>(static_cast<std::int64_t>(e.number) - 1, 0) + deferred;
      if (at == slot) return e.amount;
    }
    return base;
  }
  const auto* fixed = std::get_if<FixedAnnualEscalationSchedule>(&schedule);
  const auto* known = std::get_if<KnownIndexSchedule>(&schedule);
  if (!fixed && !known) return base;  // level and custom
  if (known && known->annual_increase_percents.empty()) {
    return fail("Known index schedule requires at least one year factor.");
  }
  YearSteps local{0, base};
  // Growth only moves forward. When the stored year is already past the wanted one, the amount is
  // rebuilt from the base in a local copy and the caller's steps are left alone.
  if (steps == nullptr || steps->year > years) steps = &local;
  const Decimal fixed_factor = fixed ? growth_factor(fixed->annual_percent) : Decimal{};
  while (steps->year < years) {
    const std::uint32_t next = steps->year + 1;
    // Year 0 uses the base amount, so the first list entry is never applied. With 0, 5.5 and 4.125
    // on 1000.00, year 1 is 1055.00 and year 2 is 1098.52 when rounded yearly.
    if (known && next >= known->annual_increase_percents.size()) {
      return fail("Known index schedule is missing a required annual factor.");
    }
    const Decimal factor = fixed ? fixed_factor : growth_factor(known->annual_increase_percents[next]);
    LEDVIK_TRY(steps->amount, multiply(steps->amount, factor, round_each_year));
    // Moved on after the amount, so that the year and amount always belong together for the next
    // slot.
    steps->year = next;
  }
  return steps->amount;
}

Result<void> check_terminal_values(const FinancialTerms& financial) {
  const std::pair<const std::optional<Decimal>*, const char*> values[] = {
      {&financial.balloon_payment, "Balloon payment"},
      {&financial.guaranteed_residual, "Guaranteed residual value"},
      {&financial.unguaranteed_residual, "Unguaranteed residual value"},
  };
  for (const auto& [value, label] : values) {
    // An absent value passes. The unguaranteed residual is checked even when the caller leaves it
    // out of the cash flows.
    if (*value && (*value)->is_negative()) return fail(std::string(label) + " cannot be negative.");
  }
  return ok();
}

Result<std::vector<ScheduledCashFlow>> custom_flows(const LeaseInput& input, const CustomSchedule& schedule) {
  if (schedule.entries.empty()) return fail("Custom payment schedule requires at least one cash-flow entry.");
  // Sorts a copy, since the entries may arrive in any order; the flows and the first error
  // reported then follow ascending periods.
  std::vector<CustomPaymentEntry> sorted = schedule.entries;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CustomPaymentEntry& a, const CustomPaymentEntry& b) { return a.period < b.period; });
  const bool arrears = input.financial.payment_frequency == PaymentTiming::Arrears;
  std::vector<ScheduledCashFlow> flows;
  bool have_previous = false;
  std::uint32_t previous = 0;
  for (const CustomPaymentEntry& entry : sorted) {
    if (entry.period == 0 && arrears) return fail("Custom cash-flow period 0 is only valid for payments in advance.");
    if (entry.amount.is_negative()) return fail("Custom cash-flow amounts cannot be negative.");
    // Sorted, so a repeated period follows its first entry directly.
    if (have_previous && previous == entry.period) {
      return fail("Duplicate custom cash-flow period " + std::to_string(entry.period) + ".");
    }
    have_previous = true;
    previous = entry.period;
    // Amounts under a cent produce no flow and are not rounded up to one: 0.009 is dropped. Such
    // an entry still counts in the duplicate check above.
    if (entry.amount >= kCent) flows.push_back({cents(entry.amount), entry.period});
  }
  return flows;
}

}  // namespace

// Prices a single slot without the checks of the full expansion. A dated exception that does not
// resolve is ignored, so its slot gets the base amount.
Result<Decimal> scheduled_instalment(const LeaseInput& input, std::uint32_t slot, bool round_each_year) {
  std::vector<ResolvedException> exceptions;
  if (const auto* s = std::get_if<LevelWithExceptionsSchedule>(&input.financial.payment_schedule)) {
    exceptions = resolve_quietly(input, *s);
  }
  return instalment(input, slot, round_each_year, exceptions, deferred_period_count(input));
}

Result<Decimal> terminal_cash(const LeaseInput& input, bool include_unguaranteed_residual) {
  const FinancialTerms& f = input.financial;
  Decimal total = f.balloon_payment.value_or(Decimal{});
  // A null pointer stands for the residual the caller excluded; an absent value is skipped in the
  // same way and adds nothing.
  for (const std::optional<Decimal>* part :
       {&f.guaranteed_residual, include_unguaranteed_residual ? &f.unguaranteed_residual : nullptr}) {
    if (part == nullptr || !*part) continue;
    auto sum = total.rounded_add(**part);
    if (!sum) return fail(std::string(kAmountTooLarge));
    total = *sum;
  }
  return total;
}

Result<Decimal> commencement_payment_total(const std::vector<ScheduledCashFlow>& flows) {
  Decimal total;
  for (const ScheduledCashFlow& flow : flows) {
    // Period 0 is the commencement date; flows in later periods are not part of this total.
    if (flow.period != 0) continue;
    auto sum = total.rounded_add(flow.amount);
    if (!sum) return fail(std::string(kAmountTooLarge));
    total = *sum;
  }
  return total;
}

std::optional<std::uint32_t> last_paying_period(const std::vector<ScheduledCashFlow>& flows) {
  std::optional<std::uint32_t> last;
  for (const ScheduledCashFlow& flow : flows) {
    // Looks for the highest period instead of taking the last element, so the list need not be
    // sorted. Payments at commencement do not count, and none is returned when nothing is paid
    // after it.
    if (flow.period >= 1 && flow.amount >= kCent && (!last || flow.period > *last)) last = flow.period;
  }
  return last;
}

Result<std::vector<ScheduledCashFlow>> expand_payment_schedule(const LeaseInput& input,
                                                               bool include_unguaranteed_residual) {
  LEDVIK_TRY_VOID(check_lease_dates_in_range(input));
  const FinancialTerms& financial = input.financial;
  const std::int64_t n = lease_period_count(input);
  const std::int64_t d = deferred_period_count(input);
  // Kept at zero or above because it sizes the table of taken payments below, even when the
  // deferral is as long as the lease.
  const std::int64_t payments = std::max<std::int64_t>(0, n - d);

  LEDVIK_TRY(std::optional<Date> first, first_payment_date(input));
  std::optional<Date> end;
  // `end` is set only together with `first`. The payment loop relies on this: it reads `end` only
  // when it has a calendar, which it builds only when there is a first payment date.
  if (first) {
    LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
    LEDVIK_TRY(end, parse_iso_date_field(input.contract.contract_end_date));
    if (*first < start) return fail("First payment date cannot be before the lease start date.");
    if (*first > *end) return fail("First payment date cannot be after the contract end date.");
  }

  const PaymentSchedule& schedule = financial.payment_schedule;
  std::vector<ResolvedException> exceptions;
  if (const auto* with = std::get_if<LevelWithExceptionsSchedule>(&schedule)) {
    if (with->exceptions.empty()) {
      return fail(
          "Level with contractual exceptions requires at least one exception; use a level schedule if the contract "
          "has none.");
    }
    std::optional<LeaseCalendar> calendar;
    // Indexed by payment number from 1, hence the extra element. The range check below must come
    // before the lookup, or a number could index past the end.
    std::vector<bool> taken(static_cast<std::size_t>(payments) + 1, false);
    for (const CustomPaymentEntry& entry : with->exceptions) {
      std::uint32_t number = entry.period;
      if (entry.payment_date) {
        LEDVIK_TRY_VOID(parse_iso_date_field(*entry.payment_date));
        if (payments <= 0) return fail("This lease has no payment periods.");
        // Built once, at the first dated exception; a schedule with only numbered exceptions does
        // not need it.
        if (!calendar) {
          LEDVIK_TRY(LeaseCalendar read, LeaseCalendar::of(input));
          calendar = std::move(read);
        }
        LEDVIK_TRY(number, calendar->resolve(entry, payments));
      }
      const std::string shown = std::to_string(number);
      if (number == 0 || number > payments) {
        return fail("Contractual exception payment " + shown + " is outside this lease's " + std::to_string(payments) +
                    " contractual payments.");
      }
      if (entry.amount.is_negative()) {
        return fail("Contractual exception amount for payment " + shown + " cannot be negative.");
      }
      // Checked on the resolved number, so a dated entry and a numbered one that mean the same
      // payment are caught as duplicates.
      if (taken[number]) return fail("Duplicate contractual exception for payment " + shown + ".");
      taken[number] = true;
      exceptions.push_back({number, entry.amount});
    }
  } else if (const auto* fixed = std::get_if<FixedAnnualEscalationSchedule>(&schedule)) {
    if (!std::isfinite(fixed->annual_percent)) {
      return fail("Fixed annual escalation percent must be a finite number.");
    }
    if (fixed->annual_percent < 0) return fail("Fixed annual escalation percent cannot be negative.");
  } else if (const auto* known = std::get_if<KnownIndexSchedule>(&schedule)) {
    const std::int64_t per_year = payments_per_year(financial.payment_interval);
    // Rounds up so that a part year needs its own factor: 30 monthly periods give (30 + 11) / 12 =
    // 3 factors, Y0 to Y2. Deferred periods are included, as in the year count of `instalment`.
    const std::int64_t years = (n + per_year - 1) / per_year;
    const auto& factors = known->annual_increase_percents;
    if (static_cast<std::int64_t>(factors.size()) != years) {
      return fail("Known index schedule requires exactly " + std::to_string(years) + " annual factors (Y0 to Y" +
                  std::to_string(years - 1) + "); received " + std::to_string(factors.size()) + ".");
    }
    for (std::size_t i = 0; i < factors.size(); ++i) {
      const std::string label = "Known index increase for Y" + std::to_string(i);
      if (!std::isfinite(factors[i])) return fail(label + " must be a finite number.");
      if (factors[i] < 0) return fail(label + " cannot be negative.");
    }
  }

  const auto* custom = std::get_if<CustomSchedule>(&schedule);
  // Custom entries name their own periods, so a deferral covering the whole term does not stop
  // them.
  if (!custom && d >= n) {
    if (first) {
      return fail(
          "First payment date leaves no contractual payments inside the lease term. Choose an earlier first payment "
          "date or extend the term.");
    }
    return fail("Rent-free / deferred period of " + std::to_string(financial.deferred_period_months.value_or(0)) +
                " months covers the entire lease term; no lease payments would remain. Reduce the deferral or "
                "extend the term.");
  }

  LEDVIK_TRY_VOID(check_terminal_values(financial));

  std::vector<ScheduledCashFlow> flows;
  if (custom) {
    LEDVIK_TRY(flows, custom_flows(input, *custom));
  } else {
    std::optional<LeaseCalendar> calendar;
    if (first) {
      LEDVIK_TRY(LeaseCalendar read, LeaseCalendar::of(input));
      calendar = std::move(read);
    }
    const std::int64_t t0 = timing_offset(financial.payment_frequency);
    flows.reserve(static_cast<std::size_t>(payments));
    // Shared by all the slots of the loop, which rise by one each time, so each year's growth is
    // multiplied once.
    YearSteps steps{0, financial.payment_amount};
    // `t` is the period stored in the flow and `slot` the position from the lease start. With an
    // offset of 1 and 12 periods, t runs from 1 to 12 and slot from 0 to 11.
    for (std::int64_t t = t0; t < n + t0; ++t) {
      const std::int64_t slot = t - t0;
      if (slot < d) continue;
      LEDVIK_TRY(Decimal amount, instalment(input, static_cast<std::uint32_t>(slot), true, exceptions, d, &steps));
      // An amount under a cent leaves no flow, so an exception of 0 removes that payment from the
      // list.
      if (amount < kCent) continue;
      // Dates anchored on the first payment date can run past the contract end; those payments are
      // left out.
      if (calendar && calendar->payment_date(t) > *end) continue;
      flows.push_back({amount, static_cast<std::uint32_t>(t)});
    }
  }

  LEDVIK_TRY(Decimal terminal, terminal_cash(input, include_unguaranteed_residual));
  // Added as a flow of its own in the last period, not merged, so the list can hold two entries
  // for the same period and callers must add them up.
  if (!terminal.is_zero()) flows.push_back({terminal, static_cast<std::uint32_t>(n)});
  return flows;
}

}  // namespace ledvik::lease

#include "engine/compile/lease_compilation.hpp"

#include <algorithm>
#include <map>
#include <variant>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/classification/lease_classification.hpp"
#include "engine/disclosure/lease_disclosure.hpp"
#include "engine/finance_charge/finance_charge.hpp"
#include "engine/journals/capitalised_journals.hpp"
#include "engine/modification/modification_engine.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/recognition/initial_recognition.hpp"
#include "engine/reporting_date/reporting_date.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace ledvik::lease {
namespace {

const Decimal kCent = Decimal::from_cents(1);
// The share of a value below which two valuations of the same payments
// differ only in their last places.
const Decimal kValueNoise = *Decimal::parse("0.000000000000000001");

Date parsed_or(const std::string& text, int year) {
  auto date = parse_iso_date_field(text);
  if (date) return *date;
  return *Date::from_ymd(year, 1, 1);
}

std::string vat_guidance(const LeaseInput& input, std::int64_t term_months) {
  const ContractDetails& c = input.contract;
  std::string interval = "monthly";
  if (input.financial.payment_interval == PaymentInterval::Quarterly) interval = "quarterly";
  if (input.financial.payment_interval == PaymentInterval::Annually) interval = "annual";
  const std::string asset = c.underlying_asset_kind == UnderlyingAssetKind::Movable
                                ? "Rent of movable property (a vehicle, plant or equipment) is VAT as invoiced."
                                : "Rent of immovable property is VAT as invoiced.";
  std::string text;
  if (term_months <= 12) {
    text = "Contract " + c.lease_number + " with " + c.provider + " is a short-term " + interval +
           " rental. Input VAT should be claimed on each valid tax invoice when the rental payment falls due (VAT as "
           "invoiced). " +
           asset +
           " No upfront capitalisation of VAT is expected unless an instalment credit agreement election has actually "
           "been collected. This workbench does not compute a VAT amount.";
  } else {
    text = "Contract " + c.lease_number + " with " + c.provider + " is a recurring " + interval +
           " rental over more than twelve months. Input VAT is claimed as invoiced \u2014 progressively on each valid "
           "tax invoice matching the rental. " +
           asset +
           " Ensure invoices separately disclose VAT on the rental charge and exclude any non-taxable deposit or "
           "pass-through recoveries. This workbench does not compute a VAT amount.";
  }
  return text +
         " This workbench does not collect an instalment-credit-agreement (ICA) election and must not infer ICA "
         "treatment from lease term or asset value. ICA wording applies only when that election is actually "
         "recorded.";
}

Result<void> check_whole_cents(const char* label, const Decimal& amount) {
  if (cents(amount) != amount) {
    return fail(std::string(label) + " must be entered in whole cents; received " + amount.to_text() + ".");
  }
  return ok();
}

// ---- Expense path ------------------------------------------------------------

Result<CompiledLease> compile_expensed(const LeaseInput& input, const ClassificationResult& classification,
                                       std::string vat) {
  for (const LeaseModification& m : input.modifications) {
    if (m.modification_type == ModificationType::AdHocPayment) {
      return fail("An additional / bulk payment applies only to a capitalised lease. It cannot be recorded on an "
                  "expensed lease.");
    }
  }
  const FinancialTerms& f = input.financial;
  LEDVIK_TRY_VOID(check_whole_cents("Payment amount", f.payment_amount));
  if (const auto* with = std::get_if<LevelWithExceptionsSchedule>(&f.payment_schedule)) {
    for (const auto& e : with->exceptions) LEDVIK_TRY_VOID(check_whole_cents("Contractual exception amount", e.amount));
  }
  if (const auto* custom = std::get_if<CustomSchedule>(&f.payment_schedule)) {
    for (const auto& e : custom->entries) LEDVIK_TRY_VOID(check_whole_cents("Custom cash-flow amount", e.amount));
  }
  if (f.balloon_payment) LEDVIK_TRY_VOID(check_whole_cents("Balloon payment", *f.balloon_payment));
  if (f.guaranteed_residual) LEDVIK_TRY_VOID(check_whole_cents("Guaranteed residual value", *f.guaranteed_residual));

  LEDVIK_TRY(std::vector<ScheduledCashFlow> flows, expand_payment_schedule(input, false));
  const auto n = static_cast<std::uint32_t>(lease_period_count(input));
  const auto d = static_cast<std::uint32_t>(std::max<std::int64_t>(deferred_period_count(input), 0));
  const bool as_incurred = input.framework == AccountingFramework::IfrsSme &&
                           input.sme_operating_lease_expense_basis ==
                               SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation;
  Decimal total;
  if (std::holds_alternative<FixedAnnualEscalationSchedule>(f.payment_schedule) ||
      std::holds_alternative<KnownIndexSchedule>(f.payment_schedule)) {
    for (std::uint32_t slot = d; slot < n; ++slot) {
      LEDVIK_TRY(Decimal instalment, scheduled_instalment(input, slot, false));
      LEDVIK_TRY(total, add_exact(total, instalment));
    }
    LEDVIK_TRY(Decimal terminal, terminal_cash(input, false));
    LEDVIK_TRY(total, add_exact(total, terminal));
  } else {
    for (const ScheduledCashFlow& flow : flows) {
      LEDVIK_TRY(total, add_exact(total, flow.amount));
    }
  }
  LEDVIK_TRY(Decimal per_period, divide_exact(total, Decimal(n)));

  std::vector<Decimal> payments(n + 1);
  const bool advance = f.payment_frequency == PaymentTiming::Advance;
  for (const ScheduledCashFlow& flow : flows) {
    std::uint32_t period = flow.period;
    if (advance && period != n) period += 1;
    if (period < 1 || period > n) continue;
    LEDVIK_TRY(payments[period], add_exact(payments[period], flow.amount));
  }

  CompiledLease out;
  LeaseCalculationResult& result = out.result;
  result.classification = classification;
  result.vat_guidance = std::move(vat);
  const std::string narration = as_incurred ? "Lease expense as incurred under IFRS for SMEs Section 20.15(b)"
                                : input.framework == AccountingFramework::IfrsSme
                                    ? "Straight-line lease expense (IFRS for SMEs Section 20.15)"
                                    : "Straight-line lease expense (IFRS 16.5\u20138 exemption)";
  Decimal posted;
  std::string list;
  for (std::uint32_t p = 1; p <= n; ++p) {
    const Decimal payment = cents(payments[p]);
    Decimal expense = payment;
    if (!as_incurred) {
      LEDVIK_TRY(Decimal due, multiply_exact(per_period, Decimal(p)));
      LEDVIK_TRY(expense, subtract_exact(cents(due), posted));
      expense = cents(expense);
      LEDVIK_TRY(posted, add_exact(posted, expense));
      posted = cents(posted);
    }
    LEDVIK_TRY(Decimal difference, subtract_exact(expense, payment));
    difference = cents(difference);
    JournalEntry entry{as_incurred ? "As-incurred lease expense" : "Straight-line lease expense",
                       "Period " + std::to_string(p),
                       {}};
    entry.lines.push_back({"Lease expense", expense, Decimal{}, narration});
    if (difference.is_negative()) {
      entry.lines.push_back({"Lease expense accrual", difference.negated(), Decimal{},
                             "Contractual cash payment exceeds straight-line lease expense"});
    }
    entry.lines.push_back({"Bank / Creditors", Decimal{}, payment, "Lease payment"});
    if (difference.is_positive()) {
      entry.lines.push_back({"Lease expense accrual", Decimal{}, difference,
                             "Straight-line lease expense exceeds contractual cash payment"});
    }
    if (!list.empty()) list += "; ";
    list += "Period " + std::to_string(p) + " " + format_money_text(expense);
    result.journals.push_back(std::move(entry));
  }
  LEDVIK_TRY(std::string terms, payment_terms_sentence(input));
  const std::string head = "The entity has elected to expense lease payments for contract " +
                           input.contract.lease_number + " with " + input.contract.provider + " under " +
                           classification.framework_label + ". Total contractual term is " +
                           std::to_string(classification.lease_term_months) + " months.";
  if (as_incurred) {
    result.disclosure_note = head +
                             " Under IFRS for SMEs Section 20.15(b), lease payments are recognised as an expense as "
                             "incurred because they are structured to increase in line with expected general "
                             "inflation to compensate the lessor for expected inflationary cost increases." +
                             terms + " Posted as-incurred expense amounts are: " + list + ".";
  } else {
    const bool level = std::holds_alternative<LevelSchedule>(f.payment_schedule);
    result.disclosure_note =
        head + " Lease rentals are recognised on a straight-line basis and disclosed within operating expenses." +
        terms +
        (level ? std::string()
               : " Posted straight-line expense amounts, allocated using cumulative cent rounding, are: " + list + ".");
  }
  out.evidence = {AppliedRateSource::NotApplicableExpensed, std::nullopt, std::nullopt};
  return out;
}

// ---- Capitalised path ----------------------------------------------------------

// One period of the liability, shown in cents beside the carried balance.
// The row rolls its shown balance in cents (interest on the opening, the
// rest of the payment repays capital); where that balance strays more than
// a cent from the carried one, the carried balance in cents is shown instead
// and the interest is the rest of the payment. So the shown balance never
// drifts from the value of the payments still due, and the final period
// closes on a rounding amount however long the term.
Result<LiabilityPeriod> shown_period(const Decimal& carried_closing, const Decimal& opening, const Decimal& payment,
                                     const Decimal& rate, bool final_period) {
  LEDVIK_TRY(LiabilityPeriod shown, roll_liability_period(opening, payment, rate, final_period));
  if (final_period) return shown;
  LEDVIK_TRY(Decimal stray, subtract_exact(shown.closing, carried_closing));
  if (stray.abs() > kCent) {
    shown.closing = cents(carried_closing);
    LEDVIK_TRY(shown.capital, subtract_exact(opening, shown.closing));
    shown.capital = cents(shown.capital);
    LEDVIK_TRY(shown.interest, subtract_exact(payment, shown.capital));
    shown.interest = cents(shown.interest);
  }
  return shown;
}

// The value at the opening of each row q, from `from` to n, of what rows q
// to n pay, worked back from the final row: value(q) = (value(q + 1) +
// pay(q)) / (1 + rate). Worked back, an error of the last place shrinks
// each period instead of growing, so the value holds over any accepted
// term; value(n + 1) is zero. Index q - from.
template <typename PaymentOf>
Result<std::vector<Decimal>> values_still_due(std::uint32_t from, std::uint32_t n, const Decimal& rate,
                                              PaymentOf payment_of) {
  std::vector<Decimal> values(n >= from ? n - from + 2 : 1);
  LEDVIK_TRY(const Decimal growth, add_exact(Decimal(1), rate));
  LEDVIK_TRY(const Decimal discount, divide_exact(Decimal(1), growth));
  for (std::uint32_t q = n; q >= from && q > 0; --q) {
    LEDVIK_TRY(Decimal pay, payment_of(q));
    LEDVIK_TRY(Decimal sum, add_exact(values[q - from + 1], pay));
    LEDVIK_TRY(values[q - from], multiply_exact(sum, discount));
  }
  return values;
}

// What rows `from` to n are worth at the opening of row `from` as a level
// instalment of theirs: the value of the payments it does not set (a
// residual, contractual exceptions) and the value of one rand of it.
struct InstalmentMeasure {
  Decimal fixed;     // the value of the payments the instalment does not set
  Decimal per_unit;  // the value of one rand of instalment
};
template <typename PaymentOf>
Result<InstalmentMeasure> measure_instalment(std::uint32_t from, std::uint32_t n, const Decimal& rate,
                                             PaymentOf payment_of) {
  LEDVIK_TRY(std::vector<Decimal> without,
             values_still_due(from, n, rate, [&](std::uint32_t q) { return payment_of(q, Decimal{}); }));
  LEDVIK_TRY(std::vector<Decimal> with_one,
             values_still_due(from, n, rate, [&](std::uint32_t q) { return payment_of(q, Decimal(1)); }));
  InstalmentMeasure out;
  out.fixed = without.front();
  LEDVIK_TRY(out.per_unit, subtract_exact(with_one.front(), without.front()));
  return out;
}

// The level instalment, unrounded, for which those rows are worth `balance`;
// none when the rows pay no instalment at all.
Result<std::optional<Decimal>> instalment_for(const InstalmentMeasure& measure, const Decimal& balance) {
  if (!measure.per_unit.is_positive()) return std::optional<Decimal>{};
  LEDVIK_TRY(Decimal left, subtract_exact(balance, measure.fixed));
  LEDVIK_TRY(Decimal instalment, divide_exact(left, measure.per_unit));
  return std::optional<Decimal>{instalment};
}

// After a bulk payment that restates the instalment, the rows from the bulk
// payment's own on must settle the liability it opens on: what they leave
// unpaid at the final period would otherwise close the schedule as negative
// interest. Refused when the instalment is below the one that settles it,
// which the refusal names; any instalment from that one on is taken.
template <typename PaymentOf>
Result<void> check_restated_instalment_settles(std::uint32_t p, std::uint32_t n, const Decimal& instalment,
                                               const Decimal& extra, const Decimal& carried_opening,
                                               const Decimal& shown_left, const Decimal& rate,
                                               PaymentOf payment_of) {
  if (p >= n || !carried_opening.is_positive()) return ok();
  LEDVIK_TRY(const InstalmentMeasure measure, measure_instalment(p, n, rate, payment_of));
  // The extra cash of the bulk payment's row, paid at its end.
  LEDVIK_TRY(const Decimal growth, add_exact(Decimal(1), rate));
  LEDVIK_TRY(Decimal extra_value, divide_exact(extra, growth));
  LEDVIK_TRY(Decimal left, subtract_exact(carried_opening, extra_value));
  LEDVIK_TRY(std::optional<Decimal> exact, instalment_for(measure, left));
  const std::string head = "The ongoing instalment of " + two_decimal_text(instalment) +
                           " after the additional / bulk payment does not settle the remaining lease liability of " +
                           two_decimal_text(shown_left) + " by the final period (" + std::to_string(n) + ")";
  if (!exact) {
    LEDVIK_TRY(Decimal unpaid, subtract_exact(left, measure.fixed));
    if (unpaid.is_positive()) return fail(head + ". Record a structural modification to change the payments.");
    return ok();
  }
  const Decimal needed = exact->round_dp(2, RoundingMode::Ceiling);
  if (instalment >= needed) return ok();
  return fail(head + ": an ongoing instalment of " + two_decimal_text(needed) +
              " settles it. Enter that instalment, or keep the instalment and enter only the extra cash.");
}

struct PlacedModification {
  std::uint32_t period = 0;
  const LeaseModification* modification = nullptr;
};


Result<CompiledLease> compile_capitalised(const LeaseInput& input, const ClassificationResult& classification,
                                          std::uint32_t year_end_month, std::string vat) {
  const FinancialTerms& f = input.financial;
  const bool sme = input.framework == AccountingFramework::IfrsSme;
  const bool sme_recognition = sme && !input.migration;
  const bool advance = f.payment_frequency == PaymentTiming::Advance;

  // The events by period, a bulk payment alone in its period.
  std::vector<PlacedModification> placed;
  placed.reserve(input.modifications.size());
  for (const LeaseModification& m : input.modifications) {
    LEDVIK_TRY(std::uint32_t period, resolve_modification_effective_date(m, input));
    placed.push_back({period, &m});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedModification& a, const PlacedModification& b) { return a.period < b.period; });
  for (std::size_t i = 0; i < placed.size();) {
    std::size_t j = i;
    bool bulk = false;
    while (j < placed.size() && placed[j].period == placed[i].period) {
      bulk = bulk || placed[j].modification->modification_type == ModificationType::AdHocPayment;
      ++j;
    }
    if (bulk && j - i > 1) {
      return fail("An additional / bulk payment cannot share schedule period " + std::to_string(placed[i].period) +
                  " with another modification. Record each event on its own date.");
    }
    i = j;
  }

  // Measurement at commencement.
  LEDVIK_TRY(std::optional<Decimal> solved, implicit_rate_at_commencement(input));
  const Decimal r0 = solved ? *solved : periodic_rate_from_annual(f.borrowing_rate_percent, f.payment_interval);
  LEDVIK_TRY(std::vector<ScheduledCashFlow> flows, expand_payment_schedule(input, false));
  const auto n0 = static_cast<std::uint32_t>(lease_period_count(input));
  const auto d = static_cast<std::uint32_t>(std::max<std::int64_t>(deferred_period_count(input), 0));
  std::optional<std::uint32_t> last_paying;
  if (advance && !input.migration && input.modifications.empty()) last_paying = last_paying_period(flows);
  LEDVIK_TRY(Decimal commencement, commencement_payment_total(flows));
  commencement = cents(commencement);
  LEDVIK_TRY(Decimal terminal, terminal_cash(input, false));
  std::vector<ScheduledCashFlow> later_flows;
  for (const ScheduledCashFlow& flow : flows) {
    if (flow.period != 0) later_flows.push_back(flow);
  }
  LEDVIK_TRY(const Decimal measured, stream_value(later_flows, r0));
  const Decimal pv = cents(measured);
  Decimal base = pv;
  if (sme_recognition) {
    LEDVIK_TRY(base, add_exact(pv, commencement));
    base = cents(base);
  }
  Decimal recognition = base;
  bool capped = false;
  if (sme) {
    auto fair = decimal_from_float(input.contract.asset_value);
    const Decimal fair_value = fair ? cents(*fair) : Decimal{};
    if (fair_value.is_positive() && fair_value < base) {
      recognition = fair_value;
      capped = true;
    }
  }
  Decimal liability = recognition;
  if (sme_recognition) {
    LEDVIK_TRY(liability, subtract_exact(recognition, commencement));
    liability = cents(liability);
    if (liability.is_negative()) {
      return fail("The Section 20.9 recognition amount is less than the commencement payment. Review the fair value "
                  "and contractual payments.");
    }
  }
  std::optional<Decimal> allocation_rate;
  if (capped) {
    LEDVIK_TRY(Decimal rate, finance_charge_allocation_rate(liability, later_flows));
    allocation_rate = rate;
  }
  LEDVIK_TRY(std::optional<FinanceChargeAllocation> allocation,
             finance_charge_allocation_record(allocation_rate, f.payment_interval));
  Decimal asset;
  if (sme_recognition) {
    LEDVIK_TRY(asset, initial_rou_asset(recognition, input));
  } else {
    LEDVIK_TRY(Decimal built, initial_rou_asset(liability, input));
    LEDVIK_TRY(asset, add_exact(built, commencement));
    asset = cents(asset);
  }

  // A lease taken over part-way.
  Decimal instalment = f.payment_amount;
  std::uint32_t import_period = 0;
  std::uint32_t import_remaining = 0;
  if (input.migration) {
    const LeaseMigration& m = *input.migration;
    LEDVIK_TRY(Date imported, parse_iso_date_field(m.import_date));
    const Date start = parsed_or(input.contract.start_date, 2024);
    const Date end = parsed_or(input.contract.contract_end_date, 2025);
    if (imported < start) return fail("Import date must be on or after the lease start date.");
    if (imported > end) return fail("Import date must be on or before the contract end date.");
    if (!m.liability_at_import.is_positive()) return fail("Liability at import must be greater than zero.");
    if (m.rou_at_import.is_negative()) return fail("ROU asset at import cannot be negative.");
    LEDVIK_TRY(import_period, check_on_or_after_lease_start(start, imported, f.payment_interval));
    import_remaining = n0 >= import_period ? n0 - import_period + 1 : 1;
    LEDVIK_TRY(instalment, level_instalment_for_balance(m.liability_at_import, f.borrowing_rate_percent,
                                                        import_remaining, f.payment_interval, f.payment_frequency));
  }

  // Depreciation. With events the horizon is the lease term, and
  // it moves with the final period an extension or termination sets.
  LEDVIK_TRY(std::uint32_t horizon, depreciation_horizon(input, n0));
  if (horizon != n0 && (!input.modifications.empty() || input.migration)) {
    return fail("A useful-life depreciation horizon that differs from the lease term cannot yet be combined with "
                "lease modifications or migration balances. Remove the modifications/migration or the useful-life "
                "input.");
  }
  const bool horizon_follows_term = !input.modifications.empty();
  LEDVIK_TRY(Decimal depreciation,
             divide_exact(input.migration ? input.migration->rou_at_import : asset,
                          Decimal(std::max<std::uint32_t>(horizon, 1))));
  depreciation = cents(depreciation);

  // The period loop.
  std::map<std::uint32_t, Decimal> cash_by_period;
  for (const ScheduledCashFlow& flow : flows) {
    LEDVIK_TRY(cash_by_period[flow.period], add_exact(cash_by_period[flow.period], flow.amount));
  }
  const bool with_exceptions = std::holds_alternative<LevelWithExceptionsSchedule>(f.payment_schedule);
  ScheduleState state;
  state.final_period = n0;
  state.annual_rate_percent = f.borrowing_rate_percent;
  state.payment = instalment;
  state.liability = liability;
  state.rou_carrying_amount = asset;
  state.depreciation_per_period = depreciation;
  state.solved_rate = solved;
  // The liability the rows carry, unrounded: the value of the payments
  // still due under the basis in force (worked back from the final row each
  // time the basis changes), plus what was paid beside them or measured
  // apart from them, grown at the period rate. Each row shows it in cents,
  // so rounding never compounds over a long term and the last row closes on
  // a rounding amount.
  Decimal carried = capped ? liability : measured;
  std::vector<Decimal> due;      // value at the opening of row q: due[q - due_from]
  std::uint32_t due_from = 1;
  Decimal beside;                // the carried balance less the value still due
  // The instalment re-derived for a lease taken over part-way is still the
  // one the rows pay: the final row then pays what settles the balance.
  bool derived_instalment = false;
  bool level_basis = false;
  bool exceptions_in_force = with_exceptions;
  bool allocation_applies = allocation_rate.has_value();
  bool bulk_paid = false;
  std::size_t next = 0;
  std::vector<AmortizationRow> rows;
  rows.reserve(n0);

  for (std::uint32_t p = 1; p <= state.final_period; ++p) {
    AmortizationRow row;
    row.period = p;
    row.period_label = "Period " + std::to_string(p);
    Decimal extra;
    bool bulk_period = false;
    bool instalment_restated = false;
    bool rebase = p == 1;
    while (next < placed.size() && placed[next].period == p) {
      const LeaseModification& m = *placed[next].modification;
      ++next;
      LEDVIK_TRY(ModificationOutcome outcome,
                 apply_lease_modification(m, input, f.borrowing_rate_percent, p, state));
      row.modification_note = row.modification_note ? *row.modification_note + "; " + outcome.modification_note
                                                    : outcome.modification_note;
      const ModificationType type = outcome.modification_type;
      if (type != ModificationType::EarlyTermination && type != ModificationType::AdHocPayment) {
        const Decimal before = row.remeasurement_adjustment.value_or(Decimal{});
        LEDVIK_TRY(Decimal sum, add_exact(before, outcome.remeasurement_adjustment));
        row.remeasurement_adjustment = cents(sum);
      }
      if (outcome.contingent_rent) row.contingent_rent = *outcome.contingent_rent;
      if (outcome.scope_derecognition_liability) row.scope_derecognition_liability = outcome.scope_derecognition_liability;
      if (outcome.scope_derecognition_rou) row.scope_derecognition_rou = outcome.scope_derecognition_rou;
      if (outcome.modification_gain_loss) row.modification_gain_loss = outcome.modification_gain_loss;
      if (outcome.termination_settlement) row.termination_settlement = outcome.termination_settlement;
      row.modification_type = type;
      rebase = true;
      bool reset = false;
      switch (type) {
        case ModificationType::FloatingRateChange:
          // The rate change measured the rest of the lease with the contract's
          // exceptions (whatever an earlier reset did), so the rows that follow
          // pay them too.
          reset = true;
          exceptions_in_force = with_exceptions;
          break;
        case ModificationType::CpiIndexEscalation:
          if (!sme) {
            reset = true;
            exceptions_in_force = false;
          }
          break;
        case ModificationType::AdHocPayment: {
          LEDVIK_TRY(extra, add_exact(extra, outcome.additional_payment));
          extra = cents(extra);
          bulk_period = true;
          bulk_paid = true;
          if (outcome.instalment_changed) {
            instalment_restated = true;
            // No remeasurement here: the rows keep the exceptions as the
            // liability was last measured.
            reset = true;
            exceptions_in_force = exceptions_in_force && with_exceptions;
          }
          break;
        }
        case ModificationType::EarlyTermination:
          terminal = Decimal{};
          reset = true;
          exceptions_in_force = false;
          break;
        case ModificationType::StructuralModification:
        case ModificationType::PartialTermination:
        case ModificationType::ScopeIncrease:
          reset = true;
          exceptions_in_force = false;
          break;
      }
      if (reset) {
        level_basis = true;
        allocation_applies = false;
      }
      if (reset || outcome.instalment_changed) derived_instalment = false;
    }
    if (input.migration && p == import_period) {
      const LeaseMigration& m = *input.migration;
      state.liability = m.liability_at_import;
      state.rou_carrying_amount = m.rou_at_import;
      const std::uint32_t left = state.final_period >= p ? state.final_period - p + 1 : 1;
      LEDVIK_TRY(state.depreciation_per_period, divide_exact(m.rou_at_import, Decimal(left)));
      state.depreciation_per_period = cents(state.depreciation_per_period);
      allocation_applies = false;
      state.stepped.reset();
      exceptions_in_force = false;
      level_basis = true;
      row.modification_note = "Historical import \u2014 liability " + two_decimal_text(m.liability_at_import) +
                              ", ROU " + two_decimal_text(m.rou_at_import) + " at " + m.import_date;
      rebase = true;
      derived_instalment = true;
    }
    // The carried opening balance: as the previous row left it, unless this
    // row measured the liability again or takes over the balance at import.
    if (p > 1) {
      LEDVIK_TRY(carried, add_exact(due[p - due_from], beside));
    }
    if (state.measured_liability) {
      carried = *state.measured_liability;
      state.measured_liability.reset();
    }
    if (input.migration && p == import_period) carried = input.migration->liability_at_import;
    const std::uint32_t n = state.final_period;
    const Decimal rate = allocation_applies ? *allocation_rate
                         : state.solved_rate ? *state.solved_rate
                                             : periodic_rate_from_annual(state.annual_rate_percent, f.payment_interval);
    const Decimal opening = state.liability;

    // The payment period q makes under the basis now in force, with `level`
    // as its instalment, before any extra cash.
    auto scheduled_payment = [&](std::uint32_t q, const Decimal& level) -> Result<Decimal> {
      Decimal amount;
      if (state.stepped) {
        auto found = state.stepped->find(q);
        if (found != state.stepped->end()) amount = found->second;
        if (q == n) {
          LEDVIK_TRY(amount, add_exact(amount, terminal));
        }
      } else if (level_basis) {
        const bool deferred = advance ? (d > 1 && q <= d - 1) : q <= d;
        if (deferred) {
          if (q == n) amount = terminal;
        } else {
          amount = level;
          std::optional<Decimal> exception;
          if (exceptions_in_force) exception = exception_amount_for_index(input, q);
          if (exception) amount = *exception;
          if (q == n) {
            if (advance) {
              amount = terminal;
            } else {
              LEDVIK_TRY(amount, add_exact(amount, terminal));
            }
          }
        }
      } else {
        auto found = cash_by_period.find(q);
        if (found != cash_by_period.end()) amount = found->second;
      }
      return amount;
    };

    // A lease taken over part-way: the level instalment that repays the
    // liability at import over the rows left, net of the value of what those
    // rows pay beside it (a balloon or guaranteed residual in the final row)
    // and counting only the rows that pay it (none inside a deferral, none
    // in the last row of an advance lease).
    if (input.migration && p == import_period) {
      LEDVIK_TRY(const InstalmentMeasure measure, measure_instalment(p, n, rate, scheduled_payment));
      // A liability below the value of what the rows pay beside the
      // instalment would need an instalment below zero: no schedule repays it.
      const Decimal terminal_value = cents(measure.fixed);
      if (carried < terminal_value) {
        return fail("Liability at import (" + two_decimal_text(carried) +
                    ") is less than the present value of the balloon payment and guaranteed residual value still "
                    "due (" + two_decimal_text(terminal_value) +
                    "). Check the liability at import and the amounts due at the end of the lease.");
      }
      LEDVIK_TRY(std::optional<Decimal> exact, instalment_for(measure, carried));
      state.payment = exact ? cents(std::max(*exact, Decimal{})) : Decimal{};
    }

    // The value still due under the basis in force, from this row on.
    if (rebase) {
      auto due_of = [&](std::uint32_t q) { return scheduled_payment(q, state.payment); };
      LEDVIK_TRY(due, values_still_due(p, n, rate, due_of));
      due_from = p;
      LEDVIK_TRY(beside, subtract_exact(carried, due.front()));
      // What the two ways of valuing the same payments differ by in their
      // last places is no balance: left in, it would grow with the rate.
      const Decimal scale = std::max(due.front().abs(), Decimal(1));
      LEDVIK_TRY(const Decimal noise, multiply_exact(scale, kValueNoise));
      if (beside.abs() <= noise) beside = Decimal{};
    }

    // The payment of the period.
    LEDVIK_TRY(const Decimal scheduled, scheduled_payment(p, state.payment));
    LEDVIK_TRY(Decimal payment, add_exact(scheduled, extra));
    payment = cents(payment);

    // What settles the opening balance with its interest.
    Decimal payoff;
    if (opening.is_positive()) {
      LEDVIK_TRY(Decimal interest, multiply_exact(opening, rate));
      LEDVIK_TRY(payoff, add_exact(opening, cents(interest)));
      payoff = cents(payoff);
    }
    // After a bulk payment, or on an instalment re-derived at import, no
    // period pays more than settles the liability.
    bool final = false;
    if (bulk_period || bulk_paid || derived_instalment) {
      LEDVIK_TRY(Decimal limit, add_exact(payoff, kCent));
      if (payment > limit) {
        if (extra.is_positive()) {
          return fail("Additional / bulk payment of " + extra.to_text() +
                      " plus this period's instalment exceeds the remaining lease liability of " + payoff.to_text() +
                      " (including interest for the period). Reduce the additional amount.");
        }
        payment = payoff;
      }
      LEDVIK_TRY(Decimal reach, add_exact(payment, kCent));
      if (payment.is_positive() && reach >= payoff) final = true;
    }
    if (!final) {
      if (advance && level_basis && !state.stepped) {
        // The last row carries no instalment; it is final when it carries
        // the residual, or when nothing reached it (a lease taken over in
        // its last period).
        final = terminal.is_zero() ? p + 1 >= n : p == n;
      } else if (last_paying) {
        final = p == *last_paying;
      } else {
        final = p == n;
      }
    }
    // A row that pays when no later row pays anything (a schedule whose
    // payments end before its term, no event still to come) repays what is
    // left: the rounding of the shown balance lands in its interest, not as
    // a cent carried to the last row of the term and booked there as
    // negative interest.
    if (!final && payment.is_positive() && next >= placed.size() && due[p + 1 - due_from].is_zero()) final = true;
    // The re-derived instalment is in cents: the final row pays what is left
    // of the balance with its interest, so the schedule closes on that
    // rounding in the payment and not as interest.
    if (final && derived_instalment && !bulk_period) payment = payoff;
    const bool hold = last_paying && p < *last_paying;

    // The carried closing balance: the value still due after this row, plus
    // what stands beside it grown a period, less what the row paid beyond
    // its scheduled payment.
    Decimal carried_closing;
    if (!final) {
      if (!beside.is_zero()) {
        LEDVIK_TRY(Decimal interest, multiply_exact(beside, rate));
        LEDVIK_TRY(beside, add_exact(beside, interest));
      }
      if (payment != scheduled) {
        LEDVIK_TRY(Decimal beyond, subtract_exact(payment, scheduled));
        LEDVIK_TRY(beside, subtract_exact(beside, beyond));
      }
      LEDVIK_TRY(carried_closing, add_exact(due[p + 1 - due_from], beside));
    }
    if (final || carried_closing.is_negative()) {
      carried_closing = Decimal{};
      beside = due[p + 1 - due_from].negated();
    }
    LEDVIK_TRY(LiabilityPeriod shown, shown_period(carried_closing, opening, payment, rate, final));
    if (!final && hold && opening.is_positive() && !shown.closing.is_positive()) {
      shown.closing = std::min(opening, kCent);
      LEDVIK_TRY(beside, subtract_exact(shown.closing, due[p + 1 - due_from]));
      LEDVIK_TRY(shown.capital, subtract_exact(opening, shown.closing));
      LEDVIK_TRY(shown.interest, subtract_exact(payment, shown.capital));
    }
    if (bulk_period && instalment_restated && !final) {
      LEDVIK_TRY_VOID(check_restated_instalment_settles(p, n, state.payment, extra, carried, shown.closing, rate,
                                                        scheduled_payment));
    }

    // Depreciation.
    const std::uint32_t h = horizon_follows_term ? n : horizon;
    const Decimal carrying = state.rou_carrying_amount;
    Decimal charge;
    if (h == n) {
      charge = p == n ? carrying : state.depreciation_per_period;
    } else if (h > n) {
      charge = std::min(state.depreciation_per_period, carrying);
    } else {
      charge = p < h ? state.depreciation_per_period : p == h ? carrying : Decimal{};
    }
    LEDVIK_TRY(Decimal left, subtract_exact(carrying, charge));
    state.rou_carrying_amount = cents(std::max(left, Decimal{}));

    row.opening_balance = opening;
    row.payment = payment;
    row.interest_expense = shown.interest;
    row.capital_repayment = shown.capital;
    row.closing_balance = shown.closing;
    row.rou_depreciation = charge;
    row.rou_carrying_amount = state.rou_carrying_amount;
    rows.push_back(std::move(row));
    state.liability = shown.closing;
  }
  // An event beyond the final period.
  if (next < placed.size()) {
    const LeaseModification& m = *placed[next].modification;
    const std::string name = m.description.empty() ? modification_type_name(m.modification_type) : m.description;
    return fail("Modification '" + name + "' takes effect from period " + std::to_string(placed[next].period) +
                ", which is beyond the final schedule period (" + std::to_string(state.final_period) +
                "). Correct the effective date/period or remove the modification.");
  }
  if (advance) fold_final_advance_row(rows);

  CompiledLease out;
  LeaseCalculationResult& result = out.result;
  const Decimal reported_liability = input.migration ? input.migration->liability_at_import : liability;
  const Decimal reported_asset = input.migration ? input.migration->rou_at_import : asset;
  result.journals = build_capitalised_journals(input, liability, asset, commencement, rows);
  LEDVIK_TRY(LeaseDisclosureDetail detail, first_reporting_disclosure(input, rows, sme, year_end_month, asset));
  result.maturity_analysis = detail.maturity_analysis;
  result.disclosure_note = compose_lease_note(
      {input, classification, liability, asset, commencement, r0, allocation, rows, detail});
  result.classification = classification;
  result.initial_lease_liability = reported_liability;
  result.initial_rou_asset = reported_asset;
  result.commencement_payment = commencement;
  result.finance_charge_allocation = allocation;
  result.amortization = std::move(rows);
  result.vat_guidance = std::move(vat);
  result.disclosure_detail = std::move(detail);
  out.evidence.source = applied_rate_source_of(input);
  out.evidence.periodic_rate = r0;
  if (solved) out.evidence.solver_revision = std::string(kImplicitRateSolverRevision);
  return out;
}

}  // namespace

std::string_view applied_rate_source_name(AppliedRateSource source) noexcept {
  switch (source) {
    case AppliedRateSource::NotApplicableExpensed:
      return "notApplicableExpensed";
    case AppliedRateSource::ImplicitCalculated:
      return "implicitCalculated";
    case AppliedRateSource::ImplicitContract:
      return "implicitContract";
    case AppliedRateSource::IncrementalBorrowing:
      return "incrementalBorrowing";
    case AppliedRateSource::LegacyUnrecorded:
      break;
  }
  return "legacyUnrecorded";
}

Result<LiabilityPeriod> roll_liability_period(const Decimal& opening, const Decimal& payment, const Decimal& rate,
                                              bool final_period) {
  LiabilityPeriod out;
  if (final_period) {
    out.capital = cents(opening);
    LEDVIK_TRY(Decimal interest, subtract_exact(payment, out.capital));
    out.interest = cents(interest);
    return out;
  }
  LEDVIK_TRY(Decimal interest, multiply_exact(opening, rate));
  out.interest = cents(interest);
  LEDVIK_TRY(Decimal capital, subtract_exact(payment, out.interest));
  out.capital = cents(capital);
  LEDVIK_TRY(Decimal closing, subtract_exact(opening, out.capital));
  out.closing = cents(std::max(closing, Decimal{}));
  return out;
}

namespace {

// The largest amount whose cents the result keeps exactly wherever it is
// read: 2^53 - 1 cents, the most a page's number holds to the cent.
const Decimal kLargestExactAmount = *Decimal::parse("90071992547409.91");

bool exact_amount(const Decimal& amount) { return amount.abs() <= kLargestExactAmount; }
bool exact_amount(const std::optional<Decimal>& amount) { return !amount || exact_amount(*amount); }

// Every amount of the result within the exact range: a lease whose rows
// carry a liability beyond it (a term and rate whose growth outruns what
// the payments repay) is refused rather than booked in amounts no reader
// keeps to the cent.
Result<void> check_exact_amounts(const LeaseCalculationResult& result) {
  bool exact = exact_amount(result.initial_lease_liability) && exact_amount(result.initial_rou_asset) &&
               exact_amount(result.commencement_payment);
  for (const AmortizationRow& row : result.amortization) {
    if (!exact) break;
    exact = exact_amount(row.opening_balance) && exact_amount(row.payment) && exact_amount(row.contingent_rent) &&
            exact_amount(row.interest_expense) && exact_amount(row.capital_repayment) &&
            exact_amount(row.closing_balance) && exact_amount(row.rou_depreciation) &&
            exact_amount(row.rou_carrying_amount) && exact_amount(row.remeasurement_adjustment) &&
            exact_amount(row.scope_derecognition_liability) && exact_amount(row.scope_derecognition_rou) &&
            exact_amount(row.modification_gain_loss) && exact_amount(row.scope_recognition_liability) &&
            exact_amount(row.scope_recognition_rou) && exact_amount(row.termination_settlement);
  }
  for (const JournalEntry& entry : result.journals) {
    for (const JournalLine& line : entry.lines) exact = exact && exact_amount(line.debit) && exact_amount(line.credit);
  }
  for (const MaturityBucket& bucket : result.maturity_analysis) exact = exact && exact_amount(bucket.lease_liability);
  if (!exact) return fail(std::string(kAmountTooLarge));
  return ok();
}

}  // namespace

Result<CompiledLease> compile_lease_core(const LeaseInput& input, const ClassificationResult& classification,
                                         std::uint32_t year_end_month) {
  LEDVIK_TRY_VOID(validate_lease_input_fields(input));
  const Date start = parsed_or(input.contract.start_date, 2024);
  const Date end = parsed_or(input.contract.contract_end_date, 2025);
  auto months = validate_contract_dates(start, end);
  std::string vat = vat_guidance(input, months ? *months : 12);
  if (input.sme_operating_lease_expense_basis == SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation &&
      (input.framework != AccountingFramework::IfrsSme || classification.treatment != LeaseTreatment::Expense)) {
    return fail("The Section 20.15(b) expected-inflation election is available only for an IFRS for SMEs operating "
                "lease.");
  }
  CompiledLease compiled;
  if (classification.treatment == LeaseTreatment::Expense) {
    LEDVIK_TRY(compiled, compile_expensed(input, classification, std::move(vat)));
  } else {
    LEDVIK_TRY(compiled, compile_capitalised(input, classification, year_end_month, std::move(vat)));
  }
  LEDVIK_TRY_VOID(check_exact_amounts(compiled.result));
  return compiled;
}

AppliedRateSource applied_rate_source_of(const LeaseInput& input) noexcept {
  if (!input.financial.rate_source) return AppliedRateSource::LegacyUnrecorded;
  switch (*input.financial.rate_source) {
    case RateSource::ImplicitCalculated:
      return AppliedRateSource::ImplicitCalculated;
    case RateSource::ImplicitContract:
      return AppliedRateSource::ImplicitContract;
    case RateSource::IncrementalBorrowing:
      break;
  }
  return AppliedRateSource::IncrementalBorrowing;
}

Result<CompiledLease> compile_lease_input(const LeaseInput& input, std::uint32_t year_end_month) {
  LEDVIK_TRY_VOID(validate_lease_input_fields(input));
  if (!input.financial.payment_amount.is_positive()) return fail("Payment amount must be greater than zero.");
  LEDVIK_TRY(ClassificationResult classification, classify_lease(input));
  return compile_lease_core(input, classification, year_end_month);
}

}  // namespace ledvik::lease

/*
 * Turns a LeaseInput into the figures a schedule starts from, passing failures up as messages
 * through LEDVIK_TRY. lease_periodic_discount_rate asks for the implicit rate first and converts
 * the borrowing rate only when that comes back as an empty optional. Instalments and the initial
 * asset are computed unrounded and brought to cents at the end. fold_final_advance_row works at
 * the other end, editing finished rows in place.
 */
#include "engine/recognition/initial_recognition.hpp"

#include <algorithm>
#include <string>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace ledvik::lease {
namespace {

const Decimal kOneCent = Decimal::from_cents(1);

}  // namespace

// A recorded false counts as an answer too: a contract that denies the transfer overrides an IFRS
// for SMEs test that affirms it.
bool ownership_expected_to_transfer(const LeaseInput& input) noexcept {
  if (input.contract.ownership_transfer) return *input.contract.ownership_transfer;
  return input.framework == AccountingFramework::IfrsSme && input.sme_test &&
         (input.sme_test->transfers_ownership || input.sme_test->bargain_purchase_option);
}

Result<std::optional<Decimal>> implicit_rate_at_commencement(const LeaseInput& input) {
  // An empty optional is a success meaning "not an implicit rate lease", so callers must test both
  // the Result and the optional.
  if (input.financial.rate_source != RateSource::ImplicitCalculated) return std::optional<Decimal>{};
  if (!input.financial.cash_price_of_asset) return fail(std::string(kCashPriceRequired));
  LEDVIK_TRY(std::vector<ScheduledCashFlow> flows, expand_payment_schedule(input, true));
  LEDVIK_TRY(Decimal rate, solve_implicit_rate(*input.financial.cash_price_of_asset, flows));
  return std::optional<Decimal>(rate);
}

Result<Decimal> lease_periodic_discount_rate(const LeaseInput& input) {
  LEDVIK_TRY(std::optional<Decimal> implicit, implicit_rate_at_commencement(input));
  if (implicit) return *implicit;
  return periodic_rate_from_annual(input.financial.borrowing_rate_percent, input.financial.payment_interval);
}

Result<Decimal> level_instalment_for_balance(const Decimal& balance, double annual_percent, std::uint32_t periods,
                                             PaymentInterval interval, PaymentTiming timing) {
  // Has to come first: the division below needs a period count above zero, and `discounted -= 1`
  // would wrap around at zero.
  if (periods == 0 || !balance.is_positive()) return Decimal{};
  const Decimal rate = periodic_rate_from_annual(annual_percent, interval);
  if (is_near_zero_rate(rate)) {
    LEDVIK_TRY(Decimal share, divide_exact(balance, Decimal(periods)));
    return cents(share);
  }
  std::uint32_t discounted = periods;
  if (timing == PaymentTiming::Advance) {
    discounted -= 1;
    // With no discounted payment left the stream would be empty and its value, the divisor below,
    // zero.
    if (discounted == 0) return cents(balance);
  }
  // Value of one unit paid at exponents 1 to `discounted`; the end is exclusive, hence the + 1.
  // Twelve periods in arrears at 1 % give 11.2551, so a balance of 1000 needs 88.85.
  LEDVIK_TRY(Decimal factor, stream_value(level_payment_stream(Decimal(1), 1, discounted + 1), rate));
  LEDVIK_TRY(Decimal instalment, divide_exact(balance, factor));
  return cents(instalment);
}

Result<Decimal> initial_rou_asset(const Decimal& recognition_base, const LeaseInput& input) {
  const std::pair<const Decimal*, const char*> adjustments[] = {
      {&input.prepayments_at_commencement, "Prepayments at commencement"},
      {&input.initial_direct_costs, "Initial direct costs"},
      {&input.lease_incentive_received, "Lease incentive received"},
      {&input.restoration_cost_estimate, "Restoration cost estimate"},
  };
  // Array order decides which message is returned when several amounts are negative.
  for (const auto& [amount, label] : adjustments) {
    if (amount->is_negative()) return fail(std::string(label) + " cannot be negative (IFRS 16.24).");
  }
  auto asset_value = decimal_from_float(input.contract.asset_value);
  // A value that does not convert becomes zero, and zero means no cap. Rounding comes before the
  // comparison, so 800.125 caps at 800.12.
  const Decimal fair_value = asset_value ? cents(*asset_value) : Decimal{};
  Decimal start = recognition_base;
  if (input.framework == AccountingFramework::IfrsSme && fair_value.is_positive()) {
    // The cap applies to the base alone; the adjustments are added on top of it.
    start = std::min(recognition_base, fair_value);
  }
  LEDVIK_TRY(Decimal sum, add_exact(start, input.prepayments_at_commencement));
  LEDVIK_TRY(sum, add_exact(sum, input.initial_direct_costs));
  LEDVIK_TRY(sum, subtract_exact(sum, input.lease_incentive_received));
  LEDVIK_TRY(sum, add_exact(sum, input.restoration_cost_estimate));
  // Rounded once, after the last adjustment: 1000.001 + 100 + 50.5 + 20.004 = 1170.505 becomes
  // 1170.50.
  const Decimal asset = cents(sum);
  if (asset.is_negative()) {
    return fail("Initial ROU asset cannot be negative (IFRS 16.24): lease incentives received (" +
                two_decimal_text(input.lease_incentive_received) + ") exceed the sum of the lease liability (" +
                two_decimal_text(recognition_base) + "), prepayments at commencement (" +
                two_decimal_text(input.prepayments_at_commencement) + "), initial direct costs (" +
                two_decimal_text(input.initial_direct_costs) + "), and restoration cost estimate (" +
                two_decimal_text(input.restoration_cost_estimate) + ").");
  }
  return asset;
}

Result<std::uint32_t> depreciation_horizon(const LeaseInput& input, std::uint32_t period_count) {
  const std::optional<std::uint32_t> life = input.contract.useful_life_months;
  if (!life) {
    // Only the contract's own flag makes a useful life mandatory; without it a missing life falls
    // back to the lease term.
    if (input.contract.ownership_transfer.value_or(false)) {
      return fail(
          "Ownership of the asset transfers to the lessee, so the ROU asset must be depreciated over the asset's "
          "useful life (IFRS 16.32 / IFRS for SMEs 20.12). Record the useful life in months.");
    }
    return period_count;
  }
  if (*life == 0) return fail("Useful life must be at least one month.");
  if (*life > kMaxUsefulLifeMonths) {
    return fail("Useful life of " + std::to_string(*life) + " months exceeds the supported maximum of " +
                std::to_string(kMaxUsefulLifeMonths) + " months.");
  }
  const std::uint32_t months = months_per_period(input.financial.payment_interval);
  // A started period counts in full: 10 months by quarter is (10 + 2) / 3 = 4. The maximum checked
  // above also keeps this sum from overflowing.
  const std::uint32_t life_periods = std::max<std::uint32_t>(1, (*life + months - 1) / months);
  // On a transfer the life may run past the term, 120 periods for a lease of 60; otherwise the
  // shorter of the two applies.
  return ownership_expected_to_transfer(input) ? life_periods : std::min(life_periods, period_count);
}

void fold_final_advance_row(std::vector<AmortizationRow>& rows) {
  if (rows.size() < 2) return;
  AmortizationRow& last = rows.back();
  AmortizationRow& previous = rows[rows.size() - 2];
  const bool has_event = last.modification_type || last.remeasurement_adjustment || last.termination_settlement ||
                         last.scope_derecognition_liability || last.scope_recognition_liability;
  // The payment is compared by absolute value, so anything under a cent counts as none, while a
  // row with an event is kept whatever it pays.
  if (last.payment.abs() >= kOneCent || has_event) return;
  // Both sums are formed before any field is written, so the early return leaves the rows
  // untouched.
  auto interest = previous.interest_expense.rounded_add(last.interest_expense);
  auto capital = previous.capital_repayment.rounded_add(last.capital_repayment);
  if (!interest || !capital) return;  // two amounts in cents always fit
  previous.interest_expense = cents(*interest);
  previous.capital_repayment = cents(*capital);
  // Set to zero, not recomputed, so a leftover cent does not remain as the closing balance.
  previous.closing_balance = Decimal{};
  // The depreciation and carrying amount of this row are not touched from here on; only its
  // liability side is cleared.
  last.period_label = "Period " + std::to_string(last.period) + " \u2014 depreciation only";
  last.opening_balance = Decimal{};
  last.payment = Decimal{};
  last.contingent_rent = Decimal{};
  last.interest_expense = Decimal{};
  last.capital_repayment = Decimal{};
  last.closing_balance = Decimal{};
}

}  // namespace ledvik::lease

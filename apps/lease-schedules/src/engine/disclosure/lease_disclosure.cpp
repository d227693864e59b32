/*
 * Works out what a lease looks like at its first reporting date and writes the note paragraph that
 * quotes those figures. first_reporting_disclosure fixes the date, splits the liability there,
 * rolls the right-of-use asset forward and collects the maturity buckets, returning the first
 * error met. compose_lease_note reads that finished detail through LeaseNoteFacts, so the figures
 * have to be computed before the note. The sentence helpers return either an empty string or text
 * that begins with a space, which lets the note join them without separators.
 */
#include "engine/disclosure/lease_disclosure.hpp"

#include <algorithm>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/recognition/initial_recognition.hpp"
#include "engine/reporting_date/reporting_date.hpp"
#include "ledvik/core/date/date.hpp"

namespace ledvik::lease {
namespace {

// Never fails: if the last day cannot be formed it tries the first of the month, then gives back
// `fallback`. The day count depends on the year, so February ends on the 29th in 2024 and on the
// 28th in 2025.
Date last_day_of(int year, unsigned month, const Date& fallback) {
  if (auto last = Date::from_ymd(year, month, days_in_month(year, month))) return *last;
  return Date::from_ymd(year, month, 1).value_or(fallback);
}

// A start that falls on the month end is its own reporting date, since only a strictly earlier
// month end moves to the next year. With month 2, a start of 2024-03-15 finds 2024-02-29 already
// past and gives 2025-02-28.
Date first_reporting_date(const Date& start, std::uint32_t month) {
  const Date same_year = last_day_of(start.year(), month, start);
  if (!(same_year < start)) return same_year;
  return last_day_of(start.year() + 1, month, start);
}

// Rounding limits the decimals but does not pad them, so zeros are appended until `places` are
// present: with 4 places, "1.5" becomes "1.5000", and "3" first gains its point and then four
// zeros.
std::string fixed_places(const Decimal& value, unsigned places) {
  std::string text = value.round_dp(places, RoundingMode::HalfEven).to_text();
  auto point = text.find('.');
  std::size_t have = point == std::string::npos ? 0 : text.size() - point - 1;
  if (point == std::string::npos && places > 0) text += '.';
  while (have < places) {
    text += '0';
    ++have;
  }
  return text;
}

// A percentage that has no decimal form is printed as zero; the note is still written.
std::string percent_text(double percent) {
  auto exact = decimal_from_float(percent);
  return two_decimal_text(exact ? *exact : Decimal{});
}

// The effective rate compounds the periodic rate over a year, while the annual rate is quoted as
// entered: 12 % monthly is 1 % a period and 12.68 % effective. If the compounding fails, the
// effective rate prints as zero.
std::string rate_piece(const LeaseNoteFacts& f) {
  auto effective = annual_effective_rate_percent(f.periodic_rate, f.input.financial.payment_interval);
  const std::string e = two_decimal_text(effective ? cents(*effective) : Decimal{});
  const std::string annual = percent_text(f.input.financial.borrowing_rate_percent);
  // Has to come before the switch, which dereferences the optional source.
  if (!f.input.financial.rate_source) {
    return " The rate basis for this lease was not recorded (legacy lease); the discount rate applied uses the "
           "entered annual rate of " +
           annual + "%, divided by the number of payment periods per year. The equivalent effective annual rate is " +
           e + "%.";
  }
  // Only the calculated rate returns from the switch, because its sentence quotes no entered rate.
  // The other two sources break out and share the sentence below, differing only in the named
  // basis.
  switch (*f.input.financial.rate_source) {
    case RateSource::ImplicitCalculated:
      return " The discount rate applied is the rate implicit in the lease, calculated from the asset's cash price. "
             "The equivalent effective annual rate is " +
             e + "%.";
    case RateSource::ImplicitContract:
    case RateSource::IncrementalBorrowing:
      break;
  }
  const std::string basis = *f.input.financial.rate_source == RateSource::ImplicitContract
                                ? "the implicit rate stated in the contract"
                                : "the incremental borrowing rate";
  return " The discount rate applied is " + basis + " (entered annual rate " + annual +
         "%, divided by the number of payment periods per year). The equivalent effective annual rate is " + e + "%.";
}

// Two facts choose the text: whether ownership is expected to transfer and whether a useful life
// is recorded. With neither, nothing is said.
std::string depreciation_piece(const LeaseInput& input) {
  const bool ownership = ownership_expected_to_transfer(input);
  if (input.contract.useful_life_months) {
    const std::string months = std::to_string(*input.contract.useful_life_months);
    if (ownership) {
      return " Ownership of the underlying asset is expected to transfer to the lessee, so the right-of-use asset is "
             "depreciated over the asset's useful life of " +
             months + " months (IFRS 16.32 / IFRS for SMEs 20.12).";
    }
    return " The right-of-use asset is depreciated over the shorter of the asset's useful life (" + months +
           " months) and the lease term.";
  }
  // From here on no useful life is recorded, so an expected transfer can only produce the warning.
  if (ownership) {
    return " WARNING: ownership of the underlying asset is expected to transfer to the lessee, which requires "
           "depreciation over the asset's useful life (IFRS 16.32 / IFRS for SMEs 20.12), but no useful life has "
           "been recorded. Depreciation currently runs over the lease term \u2014 record the asset's useful life to "
           "correct the basis.";
  }
  return "";
}

// Speaks only when an allocation record exists. The annual figure is optional within the record,
// so its bracket disappears when the yearly compounding had no result.
std::string allocation_piece(const LeaseNoteFacts& f) {
  if (!f.allocation) return "";
  const std::string unit(interval_word(f.input.financial.payment_interval));
  std::string annually;
  if (f.allocation->annual_effective_rate_percent) {
    annually = " (" + fixed_places(*f.allocation->annual_effective_rate_percent, 4) + "% effective annually)";
  }
  return " The recorded Day-1 discount rate and source remain unchanged. Because the Section 20.9 lower-of cap binds, "
         "finance charges are allocated under Section 20.11 using a separately derived constant periodic "
         "finance-charge allocation rate of " +
         fixed_places(f.allocation->periodic_rate_percent, 10) + "% per " + unit + annually + ".";
}

// Needs both the IFRS for SMEs framework and at least one CPI escalation; rate changes alone give
// no sentence.
std::string contingent_piece(const LeaseNoteFacts& f) {
  if (f.input.framework != AccountingFramework::IfrsSme) return "";
  const bool escalates = std::any_of(f.input.modifications.begin(), f.input.modifications.end(), [](const auto& m) {
    return m.modification_type == ModificationType::CpiIndexEscalation;
  });
  if (!escalates) return "";
  std::size_t count = 0;
  Decimal total;
  // The count takes rows of at least one cent in either direction, but the total adds every row.
  // Rows of 0.004, 50.00 and -20.00 count as 2 and total 30.004 before formatting. An addition
  // that overflows leaves the total as it was.
  for (const AmortizationRow& row : f.rows) {
    if (row.contingent_rent.abs() >= Decimal::from_cents(1)) ++count;
    total = total.rounded_add(row.contingent_rent).value_or(total);
  }
  return " CPI/index payment differences are excluded from the base lease liability and recognised as contingent "
         "rent expense as incurred under Section 20.11. Structured contingent rent is recorded for " +
         std::to_string(count) + " period(s), totalling " + format_money_text(total) + ".";
}

}  // namespace

Result<LeaseDisclosureDetail> first_reporting_disclosure(const LeaseInput& input,
                                                         const std::vector<AmortizationRow>& rows,
                                                         bool condensed_maturity, std::uint32_t year_end_month,
                                                         const Decimal& asset) {
  if (rows.empty()) return fail("Cannot generate disclosure for an empty amortisation schedule.");
  // Must run before the date is derived, because last_day_of falls back to another date and cannot
  // report a bad month.
  LEDVIK_TRY_VOID(check_year_end_month(year_end_month));
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  const Date d = first_reporting_date(start, year_end_month);
  const std::uint32_t months = months_per_period(input.financial.payment_interval);
  const PaymentTiming timing = input.financial.payment_frequency;
  const std::optional<Date> first = first_payment_date_of(input);
  LeaseDisclosureDetail detail;
  detail.reporting_date = d.to_iso();
  LEDVIK_TRY(Decimal total, liability_at_reporting_date(rows, start, d, months, timing, first));
  Decimal current;
  if (timing == PaymentTiming::Arrears) {
    LEDVIK_TRY(current, current_liability(rows, start, d, months, timing, first, total));
  } else {
    // For payments that are not in arrears, the current part is the fall in the liability over the
    // year after the reporting date.
    const Date year_on = add_years_month_end(d, 1);
    LEDVIK_TRY(Decimal later, liability_at_reporting_date(rows, start, year_on, months, timing, first));
    LEDVIK_TRY(Decimal fall, subtract_exact(total, later));
    // A liability that grows over the year gives a negative fall, which counts as zero current.
    // The cap at `total` keeps rounding from pushing the current part above the whole. A total of
    // 1,000.00 with 300.00 left a year later gives 700.00 current and 300.00 non-current.
    current = std::min(cents(std::max(fall, Decimal{})), total);
  }
  LEDVIK_TRY(Decimal rest, subtract_exact(total, current));
  detail.liability_split = {total, current, cents(std::max(rest, Decimal{}))};

  // Empty when no row has ended by the reporting date; otherwise an index, so the sum below
  // includes that row.
  const std::optional<std::size_t> completed = last_completed_row(rows, start, d, months);
  Decimal depreciated;
  if (completed) {
    for (std::size_t i = 0; i <= *completed; ++i) {
      LEDVIK_TRY(depreciated, add_exact(depreciated, rows[i].rou_depreciation));
    }
  }
  // The row still running at the reporting date contributes only its accrued part, which the
  // completed rows do not contain.
  LEDVIK_TRY(Decimal running, depreciation_in_progress_at(rows, start, d, months));
  LEDVIK_TRY(Decimal charged, add_exact(depreciated, running));
  // Before any row is complete the roll-forward starts from the initial asset, afterwards from the
  // last completed row's carrying amount. For an asset of 36,000 losing 1,000 a row, ten completed
  // rows and 500 accrued give 10,500 charged and 26,000 - 500 = 25,500 left.
  const Decimal carried = completed ? rows[*completed].rou_carrying_amount : asset;
  LEDVIK_TRY(Decimal left, subtract_exact(carried, running));
  // The carrying amount is floored at zero in case the accrued charge exceeds what is left.
  detail.rou_movement = {asset, Decimal{}, cents(charged), cents(std::max(left, Decimal{}))};
  LEDVIK_TRY(detail.maturity_analysis, maturity_analysis(rows, start, d, months, condensed_maturity, timing, first));
  return detail;
}

std::string compose_lease_note(const LeaseNoteFacts& f) {
  const LeaseInput& input = f.input;
  // A migrated lease takes the general recognition wording even under IFRS for SMEs.
  const bool sme = input.framework == AccountingFramework::IfrsSme && !input.migration;
  std::string recognition;
  if (sme) {
    // `liability` is already net of the commencement payment, so the payment is added back to show
    // the recognised core: 140,000 after a payment of 5,000 reads as 145,000. If the sum
    // overflows, the net liability is printed.
    recognition = "At commencement, the asset and liability recognition core under Section 20.9 was " +
                  format_money_text(f.liability.rounded_add(f.commencement).value_or(f.liability)) +
                  " (the lower of fair value and the present value of all minimum lease payments, before initial "
                  "direct costs). The commencement payment of " +
                  format_money_text(f.commencement) + " reduced the liability to " + format_money_text(f.liability) +
                  "; the finance-lease asset including initial direct costs and recorded adjustments was " +
                  format_money_text(f.asset) + ".";
  } else {
    recognition = "At commencement, the lease liability measured at the present value of lease payments was " +
                  format_money_text(f.liability) + " and the right-of-use asset was " + format_money_text(f.asset) +
                  ".";
  }
  auto terms = payment_terms_sentence(input);
  const LeaseDisclosureDetail& d = f.detail;
  std::string inception;
  auto start = parse_iso_date_field(input.contract.start_date);
  auto reporting = parse_iso_date_field(d.reporting_date);
  // Applies the same test that made the roll-forward start from the initial asset, so the sentence
  // and the figures agree. A date that does not parse leaves the sentence out.
  if (start && reporting &&
      !last_completed_row(f.rows, *start, *reporting, months_per_period(input.financial.payment_interval))) {
    inception =
        " Because this reporting date falls before period 1 is complete, the inception-balance convention applies: "
        "the lease liability and right-of-use asset are shown at their commencement amounts, adjusted only for the "
        "interest and depreciation accrued to the reporting date.";
  }
  std::string maturity;
  for (const MaturityBucket& bucket : d.maturity_analysis) {
    if (!maturity.empty()) maturity += "; ";
    maturity += bucket.label + ": " + format_money_text(bucket.lease_liability);
  }
  // The inception sentence says "this reporting date", so it has to follow the sentence that names
  // the date.
  return "The entity recognises a right-of-use asset and lease liability for contract " + input.contract.lease_number +
         " (lessor: " + input.contract.provider + ") under " + f.classification.framework_label + ". " + recognition +
         " The lease runs for " + std::to_string(f.classification.lease_term_months) + " months from " +
         input.contract.start_date + " to " + input.contract.contract_end_date + "." + rate_piece(f) +
         (terms ? *terms : std::string()) + depreciation_piece(input) + allocation_piece(f) + contingent_piece(f) +
         " The first reporting date after commencement is " + d.reporting_date +
         ". At that date, total lease liability is " + format_money_text(d.liability_split.total) + " (current " +
         format_money_text(d.liability_split.current) + "; non-current " +
         format_money_text(d.liability_split.non_current) + ") and the right-of-use asset is " +
         format_money_text(d.rou_movement.at_reporting_date) + "." + inception +
         " Undiscounted future lease payments mature as follows: " + maturity + "." +
         " Book depreciation and interest on this lease are not the section 11(a) deduction. Capture the IFRS 16 "
         "lessee tax adjustment in the Tax Return Builder. This workbench does not compute tax.";
}

}  // namespace ledvik::lease

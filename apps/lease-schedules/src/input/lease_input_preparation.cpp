/*
 * Turns what a user typed or imported into values the lease calculations can take. Input passes
 * its field checks first; the same copy is then trimmed, cut and clamped with two small helpers
 * that share one money bound. A separate function picks the prime-rate changes that fall inside a
 * lease's term, and another pair turns workbook cells into text, reading some numbers as dates.
 * Nothing is kept between calls except the bound.
 */
#include "input/lease_input_preparation.hpp"

#include <charconv>
#include <cmath>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {

const Decimal& money_bound() {
  // Parsed once, on the first call, so the returned reference stays valid for later callers. The
  // result is dereferenced unchecked, so a changed literal must still parse.
  static const Decimal bound = *Decimal::parse("999999999999.99");
  return bound;
}

std::string leading_characters(std::string_view text, std::size_t limit) {
  std::size_t pos = 0;
  // Moves by whole decoded characters, so the cut never splits one: for "éa" with limit 1, pos
  // ends at 2, after both bytes of "é".
  for (std::size_t count = 0; pos < text.size() && count < limit; ++count) {
    pos += text::decode_utf8_at(text, pos).length;
  }
  return std::string(text.substr(0, pos));
}

Decimal clamp_money_amount(const Decimal& amount) {
  if (amount.is_negative()) return Decimal();
  if (amount > money_bound()) return money_bound();
  return amount;
}

Result<LeaseInput> normalise_lease_input(LeaseInput input) {
  // The checks see the values as entered; after clamping, a negative amount would already look
  // like 0.
  LEDVIK_TRY_VOID(validate_lease_input_fields(input));
  ContractDetails& contract = input.contract;
  // Trimming comes before the cut so that leading spaces do not use up the character limit.
  contract.lease_number = leading_characters(text::trim_white_space(contract.lease_number), lease_number_characters);
  contract.provider = leading_characters(text::trim_white_space(contract.provider), provider_characters);
  // NaN and infinities skip the clamp and stay as they are.
  if (std::isfinite(contract.asset_value)) {
    const double bound = money_bound().to_double();
    if (contract.asset_value < 0) contract.asset_value = 0;
    if (contract.asset_value > bound) contract.asset_value = bound;
  }
  input.financial.payment_amount = clamp_money_amount(input.financial.payment_amount);
  if (input.financial.borrowing_rate_percent < 0) input.financial.borrowing_rate_percent = 0;
  for (Decimal* amount : {&input.prepayments_at_commencement, &input.initial_direct_costs,
                          &input.lease_incentive_received, &input.restoration_cost_estimate}) {
    *amount = clamp_money_amount(*amount);
  }
  if (input.sme_test) {
    if (input.sme_test->lease_term_percent_of_life < 0) input.sme_test->lease_term_percent_of_life = 0;
    if (input.sme_test->pv_percent_of_fair_value < 0) input.sme_test->pv_percent_of_fair_value = 0;
  }
  return input;
}

Result<std::vector<EntityPrimeChangeInTerm>> entity_prime_changes_in_term(const CompanyProfile& company,
                                                                          const LeaseRecord& lease) {
  LEDVIK_TRY(Date start, parse_iso_date_field(lease.input.contract.start_date));
  LEDVIK_TRY(Date end, parse_iso_date_field(lease.input.contract.contract_end_date));
  std::vector<EntityPrimeChangeInTerm> kept;
  // The as-at rate is used only when the history is empty; a history whose rows all lie outside
  // the term gives an empty list.
  if (!company.entity_prime_history.empty()) {
    for (const EntityPrimeHistoryRow& row : company.entity_prime_history) {
      // One unreadable date fails the whole call, even in a row that would not be kept.
      LEDVIK_TRY(Date date, parse_iso_date_field(row.effective_date));
      // For a term from 2024-01-01 to 2026-12-31, a change on the first day is left out and one on
      // the last day is kept.
      if (date > start && date <= end) kept.push_back({row.effective_date, row.percent});
    }
  } else if (company.entity_prime_as_at && company.entity_prime_percent) {
    LEDVIK_TRY(Date as_at, parse_iso_date_field(*company.entity_prime_as_at));
    if (as_at > start && as_at <= end) kept.push_back({*company.entity_prime_as_at, *company.entity_prime_percent});
  }
  return kept;
}

std::optional<std::string> excel_serial_date_text(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double whole = std::floor(x);
  // Tested on the floor, so 99999.7 passes and 9999.9 does not. The range also keeps the cast
  // below well defined.
  if (whole < 10000 || whole > 99999) return std::nullopt;
  // Counting from this day matches Excel's numbering from March 1900 on, despite its false 29
  // February 1900: 45292 gives 2024-01-01.
  const auto epoch = Date::from_ymd(1899, 12, 30);
  const auto day = epoch->add_days(static_cast<std::int64_t>(whole));
  if (!day) return std::nullopt;
  return day->to_iso();
}

std::string cell_text(const LeaseCell& cell, SerialNumbers numbers) {
  const bool dates = numbers == SerialNumbers::AsDates;
  switch (cell.kind) {
    case LeaseCell::Kind::Integer:
      // Integer 45292 becomes "2024-01-01" with AsDates and "45292" with AsNumbers, so amount
      // columns must not rely on the default argument.
      if (auto date = dates ? excel_serial_date_text(static_cast<double>(cell.integer)) : std::nullopt) return *date;
      return std::to_string(cell.integer);
    case LeaseCell::Kind::Float: {
      if (auto date = dates ? excel_serial_date_text(cell.number) : std::nullopt) return *date;
      if (!std::isfinite(cell.number)) return {};
      // The number as the file stores it; else its shortest decimal that reads back.
      auto shown = Decimal::parse(cell.text);
      if (cell.text.empty() || !shown) {
        // Room for fixed notation without an exponent: the largest double has 309 digits before
        // the point.
        char digits[400];
        const auto written = std::to_chars(digits, digits + sizeof digits, cell.number, std::chars_format::fixed);
        if (written.ec != std::errc()) return {};
        shown = Decimal::parse(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
      }
      if (!shown) return {};
      // Rounding the decimal form keeps ties exact: 2.345 gives "2.34", 2.355 gives "2.36" and
      // 2.50 gives "2.5".
      return shown->round_dp(2, RoundingMode::HalfEven).to_normalized_text();
    }
    case LeaseCell::Kind::Boolean:
      return cell.boolean ? "true" : "false";
    case LeaseCell::Kind::DateTime:
      // A date-time cell becomes a date whatever `numbers` says; a serial outside the range falls
      // back to the cell's own text.
      if (auto date = excel_serial_date_text(cell.number)) return *date;
      return cell.text;
    case LeaseCell::Kind::Text:
      return std::string(text::trim_white_space(cell.text));
    case LeaseCell::Kind::Empty:
      break;
  }
  return {};
}

}  // namespace ledvik::lease

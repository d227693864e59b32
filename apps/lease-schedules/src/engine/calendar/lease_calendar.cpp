/*
 * Turns a lease's dates, payment interval and timing into numbered periods and payment dates, and
 * finds the number that belongs to a given date. Index 0 is the start date, and payments begin at
 * index 0 in advance or 1 in arrears, later when they are deferred. A first payment date splits
 * the calendar: indexes before its anchor count from the lease start, those from the anchor on
 * count from that date. The counts, the calendar object and the lookups for exceptions and
 * modifications all rest on this numbering, so a change to the anchor or the offset must be
 * carried through all of them.
 */
#include "engine/calendar/lease_calendar.hpp"

#include <algorithm>
#include <variant>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {
namespace {

// Searches over periods and payment dates reach past the longest term the
// dates allow, so no date inside an accepted lease is out of their reach.
constexpr std::int64_t kAnchorSearch = kMostLeasePeriods + 1;
constexpr std::int64_t kDateCountLimit = kMostLeasePeriods + 1;
constexpr std::uint32_t kPeriodSearch = static_cast<std::uint32_t>(kMostLeasePeriods + 1);

constexpr std::string_view kBeforeStart = "Effective date must be on or after the lease start date.";
constexpr std::string_view kBeyondTerm = "Effective date falls beyond the lease term.";

// Compares characters directly, so the result depends on no locale and a negative `char` is simply
// not a digit.
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads [first, first + count) digits; false when none or more than `most`.
bool read_number(std::string_view text, std::size_t& at, std::size_t most, std::int64_t& out) noexcept {
  std::size_t begin = at;
  out = 0;
  while (at < text.size() && is_digit(text[at])) {
    // Checked before the digit is taken: with `most` 4, "20245" fails at the fifth digit. The
    // callers pass 9 at most, so `out` cannot overflow. Fewer digits than `most` are accepted.
    if (at - begin >= most) return false;
    out = out * 10 + (text[at] - '0');
    ++at;
  }
  return at > begin;
}

// The date plus n months, or the date itself when that leaves the calendar.
Date plus_months(const Date& date, std::int64_t months) noexcept { return date.add_months(months).value_or(date); }

// The smallest index >= t0 whose start-calendar date is on or after `first`.
std::int64_t anchor_index(const Date& start, const Date& first, std::int64_t months, std::int64_t t0) noexcept {
  // Each candidate is counted afresh from the start, not from the one before. Start 2024-01-01,
  // first payment 2024-03-15, monthly, t0 0: index 2 is 1 March, too early, so the result is 3 (1
  // April).
  for (std::int64_t v = t0; v < t0 + kAnchorSearch; ++v) {
    if (plus_months(start, v * months) >= first) return v;
  }
  // No index within reach qualified; the limit itself is returned instead of an error, so callers
  // get a large but bounded number.
  return t0 + kAnchorSearch;
}

std::string invalid_date(std::string_view text) {
  return "Invalid date '" + std::string(text) + "'. Use YYYY-MM-DD.";
}

}  // namespace

std::uint32_t months_per_period(PaymentInterval interval) noexcept {
  switch (interval) {
    case PaymentInterval::Monthly: return 1;
    case PaymentInterval::Quarterly: return 3;
    case PaymentInterval::Annually: return 12;
  }
  // Reached only by a value outside the three cases; 1 keeps the divisions by this result away
  // from zero.
  return 1;
}

// Monthly gives 12, quarterly 4, annually 1; the division is exact for each.
std::uint32_t payments_per_year(PaymentInterval interval) noexcept { return 12 / months_per_period(interval); }

// In arrears the first payment falls one interval after the start, at index 1; otherwise it falls
// on the start date, index 0.
std::uint32_t timing_offset(PaymentTiming timing) noexcept { return timing == PaymentTiming::Arrears ? 1 : 0; }

std::string_view interval_word(PaymentInterval interval) noexcept {
  switch (interval) {
    case PaymentInterval::Quarterly:
      return "quarter";
    case PaymentInterval::Annually:
      return "year";
    case PaymentInterval::Monthly:
      break;
  }
  return "month";
}

// Accepts surrounding white space, a signed year and one-digit months or days, so " 2024-1-5 " is
// 5 January 2024. Errors quote the text as it was given, not the trimmed form.
Result<Date> parse_iso_date_field(std::string_view text) {
  std::string_view t = text::trim_white_space(text);
  std::size_t at = 0;
  bool negative = false;
  std::size_t year_digits = 4;
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    negative = t[at] == '-';
    ++at;
    year_digits = 9;  // beyond every year the calendar holds, without overflow
  }
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  // The order matters: each length test comes before the character is read, and `at++` steps over
  // the dash in the same expression. The last test refuses anything after the day, such as a time.
  if (!read_number(t, at, year_digits, year) || at >= t.size() || t[at++] != '-' ||
      !read_number(t, at, 2, month) || at >= t.size() || t[at++] != '-' || !read_number(t, at, 2, day) ||
      at != t.size()) {
    return fail(invalid_date(text));
  }
  if (negative) year = -year;
  // Judged while still 64 bits wide, before the cast to `int`. Month and day can be as high as 99
  // here and are left to `from_ymd`.
  if (year < Date::kMinYear || year > Date::kMaxYear) return fail(invalid_date(text));
  auto date = Date::from_ymd(static_cast<int>(year), static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (!date) return fail(invalid_date(text));
  return *date;
}

// Dereferenced without a test because 1 January exists in every year, as 31 December does below;
// both year constants must stay inside the calendar.
std::string earliest_lease_date_text() { return Date::from_ymd(kEarliestLeaseYear, 1, 1)->to_iso(); }

std::string latest_lease_date_text() { return Date::from_ymd(kLatestLeaseYear, 12, 31)->to_iso(); }

bool within_lease_date_range(const Date& d) noexcept {
  // Comparing years is enough, as the range runs from a 1 January to a 31 December, both included.
  return d.year() >= kEarliestLeaseYear && d.year() <= kLatestLeaseYear;
}

std::string lease_date_range_message(std::string_view field) {
  return std::string(field) + " must be between " + earliest_lease_date_text() + " and " + latest_lease_date_text() +
         ".";
}

Result<Date> check_lease_date_range(const Date& d, std::string_view field) {
  if (!within_lease_date_range(d)) return fail(lease_date_range_message(field));
  return d;
}

Result<void> check_lease_dates_in_range(const LeaseInput& input) {
  auto check = [](std::string_view text, std::string_view field) -> Result<void> {
    auto date = parse_iso_date_field(text);
    // Only a date that can be read is judged. Blank or malformed text passes here, and its error
    // comes from whichever function needs the date.
    if (date && !within_lease_date_range(*date)) return fail(lease_date_range_message(field));
    return ok();
  };
  LEDVIK_TRY_VOID(check(input.contract.start_date, "Start date"));
  LEDVIK_TRY_VOID(check(input.contract.contract_end_date, "Contract end date"));
  if (input.financial.first_payment_date) {
    LEDVIK_TRY_VOID(check(*input.financial.first_payment_date, "First payment date"));
  }
  for (const LeaseModification& modification : input.modifications) {
    if (modification.new_contract_end_date) {
      LEDVIK_TRY_VOID(check(*modification.new_contract_end_date, "New contract end date"));
    }
  }
  return ok();
}

// Counts the term in months, at least 1. 2024-01-01 to 2024-12-31 is 11 months apart, plus 1 for
// ending on a month's last day: 12. 2024-01-15 to 2025-01-14 stays at 12, because the 14th is the
// day before the start day; an end on 2025-01-10 falls short of that and gives 11.
Result<std::int64_t> validate_contract_dates(const Date& start, const Date& end) {
  if (end < start) return fail("Contract end date must be on or after the start date.");
  std::int64_t c = 12 * (static_cast<std::int64_t>(end.year()) - start.year()) +
                   (static_cast<std::int64_t>(end.month()) - static_cast<std::int64_t>(start.month()));
  if (end.day() == days_in_month(end.year(), end.month())) {
    c += 1;
  } else if (end.day() + 1 < start.day()) {
    c -= 1;
  }
  return std::max<std::int64_t>(c, 1);
}

// Absent or blank text is a success without a date; only text that is present and unreadable is an
// error. Callers must therefore test both the result and the optional inside it.
Result<std::optional<Date>> first_payment_date(const LeaseInput& input) {
  const auto& text = input.financial.first_payment_date;
  if (!text) return std::optional<Date>{};
  std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::optional<Date>{};
  LEDVIK_TRY(Date date, parse_iso_date_field(trimmed));
  return std::optional<Date>{date};
}

std::int64_t lease_period_count(const LeaseInput& input) {
  const std::int64_t m = months_per_period(input.financial.payment_interval);
  const std::int64_t t0 = timing_offset(input.financial.payment_frequency);
  auto start = parse_iso_date_field(input.contract.start_date);
  auto end = parse_iso_date_field(input.contract.contract_end_date);
  // There is no error to return, so unusable dates count as one period. The range test also keeps
  // the searches below within their limits.
  if (!start || !end || !within_lease_date_range(*start) || !within_lease_date_range(*end)) return 1;
  std::int64_t n = 1;
  // Rounds up, so a part period counts as a whole one: 13 months paid quarterly give (13 + 2) / 3
  // = 5.
  if (auto term = validate_contract_dates(*start, *end)) n = std::max<std::int64_t>(1, (*term + m - 1) / m);
  auto first = first_payment_date(input);
  if (first && first->has_value() && **first <= *end) {
    const Date f = **first;
    std::int64_t v = anchor_index(*start, f, m, t0);
    std::int64_t dates = 0;
    while (dates < kDateCountLimit && plus_months(f, dates * m) <= *end) ++dates;
    // Payments off the start's calendar may need one period more. Monthly in advance, 2024-01-01
    // to 2024-12-31 with a first payment on 15 January: the anchor is 1 and 12 dates fit, so 1 +
    // 12 - 0 = 13 replaces the 12 of the term.
    n = std::max(n, v + dates - t0);
  }
  return n;
}

std::int64_t deferred_period_count(const LeaseInput& input) {
  const std::int64_t m = months_per_period(input.financial.payment_interval);
  const std::int64_t t0 = timing_offset(input.financial.payment_frequency);
  auto first = first_payment_date(input);
  if (first && first->has_value()) {
    if (auto start = parse_iso_date_field(input.contract.start_date)) {
      // A first payment date takes precedence over the deferral in months. In arrears from
      // 2024-01-01, monthly, a first payment on 1 April has index 3, and 3 - 1 leaves 2 periods
      // without payment.
      return anchor_index(*start, **first, m, t0) - t0;
    }
  }
  const auto& months = input.financial.deferred_period_months;
  // Rounds down, unlike the period count: 7 months paid quarterly defer 2 periods.
  if (months && *months != 0) return *months / m;
  return 0;
}

std::int64_t contractual_payment_count(const LeaseInput& input) {
  // A deferral longer than the term would make this negative; it is held at zero, which `resolve`
  // reports as a lease without payment periods.
  return std::max<std::int64_t>(0, lease_period_count(input) - deferred_period_count(input));
}

Result<LeaseCalendar> LeaseCalendar::of(const LeaseInput& input) {
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  LEDVIK_TRY(std::optional<Date> first, first_payment_date(input));
  LeaseCalendar calendar = of_dates(start, months_per_period(input.financial.payment_interval),
                                    input.financial.payment_frequency, first);
  // Set here because the deferral may come from months in the input, which `of_dates` does not
  // receive; a calendar built by `of_dates` alone keeps the default.
  calendar.deferred_ = deferred_period_count(input);
  return calendar;
}

LeaseCalendar LeaseCalendar::of_dates(const Date& start, std::uint32_t months, PaymentTiming timing,
                                      const std::optional<Date>& first_payment) {
  LeaseCalendar calendar;
  calendar.start_ = start;
  calendar.first_ = first_payment;
  calendar.months_ = months;
  calendar.offset_ = timing_offset(timing);
  // Left at its default without a first payment date; `payment_date` reads the anchor only after
  // testing `first_`.
  if (calendar.first_) calendar.anchor_ = anchor_index(calendar.start_, *calendar.first_, calendar.months_, calendar.offset_);
  return calendar;
}

Date LeaseCalendar::payment_date(std::int64_t index) const noexcept {
  // With start 2024-01-01, first payment 2024-03-15 and anchor 3, index 2 is 1 March by the
  // start's calendar, index 3 is 15 March and index 4 is 15 April.
  if (first_ && index >= anchor_) return plus_months(*first_, (index - anchor_) * months_);
  return plus_months(start_, index * months_);
}

Result<std::uint32_t> LeaseCalendar::resolve(const CustomPaymentEntry& entry, std::int64_t payment_count) const {
  // An entry without a date is taken at its word: its number is not held against the payment
  // count.
  if (!entry.payment_date) return entry.period;
  LEDVIK_TRY(Date d, parse_iso_date_field(*entry.payment_date));
  // Must come before the bounds below, which ask for payments 1 and `payment_count`.
  if (payment_count <= 0) return fail("This lease has no payment periods.");
  const Date first = payment_number_date(1);
  const Date last = payment_number_date(payment_count);
  if (d < first) {
    return fail("Payment date " + d.to_iso() + " is before the first payment date " + first.to_iso() +
                " of this schedule.");
  }
  if (d > last) {
    const std::string p = std::to_string(payment_count);
    return fail("Payment date " + d.to_iso() + " is after the final payment date " + last.to_iso() + " (payment " +
                p + " of " + p + ").");
  }
  std::int64_t found = 0;
  for (std::int64_t k = 1; k <= payment_count; ++k) {
    const Date at = payment_number_date(k);
    if (at == d) {
      found = k;
      break;
    }
    // The dates are walked in rising order, so the first one past `d` shows that it lies between
    // two payments, and those two are named.
    if (at > d) {
      const Date previous = k == 1 ? first : payment_number_date(k - 1);
      return fail("Payment date " + d.to_iso() + " is not a payment date on this schedule. The nearest payment dates are " +
                  previous.to_iso() + " and " + at.to_iso() + ".");
    }
  }
  if (found == 0) return fail("Payment date " + d.to_iso() + " is not a payment date on this schedule.");
  // Period 0 stands for no recorded number and accepts the one found. Any other must agree: a date
  // that is payment 5 with a recorded 4 is refused, not corrected.
  if (entry.period != 0 && entry.period != found) {
    return fail("Contractual exception dated " + *entry.payment_date + " is payment " + std::to_string(found) +
                " of this schedule, but it is recorded against payment " + std::to_string(entry.period) + ".");
  }
  return static_cast<std::uint32_t>(found);
}

// Takes a calendar index, not a payment number. The calendar is built anew on every call, so a
// loop is better served by one `LeaseCalendar`.
Result<Date> payment_date_for_index(const LeaseInput& input, std::int64_t index) {
  LEDVIK_TRY(LeaseCalendar calendar, LeaseCalendar::of(input));
  return calendar.payment_date(index);
}

// Periods count from 1 and end the day before the next begins: monthly from 2024-01-01, period 3
// runs to 1 April less a day, 31 March.
Date period_end_date(const Date& start, std::int64_t period, std::uint32_t months) noexcept {
  const Date next = plus_months(start, period * static_cast<std::int64_t>(months));
  return next.add_days(-1).value_or(next);
}

Result<std::uint32_t> check_on_or_after_lease_start(const Date& start, const Date& d, PaymentInterval interval) {
  if (d < start) return fail(std::string(kBeforeStart));
  const std::int64_t m = months_per_period(interval);
  for (std::uint32_t i = 1; i <= kPeriodSearch; ++i) {
    const Date next = plus_months(start, i * m);
    const Date last_day = next.add_days(-1).value_or(next);
    if (d < last_day) return i;
    // A date on a period's last day belongs to the next period. Monthly from 2024-01-01, 30
    // January is in period 1, while 31 January and 1 February are both in period 2.
    if (d == last_day) return i + 1;
  }
  return fail(std::string(kBeyondTerm));
}

Result<std::uint32_t> period_of_date_anchored(const LeaseInput& input, const Date& d) {
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  if (d < start) return fail(std::string(kBeforeStart));
  LEDVIK_TRY(std::optional<Date> first, first_payment_date(input));
  // Without a first payment date the start's calendar decides, with its rule for a period's last
  // day.
  if (!first) return check_on_or_after_lease_start(start, d, input.financial.payment_interval);
  LEDVIK_TRY(LeaseCalendar calendar, LeaseCalendar::of(input));
  for (std::uint32_t i = 1; i <= kPeriodSearch; ++i) {
    // Here the payment dates are the borders, and a date on a border opens the next period. With
    // start 2024-01-01 and a first monthly payment in advance on 15 January, the 14th is period 1
    // and the 15th period 2.
    if (d < calendar.payment_date(i)) return i;
  }
  return fail(std::string(kBeyondTerm));
}

Result<std::uint32_t> resolve_exception_payment(const LeaseInput& input, const CustomPaymentEntry& entry,
                                                std::int64_t payment_count) {
  // No calendar is built for such an entry, so it resolves even when the lease's dates cannot be
  // read.
  if (!entry.payment_date) return entry.period;
  // The entry's own date and the payment count are judged before the lease's dates are read.
  LEDVIK_TRY_VOID(parse_iso_date_field(*entry.payment_date));
  if (payment_count <= 0) return fail("This lease has no payment periods.");
  LEDVIK_TRY(LeaseCalendar calendar, LeaseCalendar::of(input));
  return calendar.resolve(entry, payment_count);
}

std::optional<Decimal> exception_amount_for_index(const LeaseInput& input, std::int64_t index) {
  const auto* schedule = std::get_if<LevelWithExceptionsSchedule>(&input.financial.payment_schedule);
  if (!schedule) return std::nullopt;
  const std::int64_t payments = contractual_payment_count(input);
  const std::int64_t deferred = deferred_period_count(input);
  const std::int64_t t0 = timing_offset(input.financial.payment_frequency);
  // A failed calendar is kept, not returned, because entries that carry only a number can still be
  // matched without it.
  auto calendar = LeaseCalendar::of(input);
  for (const CustomPaymentEntry& entry : schedule->exceptions) {
    Result<std::uint32_t> number = entry.payment_date
                                       ? (calendar ? calendar->resolve(entry, payments)
                                                   : Result<std::uint32_t>(fail(calendar.error())))
                                       : Result<std::uint32_t>(entry.period);
    // An entry that does not resolve is passed over without an error; one bad date does not hide
    // the other exceptions.
    if (!number) continue;
    // Payment number to index: with 2 deferred periods in arrears, payment 1 is 2 + 1 - 1 + 1 = 3.
    // The number is widened first, so a 0 cannot wrap round. When two entries name the same
    // payment, the earlier in the list wins.
    if (deferred + static_cast<std::int64_t>(*number) - 1 + t0 == index) return entry.amount;
  }
  return std::nullopt;
}

Result<std::uint32_t> resolve_modification_effective_date(const LeaseModification& modification,
                                                          const LeaseInput& input) {
  // A recorded period wins and the date is then not even parsed; 0 means that none was recorded.
  if (modification.effective_from_period != 0) return modification.effective_from_period;
  if (!modification.effective_date) return fail("Modification requires an effective date or period.");
  LEDVIK_TRY(Date d, parse_iso_date_field(*modification.effective_date));
  return period_of_date_anchored(input, d);
}

}  // namespace ledvik::lease

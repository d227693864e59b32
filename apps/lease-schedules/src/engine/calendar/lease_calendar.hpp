#pragma once
// The lease calendar: reading a lease's date texts, its term in months, its
// period and deferral counts, the date of each payment index, the schedule
// period of a date and the payment number of a dated contractual exception.
//
// A payment index counts periods from the start date; payment number k
// (1 to P) has index D + k - 1 + t0, t0 being 0 in advance and 1 in arrears.
// Every payment date is computed from its anchor (the start date, or the
// first payment date when one is recorded) in one step, so the day of the
// month never drifts. Searches are bounded: 2000 indexes for the first-payment
// anchor, 2000 dates for the period count, 600 periods for a date's period.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/records/lease_input.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// 1, 3 or 12 months per period.
[[nodiscard]] std::uint32_t months_per_period(PaymentInterval interval) noexcept;
// 12, 4 or 1 payments per year.
[[nodiscard]] std::uint32_t payments_per_year(PaymentInterval interval) noexcept;
// 0 for payments in advance, 1 in arrears.
[[nodiscard]] std::uint32_t timing_offset(PaymentTiming timing) noexcept;
// "month", "quarter" or "year": the period a lease's notes name.
[[nodiscard]] std::string_view interval_word(PaymentInterval interval) noexcept;

// A date text of a lease: trimmed of white space, then year (one to four
// digits, more after a sign), "-", month (one or two digits), "-", day (one
// or two digits). Fails with "Invalid date '{text}'. Use YYYY-MM-DD.", the
// text as given.
[[nodiscard]] Result<Date> parse_iso_date_field(std::string_view text);

// The dates a lease may carry: 1900-01-01 to 2199-12-31. The screens and
// workbooks show four-digit years, and a term of at most 300 years keeps a
// schedule within 3,600 monthly periods. The page's copy of the range is
// generated from these (ui/src/generated/leaseDates.ts).
inline constexpr int kEarliestLeaseYear = 1900;
inline constexpr int kLatestLeaseYear = 2199;
// The most periods a lease within the range has: monthly, from the first day to the last.
inline constexpr std::int64_t kMostLeasePeriods = 12 * (kLatestLeaseYear - kEarliestLeaseYear + 1);
// "1900-01-01" and "2199-12-31".
[[nodiscard]] std::string earliest_lease_date_text();
[[nodiscard]] std::string latest_lease_date_text();
[[nodiscard]] bool within_lease_date_range(const Date& d) noexcept;
// "{field} must be between 1900-01-01 and 2199-12-31."
[[nodiscard]] std::string lease_date_range_message(std::string_view field);
// The date when it lies within the range, else the range message for the field.
[[nodiscard]] Result<Date> check_lease_date_range(const Date& d, std::string_view field);
// The first of the lease's start, contract end, first payment and new
// contract end dates that reads but lies outside the range ("Start date",
// "Contract end date", "First payment date", "New contract end date"). A
// text that does not read is left to the reader's own message where it is read.
[[nodiscard]] Result<void> check_lease_dates_in_range(const LeaseInput& input);

// Whole months from start to end, at least 1; an end before the start fails.
[[nodiscard]] Result<std::int64_t> validate_contract_dates(const Date& start, const Date& end);

// N, at least 1; dates that do not read or lie outside the range give 1.
[[nodiscard]] std::int64_t lease_period_count(const LeaseInput& input);
// D: from the first payment date when it and the start date read, else the
// deferred months divided by the months per period (remainder dropped).
[[nodiscard]] std::int64_t deferred_period_count(const LeaseInput& input);
// P = N - D, or 0 when D >= N.
[[nodiscard]] std::int64_t contractual_payment_count(const LeaseInput& input);

// None when absent or blank; the date, or the reader's message on the trimmed text.
[[nodiscard]] Result<std::optional<Date>> first_payment_date(const LeaseInput& input);

[[nodiscard]] Result<Date> payment_date_for_index(const LeaseInput& input, std::int64_t index);

// The last day of schedule period n: the start advanced by n periods of
// `months` each (the day clamped to the target month; the start itself when
// that date cannot be formed), less one day.
[[nodiscard]] Date period_end_date(const Date& start, std::int64_t period, std::uint32_t months) noexcept;

// The period of d counted from the start date; the last day of a period
// belongs to the next one.
[[nodiscard]] Result<std::uint32_t> check_on_or_after_lease_start(const Date& start, const Date& d,
                                                                  PaymentInterval interval);
// The period of d, anchored on the first payment date when there is one.
[[nodiscard]] Result<std::uint32_t> period_of_date_anchored(const LeaseInput& input, const Date& d);

// The payment number (1 to P) of a contractual exception; an entry without a
// date gives its recorded period, unchecked.
[[nodiscard]] Result<std::uint32_t> resolve_exception_payment(const LeaseInput& input,
                                                              const CustomPaymentEntry& entry,
                                                              std::int64_t payment_count);

// The amount of the first level-with-exceptions exception that resolves to
// payment index j; none for other schedule kinds or when nothing matches.
[[nodiscard]] std::optional<Decimal> exception_amount_for_index(const LeaseInput& input, std::int64_t index);

// The period from which a recorded modification applies: its recorded period
// when not 0, else the anchored period of its effective date.
[[nodiscard]] Result<std::uint32_t> resolve_modification_effective_date(const LeaseModification& modification,
                                                                        const LeaseInput& input);

// The calendar of one lease, read once: what the functions above compute
// again on each call. Used where many dates of one lease are needed.
class LeaseCalendar {
 public:
  // Fails with the reader's message for the start date or the first payment date.
  [[nodiscard]] static Result<LeaseCalendar> of(const LeaseInput& input);
  // The calendar of dates already read: start date, months per period,
  // timing and first payment date, with no deferral.
  [[nodiscard]] static LeaseCalendar of_dates(const Date& start, std::uint32_t months,
                                              PaymentTiming timing, const std::optional<Date>& first_payment);

  [[nodiscard]] Date payment_date(std::int64_t index) const noexcept;
  [[nodiscard]] std::int64_t deferred_periods() const noexcept { return deferred_; }
  [[nodiscard]] std::uint32_t offset() const noexcept { return offset_; }
  // The date of payment number k (1-based).
  [[nodiscard]] Date payment_number_date(std::int64_t number) const noexcept {
    return payment_date(deferred_ + number - 1 + offset_);
  }
  // resolve_exception_payment over this calendar.
  [[nodiscard]] Result<std::uint32_t> resolve(const CustomPaymentEntry& entry, std::int64_t payment_count) const;

 private:
  LeaseCalendar() = default;
  Date start_;
  std::optional<Date> first_;
  std::int64_t anchor_ = 0;  // index of the first payment date in the start calendar
  std::int64_t months_ = 1;
  std::uint32_t offset_ = 0;
  std::int64_t deferred_ = 0;
};

}  // namespace ledvik::lease

#pragma once
// A compiled amortisation schedule read at a reporting date: the
// undiscounted maturity analysis, the liability and its current part, the
// interest accrued since the last payment, the unpaid instalment of a
// completed period and the depreciation of the period in progress; with the
// date helpers they share and the contractual payment-terms sentence.
//
// Row p (its `period`) ends on the start date plus p x m months, less a day,
// and is paid on the payment date of index p (anchored on the first payment
// date when there is one). Nothing here fails on a short schedule: a missing
// row, completed row or zero-length period gives 0 or none. An amount that
// outgrows the decimal fails with kAmountTooLarge.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

using ScheduleRows = std::vector<AmortizationRow>;

// ---- Dates -------------------------------------------------------------------

// n years later (the day clamped in a shorter month), kept at the month's
// end when `date` is the last day of its month: 2023-02-28 gives 2024-02-29.
// The date itself when n x 12 months do not fit in 32 bits or leave the calendar.
[[nodiscard]] Date add_years_month_end(const Date& date, std::int64_t years);
// The index of the last row ending on or before d; none when the first row
// ends after it.
[[nodiscard]] std::optional<std::size_t> last_completed_row(const ScheduleRows& rows, const Date& start,
                                                            const Date& reporting_date, std::uint32_t months);
// The lease's first payment date; none when absent, blank or unreadable.
[[nodiscard]] std::optional<Date> first_payment_date_of(const LeaseInput& input);
// Fails unless the month is 1 to 12.
[[nodiscard]] Result<void> check_year_end_month(std::uint32_t month);

// ---- Measures at the reporting date ------------------------------------------

// The undiscounted payments after d by the band of years they fall in: the
// condensed set (within one year, one to five, beyond five) or the yearly one
// (within one year, years 2 to 5, beyond five); every band, in cents.
[[nodiscard]] Result<std::vector<MaturityBucket>> maturity_analysis(const ScheduleRows& rows, const Date& start,
                                                                    const Date& reporting_date, std::uint32_t months,
                                                                    bool condensed, PaymentTiming timing,
                                                                    const std::optional<Date>& first_payment);
[[nodiscard]] Result<Decimal> liability_at_reporting_date(const ScheduleRows& rows, const Date& start,
                                                          const Date& reporting_date, std::uint32_t months,
                                                          PaymentTiming timing,
                                                          const std::optional<Date>& first_payment);
// The part of `liability` settled within a year of d, never above it.
[[nodiscard]] Result<Decimal> current_liability(const ScheduleRows& rows, const Date& start,
                                                const Date& reporting_date, std::uint32_t months,
                                                PaymentTiming timing, const std::optional<Date>& first_payment,
                                                const Decimal& liability);
[[nodiscard]] Result<Decimal> accrued_interest_at(const ScheduleRows& rows, const Date& start,
                                                  const Date& reporting_date, std::uint32_t months,
                                                  PaymentTiming timing, const std::optional<Date>& first_payment);
// The payment of the last completed row when it falls after d; else 0.
[[nodiscard]] Decimal unpaid_instalment_at(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                           std::uint32_t months, PaymentTiming timing,
                                           const std::optional<Date>& first_payment);
[[nodiscard]] Result<Decimal> depreciation_in_progress_at(const ScheduleRows& rows, const Date& start,
                                                          const Date& reporting_date, std::uint32_t months);

// ---- Text --------------------------------------------------------------------

// " Contractual payment terms use {schedule}. The balloon payment is ...",
// beginning with a space so that it can follow another sentence.
[[nodiscard]] Result<std::string> payment_terms_sentence(const LeaseInput& input);

}  // namespace ledvik::lease

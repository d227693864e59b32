#pragma once
// How a lease's instalments run over its term: the level stream of
// `paymentAmount`, or one of four deviations from it. One object whose
// `kind` names the variant, its one field beside it. The readers check the
// shape only; what each variant must hold is checked when the schedule is
// expanded.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::lease {

// One period and its amount: a custom stream's entry, a level stream's
// exception (by payment number, or 0 while `payment_date` decides), or a
// structural modification's stepped remaining payment.
struct CustomPaymentEntry {
  std::uint32_t period = 0;
  Decimal amount;
  std::optional<std::string> payment_date;  // "YYYY-MM-DD" as the contract shows it
  friend bool operator==(const CustomPaymentEntry&, const CustomPaymentEntry&) = default;
};

struct LevelSchedule {
  friend bool operator==(const LevelSchedule&, const LevelSchedule&) = default;
};
struct LevelWithExceptionsSchedule {
  std::vector<CustomPaymentEntry> exceptions;
  friend bool operator==(const LevelWithExceptionsSchedule&, const LevelWithExceptionsSchedule&) = default;
};
struct FixedAnnualEscalationSchedule {
  double annual_percent = 0;
  friend bool operator==(const FixedAnnualEscalationSchedule&, const FixedAnnualEscalationSchedule&) = default;
};
struct KnownIndexSchedule {
  std::vector<double> annual_increase_percents;  // one per lease year, Y0 first
  friend bool operator==(const KnownIndexSchedule&, const KnownIndexSchedule&) = default;
};
struct CustomSchedule {
  std::vector<CustomPaymentEntry> entries;
  friend bool operator==(const CustomSchedule&, const CustomSchedule&) = default;
};

// The variants in declaration order; a default schedule is level.
using PaymentSchedule = std::variant<LevelSchedule, LevelWithExceptionsSchedule, FixedAnnualEscalationSchedule,
                                     KnownIndexSchedule, CustomSchedule>;

constexpr auto record_schema(records::For<CustomPaymentEntry>) {
  namespace r = ledvik::records;
  return r::schema<CustomPaymentEntry>(
      "struct CustomPaymentEntry", r::Unknown::Ignore, r::required("period", &CustomPaymentEntry::period, r::u32),
      r::required("amount", &CustomPaymentEntry::amount, r::decimal_number),
      r::optional("paymentDate", &CustomPaymentEntry::payment_date, r::text, r::Absent::Omit));
}
constexpr auto record_schema(records::For<LevelSchedule>) {
  namespace r = ledvik::records;
  return r::schema<LevelSchedule>("struct variant PaymentSchedule::Level", r::Unknown::Ignore);
}
constexpr auto record_schema(records::For<LevelWithExceptionsSchedule>) {
  namespace r = ledvik::records;
  return r::schema<LevelWithExceptionsSchedule>(
      "struct variant PaymentSchedule::LevelWithExceptions", r::Unknown::Ignore,
      r::required("exceptions", &LevelWithExceptionsSchedule::exceptions, r::list(r::record<CustomPaymentEntry>)));
}
constexpr auto record_schema(records::For<FixedAnnualEscalationSchedule>) {
  namespace r = ledvik::records;
  return r::schema<FixedAnnualEscalationSchedule>(
      "struct variant PaymentSchedule::FixedAnnualEscalation", r::Unknown::Ignore,
      r::also_read_as("annual_percent",
                      r::required("annualPercent", &FixedAnnualEscalationSchedule::annual_percent, r::f64)));
}
constexpr auto record_schema(records::For<KnownIndexSchedule>) {
  namespace r = ledvik::records;
  return r::schema<KnownIndexSchedule>(
      "struct variant PaymentSchedule::KnownIndexSchedule", r::Unknown::Ignore,
      r::also_read_as("annual_increase_percents", r::required("annualIncreasePercents",
                                                              &KnownIndexSchedule::annual_increase_percents,
                                                              r::list(r::f64))));
}
constexpr auto record_schema(records::For<CustomSchedule>) {
  namespace r = ledvik::records;
  return r::schema<CustomSchedule>(
      "struct variant PaymentSchedule::Custom", r::Unknown::Ignore,
      r::required("entries", &CustomSchedule::entries, r::list(r::record<CustomPaymentEntry>)));
}

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto payment_schedule =
    r::internally_tagged<PaymentSchedule>(
        "internally tagged enum PaymentSchedule", "kind", r::struct_variant<LevelSchedule>("level"),
        r::struct_variant<LevelWithExceptionsSchedule>("levelWithExceptions"),
        r::struct_variant<FixedAnnualEscalationSchedule>("fixedAnnualEscalation"),
        r::struct_variant<KnownIndexSchedule>("knownIndexSchedule"), r::struct_variant<CustomSchedule>("custom"))
        .objects_only();
}  // namespace lease_codecs

}  // namespace ledvik::lease

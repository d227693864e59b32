#pragma once
// The events recorded after commencement: a `LeaseModification` as the lease
// input stores it, and the `LeaseModificationPayload` the modification dialog
// hands the modify command (the same data without the effective period,
// which the command derives from the effective date before it appends the
// event). The readers check the shape only; what each type needs is checked
// when the event is recorded and again at every calculation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/records/payment_schedule.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::lease {

// The kinds of lease event, in declaration order; the first is a stored
// record's default.
enum class ModificationType : std::uint8_t {
  FloatingRateChange,
  CpiIndexEscalation,
  StructuralModification,
  PartialTermination,
  ScopeIncrease,
  EarlyTermination,
  AdHocPayment,
};

struct LeaseModification {
  ModificationType modification_type = ModificationType::FloatingRateChange;
  std::optional<std::string> effective_date;  // "YYYY-MM-DD" as entered
  std::uint32_t effective_from_period = 0;    // 1-based; 0: take it from the date
  Decimal new_payment_amount;
  std::optional<double> new_borrowing_rate_percent;
  std::optional<std::string> new_contract_end_date;
  std::optional<double> scope_decrease_percent;
  std::optional<double> scope_increase_percent;
  std::optional<Decimal> settlement_amount;  // positive payable, negative receivable
  std::optional<std::vector<CustomPaymentEntry>> remaining_payments;
  std::optional<Decimal> ad_hoc_payment_amount;
  std::string description;
  friend bool operator==(const LeaseModification&, const LeaseModification&) = default;
};

// Read only, never written.
struct LeaseModificationPayload {
  ModificationType modification_type = ModificationType::FloatingRateChange;
  std::string effective_date;
  Decimal new_payment_amount;
  std::optional<double> new_borrowing_rate_percent;
  std::optional<std::string> new_contract_end_date;
  std::optional<double> scope_decrease_percent;
  std::optional<double> scope_increase_percent;
  std::optional<Decimal> settlement_amount;
  std::optional<std::vector<CustomPaymentEntry>> remaining_payments;
  std::optional<Decimal> ad_hoc_payment_amount;
  std::string description;
  friend bool operator==(const LeaseModificationPayload&, const LeaseModificationPayload&) = default;
};

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto modification_type = r::text_enum<ModificationType>(
    "enum ModificationType", "floatingRateChange", "cpiIndexEscalation", "structuralModification",
    "partialTermination", "scopeIncrease", "earlyTermination", "adHocPayment");
inline constexpr auto payment_entries = r::list(r::record<CustomPaymentEntry>);
}  // namespace lease_codecs

constexpr auto record_schema(records::For<LeaseModification>) {
  namespace r = ledvik::records;
  using M = LeaseModification;
  return r::schema<M>(
      "struct LeaseModification", r::Unknown::Ignore,
      r::defaulted_written("modificationType", &M::modification_type, lease_codecs::modification_type,
                           ModificationType::FloatingRateChange),
      r::optional("effectiveDate", &M::effective_date, r::text, r::Absent::Omit),
      r::required("effectiveFromPeriod", &M::effective_from_period, r::u32),
      r::required("newPaymentAmount", &M::new_payment_amount, r::decimal_number),
      r::optional("newBorrowingRatePercent", &M::new_borrowing_rate_percent, r::f64, r::Absent::Omit),
      r::optional("newContractEndDate", &M::new_contract_end_date, r::text, r::Absent::Omit),
      r::optional("scopeDecreasePercent", &M::scope_decrease_percent, r::f64, r::Absent::Omit),
      r::optional("scopeIncreasePercent", &M::scope_increase_percent, r::f64, r::Absent::Omit),
      r::optional("settlementAmount", &M::settlement_amount, r::decimal_number, r::Absent::Omit),
      r::optional("remainingPayments", &M::remaining_payments, lease_codecs::payment_entries, r::Absent::Omit),
      r::optional("adHocPaymentAmount", &M::ad_hoc_payment_amount, r::decimal_number, r::Absent::Omit),
      r::empty_when_missing("description", &M::description, r::text));
}

constexpr auto record_schema(records::For<LeaseModificationPayload>) {
  namespace r = ledvik::records;
  using P = LeaseModificationPayload;
  return r::schema<P>(
      "struct LeaseModificationPayload", r::Unknown::Ignore,
      r::required("modificationType", &P::modification_type, lease_codecs::modification_type),
      r::required("effectiveDate", &P::effective_date, r::text),
      r::required("newPaymentAmount", &P::new_payment_amount, r::decimal_number),
      r::optional("newBorrowingRatePercent", &P::new_borrowing_rate_percent, r::f64, r::Absent::Omit),
      r::optional("newContractEndDate", &P::new_contract_end_date, r::text, r::Absent::Omit),
      r::optional("scopeDecreasePercent", &P::scope_decrease_percent, r::f64, r::Absent::Omit),
      r::optional("scopeIncreasePercent", &P::scope_increase_percent, r::f64, r::Absent::Omit),
      r::optional("settlementAmount", &P::settlement_amount, r::decimal_number, r::Absent::Omit),
      r::optional("remainingPayments", &P::remaining_payments, lease_codecs::payment_entries, r::Absent::Omit),
      r::optional("adHocPaymentAmount", &P::ad_hoc_payment_amount, r::decimal_number, r::Absent::Omit),
      r::empty_when_missing("description", &P::description, r::text));
}

}  // namespace ledvik::lease

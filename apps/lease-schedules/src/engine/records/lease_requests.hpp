#pragma once
// The `request` arguments of the lease commands, read from the call's parsed
// value before any work: members in any order, unknown ones ignored, the
// first missing required member "missing field `{key}`". Read through
// `lease_codecs::argument<T>`, a refusal reaches the page as "invalid args
// `request` for command `{command}`: {message}", without a line and column. The workbook import's `ImportLeasesRequest` is
// read with the dispatcher (commands/command_table.hpp).

#include <optional>
#include <string>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_modification.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

struct SaveLeaseRequest {
  std::optional<std::string> id;  // none: a new lease
  std::string active_company_id;
  LeaseInput input;
  std::optional<bool> follow_entity_prime;     // none: kept, or false for a new lease
  std::optional<double> prime_spread_percent;  // none: kept, or 0 for a new lease
};

struct DeleteLeaseRequest {
  std::string id;
  std::string active_company_id;
};

struct ModifyLeaseRequest {
  std::string lease_id;
  std::string active_company_id;
  LeaseModificationPayload modification;
};

struct EntityPrimeChange {
  std::string effective_date;  // "YYYY-MM-DD"
  double percent = 0;          // a JSON number only
  friend bool operator==(const EntityPrimeChange&, const EntityPrimeChange&) = default;
};

struct EntityPrimePaymentOverride {
  std::string lease_id;
  Decimal new_payment_amount;  // a number, or decimal text read exactly
  friend bool operator==(const EntityPrimePaymentOverride&, const EntityPrimePaymentOverride&) = default;
};

struct PreviewEntityPrimeRequest {
  std::vector<EntityPrimeChange> changes;
  std::vector<EntityPrimePaymentOverride> payment_overrides;  // missing: none
};

struct ApplyEntityPrimeRequest {
  std::string active_company_id;
  std::vector<EntityPrimeChange> changes;
  std::vector<std::string> included_lease_ids;                // missing: none
  std::vector<EntityPrimePaymentOverride> payment_overrides;  // missing: none
};

struct ExportLeaseToExcelRequest {
  std::string company_id;
  std::string lease_id;
  std::string reporting_date;  // "YYYY-MM-DD"
};

struct GeneratePortfolioReportingRequest {
  std::string company_id;
  std::string reporting_date;  // "YYYY-MM-DD"
};

constexpr auto record_schema(records::For<SaveLeaseRequest>) {
  namespace r = ledvik::records;
  using S = SaveLeaseRequest;
  return r::schema<S>("struct SaveLeaseRequest", r::Unknown::Ignore,
                      r::optional("id", &S::id, r::text, r::Absent::Omit),
                      r::required("activeCompanyId", &S::active_company_id, r::text),
                      r::required("input", &S::input, r::record<LeaseInput>),
                      r::optional("followEntityPrime", &S::follow_entity_prime, r::boolean, r::Absent::Omit),
                      r::optional("primeSpreadPercent", &S::prime_spread_percent, r::f64, r::Absent::Omit));
}
constexpr auto record_schema(records::For<DeleteLeaseRequest>) {
  namespace r = ledvik::records;
  return r::schema<DeleteLeaseRequest>(
      "struct DeleteLeaseRequest", r::Unknown::Ignore, r::required("id", &DeleteLeaseRequest::id, r::text),
      r::required("activeCompanyId", &DeleteLeaseRequest::active_company_id, r::text));
}
constexpr auto record_schema(records::For<ModifyLeaseRequest>) {
  namespace r = ledvik::records;
  using M = ModifyLeaseRequest;
  return r::schema<M>("struct ModifyLeaseRequest", r::Unknown::Ignore,
                      r::required("leaseId", &M::lease_id, r::text),
                      r::required("activeCompanyId", &M::active_company_id, r::text),
                      r::required("modification", &M::modification, r::record<LeaseModificationPayload>));
}
constexpr auto record_schema(records::For<EntityPrimeChange>) {
  namespace r = ledvik::records;
  return r::schema<EntityPrimeChange>(
      "struct EntityPrimeChange", r::Unknown::Ignore,
      r::required("effectiveDate", &EntityPrimeChange::effective_date, r::text),
      r::required("percent", &EntityPrimeChange::percent, r::f64));
}
constexpr auto record_schema(records::For<EntityPrimePaymentOverride>) {
  namespace r = ledvik::records;
  return r::schema<EntityPrimePaymentOverride>(
      "struct EntityPrimePaymentOverride", r::Unknown::Ignore,
      r::required("leaseId", &EntityPrimePaymentOverride::lease_id, r::text),
      r::required("newPaymentAmount", &EntityPrimePaymentOverride::new_payment_amount, r::decimal_number));
}

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto prime_changes = r::list(r::record<EntityPrimeChange>);
inline constexpr auto payment_overrides = r::list(r::record<EntityPrimePaymentOverride>);
// A record as a command argument: read from the call's value, so its
// refusals carry no line and column (`argument<SaveLeaseRequest>` for
// `request`, `argument<LeaseInput>` for `input`).
template <class T>
inline constexpr auto argument = r::read_as_value(r::record<T>);
}  // namespace lease_codecs

constexpr auto record_schema(records::For<PreviewEntityPrimeRequest>) {
  namespace r = ledvik::records;
  using P = PreviewEntityPrimeRequest;
  return r::schema<P>("struct PreviewEntityPrimeRequest", r::Unknown::Ignore,
                      r::required("changes", &P::changes, lease_codecs::prime_changes),
                      r::defaulted_list("paymentOverrides", &P::payment_overrides,
                                        r::record<EntityPrimePaymentOverride>, r::Absent::WriteNull));
}
constexpr auto record_schema(records::For<ApplyEntityPrimeRequest>) {
  namespace r = ledvik::records;
  using A = ApplyEntityPrimeRequest;
  return r::schema<A>(
      "struct ApplyEntityPrimeRequest", r::Unknown::Ignore,
      r::required("activeCompanyId", &A::active_company_id, r::text),
      r::required("changes", &A::changes, lease_codecs::prime_changes),
      r::defaulted_list("includedLeaseIds", &A::included_lease_ids, r::text, r::Absent::WriteNull),
      r::defaulted_list("paymentOverrides", &A::payment_overrides, r::record<EntityPrimePaymentOverride>,
                        r::Absent::WriteNull));
}
constexpr auto record_schema(records::For<ExportLeaseToExcelRequest>) {
  namespace r = ledvik::records;
  using E = ExportLeaseToExcelRequest;
  return r::schema<E>("struct ExportLeaseToExcelRequest", r::Unknown::Ignore,
                      r::required("companyId", &E::company_id, r::text),
                      r::required("leaseId", &E::lease_id, r::text),
                      r::required("reportingDate", &E::reporting_date, r::text));
}
constexpr auto record_schema(records::For<GeneratePortfolioReportingRequest>) {
  namespace r = ledvik::records;
  using G = GeneratePortfolioReportingRequest;
  return r::schema<G>("struct GeneratePortfolioReportingRequest", r::Unknown::Ignore,
                      r::required("companyId", &G::company_id, r::text),
                      r::required("reportingDate", &G::reporting_date, r::text));
}

// A `paymentOverrides` array on its own: every element an override.
[[nodiscard]] Result<std::vector<EntityPrimePaymentOverride>> read_payment_overrides(const json::Value& value);

}  // namespace ledvik::lease

#pragma once
// Entity prime: a set of dated changes of the active entity's prime,
// previewed for every lease of the entity that follows it and applied to the
// leases the user ticked, with the merged history saved on the entity and
// one audit event.
//
//   auto rows = preview_entity_prime(company_state(), request);   // JSON array of rows
//   auto done = apply_entity_prime(company_state(), request);     // {applied, failed, primeSaved}
//
// The per-lease planning is the engine's plan_entity_prime_change; the
// changes are checked by normalised_prime_changes. The company state lock is
// taken only for moments, except around the workspace save, which is one
// copy, save and swap so that an event another command appends meanwhile is
// kept. The register is written last, through the register lock, replacing
// only the updated leases.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/company_state.hpp"
#include "engine/company_records.hpp"
#include "engine/records/lease_register.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view kNotPrimeFollower = "Lease is not a capitalised follower of entity prime.";

// One lease of the entity that follows entity prime, as the preview shows it.
struct EntityPrimePreviewRow {
  std::string lease_id;
  std::string lease_number;
  bool follow_entity_prime = true;
  double prime_spread_percent = 0;
  double old_rate_percent = 0;
  double new_rate_percent = 0;
  Decimal old_payment_amount;
  Decimal derived_payment_amount;
  Decimal remeasurement_adjustment;
  bool capitalised = false;
  bool include = false;
  std::optional<std::string> warning;
  std::optional<std::string> block_reason;
  std::vector<std::string> applied_dates;
  std::vector<std::string> skipped_dates;
  friend bool operator==(const EntityPrimePreviewRow&, const EntityPrimePreviewRow&) = default;
};

constexpr auto record_schema(records::For<EntityPrimePreviewRow>) {
  namespace r = ledvik::records;
  using R = EntityPrimePreviewRow;
  return r::schema<R>(
      "struct EntityPrimePreviewRow", r::Unknown::Ignore, r::required("leaseId", &R::lease_id, r::text),
      r::required("leaseNumber", &R::lease_number, r::text),
      r::required("followEntityPrime", &R::follow_entity_prime, r::boolean),
      r::required("primeSpreadPercent", &R::prime_spread_percent, r::f64),
      r::required("oldRatePercent", &R::old_rate_percent, r::f64),
      r::required("newRatePercent", &R::new_rate_percent, r::f64),
      r::required("oldPaymentAmount", &R::old_payment_amount, r::decimal_number),
      r::required("derivedPaymentAmount", &R::derived_payment_amount, r::decimal_number),
      r::required("remeasurementAdjustment", &R::remeasurement_adjustment, r::decimal_number),
      r::required("capitalised", &R::capitalised, r::boolean), r::required("include", &R::include, r::boolean),
      r::optional("warning", &R::warning, r::text, r::Absent::Omit),
      r::optional("blockReason", &R::block_reason, r::text, r::Absent::Omit),
      r::defaulted_list("appliedDates", &R::applied_dates, r::text, r::Absent::Omit),
      r::defaulted_list("skippedDates", &R::skipped_dates, r::text, r::Absent::Omit));
}

struct EntityPrimeApplyFailure {
  std::string lease_id;
  std::string reason;
  friend bool operator==(const EntityPrimeApplyFailure&, const EntityPrimeApplyFailure&) = default;
};
constexpr auto record_schema(records::For<EntityPrimeApplyFailure>) {
  namespace r = ledvik::records;
  return r::schema<EntityPrimeApplyFailure>("struct EntityPrimeApplyFailure", r::Unknown::Ignore,
                                            r::required("leaseId", &EntityPrimeApplyFailure::lease_id, r::text),
                                            r::required("reason", &EntityPrimeApplyFailure::reason, r::text));
}

struct EntityPrimeApplyResult {
  std::vector<std::string> applied;
  std::vector<EntityPrimeApplyFailure> failed;
  bool prime_saved = false;
  friend bool operator==(const EntityPrimeApplyResult&, const EntityPrimeApplyResult&) = default;
};
constexpr auto record_schema(records::For<EntityPrimeApplyResult>) {
  namespace r = ledvik::records;
  using A = EntityPrimeApplyResult;
  return r::schema<A>("struct EntityPrimeApplyResult", r::Unknown::Ignore,
                      r::required("applied", &A::applied, r::list(r::text)),
                      r::required("failed", &A::failed, r::list(r::record<EntityPrimeApplyFailure>)),
                      r::required("primeSaved", &A::prime_saved, r::boolean));
}

// One row per lease of the company that follows entity prime, in register
// order. `changes` are checked already (normalised_prime_changes). The
// lease's override is the first one with its id.
[[nodiscard]] std::vector<EntityPrimePreviewRow> build_entity_prime_preview_rows(
    const std::vector<LeaseRecord>& leases, const CompanyProfile& company,
    const std::vector<EntityPrimePaymentOverride>& payment_overrides, const std::vector<EntityPrimeChange>& changes);

// The saved history with each change's percent set on its date: one row per
// date (the later of saved rows of one date), oldest first.
[[nodiscard]] std::vector<EntityPrimeHistoryRow> merged_prime_history(std::vector<EntityPrimeHistoryRow> saved,
                                                                      const std::vector<EntityPrimeChange>& changes);

// The rows as a JSON array.
[[nodiscard]] Result<std::vector<EntityPrimePreviewRow>> preview_entity_prime_rows(
    CompanyState& state, const PreviewEntityPrimeRequest& request);
[[nodiscard]] Result<std::string> preview_entity_prime(CompanyState& state, const PreviewEntityPrimeRequest& request);

// How the updated leases reach the register (the landed register update;
// tests put a failing one in its place).
using RegisterUpdate = std::function<Result<void>(const std::function<Result<void>(LeasePortfolio&)>&)>;
[[nodiscard]] RegisterUpdate lease_register_update();

[[nodiscard]] Result<EntityPrimeApplyResult> apply_entity_prime_changes(CompanyState& state,
                                                                       const ApplyEntityPrimeRequest& request,
                                                                       const RegisterUpdate& update_register);
[[nodiscard]] Result<std::string> apply_entity_prime(CompanyState& state, const ApplyEntityPrimeRequest& request);

}  // namespace ledvik::lease

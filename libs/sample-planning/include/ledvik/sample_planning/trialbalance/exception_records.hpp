#pragma once
// The accepted reconciliation exception and the residual accounts it freezes.
//
//   AccountResidual          {accountCode, accountName, trialBalance,
//                             ledgerMovement, openingBalance?, difference}
//   ReconciliationException  24 members, every one always written
//                            (`trialBalanceMeasure` as null when absent)
//
// A residual's `accountName` is written as null when absent, its
// `openingBalance` left out. Unknown members are dropped by both records; both
// are also read from arrays of their values in table order (a residual's
// absent name and opening balance may be left off such an array). Amounts are
// decimal texts kept byte for byte.
//
// An exception lets a non-agreeing reconciliation be sampled only while it is
// current: `exception_currency_reasons` applies the currency rules to it and
// the state the assessment sees now, and gives the reasons it went stale (none
// while it still applies).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/report_records.hpp"

namespace ledvik::sample_planning::trialbalance {

// ---- Residual accounts ------------------------------------------------------------

struct AccountResidual {
  std::string account_code;
  std::optional<std::string> account_name;
  std::string trial_balance;    // empty when the comparison had none
  std::string ledger_movement;  // empty when the comparison had none
  std::optional<std::string> opening_balance;  // opening_plus_movement only
  std::string difference;                      // normalised decimal text
  friend bool operator==(const AccountResidual&, const AccountResidual&) = default;
};

constexpr auto record_schema(records::For<AccountResidual>) {
  namespace r = records;
  using A = AccountResidual;
  using r::Absent;
  return r::positional_schema<A>(
      "struct AccountResidual", r::Unknown::Ignore,
      r::required("accountCode", &A::account_code, r::text),
      r::optional("accountName", &A::account_name, r::text, Absent::WriteNull).may_be_left_off(true),
      r::required("trialBalance", &A::trial_balance, r::text),
      r::required("ledgerMovement", &A::ledger_movement, r::text),
      r::optional("openingBalance", &A::opening_balance, r::text, Absent::Omit),
      r::required("difference", &A::difference, r::text));
}

inline constexpr auto account_residuals_codec = records::list(records::record<AccountResidual>);

// Same length and, position by position, every member text-equal.
[[nodiscard]] bool account_residuals_equal(const std::vector<AccountResidual>& a,
                                           const std::vector<AccountResidual>& b) noexcept;

[[nodiscard]] Result<std::vector<AccountResidual>> read_account_residuals_from_text(
    std::string_view text);
[[nodiscard]] Result<std::vector<AccountResidual>> read_account_residuals_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::vector<AccountResidual>> read_account_residuals_from_ipc(
    const json::Value& argument);

// ---- Reconciliation exception -------------------------------------------------------

inline constexpr std::string_view kExceptionPolicyVersion = "ledvik-ct-exception-v1";

struct ReconciliationException {
  std::string policy_version;
  std::string recon_fingerprint;
  std::string accepted_import_fingerprint;
  std::vector<std::string> scope_account_codes;
  std::string source_file;
  std::string sheet_name;
  std::string period_end;
  std::optional<std::string> trial_balance_measure;
  std::vector<AccountResidual> residuals;
  std::string net_residual;
  std::string absolute_guard;
  std::string clearly_trivial;
  std::string performance_materiality;
  std::string overall_materiality;
  std::string sign_convention;
  std::string investigation;
  std::string cause;
  std::string unresolved;
  std::string evidence_reference;
  std::string suitability;
  bool confirmed_not_more_than_trivial = false;
  std::string accepted_by;
  std::string accepted_at;  // UTC, RFC 3339 with +00:00
  std::uint32_t engagement_revision = 0;
  friend bool operator==(const ReconciliationException&, const ReconciliationException&) = default;
};

constexpr auto record_schema(records::For<ReconciliationException>) {
  namespace r = records;
  using E = ReconciliationException;
  return r::positional_schema<E>(
      "struct ReconciliationException", r::Unknown::Ignore,
      r::required("policyVersion", &E::policy_version, r::text),
      r::required("reconFingerprint", &E::recon_fingerprint, r::text),
      r::required("acceptedImportFingerprint", &E::accepted_import_fingerprint, r::text),
      r::required("scopeAccountCodes", &E::scope_account_codes, r::list(r::text)),
      r::required("sourceFile", &E::source_file, r::text),
      r::required("sheetName", &E::sheet_name, r::text),
      r::required("periodEnd", &E::period_end, r::text),
      r::optional("trialBalanceMeasure", &E::trial_balance_measure, r::text, r::Absent::WriteNull),
      r::required("residuals", &E::residuals, account_residuals_codec),
      r::required("netResidual", &E::net_residual, r::text),
      r::required("absoluteGuard", &E::absolute_guard, r::text),
      r::required("clearlyTrivial", &E::clearly_trivial, r::text),
      r::required("performanceMateriality", &E::performance_materiality, r::text),
      r::required("overallMateriality", &E::overall_materiality, r::text),
      r::required("signConvention", &E::sign_convention, r::text),
      r::required("investigation", &E::investigation, r::text),
      r::required("cause", &E::cause, r::text),
      r::required("unresolved", &E::unresolved, r::text),
      r::required("evidenceReference", &E::evidence_reference, r::text),
      r::required("suitability", &E::suitability, r::text),
      r::required("confirmedNotMoreThanTrivial", &E::confirmed_not_more_than_trivial, r::boolean),
      r::required("acceptedBy", &E::accepted_by, r::text),
      r::required("acceptedAt", &E::accepted_at, r::text),
      r::required("engagementRevision", &E::engagement_revision, r::u32));
}

// Each reads the value of an `exception` member: null is no exception.
[[nodiscard]] Result<std::optional<ReconciliationException>>
read_reconciliation_exception_from_text(std::string_view text);
[[nodiscard]] Result<std::optional<ReconciliationException>>
read_reconciliation_exception_from_value(const json::Value& value);
[[nodiscard]] Result<std::optional<ReconciliationException>>
read_reconciliation_exception_from_ipc(const json::Value& argument);

// The sentence that says how a difference is signed on `basis`.
[[nodiscard]] std::string_view sign_convention_sentence(ComparisonBasis basis) noexcept;

// "<currentRole> to <currentDate> (sheet <sheetName>, measure <currentMeasureId>)"
// from the evidence's selection; nothing without evidence.
[[nodiscard]] std::optional<std::string> trial_balance_measure_text(
    const std::optional<core::SelectedEvidence>& evidence);

// What the assessment sees now, for the currency rules.
struct ExceptionCurrentState {
  std::string recon_fingerprint;
  std::optional<std::string> accepted_import_fingerprint;
  std::optional<std::vector<std::string>> scope_account_codes;
  Decimal clearly_trivial;  // the engagement's current threshold
  Decimal absolute_total;
  Decimal net_total;
  std::vector<AccountResidual> residuals;
  std::string financial_year_end;  // "YYYY-MM-DD"
};

// The currency rules in their order, one reason for each that fails; empty
// while the exception still applies.
[[nodiscard]] std::vector<std::string> exception_currency_reasons(
    const ReconciliationException& exception, const ExceptionCurrentState& now);

}  // namespace ledvik::sample_planning::trialbalance

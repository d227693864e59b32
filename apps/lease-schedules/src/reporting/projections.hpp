#pragma once
// One admitted lease's own figures for one reporting year, read from its
// saved calculation: for an expensed lease the year's expense, the cash paid
// and the commitments after the year end; for a capitalised lease the
// liability and net-asset movements, the current part, the maturity of the
// payments still due and five exact-cent controls. A projection whose own
// control fails gives its reason instead of an entry; an error ends the
// caller's build.
//
//   auto outcome = project_capitalised_lease_for_reporting(lease, prior, start, year_end);
//   if (!outcome) ...                                   // an error text
//   if (auto* failed = std::get_if<ReportingControlFailure>(&*outcome)) ...

#include <string>
#include <variant>
#include <vector>

#include "engine/records/lease_register.hpp"
#include "engine/records/portfolio_reporting.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view kExpenseControlFailed = "Saved expense projection failed a blocking reporting control.";
inline constexpr std::string_view kCapitalisedControlFailed =
    "Saved capitalised projection failed a blocking reporting control.";

struct CapitalisedLiabilityDetail {
  Decimal opening;
  Decimal additions;
  Decimal interest;
  Decimal remeasurements;
  Decimal payments;
  Decimal principal;
  Decimal derecognition;
  Decimal closing;
  Decimal current;
  Decimal non_current;
  friend bool operator==(const CapitalisedLiabilityDetail&, const CapitalisedLiabilityDetail&) = default;
};

struct CapitalisedLeaseControls {
  Decimal liability_rollforward_difference;
  Decimal payment_interest_principal_difference;
  Decimal current_non_current_difference;
  Decimal net_asset_rollforward_difference;
  Decimal maturity_total_difference;
  bool blocking = false;
  friend bool operator==(const CapitalisedLeaseControls&, const CapitalisedLeaseControls&) = default;
};

struct CapitalisedLeaseReportingDetail {
  std::string lease_id;
  std::string lease_number;
  AccountingFramework framework = AccountingFramework::FullIfrs;
  std::string reporting_date;  // "YYYY-MM-DD"
  std::string period_start;    // "YYYY-MM-DD"
  CapitalisedLiabilityDetail liability;
  PortfolioNetLeaseAssetMovement net_lease_asset;
  std::vector<MaturityBucket> maturity_analysis;
  CapitalisedLeaseControls controls;
  friend bool operator==(const CapitalisedLeaseReportingDetail&, const CapitalisedLeaseReportingDetail&) = default;
};

struct ExpenseLeaseReportingDetail {
  std::string lease_id;
  std::string lease_number;
  AccountingFramework framework = AccountingFramework::FullIfrs;
  std::string reporting_date;  // "YYYY-MM-DD"
  Decimal period_expense;
  Decimal cash_payments;
  std::vector<MaturityBucket> commitment_maturity;
  bool controls_blocking = false;
  Decimal commitment_total_difference;
  friend bool operator==(const ExpenseLeaseReportingDetail&, const ExpenseLeaseReportingDetail&) = default;
};

// A projection that failed its own control: the reason the snapshot lists.
struct ReportingControlFailure {
  std::string reason;
  friend bool operator==(const ReportingControlFailure&, const ReportingControlFailure&) = default;
};

template <class Detail>
using ReportingProjection = std::variant<Detail, ReportingControlFailure>;

// Every label of the framework's maturity set, in order, each at 0.
[[nodiscard]] std::vector<MaturityBucket> empty_maturity_buckets(AccountingFramework framework);

[[nodiscard]] Result<ReportingProjection<ExpenseLeaseReportingDetail>> project_expense_lease_for_reporting(
    const LeaseRecord& lease, const Date& prior_year_end, const Date& reporting_date);

[[nodiscard]] Result<ReportingProjection<CapitalisedLeaseReportingDetail>> project_capitalised_lease_for_reporting(
    const LeaseRecord& lease, const Date& prior_year_end, const Date& period_start, const Date& reporting_date);

// The right-of-use carrying amount at d: the last ended row's, less the
// depreciation of the period running at d, never below 0; 0 before the start.
[[nodiscard]] Result<Decimal> rou_carrying_amount_at(const LeaseRecord& lease, const Date& date);

// ---- Record tables of the written entries -------------------------------------

constexpr auto record_schema(records::For<CapitalisedLiabilityDetail>) {
  namespace r = ledvik::records;
  using L = CapitalisedLiabilityDetail;
  return r::schema<L>("struct CapitalisedLiabilityDetail", r::Unknown::Ignore,
                      r::required("opening", &L::opening, r::decimal),
                      r::required("additions", &L::additions, r::decimal),
                      r::required("interest", &L::interest, r::decimal),
                      r::required("remeasurements", &L::remeasurements, r::decimal),
                      r::required("payments", &L::payments, r::decimal),
                      r::required("principal", &L::principal, r::decimal),
                      r::required("derecognition", &L::derecognition, r::decimal),
                      r::required("closing", &L::closing, r::decimal),
                      r::required("current", &L::current, r::decimal),
                      r::required("nonCurrent", &L::non_current, r::decimal));
}

constexpr auto record_schema(records::For<CapitalisedLeaseControls>) {
  namespace r = ledvik::records;
  using C = CapitalisedLeaseControls;
  return r::schema<C>(
      "struct CapitalisedLeaseControls", r::Unknown::Ignore,
      r::required("liabilityRollforwardDifference", &C::liability_rollforward_difference, r::decimal),
      r::required("paymentInterestPrincipalDifference", &C::payment_interest_principal_difference, r::decimal),
      r::required("currentNonCurrentDifference", &C::current_non_current_difference, r::decimal),
      r::required("netAssetRollforwardDifference", &C::net_asset_rollforward_difference, r::decimal),
      r::required("maturityTotalDifference", &C::maturity_total_difference, r::decimal),
      r::required("blocking", &C::blocking, r::boolean));
}

constexpr auto record_schema(records::For<CapitalisedLeaseReportingDetail>) {
  namespace r = ledvik::records;
  using D = CapitalisedLeaseReportingDetail;
  return r::schema<D>("struct CapitalisedLeaseReportingDetail", r::Unknown::Ignore,
                      r::required("leaseId", &D::lease_id, r::text),
                      r::required("leaseNumber", &D::lease_number, r::text),
                      r::required("framework", &D::framework, company_codecs::framework),
                      r::required("reportingDate", &D::reporting_date, r::text),
                      r::required("periodStart", &D::period_start, r::text),
                      r::required("liability", &D::liability, r::record<CapitalisedLiabilityDetail>),
                      r::required("netLeaseAsset", &D::net_lease_asset, r::record<PortfolioNetLeaseAssetMovement>),
                      r::required("maturityAnalysis", &D::maturity_analysis, lease_codecs::maturity_analysis),
                      r::required("controls", &D::controls, r::record<CapitalisedLeaseControls>));
}

constexpr auto record_schema(records::For<ExpenseLeaseReportingDetail>) {
  namespace r = ledvik::records;
  using E = ExpenseLeaseReportingDetail;
  return r::schema<E>("struct ExpenseLeaseReportingDetail", r::Unknown::Ignore,
                      r::required("leaseId", &E::lease_id, r::text),
                      r::required("leaseNumber", &E::lease_number, r::text),
                      r::required("framework", &E::framework, company_codecs::framework),
                      r::required("reportingDate", &E::reporting_date, r::text),
                      r::required("periodExpense", &E::period_expense, r::decimal),
                      r::required("cashPayments", &E::cash_payments, r::decimal),
                      r::required("commitmentMaturity", &E::commitment_maturity, lease_codecs::maturity_analysis),
                      r::required("controlsBlocking", &E::controls_blocking, r::boolean),
                      r::required("commitmentTotalDifference", &E::commitment_total_difference, r::decimal));
}

}  // namespace ledvik::lease

#pragma once
// The portfolio reporting snapshot: one company's leases for one financial
// year end, built only from saved results that are verified and current.
// Which leases are in scope and which are excluded (with a code and reason),
// every included lease's projection, the portfolio totals and exact-cent
// controls, and a SHA-256 hash over the snapshot's own compact text (written
// with the hash empty). The reporting gate refuses a snapshot whose controls
// fail; the disclosure command and both workbooks go through it.
//
//   auto gated = require_unblocked_portfolio_snapshot(register.leases, company, year_end);
//   if (!gated) show(gated.error().message);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/lease_register.hpp"
#include "engine/records/portfolio_reporting.hpp"
#include "exports/export_commands.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/result.hpp"
#include "reporting/projections.hpp"

namespace ledvik::lease {

enum class ReportingExclusionCode : std::uint8_t {
  NotVerifiedCurrent,
  CompanyIdentityMismatch,
  FrameworkMismatch,
  UnsupportedTreatment,
  UnsupportedLifecycle,
  MissingRequiredLineage,
  DuplicateStableId,
  ProjectionControlFailure,
};

struct ReportingIncludedLease {
  std::string lease_id;
  std::string lease_number;
  friend bool operator==(const ReportingIncludedLease&, const ReportingIncludedLease&) = default;
};

struct ReportingExclusion {
  std::string lease_id;
  std::string lease_number;
  ReportingExclusionCode code = ReportingExclusionCode::NotVerifiedCurrent;
  std::optional<ReadinessCode> readiness_code;
  std::optional<std::string> reason;
  friend bool operator==(const ReportingExclusion&, const ReportingExclusion&) = default;
};

inline constexpr std::string_view kNetRouPresentation = "Net right-of-use asset carrying amount movement";
inline constexpr std::string_view kReportingBlockedCode = "portfolioReportingBlocked";
inline constexpr std::string_view kReportingControlsBlocked =
    "Portfolio reporting is blocked because one or more exact-cent reconciliation controls failed.";

struct PortfolioReportingSnapshot {
  std::string company_id;
  std::string company_name;
  AccountingFramework framework = AccountingFramework::FullIfrs;
  std::string reporting_date;  // "YYYY-MM-DD"
  std::string period_start;    // "YYYY-MM-DD"
  std::string currency = "ZAR";
  bool scope_complete = false;
  std::uint32_t selected_count = 0;
  std::uint32_t included_count = 0;
  std::uint32_t excluded_count = 0;
  std::vector<ReportingIncludedLease> included;
  std::vector<ReportingExclusion> excluded;
  std::vector<CapitalisedLeaseReportingDetail> lease_detail;
  std::vector<ExpenseLeaseReportingDetail> expense_detail;
  PortfolioLiabilityMovement liability_movement;
  LiabilitySplit liability_split;
  PortfolioNetLeaseAssetMovement net_lease_asset_movement;
  std::vector<MaturityBucket> maturity_analysis;
  Decimal expense_period_total;
  std::vector<MaturityBucket> expense_commitment_maturity;
  PortfolioReportingControls controls;
  std::string snapshot_hash;  // "sha256:" and 64 lower-case hex digits
  std::string net_rou_presentation = std::string(kNetRouPresentation);
  friend bool operator==(const PortfolioReportingSnapshot&, const PortfolioReportingSnapshot&) = default;
};

// The whole register in stored order, the selected company, the request's
// company id and year end. Pure. `readiness` is the saved results' verdict
// (lease_readiness_check() by default).
[[nodiscard]] Result<PortfolioReportingSnapshot> build_portfolio_reporting_snapshot(
    const std::vector<LeaseRecord>& leases, const CompanyProfile& company, std::string_view company_id,
    const Date& reporting_date, const LeaseReadinessCheck& readiness = lease_readiness_check());

// The compact text, members in their fixed order, no trailing newline.
[[nodiscard]] Result<std::string> write_portfolio_reporting_snapshot_json(const PortfolioReportingSnapshot& snapshot);

// {code: "portfolioReportingBlocked", message}.
struct PortfolioReportingRefusal {
  std::string code = std::string(kReportingBlockedCode);
  std::string message;
};
[[nodiscard]] std::string portfolio_reporting_refusal_json(std::string_view message);

// The reporting gate: the snapshot for the company's own id, or the refusal
// (the builder's text, or the controls sentence when they block).
[[nodiscard]] Result<PortfolioReportingSnapshot, PortfolioReportingRefusal> require_unblocked_portfolio_snapshot(
    const std::vector<LeaseRecord>& leases, const CompanyProfile& company, const Date& reporting_date,
    const LeaseReadinessCheck& readiness = lease_readiness_check());

// ---- File names -----------------------------------------------------------------

// Letters, digits and "-" kept; every run of anything else becomes one "_",
// none at either end.
[[nodiscard]] std::string file_name_part(std::string_view text);
[[nodiscard]] std::string lease_audit_pack_file_name(std::string_view company_name, std::string_view reporting_date);
[[nodiscard]] std::string single_lease_workbook_file_name(std::string_view company_name, std::string_view lease_number,
                                                          std::string_view reporting_date);

}  // namespace ledvik::lease

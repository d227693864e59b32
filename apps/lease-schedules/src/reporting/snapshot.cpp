/*
 * Turns a company's saved leases into a hashed year-end snapshot, and names the files made from
 * it. The builder checks the date, picks the company's leases, sorts them into included and
 * excluded, and projects the included ones. A projection whose controls fail moves its lease to
 * the excluded list, and only then are counts, totals and controls worked out. The hash comes
 * last, over the JSON text written with an empty hash field. The gate wraps the builder and turns
 * an error or a blocking control into a refusal.
 */
#include "reporting/snapshot.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::lease {

namespace reporting_codecs {
namespace r = ledvik::records;
// The texts stand in the order of the enumerators in ReportingExclusionCode, so a new code needs
// its text at the same position. They are part of the hashed JSON, and rewording one changes the
// hash of snapshots that contain it.
inline constexpr auto exclusion_code = r::text_enum<ReportingExclusionCode>(
    "enum ReportingExclusionCode", "notVerifiedCurrent", "companyIdentityMismatch", "frameworkMismatch",
    "unsupportedTreatment", "unsupportedLifecycle", "missingRequiredLineage", "duplicateStableId",
    "projectionControlFailure");
}  // namespace reporting_codecs

// Member names and their order here feed the snapshot text, so changing either changes the hash.
constexpr auto record_schema(records::For<ReportingIncludedLease>) {
  namespace r = ledvik::records;
  using I = ReportingIncludedLease;
  return r::schema<I>("struct ReportingIncludedLease", r::Unknown::Ignore,
                      r::required("leaseId", &I::lease_id, r::text),
                      r::required("leaseNumber", &I::lease_number, r::text));
}

// Absent::Omit leaves out the key of an empty readiness code or reason. Writing null instead would
// change the text, and so the hash, of snapshots with such exclusions.
constexpr auto record_schema(records::For<ReportingExclusion>) {
  namespace r = ledvik::records;
  using X = ReportingExclusion;
  return r::schema<X>("struct ReportingExclusion", r::Unknown::Ignore,
                      r::required("leaseId", &X::lease_id, r::text),
                      r::required("leaseNumber", &X::lease_number, r::text),
                      r::required("code", &X::code, reporting_codecs::exclusion_code),
                      r::optional("readinessCode", &X::readiness_code, lease_codecs::readiness_code, r::Absent::Omit),
                      r::optional("reason", &X::reason, r::text, r::Absent::Omit));
}

namespace {

using SnapshotWriter = records::CompactWriter<records::TextBuffer>;

// Eight codes about provenance, schemas, hash algorithm, engine revision or currency count as
// missing lineage. The default takes the rest, including VerifiedCurrent when the verdict still
// blocks, and a newly added code falls there without any change here.
ReportingExclusionCode exclusion_for_readiness(ReadinessCode code) {
  switch (code) {
    case ReadinessCode::DanglingProvenance:
    case ReadinessCode::LegacyUnverified:
    case ReadinessCode::UnsupportedProvenanceSchema:
    case ReadinessCode::UnsupportedResultSchema:
    case ReadinessCode::UnsupportedFingerprintSchema:
    case ReadinessCode::UnsupportedHashAlgorithm:
    case ReadinessCode::UnsupportedEngineRevision:
    case ReadinessCode::UnsupportedCurrency:
      return ReportingExclusionCode::MissingRequiredLineage;
    case ReadinessCode::SourceRecordMismatch:
      return ReportingExclusionCode::CompanyIdentityMismatch;
    case ReadinessCode::FrameworkMismatch:
      return ReportingExclusionCode::FrameworkMismatch;
    default:
      return ReportingExclusionCode::NotVerifiedCurrent;
  }
}

bool is_lifecycle_event(ModificationType type) {
  return type == ModificationType::CpiIndexEscalation || type == ModificationType::StructuralModification ||
         type == ModificationType::PartialTermination || type == ModificationType::ScopeIncrease ||
         type == ModificationType::EarlyTermination;
}

// Whether combined reporting follows a capitalised lease's modifications.
bool lifecycle_supported(const LeaseInput& input) {
  const auto& mods = input.modifications;
  const bool any_lifecycle =
      std::any_of(mods.begin(), mods.end(), [](const LeaseModification& m) { return is_lifecycle_event(m.modification_type); });
  // Modifications of other types do not matter while no lifecycle event is present.
  if (!any_lifecycle) return true;
  // Under IfrsSme a single lifecycle event is enough to exclude the lease, even a CPI escalation.
  if (input.framework == AccountingFramework::IfrsSme) return false;
  // The test covers the whole list, not just the lifecycle events. One CPI escalation beside a
  // modification of a non-lifecycle type is therefore unsupported, though that other modification
  // alone would have passed above.
  return std::all_of(mods.begin(), mods.end(), [](const LeaseModification& m) {
    return m.modification_type == ModificationType::CpiIndexEscalation;
  });
}

bool absent_or_zero(const std::optional<Decimal>& amount) { return !amount || amount->is_zero(); }

// Returns nothing when the expense lease can be reported: a level schedule, no balloon or residual
// amounts, no deferred months and no modifications. An amount or deferral stored as zero counts
// the same as a missing one.
std::optional<ReportingExclusion> expense_exclusion(const LeaseRecord& lease) {
  const FinancialTerms& f = lease.input.financial;
  const bool level = std::holds_alternative<LevelSchedule>(f.payment_schedule);
  if (level && absent_or_zero(f.balloon_payment) && absent_or_zero(f.guaranteed_residual) &&
      absent_or_zero(f.unguaranteed_residual) && (!f.deferred_period_months || *f.deferred_period_months == 0) &&
      lease.input.modifications.empty()) {
    return std::nullopt;
  }
  ReportingExclusion out{lease.id, lease.input.contract.lease_number, ReportingExclusionCode::UnsupportedTreatment,
                         std::nullopt, std::nullopt};
  // Only a non-level schedule gets a reason text. The other causes leave the reason empty, and the
  // key is then left out of the JSON.
  if (!level) {
    out.reason = "Non-level expense schedules are excluded until combined reporting uses the contractual payment timeline.";
  }
  return out;
}

// Orders by lease id, then lease number, so the lists do not depend on the order of the register.
// The comparison is by character, which puts "lease-10" before "lease-2". The type needs both
// members.
template <class T>
void sort_by_lease(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
    if (a.lease_id != b.lease_id) return a.lease_id < b.lease_id;
    return a.lease_number < b.lease_number;
  });
}

// Amounts are matched by label, not by position. A label that the target list lacks adds nothing,
// so for the lease liabilities portfolio_totals also keeps a sum that ignores labels and compares
// the two.
Result<void> add_bucket_amounts(std::vector<MaturityBucket>& into, const std::vector<MaturityBucket>& from) {
  for (const MaturityBucket& bucket : from) {
    for (MaturityBucket& target : into) {
      if (target.label == bucket.label) {
        LEDVIK_TRY(target.lease_liability, add_exact(target.lease_liability, bucket.lease_liability));
        break;
      }
    }
  }
  return ok();
}

Result<Decimal> snapshot_bucket_sum(const std::vector<MaturityBucket>& buckets) {
  Decimal total;
  for (const MaturityBucket& bucket : buckets) { LEDVIK_TRY(total, add_exact(total, bucket.lease_liability)); }
  return total;
}

// Sums one member over a list of entries, exactly.
template <class T, class Member>
Result<Decimal> sum_over_entries(const std::vector<T>& entries, Member member) {
  Decimal total;
  for (const T& entry : entries) { LEDVIK_TRY(total, add_exact(total, member(entry))); }
  return total;
}

// Subtracts first and rounds afterwards, so a remainder below a cent such as 0.004 does not count
// as a difference.
Result<Decimal> difference_in_cents(const Decimal& a, const Decimal& b) {
  LEDVIK_TRY(Decimal d, subtract_exact(a, b));
  return cents(d);
}

// Fills totals, buckets and controls from the detail lists. The framework, both detail lists and
// the three counts must be final before the call, since the controls read them. An exact addition
// that fails ends the whole calculation with its error.
Result<void> portfolio_totals(PortfolioReportingSnapshot& s) {
  PortfolioLiabilityMovement& lm = s.liability_movement;
  const auto& details = s.lease_detail;
  using D = CapitalisedLeaseReportingDetail;
  LEDVIK_TRY(lm.opening, sum_over_entries(details, [](const D& d) { return d.liability.opening; }));
  LEDVIK_TRY(lm.additions, sum_over_entries(details, [](const D& d) { return d.liability.additions; }));
  LEDVIK_TRY(lm.interest, sum_over_entries(details, [](const D& d) { return d.liability.interest; }));
  LEDVIK_TRY(lm.remeasurements, sum_over_entries(details, [](const D& d) { return d.liability.remeasurements; }));
  LEDVIK_TRY(lm.payments, sum_over_entries(details, [](const D& d) { return d.liability.payments; }));
  LEDVIK_TRY(lm.principal, sum_over_entries(details, [](const D& d) { return d.liability.principal; }));
  LEDVIK_TRY(lm.derecognition, sum_over_entries(details, [](const D& d) { return d.liability.derecognition; }));
  LEDVIK_TRY(lm.closing, sum_over_entries(details, [](const D& d) { return d.liability.closing; }));
  // Rounding waits until the sums are complete. Three leases of 0.334 give 1.002 and then 1.00,
  // whereas rounding each one first would give 0.99.
  for (Decimal* field : {&lm.opening, &lm.additions, &lm.interest, &lm.remeasurements, &lm.payments, &lm.principal,
                         &lm.derecognition, &lm.closing}) {
    *field = cents(*field);
  }
  PortfolioNetLeaseAssetMovement& am = s.net_lease_asset_movement;
  LEDVIK_TRY(am.opening, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.opening; }));
  LEDVIK_TRY(am.additions, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.additions; }));
  LEDVIK_TRY(am.adjustments, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.adjustments; }));
  LEDVIK_TRY(am.depreciation, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.depreciation; }));
  LEDVIK_TRY(am.derecognition, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.derecognition; }));
  LEDVIK_TRY(am.closing, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.closing; }));
  for (Decimal* field : {&am.opening, &am.additions, &am.adjustments, &am.depreciation, &am.derecognition, &am.closing}) {
    *field = cents(*field);
  }
  // The total is the closing balance, already rounded by the loop above. The current and
  // non-current parts are summed on their own, which gives the split control below two independent
  // figures to compare.
  s.liability_split.total = lm.closing;
  LEDVIK_TRY(Decimal current, sum_over_entries(details, [](const D& d) { return d.liability.current; }));
  LEDVIK_TRY(Decimal non_current, sum_over_entries(details, [](const D& d) { return d.liability.non_current; }));
  s.liability_split.current = cents(current);
  s.liability_split.non_current = cents(non_current);

  // The framework decides which buckets exist. They have to be in place before the leases are
  // added, because add_bucket_amounts only fills labels it finds.
  s.maturity_analysis = empty_maturity_buckets(s.framework);
  Decimal every_detail_bucket;
  for (const D& d : details) {
    LEDVIK_TRY_VOID(add_bucket_amounts(s.maturity_analysis, d.maturity_analysis));
    LEDVIK_TRY(Decimal own, snapshot_bucket_sum(d.maturity_analysis));
    // This sum takes each bucket whatever its label and stays unrounded, as the counterpart to the
    // portfolio buckets in the maturity control.
    LEDVIK_TRY(every_detail_bucket, add_exact(every_detail_bucket, own));
  }
  for (MaturityBucket& bucket : s.maturity_analysis) bucket.lease_liability = cents(bucket.lease_liability);

  using E = ExpenseLeaseReportingDetail;
  LEDVIK_TRY(Decimal expense, sum_over_entries(s.expense_detail, [](const E& e) { return e.period_expense; }));
  s.expense_period_total = cents(expense);
  s.expense_commitment_maturity = empty_maturity_buckets(s.framework);
  for (const E& e : s.expense_detail) { LEDVIK_TRY_VOID(add_bucket_amounts(s.expense_commitment_maturity, e.commitment_maturity)); }
  for (MaturityBucket& bucket : s.expense_commitment_maturity) bucket.lease_liability = cents(bucket.lease_liability);

  PortfolioReportingControls& c = s.controls;
  // The counts are unsigned, so they are widened to signed 64 bits before subtracting. With 5
  // selected, 4 included and 2 excluded the result is -1 instead of a huge wrapped number.
  c.selected_equals_included_plus_excluded_difference =
      Decimal(static_cast<std::int64_t>(s.selected_count) - static_cast<std::int64_t>(s.included_count) -
              static_cast<std::int64_t>(s.excluded_count));
  LEDVIK_TRY(Decimal closing_sum, sum_over_entries(details, [](const D& d) { return d.liability.closing; }));
  LEDVIK_TRY(c.liability_detail_equals_total_difference, difference_in_cents(closing_sum, lm.closing));
  LEDVIK_TRY(Decimal asset_sum, sum_over_entries(details, [](const D& d) { return d.net_lease_asset.closing; }));
  LEDVIK_TRY(c.net_asset_detail_equals_total_difference, difference_in_cents(asset_sum, am.closing));
  LEDVIK_TRY(Decimal split, add_exact(s.liability_split.current, s.liability_split.non_current));
  LEDVIK_TRY(c.current_non_current_difference, difference_in_cents(split, s.liability_split.total));
  LEDVIK_TRY(Decimal portfolio_buckets, snapshot_bucket_sum(s.maturity_analysis));
  LEDVIK_TRY(c.maturity_detail_equals_total_difference, difference_in_cents(every_detail_bucket, portfolio_buckets));
  // One included lease with blocking controls of its own blocks the whole portfolio.
  c.any_included_lease_blocking =
      std::any_of(details.begin(), details.end(), [](const D& d) { return d.controls.blocking; }) ||
      std::any_of(s.expense_detail.begin(), s.expense_detail.end(), [](const E& e) { return e.controls_blocking; });
  // There is no tolerance beyond the rounding to cents: a split of 30.00 against a total of 30.01
  // gives -0.01 and blocks.
  c.blocking = !c.selected_equals_included_plus_excluded_difference.is_zero() ||
               !c.liability_detail_equals_total_difference.is_zero() ||
               !c.net_asset_detail_equals_total_difference.is_zero() || !c.current_non_current_difference.is_zero() ||
               !c.maturity_detail_equals_total_difference.is_zero() || c.any_included_lease_blocking;
  // Exclusions make the scope incomplete but do not block, so a snapshot can pass the gate with
  // this flag false.
  s.scope_complete = !c.blocking && s.excluded_count == 0;
  return ok();
}

// An empty list still writes its key and an empty array, so the set of top-level members stays the
// same.
template <class T>
void write_snapshot_list(SnapshotWriter& out, std::string_view key, const std::vector<T>& items) {
  out.key(key);
  out.begin_array();
  for (const T& item : items) records::write_record(out, item);
  out.end_array();
}

}  // namespace

// A problem with the request, or an error from a readiness check or projection, fails the whole
// snapshot. A lease that merely does not qualify is listed as excluded with its code, and the
// others go on.
Result<PortfolioReportingSnapshot> build_portfolio_reporting_snapshot(const std::vector<LeaseRecord>& leases,
                                                                      const CompanyProfile& company,
                                                                      std::string_view company_id,
                                                                      const Date& reporting_date,
                                                                      const LeaseReadinessCheck& readiness) {
  // A blank id is refused before the comparison, so it cannot match a company whose own id is
  // blank.
  if (text::trim_white_space(company_id).empty()) return fail("Reporting company_id is required.");
  if (company_id != company.id) return fail("Reporting request company_id does not match the selected company.");
  const std::uint32_t month = company.financial_year_end_month;
  // The range check comes before the month is used to work out month lengths and dates.
  if (month < 1 || month > 12) return fail("Selected company financial year-end month must be between 1 and 12.");
  if (reporting_date.month() != month) {
    return fail("Selected year-end date must fall in month " + std::to_string(month) + " (financial year-end month).");
  }
  const int year = reporting_date.year();
  const std::optional<Date> last_day = Date::from_ymd(year, month, days_in_month(year, month));
  if (!last_day) return fail("Cannot compute the last day of the given financial year-end month.");
  // The day has to fit the actual year: for a February year end, 2028 needs the 29th and 2027 the
  // 28th.
  if (reporting_date != *last_day) {
    return fail("Selected year-end date must be the last calendar day of the financial year-end month.");
  }
  // The prior year end uses the month length of its own year. A reporting date of 2029-02-28 gives
  // 2028-02-29, and the period then starts on 2028-03-01.
  const Date prior_year_end = Date::from_ymd(year - 1, month, days_in_month(year - 1, month)).value_or(reporting_date);
  const Date period_start = prior_year_end.add_days(1).value_or(prior_year_end);

  // These pointers refer into the caller's vector, which stays unchanged for the whole call.
  // Leases of another company, or with no company id, are left out entirely and do not show up as
  // exclusions.
  std::vector<const LeaseRecord*> selected;
  for (const LeaseRecord& lease : leases) {
    if (lease.company_id && *lease.company_id == company_id) selected.push_back(&lease);
  }
  // Guards the narrowing of the selected count to 32 bits further down.
  if (selected.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("Reporting scope contains more leases than can be represented.");
  }
  // Only selected leases are counted, so the same id under another company is no duplicate. The
  // keys are views of the ids in the register and copy nothing.
  std::map<std::string_view, std::size_t> id_uses;
  for (const LeaseRecord* lease : selected) ++id_uses[lease->id];

  PortfolioReportingSnapshot s;
  s.company_id = company.id;
  s.company_name = company.name;
  s.framework = company.accounting_framework;
  s.reporting_date = reporting_date.to_iso();
  s.period_start = period_start.to_iso();
  s.selected_count = static_cast<std::uint32_t>(selected.size());

  // Each lease gets at most one exclusion, from the first test it fails, so the order of the tests
  // decides which code is reported. The readiness check runs before the duplicate test, and an
  // error from it stops the build even for a duplicate.
  for (const LeaseRecord* lease : selected) {
    const std::string& number = lease->input.contract.lease_number;
    LEDVIK_TRY(ResultReadiness verdict, readiness(*lease, company));
    // All leases that share an id are excluded, not just the later ones: ids A, A, B leave only B.
    // That also makes the later lookup by id unambiguous.
    if (id_uses[lease->id] > 1) {
      s.excluded.push_back({lease->id, number, ReportingExclusionCode::DuplicateStableId, std::nullopt, std::nullopt});
      continue;
    }
    if (verdict.code != ReadinessCode::VerifiedCurrent || verdict.blocking) {
      s.excluded.push_back({lease->id, number, exclusion_for_readiness(verdict.code), verdict.code, verdict.explanation});
      continue;
    }
    // A migrated lease is excluded even when its verdict is current.
    if (lease->input.migration) {
      s.excluded.push_back(
          {lease->id, number, ReportingExclusionCode::MissingRequiredLineage, std::nullopt, std::nullopt});
      continue;
    }
    // A lease without a result counts as not expensed here. If it gets through the remaining
    // tests, the projection loop below refuses the whole snapshot.
    const bool expensed = lease->result && lease->result->classification.treatment == LeaseTreatment::Expense;
    if (!expensed && !lifecycle_supported(lease->input)) {
      s.excluded.push_back({lease->id, number, ReportingExclusionCode::UnsupportedLifecycle, std::nullopt, std::nullopt});
      continue;
    }
    // Expense leases skip the lifecycle test because expense_exclusion already rejects any
    // modification.
    if (expensed) {
      if (auto excluded = expense_exclusion(*lease)) {
        s.excluded.push_back(std::move(*excluded));
        continue;
      }
    }
    s.included.push_back({lease->id, number});
  }
  // Sorting before the projections makes them run in id order, so which error is met first does
  // not depend on the register's order.
  sort_by_lease(s.included);
  sort_by_lease(s.excluded);

  std::vector<ReportingIncludedLease> projected;
  for (const ReportingIncludedLease& entry : s.included) {
    const auto found = std::find_if(selected.begin(), selected.end(),
                                    [&](const LeaseRecord* lease) { return lease->id == entry.lease_id; });
    if (found == selected.end()) return fail("Included lease " + entry.lease_id + " is missing from the persisted portfolio.");
    const LeaseRecord& lease = **found;
    if (!lease.result) return fail("Cannot project reporting snapshot without a persisted result.");
    // Holds the reason when a projection's controls fail. That is kept apart from an error, which
    // leaves the function through LEDVIK_TRY.
    std::optional<std::string> failed;
    if (lease.result->classification.treatment == LeaseTreatment::Expense) {
      LEDVIK_TRY(auto outcome, project_expense_lease_for_reporting(lease, prior_year_end, reporting_date));
      if (auto* detail = std::get_if<ExpenseLeaseReportingDetail>(&outcome)) {
        s.expense_detail.push_back(std::move(*detail));
      } else {
        failed = std::get<ReportingControlFailure>(outcome).reason;
      }
    } else {
      LEDVIK_TRY(auto outcome,
                 project_capitalised_lease_for_reporting(lease, prior_year_end, period_start, reporting_date));
      if (auto* detail = std::get_if<CapitalisedLeaseReportingDetail>(&outcome)) {
        s.lease_detail.push_back(std::move(*detail));
      } else {
        failed = std::get<ReportingControlFailure>(outcome).reason;
      }
    }
    // A failed lease has added no detail and is not copied to projected, so the included list
    // matches the two detail lists.
    if (failed) {
      s.excluded.push_back(
          {entry.lease_id, entry.lease_number, ReportingExclusionCode::ProjectionControlFailure, std::nullopt, failed});
    } else {
      projected.push_back(entry);
    }
  }
  // The included list is replaced before the counts are taken, and the counts are set before
  // portfolio_totals, which checks them against the selected count.
  s.included = std::move(projected);
  sort_by_lease(s.included);
  sort_by_lease(s.excluded);
  sort_by_lease(s.lease_detail);
  sort_by_lease(s.expense_detail);
  s.included_count = static_cast<std::uint32_t>(s.included.size());
  s.excluded_count = static_cast<std::uint32_t>(s.excluded.size());
  LEDVIK_TRY_VOID(portfolio_totals(s));

  // The hash covers the text with an empty hash field, and the presentation text has to be set
  // before writing because it is hashed too. To check a snapshot, empty the field, write it again
  // and compare the digests.
  s.snapshot_hash.clear();
  s.net_rou_presentation = std::string(kNetRouPresentation);
  auto text = write_portfolio_reporting_snapshot_json(s);
  if (!text) return fail("Cannot serialise portfolio reporting snapshot: " + text.error());
  LEDVIK_TRY(std::string digest, core::source_sha256_hex(*text));
  s.snapshot_hash = "sha256:" + digest;
  return s;
}

// The builder hashes exactly this text, so adding, renaming or moving a member changes every
// snapshot hash.
Result<std::string> write_portfolio_reporting_snapshot_json(const PortfolioReportingSnapshot& s) {
  records::TextBuffer buffer;
  SnapshotWriter out(buffer);
  out.begin_object();
  out.key("companyId");
  out.text(s.company_id);
  out.key("companyName");
  out.text(s.company_name);
  out.key("framework");
  // The enum value serves as the index into the names, which must therefore keep the enum's order.
  out.text(company_codecs::framework.names[static_cast<std::size_t>(s.framework)]);
  out.key("reportingDate");
  out.text(s.reporting_date);
  out.key("periodStart");
  out.text(s.period_start);
  out.key("currency");
  out.text(s.currency);
  out.key("scopeComplete");
  out.boolean(s.scope_complete);
  out.key("selectedCount");
  out.unsigned_integer(s.selected_count);
  out.key("includedCount");
  out.unsigned_integer(s.included_count);
  out.key("excludedCount");
  out.unsigned_integer(s.excluded_count);
  write_snapshot_list(out, "included", s.included);
  write_snapshot_list(out, "excluded", s.excluded);
  write_snapshot_list(out, "leaseDetail", s.lease_detail);
  write_snapshot_list(out, "expenseDetail", s.expense_detail);
  write_liability_movement(out, s.liability_movement);
  // The key is written here because write_record writes only the value, as its use for array
  // elements shows.
  out.key("liabilitySplit");
  records::write_record(out, s.liability_split);
  write_net_lease_asset_movement(out, s.net_lease_asset_movement);
  write_snapshot_list(out, "maturityAnalysis", s.maturity_analysis);
  out.key("expensePeriodTotal");
  // The total goes out as a JSON string, so a reader does not have to pass it through a
  // floating-point number.
  out.text(s.expense_period_total.to_text());
  write_snapshot_list(out, "expenseCommitmentMaturity", s.expense_commitment_maturity);
  write_reporting_controls(out, s.controls);
  out.key("snapshotHash");
  out.text(s.snapshot_hash);
  out.key("netRouPresentation");
  out.text(s.net_rou_presentation);
  out.end_object();
  // The writer has to finish without an error before the buffer's text is taken.
  LEDVIK_TRY_VOID(out.finish());
  return std::move(buffer).take();
}

// Both values go through json_quote, so a message containing quotes still gives valid JSON.
std::string portfolio_reporting_refusal_json(std::string_view message) {
  return "{\"code\":" + platform::json_quote(kReportingBlockedCode) + ",\"message\":" + platform::json_quote(message) +
         "}";
}

// Passes the company's own id, so the builder's mismatch check cannot fail on this path. Both
// kinds of refusal carry the same code, and only the message tells a builder error from blocked
// controls.
Result<PortfolioReportingSnapshot, PortfolioReportingRefusal> require_unblocked_portfolio_snapshot(
    const std::vector<LeaseRecord>& leases, const CompanyProfile& company, const Date& reporting_date,
    const LeaseReadinessCheck& readiness) {
  auto built = build_portfolio_reporting_snapshot(leases, company, company.id, reporting_date, readiness);
  if (!built) return fail(PortfolioReportingRefusal{std::string(kReportingBlockedCode), built.error()});
  if (built->controls.blocking) {
    return fail(PortfolioReportingRefusal{std::string(kReportingBlockedCode), std::string(kReportingControlsBlocked)});
  }
  return std::move(*built);
}

// ---- File names -----------------------------------------------------------------

std::string file_name_part(std::string_view text) {
  std::string out;
  // Remembers that characters were dropped since the last kept one. The underscore is written only
  // when another kept character follows, so a run at the end leaves nothing, and the test for
  // empty output does the same at the start: " Acme (Pty) Ltd. " becomes "Acme_Pty_Ltd".
  bool gap = false;
  for (const char c : text) {
    // Plain ASCII ranges keep the result independent of the locale. The bytes of an accented UTF-8
    // letter are dropped, so "Café 2" becomes "Caf_2".
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += c;
  }
  return out;
}

// A name with no usable characters falls back to "Entity", so the file name never starts with a
// hyphen for lack of one. The date is inserted unfiltered: "Acme Ltd" and "2027-02-28" give
// "Acme_Ltd-Lease-Audit-Pack-2027-02-28.xlsx".
std::string lease_audit_pack_file_name(std::string_view company_name, std::string_view reporting_date) {
  std::string company = file_name_part(company_name);
  if (company.empty()) company = "Entity";
  return company + "-Lease-Audit-Pack-" + std::string(reporting_date) + ".xlsx";
}

// Company and lease number are cleaned separately and each has its own fallback. Different lease
// numbers can give the same name, since "L/001" and "L 001" both become "L_001".
std::string single_lease_workbook_file_name(std::string_view company_name, std::string_view lease_number,
                                            std::string_view reporting_date) {
  std::string company = file_name_part(company_name);
  if (company.empty()) company = "Entity";
  std::string lease = file_name_part(lease_number);
  if (lease.empty()) lease = "Lease";
  return company + "-" + lease + "-Lease-" + std::string(reporting_date) + ".xlsx";
}

}  // namespace ledvik::lease

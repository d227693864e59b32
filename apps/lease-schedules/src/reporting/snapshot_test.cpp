// The reporting projections and the portfolio reporting snapshot, on small
// registers written here: real sealed leases, and leases whose verdict the
// test gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_readiness.hpp"
#include "engine/seal/result_sealing.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "reporting/projections.hpp"
#include "reporting/snapshot.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The parsed value is dereferenced without a check, so the text handed in must be a valid decimal.
// That suits literals written in the tests; a test of bad input needs `Decimal::parse` directly.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }
Date day(std::string_view text) { return *parse_iso_date_field(text); }

// The id has to equal the `company_id` set by the lease helpers below, and year-end month 2 is why
// accepted reporting dates here are the last day of February. Changing either moves expected
// results across the file.
CompanyProfile acme(AccountingFramework framework = AccountingFramework::FullIfrs) {
  CompanyProfile c;
  c.id = "company-1";
  c.name = "Acme";
  c.accounting_framework = framework;
  c.financial_year_end_month = 2;
  return c;
}

// The third field is the blocking flag. Code and flag are judged together: the inclusion cases
// below hold a lease out when the code is still `VerifiedCurrent` but the verdict blocks.
ResultReadiness verified() { return {ReadinessCode::VerifiedCurrent, ReadinessSeverity::Info, false, "Verified.", ""}; }

// The verdict is captured by value, so the returned check stays valid after this call ends. It
// ignores the lease and the company, which lets a test reach the rules that come after the
// readiness check with leases that were never sealed or were altered after sealing.
LeaseReadinessCheck always(ResultReadiness verdict) {
  return [verdict](const LeaseRecord&, const CompanyProfile&) -> Result<ResultReadiness> { return verdict; };
}

std::string text_of(const PortfolioReportingSnapshot& s) { return *write_portfolio_reporting_snapshot_json(s); }

// The hash a reader finds: the text written again with the hash empty.
std::string rehash(PortfolioReportingSnapshot s) {
  // The hash cannot cover itself, so it was taken over the text with this field empty. The
  // snapshot came in by value, so clearing it here leaves the caller's copy as it was.
  s.snapshot_hash.clear();
  return "sha256:" + *core::source_sha256_hex(text_of(s));
}

LeaseInput input_json(const std::string& json) {
  // A read failure is recorded with EXPECT because ASSERT cannot be used in a function that
  // returns a value. The caller then gets a default `LeaseInput` and the reader's message is in
  // the test output.
  auto read = read_lease_input_json(json);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  return read ? *read : LeaseInput{};
}

// A monthly capitalised lease, sealed for the company.
LeaseRecord sealed(std::string id, std::string number, std::string start, std::string end,
                   std::string timing = "arrears", const CompanyProfile& company = acme()) {
  // The number goes through `json_quote` so that quotes or backslashes in it stay valid JSON. The
  // dates and the timing are pasted in as they are and must need no escaping.
  const LeaseInput input = input_json(
      R"({"framework":"fullIfrs","contract":{"leaseNumber":)" + platform::json_quote(number) +
      R"(,"provider":"Lessor","startDate":")" + start + R"(","contractEndDate":")" + end +
      R"(","assetValue":0},"financial":{"borrowingRatePercent":10.5,"paymentFrequency":")" + timing +
      R"(","paymentInterval":"monthly","paymentAmount":10000.00,"rateSource":"incrementalBorrowing"},"modifications":[]})");
  // Sealing uses the context of the given company. A lease that must pass the real readiness check
  // has to be sealed for the same profile that the snapshot is later built with. The id is read
  // here, before it is moved into the record below.
  auto result = seal_lease_result(id, input, lease_calculation_context(company));
  EXPECT_TRUE(result) << (result ? "" : result.error());
  LeaseRecord lease;
  lease.id = std::move(id);
  lease.company_id = company.id;
  if (!result) return lease;
  // Input, result and provenance are all taken from the one sealing answer, not from the input
  // parsed above, so the three agree with each other until a test changes one of them.
  lease.input = result->input;
  lease.result = result->result;
  lease.result_provenance = result->provenance;
  lease.updated_at = "2026-03-02T10:00:00Z";
  return lease;
}

// An expensed lease of level payments with one "Lease expense" journal a period.
LeaseRecord expensed(std::string id, std::string start, std::string end, std::string amount,
                     std::string interval = "monthly", AccountingFramework framework = AccountingFramework::FullIfrs) {
  LeaseRecord lease;
  // The id is copied, not moved, because it is used again below as the lease number.
  lease.id = id;
  lease.company_id = "company-1";
  // The amount is pasted as a bare JSON number here and parsed as a decimal for the journals
  // below, so the text must be valid in both forms, as "100" and "0.125" are.
  lease.input = input_json(
      R"({"framework":")" + std::string(framework == AccountingFramework::IfrsSme ? "ifrsSme" : "fullIfrs") +
      R"(","contract":{"leaseNumber":")" + id + R"(","provider":"Lessor","startDate":")" + start +
      R"(","contractEndDate":")" + end + R"(","assetValue":0},"financial":{"borrowingRatePercent":10,)"
      R"("paymentFrequency":"advance","paymentInterval":")" + interval + R"(","paymentAmount":)" + amount +
      R"(},"modifications":[]})");
  // This result is assembled by hand and has no provenance. Such leases are therefore either
  // projected directly or put in a snapshot together with a verdict from `always`.
  LeaseCalculationResult result;
  result.classification.treatment = LeaseTreatment::Expense;
  // The count comes from the input's dates and interval: 2026-03-01 to 2027-02-28 gives 12 periods
  // monthly, so journals P1 to P12. A test that wants fewer journals than periods shortens the
  // list afterwards.
  const std::int64_t periods = lease_period_count(lease.input);
  for (std::int64_t n = 1; n <= periods; ++n) {
    // The two lines carry the same amount on opposite sides, so each journal balances. The period
    // expense expected by the tests is the sum over these journals, while cash comes from the
    // payment dates.
    result.journals.push_back({"Lease expense", "P" + std::to_string(n),
                               {{"Lease expense", dec(amount), Decimal{}, "Rent"}, {"Bank", Decimal{}, dec(amount), "Rent"}}});
  }
  lease.result = result;
  return lease;
}

// ---- The empty company -------------------------------------------------------------

TEST(PortfolioSnapshot, TheEmptyCompanyHashesToItsFixedText) {
  auto built = build_portfolio_reporting_snapshot({}, acme(), "company-1", day("2027-02-28"));
  ASSERT_TRUE(built) << built.error();
  const PortfolioReportingSnapshot& s = *built;
  EXPECT_TRUE(s.scope_complete);
  EXPECT_FALSE(s.controls.blocking);
  // The period starts the day after the previous year end: year end 2027-02-28 follows 2026-02-28,
  // so it begins on 2026-03-01.
  EXPECT_EQ(s.period_start, "2026-03-01");
  // A fixed hash pins the written text byte for byte, including field order, labels and how a zero
  // is written. On a mismatch the text is printed, to be compared with the expected text below.
  EXPECT_EQ(s.snapshot_hash, "sha256:242ea9b4cb83ac81480ea75fce6855bed51b058b42b220d3c5e8d275eb7bd9cb") << text_of(s);
  const std::string text = text_of(s);
  // The same six full-IFRS buckets are expected twice, for the liability maturity and for the
  // expense commitments. Bucket amounts are JSON numbers (0.0), while the movement amounts are
  // strings ("0").
  const std::string zero_buckets =
      R"([{"label":"Within one year","leaseLiability":0.0},{"label":"Year 2","leaseLiability":0.0},)"
      R"({"label":"Year 3","leaseLiability":0.0},{"label":"Year 4","leaseLiability":0.0},)"
      R"({"label":"Year 5","leaseLiability":0.0},{"label":"Beyond five years","leaseLiability":0.0}])";
  EXPECT_EQ(text,
            R"({"companyId":"company-1","companyName":"Acme","framework":"fullIfrs","reportingDate":"2027-02-28",)"
            R"("periodStart":"2026-03-01","currency":"ZAR","scopeComplete":true,"selectedCount":0,"includedCount":0,)"
            R"("excludedCount":0,"included":[],"excluded":[],"leaseDetail":[],"expenseDetail":[],)"
            R"("liabilityMovement":{"opening":"0","additions":"0","interest":"0","remeasurements":"0","payments":"0",)"
            R"("principal":"0","derecognition":"0","closing":"0"},"liabilitySplit":{"total":0.0,"current":0.0,)"
            R"("nonCurrent":0.0},"netLeaseAssetMovement":{"opening":"0","additions":"0","adjustments":"0",)"
            R"("depreciation":"0","derecognition":"0","closing":"0"},"maturityAnalysis":)" +
                zero_buckets + R"(,"expensePeriodTotal":"0","expenseCommitmentMaturity":)" + zero_buckets +
                R"(,"controls":{"selectedEqualsIncludedPlusExcludedDifference":"0",)"
                R"("liabilityDetailEqualsTotalDifference":"0","netAssetDetailEqualsTotalDifference":"0",)"
                R"("currentNonCurrentDifference":"0","maturityDetailEqualsTotalDifference":"0",)"
                R"("anyIncludedLeaseBlocking":false,"blocking":false},"snapshotHash":")" +
                s.snapshot_hash + R"(","netRouPresentation":"Net right-of-use asset carrying amount movement"})");
  // An entity without leases has nothing that blocks, so the gate lets its snapshot through.
  EXPECT_TRUE(require_unblocked_portfolio_snapshot({}, acme(), day("2027-02-28")));
}

// Writing the returned snapshot again with the hash empty reproduces it; any
// changed figure, label or order does not.
TEST(PortfolioSnapshot, TheHashCoversEveryFigureLabelAndOrder) {
  // The register lists lease-b before lease-a, and both must reach the lease detail so that there
  // are two rows to swap below. No check is handed in, so the builder's default one has to accept
  // these sealed leases.
  const std::vector<LeaseRecord> leases = {sealed("lease-b", "B-1", "2026-03-01", "2031-02-28"),
                                           sealed("lease-a", "A-1", "2025-03-01", "2030-02-28")};
  auto built = build_portfolio_reporting_snapshot(leases, acme(), "company-1", day("2027-02-28"));
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->lease_detail.size(), 2u) << text_of(*built);
  EXPECT_EQ(rehash(*built), built->snapshot_hash);
  // A second build from the same input must give the same text, hash included. Anything that
  // varies between runs, such as a clock time or an unordered container, would show up here.
  auto again = build_portfolio_reporting_snapshot(leases, acme(), "company-1", day("2027-02-28"));
  EXPECT_EQ(text_of(*again), text_of(*built));

  // Each copy gets one change, so a missed change points to one kind of content: a figure, a
  // label, the row order or the scale of a number.
  std::vector<PortfolioReportingSnapshot> changed(4, *built);
  changed[0].liability_movement.interest = *changed[0].liability_movement.interest.checked_add(Decimal::from_cents(1));
  changed[1].maturity_analysis[1].label = "Year two";
  std::swap(changed[2].lease_detail[0], changed[2].lease_detail[1]);
  // The hash is taken over the text, not over values, so added trailing zeros count as a change
  // even though the amount is equal.
  changed[3].liability_movement.payments = *changed[3].liability_movement.payments.with_scale(4);  // same value, other scale
  for (const PortfolioReportingSnapshot& c : changed) EXPECT_NE(rehash(c), built->snapshot_hash) << text_of(c);
}

// ---- Year ends ------------------------------------------------------------------------

TEST(PortfolioSnapshot, YearEndChecks) {
  struct Case {
    const char* date;
    const char* refusal;  // nullptr: accepted
    const char* period_start;
  };
  // In the leap year 2028 the last day of February is the 29th, so the 28th is refused although it
  // was right for 2027. 2027-03-31 is the last day of its month but falls in month 3, so it gets
  // the other message.
  const Case cases[] = {
      {"2027-02-28", nullptr, "2026-03-01"},
      {"2028-02-29", nullptr, "2027-03-01"},
      {"2028-02-28", "Selected year-end date must be the last calendar day of the financial year-end month.", ""},
      {"2027-03-31", "Selected year-end date must fall in month 2 (financial year-end month).", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    auto built = build_portfolio_reporting_snapshot({}, acme(), "company-1", day(c.date));
    if (c.refusal == nullptr) {
      ASSERT_TRUE(built) << built.error();
      EXPECT_EQ(built->period_start, c.period_start);
    } else {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error(), c.refusal);
      // The gate reports the builder's message unchanged and adds a code that callers can test
      // for.
      auto gated = require_unblocked_portfolio_snapshot({}, acme(), day(c.date));
      ASSERT_FALSE(gated);
      EXPECT_EQ(gated.error().code, "portfolioReportingBlocked");
      EXPECT_EQ(gated.error().message, c.refusal);
    }
  }
  // An id made of a blank counts as missing, and it gets its own message instead of the mismatch
  // message that follows.
  EXPECT_EQ(build_portfolio_reporting_snapshot({}, acme(), " ", day("2027-02-28")).error(),
            "Reporting company_id is required.");
  EXPECT_EQ(build_portfolio_reporting_snapshot({}, acme(), "company-2", day("2027-02-28")).error(),
            "Reporting request company_id does not match the selected company.");
  CompanyProfile odd = acme();
  // With month 13 no date could match, yet the message is about the month's range. The profile is
  // therefore checked before the date is compared with it.
  odd.financial_year_end_month = 13;
  EXPECT_EQ(build_portfolio_reporting_snapshot({}, odd, "company-1", day("2027-02-28")).error(),
            "Selected company financial year-end month must be between 1 and 12.");
}

// ---- Inclusion ---------------------------------------------------------------------------

std::string exclusion_text(const PortfolioReportingSnapshot& s) {
  // Each exclusion becomes "lease:code:readiness:reason;" with enum codes as integers and "-" for
  // an absent part. One string comparison then checks the order, the number of entries and which
  // optional parts are empty.
  std::string out;
  for (const ReportingExclusion& x : s.excluded) {
    out += x.lease_id + ":" + std::to_string(static_cast<int>(x.code)) + ":" +
           (x.readiness_code ? std::to_string(static_cast<int>(*x.readiness_code)) : "-") + ":" +
           x.reason.value_or("-") + ";";
  }
  return out;
}

TEST(PortfolioSnapshot, InclusionRulesOneCaseEach) {
  const LeaseRecord plain = expensed("x", "2026-03-01", "2027-02-28", "100");
  // The framework and the modifications are set after sealing, so the saved result knows nothing
  // of them. That works because the cases give the verdict; the real readiness check compares the
  // record with its seal.
  auto with_mods = [&](std::string id, AccountingFramework framework, std::vector<ModificationType> types) {
    LeaseRecord lease = sealed(id, id, "2026-03-01", "2031-02-28");
    lease.input.framework = framework;
    for (ModificationType t : types) {
      LeaseModification m;
      m.modification_type = t;
      lease.input.modifications.push_back(m);
    }
    return lease;
  };
  using M = ModificationType;
  using X = ReportingExclusionCode;
  struct Case {
    std::string name;
    std::vector<LeaseRecord> leases;
    ResultReadiness verdict;
    std::vector<std::string> included;
    std::string excluded;  // exclusion_text
    // Leases of the selected company count here, whether included or not. A lease of another
    // company is left out of the count altogether.
    std::uint32_t selected;
  };
  // It keeps the id "x" on purpose. The first case holds two leases of company-1 and this one: two
  // are selected, both are listed as duplicates, and this one appears nowhere.
  LeaseRecord other_company = plain;
  other_company.company_id = "company-2";
  LeaseRecord take_on = sealed("t", "T", "2026-03-01", "2031-02-28");
  take_on.input.migration = LeaseMigration{"2026-03-01", dec("100"), dec("100")};
  LeaseRecord balloon = expensed("b", "2026-03-01", "2027-02-28", "100");
  balloon.input.financial.balloon_payment = dec("5");
  LeaseRecord escalating = expensed("e", "2026-03-01", "2027-02-28", "100");
  escalating.input.financial.payment_schedule = FixedAnnualEscalationSchedule{5};
  // The escalating lease is excluded with this reason, while the balloon lease has the same code
  // and no reason, shown as "-" in the expected text.
  const std::string non_level =
      "Non-level expense schedules are excluded until combined reporting uses the contractual payment timeline.";
  // Expected texts are built from the enum values instead of written numbers, so reordering the
  // enum does not break the cases.
  const auto id = [](X code) { return std::to_string(static_cast<int>(code)); };
  const auto readiness = [](ReadinessCode code) { return std::to_string(static_cast<int>(code)); };
  // For duplicates neither copy is included, since the shared id does not say which one is right.
  // For modifications under full IFRS, CPI changes may repeat and a rate change may go with an ad
  // hoc payment, but CPI with an ad hoc payment is held out. Under the SMEs framework a single CPI
  // change is enough to exclude.
  const std::vector<Case> cases = {
      {"shared id, another company's lease not counted", {plain, plain, other_company}, verified(), {},
       "x:" + id(X::DuplicateStableId) + ":-:-;x:" + id(X::DuplicateStableId) + ":-:-;", 2},
      {"blocking verifiedCurrent", {plain}, {ReadinessCode::VerifiedCurrent, ReadinessSeverity::Error, true, "Held.", ""},
       {}, "x:" + id(X::NotVerifiedCurrent) + ":" + readiness(ReadinessCode::VerifiedCurrent) + ":Held.;", 1},
      {"dangling provenance", {plain}, {ReadinessCode::DanglingProvenance, ReadinessSeverity::Error, true, "Gone.", ""},
       {}, "x:" + id(X::MissingRequiredLineage) + ":" + readiness(ReadinessCode::DanglingProvenance) + ":Gone.;", 1},
      {"source record mismatch", {plain}, {ReadinessCode::SourceRecordMismatch, ReadinessSeverity::Error, true, "Other.", ""},
       {}, "x:" + id(X::CompanyIdentityMismatch) + ":" + readiness(ReadinessCode::SourceRecordMismatch) + ":Other.;", 1},
      {"take-on lease", {take_on}, verified(), {}, "t:" + id(X::MissingRequiredLineage) + ":-:-;", 1},
      {"expensed with a balloon", {balloon}, verified(), {}, "b:" + id(X::UnsupportedTreatment) + ":-:-;", 1},
      {"expensed escalation", {escalating}, verified(), {}, "e:" + id(X::UnsupportedTreatment) + ":-:" + non_level + ";", 1},
      {"full IFRS, CPI only", {with_mods("c", AccountingFramework::FullIfrs, {M::CpiIndexEscalation, M::CpiIndexEscalation})},
       verified(), {"c"}, "", 1},
      {"full IFRS, CPI and ad hoc", {with_mods("c", AccountingFramework::FullIfrs, {M::CpiIndexEscalation, M::AdHocPayment})},
       verified(), {}, "c:" + id(X::UnsupportedLifecycle) + ":-:-;", 1},
      {"full IFRS, rate and ad hoc", {with_mods("c", AccountingFramework::FullIfrs, {M::FloatingRateChange, M::AdHocPayment})},
       verified(), {"c"}, "", 1},
      {"SMEs, one CPI", {with_mods("c", AccountingFramework::IfrsSme, {M::CpiIndexEscalation})}, verified(), {},
       "c:" + id(X::UnsupportedLifecycle) + ":-:-;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto built = build_portfolio_reporting_snapshot(c.leases, acme(), "company-1", day("2027-02-28"), always(c.verdict));
    ASSERT_TRUE(built) << built.error();
    std::vector<std::string> included;
    for (const auto& entry : built->included) included.push_back(entry.lease_id);
    EXPECT_EQ(included, c.included);
    EXPECT_EQ(exclusion_text(*built), c.excluded);
    EXPECT_EQ(built->selected_count, c.selected);
    // Selected less included less excluded must be zero: the duplicate case gives 2 - 0 - 2, the
    // CPI-only case 1 - 1 - 0. A lease dropped without being listed would leave a difference.
    EXPECT_TRUE(built->controls.selected_equals_included_plus_excluded_difference.is_zero());
    EXPECT_EQ(built->scope_complete, c.excluded.empty());
    EXPECT_EQ(rehash(*built), built->snapshot_hash);
  }
}

// A lease whose projection fails its own control is listed once, among the
// exclusions, and in no detail; the snapshot still passes the gate.
TEST(PortfolioSnapshot, AProjectionControlFailureIsListedOnce) {
  LeaseRecord broken = sealed("lease-1", "L-1", "2026-03-01", "2031-02-28");
  // Raising one row's interest by 5 and nothing else leaves the schedule out of balance, which the
  // projection's control must notice. The change comes after sealing, so the verdict is supplied;
  // otherwise the readiness check could hold the lease out before it was projected.
  broken.result->amortization.at(3).interest_expense = *broken.result->amortization.at(3).interest_expense.checked_add(dec("5"));
  const LeaseRecord fine = sealed("lease-2", "L-2", "2026-03-01", "2031-02-28");
  auto built = build_portfolio_reporting_snapshot({broken, fine}, acme(), "company-1", day("2027-02-28"),
                                                  always(verified()));
  ASSERT_TRUE(built) << built.error();
  // The readiness part is "-" because the lease had passed the readiness check; the projection
  // rejected it.
  EXPECT_EQ(exclusion_text(*built), "lease-1:" + std::to_string(static_cast<int>(ReportingExclusionCode::ProjectionControlFailure)) +
                                        ":-:Saved capitalised projection failed a blocking reporting control.;");
  ASSERT_EQ(built->included.size(), 1u);
  EXPECT_EQ(built->included[0].lease_id, "lease-2");
  ASSERT_EQ(built->lease_detail.size(), 1u);
  EXPECT_EQ(built->lease_detail[0].lease_id, "lease-2");
  EXPECT_EQ(built->selected_count, 2u);
  EXPECT_TRUE(built->controls.selected_equals_included_plus_excluded_difference.is_zero());
  EXPECT_FALSE(built->scope_complete);
  // In the JSON the code is written by name, and the entry has no readiness field at all when
  // there is none.
  EXPECT_NE(text_of(*built).find(R"({"leaseId":"lease-1","leaseNumber":"L-1","code":"projectionControlFailure",)"
                                 R"("reason":"Saved capitalised projection failed a blocking reporting control."})"),
            std::string::npos);
  // An exclusion makes the scope incomplete but does not block. The gate looks at the controls,
  // and those hold for the lease that is left.
  EXPECT_TRUE(require_unblocked_portfolio_snapshot({broken, fine}, acme(), day("2027-02-28"), always(verified())));
}

// The sealed verdict itself: a result changed after sealing is not current.
TEST(PortfolioSnapshot, TheSavedResultsOwnVerdictDecides) {
  LeaseRecord changed = sealed("lease-1", "L-1", "2026-03-01", "2031-02-28");
  // The provenance is left as sealed, so the record now disagrees with its own seal. No verdict is
  // supplied this time; the lambda below runs the real check with the context of the company the
  // builder passes.
  changed.result->amortization.at(0).interest_expense = dec("1.00");
  auto built = build_portfolio_reporting_snapshot({changed}, acme(), "company-1", day("2027-02-28"),
                                                  [](const LeaseRecord& l, const CompanyProfile& c) -> Result<ResultReadiness> {
                                                    return lease_result_readiness(l, lease_calculation_context(c));
                                                  });
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->excluded.size(), 1u);
  EXPECT_EQ(built->excluded[0].code, ReportingExclusionCode::NotVerifiedCurrent);
  ASSERT_TRUE(built->excluded[0].readiness_code.has_value());
  // The test does not fix which code is reported, so the readiness rules can become more precise
  // without changing it. It must not be `VerifiedCurrent`.
  EXPECT_NE(*built->excluded[0].readiness_code, ReadinessCode::VerifiedCurrent);
}

// ---- Projections -----------------------------------------------------------------------------

TEST(ReportingProjections, HalfCentsRoundToEven) {
  // 0.125 lies halfway between 0.12 and 0.13 and goes to the even 0.12, where rounding half up
  // would give 0.13. 0.135 goes up to the even 0.14, which rules out plain truncation.
  for (const auto& [amount, cash] : {std::pair{"0.125", "0.12"}, std::pair{"0.135", "0.14"}}) {
    const LeaseRecord lease = expensed("x", "2026-03-01", "2026-03-31", amount);
    // The dates are the previous year end and the reporting date. The lease has one monthly
    // period, so cash and expense are each a single rounded amount, with no sum to hide the
    // rounding.
    auto projected = project_expense_lease_for_reporting(lease, day("2026-02-28"), day("2027-02-28"));
    ASSERT_TRUE(projected) << projected.error();
    const auto& detail = std::get<ExpenseLeaseReportingDetail>(*projected);
    EXPECT_EQ(detail.cash_payments.to_text(), cash);
    EXPECT_EQ(detail.period_expense.to_text(), cash);
  }
}

std::vector<std::string> bucket_texts(const std::vector<MaturityBucket>& buckets) {
  std::vector<std::string> out;
  for (const MaturityBucket& b : buckets) out.push_back(b.label + "=" + b.lease_liability.to_text());
  return out;
}

// Annual payments: one on 2028-02-29, a year after the 2027-02-28 year end,
// and one a day later.
TEST(ReportingProjections, TheYearAfterAMonthEndYearEnd) {
  struct Case {
    std::string start, end;
    AccountingFramework framework;
    std::vector<std::string> buckets;
  };
  // The first year ends on 2028-02-29, a month end like the year end itself, not on 2028-02-28. In
  // the last case payments fall on 1 March of 2025 to 2036: the one in 2026 is this year's cash,
  // those of 2027 to 2031 fill the five yearly buckets, and 2032 to 2036 make 5000 beyond.
  const std::vector<Case> cases = {
      {"2024-02-29", "2028-02-28", AccountingFramework::FullIfrs,
       {"Within one year=1000", "Year 2=0", "Year 3=0", "Year 4=0", "Year 5=0", "Beyond five years=0"}},
      {"2024-03-01", "2028-02-29", AccountingFramework::FullIfrs,
       {"Within one year=1000", "Year 2=1000", "Year 3=0", "Year 4=0", "Year 5=0", "Beyond five years=0"}},
      {"2024-03-01", "2028-02-29", AccountingFramework::IfrsSme,
       {"Within one year=1000", "One to five years=1000", "Beyond five years=0"}},
      {"2024-03-01", "2036-02-29", AccountingFramework::FullIfrs,
       {"Within one year=1000", "Year 2=1000", "Year 3=1000", "Year 4=1000", "Year 5=1000", "Beyond five years=5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " " + c.end);
    const LeaseRecord lease = expensed("x", c.start, c.end, "1000", "annually", c.framework);
    auto projected = project_expense_lease_for_reporting(lease, day("2026-02-28"), day("2027-02-28"));
    ASSERT_TRUE(projected) << projected.error();
    const auto& detail = std::get<ExpenseLeaseReportingDetail>(*projected);
    EXPECT_EQ(bucket_texts(detail.commitment_maturity), c.buckets);
    EXPECT_EQ(detail.cash_payments.to_text(), "1000");
    // The buckets must add up to the commitment total, so a payment that fell between two of them
    // would show here as a difference.
    EXPECT_TRUE(detail.commitment_total_difference.is_zero());
  }
}

TEST(ReportingProjections, ExpenseEdgeCases) {
  // Fewer journals than periods: only the periods with a journal count.
  // Payments fall on the day after each period end.
  LeaseRecord short_journals = expensed("x", "2026-03-01", "2027-02-28", "100");
  // Expense follows the journals, 4 x 100 = 400, while cash follows the schedule. The 12 payments
  // run from 2026-04-01 to 2027-03-01: 11 fall by the year end, giving 1100, and the last one is
  // the 100 due within one year.
  short_journals.result->journals.resize(4);
  auto projected = project_expense_lease_for_reporting(short_journals, day("2026-02-28"), day("2027-02-28"));
  ASSERT_TRUE(projected) << projected.error();
  const auto& counted = std::get<ExpenseLeaseReportingDetail>(*projected);
  EXPECT_EQ(counted.period_expense.to_text(), "400");
  EXPECT_EQ(counted.cash_payments.to_text(), "1100");
  EXPECT_EQ(bucket_texts(counted.commitment_maturity).front(), "Within one year=100");
  // Every payment on or before the year end: no commitments.
  const LeaseRecord paid = expensed("x", "2026-02-01", "2027-01-31", "100");
  projected = project_expense_lease_for_reporting(paid, day("2026-02-28"), day("2027-02-28"));
  ASSERT_TRUE(projected) << projected.error();
  const auto& settled = std::get<ExpenseLeaseReportingDetail>(*projected);
  EXPECT_EQ(settled.cash_payments.to_text(), "1200");
  for (const MaturityBucket& b : settled.commitment_maturity) EXPECT_TRUE(b.lease_liability.is_zero()) << b.label;
  EXPECT_TRUE(settled.commitment_total_difference.is_zero());
  LeaseRecord backwards = expensed("x", "2026-03-01", "2027-02-28", "100");
  // The end date is changed after the lease is built, because the helper counts its periods from
  // valid dates.
  backwards.input.contract.contract_end_date = "2026-01-01";
  EXPECT_EQ(project_expense_lease_for_reporting(backwards, day("2026-02-28"), day("2027-02-28")).error(),
            "Contract end date must be on or after the start date.");
}

TEST(ReportingProjections, CapitalisedEdgeCases) {
  // Commences inside the period: no opening, additions at the initial liability.
  const LeaseRecord inside = sealed("lease-1", "L-1", "2026-06-01", "2031-05-31");
  // The three dates are the previous year end, the start of the period and the reporting date. The
  // first two are adjacent days: opening balances belong to the first, additions to the period
  // that begins with the second.
  auto projected = project_capitalised_lease_for_reporting(inside, day("2026-02-28"), day("2026-03-01"), day("2027-02-28"));
  ASSERT_TRUE(projected) << projected.error();
  const auto& detail = std::get<CapitalisedLeaseReportingDetail>(*projected);
  EXPECT_TRUE(detail.liability.opening.is_zero());
  EXPECT_EQ(detail.liability.additions, inside.result->initial_lease_liability);
  EXPECT_EQ(detail.net_lease_asset.additions, inside.result->initial_rou_asset);
  EXPECT_FALSE(detail.liability.current.is_zero());
  // The non-current part is checked against the closing balance, so the split must lose no cent to
  // rounding.
  EXPECT_EQ(*detail.liability.current.checked_add(detail.liability.non_current), detail.liability.closing);

  // Commences after the year end: nothing but its payments in the buckets.
  const LeaseRecord later = sealed("lease-2", "L-2", "2027-06-01", "2029-05-31", "advance");
  projected = project_capitalised_lease_for_reporting(later, day("2026-02-28"), day("2026-03-01"), day("2027-02-28"));
  ASSERT_TRUE(projected) << projected.error();
  const auto& after = std::get<CapitalisedLeaseReportingDetail>(*projected);
  for (const Decimal& v : {after.liability.opening, after.liability.additions, after.liability.closing,
                           after.liability.current, after.liability.non_current}) {
    EXPECT_TRUE(v.is_zero()) << v.to_text();
  }
  Decimal buckets, payments;
  for (const MaturityBucket& b : after.maturity_analysis) buckets = *buckets.checked_add(b.lease_liability);
  for (const AmortizationRow& r : later.result->amortization) payments = *payments.checked_add(r.payment);
  // The buckets hold the payments themselves, not their present value: their sum equals the
  // schedule's payments to the cent, although the liability at the year end is still zero.
  EXPECT_EQ(buckets, payments.round_dp(2, RoundingMode::HalfEven));

  // A remeasurement under a cent changes nothing; a cent changes both sides
  // (the row's other figures moved so that the schedule still balances).
  const LeaseRecord running = sealed("lease-3", "L-3", "2025-03-01", "2030-02-28");
  const Date pye = day("2026-02-28"), start = day("2026-03-01"), rd = day("2027-02-28");
  auto base = project_capitalised_lease_for_reporting(running, pye, start, rd);
  ASSERT_TRUE(base) << base.error();
  const auto& plain = std::get<CapitalisedLeaseReportingDetail>(*base);
  LeaseRecord tiny = running;
  // Index 14 is period 15. The lease starts in March 2025, so that is May 2026, inside the
  // reporting period. A row before March 2026 would not test the movement of this year.
  tiny.result->amortization.at(14).remeasurement_adjustment = dec("0.004");
  auto with_tiny = project_capitalised_lease_for_reporting(tiny, pye, start, rd);
  ASSERT_TRUE(with_tiny) << with_tiny.error();
  const auto& ignored = std::get<CapitalisedLeaseReportingDetail>(*with_tiny);
  EXPECT_EQ(ignored.liability.remeasurements, plain.liability.remeasurements);
  EXPECT_EQ(ignored.net_lease_asset.adjustments, plain.net_lease_asset.adjustments);
  LeaseRecord cent = running;
  AmortizationRow& row = cent.result->amortization.at(14);
  row.remeasurement_adjustment = dec("0.01");
  // The cent of remeasurement raises both the liability and the asset. One cent less interest
  // offsets it in the liability, with capital repayment up by the same cent because the payment is
  // unchanged, and one cent more depreciation offsets it in the asset. Without these moves the row
  // would fail the projection's control.
  row.interest_expense = *row.interest_expense.checked_sub(dec("0.01"));
  row.capital_repayment = *row.capital_repayment.checked_add(dec("0.01"));
  row.rou_depreciation = *row.rou_depreciation.checked_add(dec("0.01"));
  auto with_cent = project_capitalised_lease_for_reporting(cent, pye, start, rd);
  ASSERT_TRUE(with_cent) << with_cent.error();
  // `get_if` yields null if the projection answered with another alternative, so the assertion
  // below reports it; `std::get` would throw.
  const auto* counted = std::get_if<CapitalisedLeaseReportingDetail>(&*with_cent);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->liability.remeasurements, *plain.liability.remeasurements.checked_add(dec("0.01")));
  EXPECT_EQ(counted->net_lease_asset.adjustments, *plain.net_lease_asset.adjustments.checked_add(dec("0.01")));

  LeaseRecord expense = expensed("x", "2026-03-01", "2027-02-28", "100");
  EXPECT_EQ(project_capitalised_lease_for_reporting(expense, day("2026-02-28"), day("2026-03-01"), day("2027-02-28")).error(),
            "Capitalised reporting projection requires a capitalised lease.");
}

// ---- File names --------------------------------------------------------------------------------

TEST(PortfolioSnapshot, FileNames) {
  // A run of other characters becomes one underscore and none is left at the end, so " (" and ") "
  // each give "_" and the final "." disappears. A name made of nothing else comes out empty.
  EXPECT_EQ(file_name_part("Acme (Pty) Ltd."), "Acme_Pty_Ltd");
  EXPECT_EQ(file_name_part("****"), "");
  EXPECT_EQ(lease_audit_pack_file_name("Acme (Pty) Ltd.", "2027-02-28"), "Acme_Pty_Ltd-Lease-Audit-Pack-2027-02-28.xlsx");
  EXPECT_EQ(lease_audit_pack_file_name("****", "2027-02-28"), "Entity-Lease-Audit-Pack-2027-02-28.xlsx");
  EXPECT_EQ(single_lease_workbook_file_name("Acme", "LSE 001/A", "2027-02-28"), "Acme-LSE_001_A-Lease-2027-02-28.xlsx");
  // Empty parts are replaced: the company by "Entity" and the lease number by "Lease", which is
  // why "Lease" appears twice in this name.
  EXPECT_EQ(single_lease_workbook_file_name("", "", "2027-02-28"), "Entity-Lease-Lease-2027-02-28.xlsx");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

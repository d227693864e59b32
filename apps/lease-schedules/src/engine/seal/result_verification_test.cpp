/*
 * Breaks a sound saved lease result one way at a time and checks the verdict of
 * verify_authoritative_lease_result. Each table row pairs a base builder with an edit and the
 * exact detail expected, or a null pointer where the edited result must still pass. The helper run
 * builds the base afresh, applies the edit and compares the whole text, so rewording a detail
 * means changing it here too. Since the first failure ends the checks, a base has to be sound in
 * all that its row does not touch, and an edit that breaks two rules also fixes which is reported
 * first. The SME and expensed bases start from the IFRS 16 one, so a change there reaches all the
 * tables.
 */
#include "engine/seal/result_verification.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Takes text rather than a double so that amounts such as 0.01 are exact. The parse result is
// dereferenced without a test, so the argument must be a well-formed decimal.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The arguments run through the liability columns first, then the asset's depreciation and
// carrying amount. Nothing is worked out here: the caller must supply figures that agree, as in
// 60.00 paid less 0.50 interest giving 59.50 capital, and 100.00 less 59.50 closing at 40.50.
// Scope, contingent-rent and adjustment fields keep their defaults.
AmortizationRow schedule_row(std::uint32_t period, const char* opening, const char* payment, const char* interest,
                             const char* capital, const char* closing, const char* depreciation,
                             const char* carrying) {
  // The label is made from the period once, so a later edit of the period leaves the label as it
  // was and cannot cause a label failure.
  AmortizationRow row;
  row.period = period;
  row.period_label = "Period " + std::to_string(period);
  row.opening_balance = dec(opening);
  row.payment = dec(payment);
  row.interest_expense = dec(interest);
  row.capital_repayment = dec(capital);
  row.closing_balance = dec(closing);
  row.rou_depreciation = dec(depreciation);
  row.rou_carrying_amount = dec(carrying);
  return row;
}

// A sound two-period IFRS 16 lease in advance, its rate evidence, its input.
struct Saved {
  LeaseCalculationResult result;
  // The builders and edits set fields of lease.input alone; the rest of the record stays as
  // constructed.
  LeaseRecord lease;
  LeaseResultProvenance provenance;
};

// The framework of the input is not set, so this base relies on the default being the one that
// goes with the label "IFRS 16". Returned by value, so each caller can damage its own copy.
Saved sound() {
  Saved s;
  LeaseCalculationResult& r = s.result;
  r.classification = {LeaseTreatment::Capitalize, "IFRS 16", {"Capitalised."}, 24};
  r.initial_lease_liability = dec("100.00");
  r.initial_rou_asset = dec("100.00");
  // The second row has no payment and is the asset tail of a lease paid in advance: its carrying
  // amount must be the preceding 50.00 less its own depreciation of 50.00, which is 0. An edit
  // that replaces the first row has to keep its carrying amount at 50.00, or the tail check fails
  // as well.
  r.amortization = {schedule_row(1, "100.00", "60.00", "0.50", "59.50", "40.50", "50.00", "50.00"),
                    schedule_row(2, "40.50", "0", "0", "0", "0", "50.00", "0")};
  // Credits of 99.99 and 0.01 meet the debit of 100.00. The odd cent needs its own line because
  // balancing has no tolerance. Edits reach these lines by index, so their order matters.
  r.journals = {{"Lease payment", "Period 1",
                 {{"Lease liability", dec("100.00"), dec("0"), "Instalment"},
                  {"Bank", dec("0"), dec("99.99"), "Paid"},
                  {"Rounding", dec("0"), dec("0.01"), "Cent"}}}};
  // The disclosure below repeats these buckets as 10.00 and 20.0, so the base passes only if
  // amounts are compared by value and not by their written scale.
  r.maturity_analysis = {{"0-1 year", dec("10")}, {"1-5 years", dec("20")}};
  // The asset movement runs 100 + 0 - 50 = 50, and the liability split is 100 = 40 + 60. The
  // bucket labels must equal those of the root analysis exactly.
  r.disclosure_detail = LeaseDisclosureDetail{"2027-02-28",
                                              {dec("100"), dec("0"), dec("50"), dec("50")},
                                              {dec("100"), dec("40"), dec("60")},
                                              {{"0-1 year", dec("10.00")}, {"1-5 years", dec("20.0")}}};
  LeaseInput& input = s.lease.input;
  // Payment in advance is what brings the tail check into play; with arrears the second row would
  // go unexamined.
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  s.provenance.application_version = "1.1.1";
  s.provenance.calculated_at_utc = "2026-07-26T10:00:00Z";
  // Must name the same source as the rate_source set on the input. No solver revision is given,
  // because a rate that was not calculated may not name one.
  s.provenance.applied_rate_source = "incrementalBorrowing";
  // Held as text, so a rate can be missing, unreadable or negative, and each of these has its own
  // detail.
  s.provenance.applied_periodic_rate = "0.00875";
  return s;
}

// Strips from the sound base what an expensed lease may not have: opening balances, schedule,
// maturity analysis, disclosure and applied rate. The journals stay, since they are still
// required. The input keeps its incremental borrowing source, so for an expensed result the
// evidence follows the treatment and not the input.
Saved expensed() {
  Saved s = sound();
  LeaseCalculationResult& r = s.result;
  r.classification.treatment = LeaseTreatment::Expense;
  r.initial_lease_liability = dec("0");
  // Written with a scale to show that zero is judged by value.
  r.initial_rou_asset = dec("0.00");
  r.amortization.clear();
  r.maturity_analysis.clear();
  r.disclosure_detail.reset();
  s.provenance.applied_rate_source = "notApplicableExpensed";
  s.provenance.applied_periodic_rate.reset();
  return s;
}

struct Case {
  const char* name;
  // A pointer to the builder and not a finished Saved, so that run can make a new one and no edit
  // leaks into another row.
  Saved (*base)();
  std::function<void(Saved&)> edit;
  const char* detail;  // nullptr: passes
};

void run(const Case& c) {
  // Adds the row's name to failure messages; without it, failures in a table would all point to
  // the same lines of this helper.
  SCOPED_TRACE(c.name);
  Saved s = c.base();
  c.edit(s);
  auto verified = verify_authoritative_lease_result(s.result, s.lease, s.provenance);
  if (c.detail == nullptr) {
    EXPECT_TRUE(verified) << verified.error();
  } else {
    // A fatal assertion leaves this helper at once, so error() is not read from a success. It
    // returns from run alone, and the caller's loop goes on with the next row.
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), c.detail);
  }
}

// For rows that test a base just as its builder made it.
const auto kAsIs = [](Saved&) {};

// The label row changes the framework of the input and leaves the classification saying "IFRS 16",
// so it is the disagreement that fails. The balance rows use -0.01 to show that the smallest
// negative cent is enough.
TEST(ResultVerification, ProvenanceAndClassification) {
  // Timestamps fail in two ways. Text of the wrong shape, or naming an impossible time such as 30
  // February or hour 24, is not RFC3339. A well-formed time with another offset is not UTC, even
  // where 12:00+02:00 is the same instant as 10:00Z. Surrounding spaces, second 60 and the offset
  // -00:00 are accepted, while a space or a lower-case t between date and time is not.
  const Case cases[] = {
      {"sound", sound, kAsIs, nullptr},
      {"version blank", sound, [](Saved& s) { s.provenance.application_version = " \t"; },
       "application version is blank"},
      {"fraction and +00:00", sound,
       [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T10:00:00.000+00:00"; }, nullptr},
      {"lower-case z, -00:00, leap second", sound,
       [](Saved& s) { s.provenance.calculated_at_utc = " 2026-07-26T23:59:60-00:00 "; }, nullptr},
      {"space for T", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26 10:00:00Z"; },
       "calculation timestamp is not RFC3339"},
      {"lower-case t", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26t10:00:00Z"; },
       "calculation timestamp is not RFC3339"},
      {"no seconds", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T10:00Z"; },
       "calculation timestamp is not RFC3339"},
      {"no offset", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T10:00:00"; },
       "calculation timestamp is not RFC3339"},
      {"hour 24", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T24:00:00Z"; },
       "calculation timestamp is not RFC3339"},
      {"no such day", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-02-30T10:00:00Z"; },
       "calculation timestamp is not RFC3339"},
      {"empty fraction", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T10:00:00.Z"; },
       "calculation timestamp is not RFC3339"},
      {"text after the offset", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T10:00:00Zx"; },
       "calculation timestamp is not RFC3339"},
      {"+02:00", sound, [](Saved& s) { s.provenance.calculated_at_utc = "2026-07-26T12:00:00+02:00"; },
       "calculation timestamp is not UTC"},
      {"label of the other framework", sound,
       [](Saved& s) { s.lease.input.framework = AccountingFramework::IfrsSme; },
       "classification framework label does not match the stored framework"},
      {"term zero", sound, [](Saved& s) { s.result.classification.lease_term_months = 0; },
       "classification lease term is zero"},
      {"negative liability", sound, [](Saved& s) { s.result.initial_lease_liability = dec("-0.01"); },
       "initial lease liability is negative"},
      {"negative asset", sound, [](Saved& s) { s.result.initial_rou_asset = dec("-0.01"); },
       "initial ROU asset is negative"},
  };
  // Rows do not depend on each other, so they can be added or moved freely.
  for (const Case& c : cases) run(c);
}

// Blank means empty or white space only, for titles and accounts alike. A negative side is
// reported as such and not as an imbalance, though the edit upsets the totals too. The
// second-journal row leaves the first one balanced, so it fails only if the check goes on past the
// first entry.
TEST(ResultVerification, Journals) {
  const Case cases[] = {
      {"none", sound, [](Saved& s) { s.result.journals.clear(); }, "result has no journal entries"},
      {"title blank", sound, [](Saved& s) { s.result.journals[0].title = "  "; }, "journal title is blank"},
      {"no lines", sound, [](Saved& s) { s.result.journals[0].lines.clear(); }, "journal entry has no lines"},
      {"account blank", sound, [](Saved& s) { s.result.journals[0].lines[1].account = ""; },
       "journal line account is blank"},
      {"negative debit", sound, [](Saved& s) { s.result.journals[0].lines[1].debit = dec("-1"); },
       "journal debit is negative"},
      {"negative credit", sound, [](Saved& s) { s.result.journals[0].lines[0].credit = dec("-1"); },
       "journal credit is negative"},
      {"100 against 100.001", sound,
       [](Saved& s) {
         // A gap of 0.001 is below a cent and still fails, so the sums may not be rounded before
         // they are compared.
         s.result.journals[0].lines = {{"Dr", dec("100"), dec("0"), ""}, {"Cr", dec("0"), dec("100.001"), ""}};
       },
       "journal entry is not exactly balanced"},
      {"a second journal unbalanced", sound,
       [](Saved& s) { s.result.journals.push_back({"Second", std::nullopt, {{"Dr", dec("1"), dec("0"), ""}}}); },
       "journal entry is not exactly balanced"},
      {"sums past the decimal", sound,
       [](Saved& s) {
         // Two debits of the largest decimal cannot be added. The overflow has to come back as an
         // unbalanced journal, not as a crash or a wrapped total.
         s.result.journals[0].lines = {{"Dr", Decimal::max(), dec("0"), ""}, {"Dr", Decimal::max(), dec("0"), ""}};
       },
       "journal entry is not exactly balanced"},
  };
  for (const Case& c : cases) run(c);
}

// Periods must rise strictly and start above zero: 1, 2, 2 fails on the repeat, and 0, 2 fails
// although it rises. Gaps are not tried here. The sign rows use -1 in one column at a time, so
// each detail is tied to its own field.
TEST(ResultVerification, CapitalisedSchedule) {
  const Case cases[] = {
      {"no rows", sound, [](Saved& s) { s.result.amortization.clear(); },
       "capitalized result has no amortization schedule"},
      {"periods 1, 2, 2", sound, [](Saved& s) { s.result.amortization.push_back(s.result.amortization[1]); },
       "amortization periods are not strictly increasing positive values"},
      {"starting at 0", sound, [](Saved& s) { s.result.amortization[0].period = 0; },
       "amortization periods are not strictly increasing positive values"},
      {"label blank", sound, [](Saved& s) { s.result.amortization[1].period_label = "\n"; },
       "amortization period label is blank"},
      {"opening", sound, [](Saved& s) { s.result.amortization[0].opening_balance = dec("-1"); },
       "amortization opening balance is negative"},
      {"payment", sound, [](Saved& s) { s.result.amortization[0].payment = dec("-1"); },
       "amortization payment is negative"},
      {"interest", sound, [](Saved& s) { s.result.amortization[0].interest_expense = dec("-1"); },
       "amortization interest is negative"},
      {"closing", sound, [](Saved& s) { s.result.amortization[0].closing_balance = dec("-1"); },
       "amortization closing balance is negative"},
      {"depreciation", sound, [](Saved& s) { s.result.amortization[0].rou_depreciation = dec("-1"); },
       "amortization ROU depreciation is negative"},
      {"carrying", sound, [](Saved& s) { s.result.amortization[0].rou_carrying_amount = dec("-1"); },
       "amortization ROU carrying amount is negative"},
      {"capital -5 with interest 15 of payment 10", sound,
       [](Saved& s) {
         // Negative capital is allowed where the payment does not cover the interest: 10 - 15 =
         // -5, and the balance grows from 1000 to 1005. The asset columns stay at 50.00 to keep
         // the tail in the next row right.
         s.result.amortization[0] = schedule_row(1, "1000", "10", "15", "-5", "1005", "50.00", "50.00");
       },
       nullptr},
      {"capital -4", sound,
       [](Saved& s) {
         // Here the closing balance agrees with the capital, 1000 + 4 = 1004, but 10 - 15 is -5
         // and not -4, so the exception does not apply. The next row has the right -5 but opens at
         // zero, where there is no debt to grow, and is refused too.
         s.result.amortization[0] = schedule_row(1, "1000", "10", "15", "-4", "1004", "50.00", "50.00");
       },
       "amortization capital repayment is negative"},
      {"capital -5 on a zero opening", sound,
       [](Saved& s) { s.result.amortization[0] = schedule_row(1, "0", "10", "15", "-5", "5", "50.00", "50.00"); },
       "amortization capital repayment is negative"},
      {"scope derecognition", sound,
       [](Saved& s) { s.result.amortization[0].scope_derecognition_liability = dec("-1"); },
       "scope derecognition liability is negative"},
      {"scope derecognition ROU", sound, [](Saved& s) { s.result.amortization[0].scope_derecognition_rou = dec("-1"); },
       "scope derecognition ROU is negative"},
      {"scope recognition", sound,
       [](Saved& s) { s.result.amortization[0].scope_recognition_liability = dec("-1"); },
       "scope recognition liability is negative"},
      {"scope recognition ROU", sound, [](Saved& s) { s.result.amortization[0].scope_recognition_rou = dec("-1"); },
       "scope recognition ROU is negative"},
      {"unchecked amounts", sound,
       [](Saved& s) {
         // These four may be negative without failing the result, unlike the scope amounts above.
         s.result.amortization[0].contingent_rent = dec("-1");
         s.result.amortization[0].remeasurement_adjustment = dec("-1");
         s.result.amortization[0].modification_gain_loss = dec("-1");
         s.result.amortization[0].termination_settlement = dec("-1");
       },
       nullptr},
      {"allocation under IFRS 16", sound,
       [](Saved& s) {
         // The amounts are harmless; the mere presence of an allocation is refused under IFRS 16.
         s.result.finance_charge_allocation = FinanceChargeAllocation{dec("1"), std::nullopt, PaymentInterval::Monthly};
       },
       "finance-charge allocation is present outside IFRS for SMEs"},
  };
  for (const Case& c : cases) run(c);
}

// Framework and label have to change together, or the label check fails before the SME rules are
// reached. The allocation holds percentages, so 0.875 stands beside the applied rate of 0.00875.
// No fair value is set, so a row that tests the cap must supply one.
Saved sme() {
  Saved s = sound();
  s.lease.input.framework = AccountingFramework::IfrsSme;
  s.result.classification.framework_label = "IFRS for SMEs (Section 20)";
  s.result.finance_charge_allocation = FinanceChargeAllocation{dec("0.875"), dec("11"), PaymentInterval::Monthly};
  return s;
}

// Signs are checked before sums: a current part of -1 also spoils the split, yet the sign is what
// is reported. The split must add up exactly, so 40 + 60.01 against 100 fails. The asset movement
// is tested for signs alone, and additions of 7 pass. Bucket labels are compared as written, so a
// trailing space makes the two analyses differ.
TEST(ResultVerification, DisclosureAndSmeCap) {
  const Case cases[] = {
      {"SME with an allocation", sme, kAsIs, nullptr},
      {"allocation periodic rate", sme,
       [](Saved& s) { s.result.finance_charge_allocation->periodic_rate_percent = dec("-1"); },
       "finance-charge allocation periodic rate is negative"},
      {"allocation annual rate", sme,
       [](Saved& s) { s.result.finance_charge_allocation->annual_effective_rate_percent = dec("-1"); },
       "finance-charge allocation annual rate is negative"},
      {"no maturity", sound, [](Saved& s) { s.result.maturity_analysis.clear(); },
       "capitalized result has no maturity analysis"},
      {"bucket label", sound, [](Saved& s) { s.result.maturity_analysis[0].label = " "; },
       "maturity bucket label is blank"},
      {"bucket amount", sound, [](Saved& s) { s.result.maturity_analysis[0].lease_liability = dec("-1"); },
       "maturity bucket amount is negative"},
      {"no detail", sound, [](Saved& s) { s.result.disclosure_detail.reset(); },
       "capitalized result has no disclosure detail"},
      {"reporting date", sound, [](Saved& s) { s.result.disclosure_detail->reporting_date = "28/02/2027"; },
       "disclosure reporting date is not an ISO date"},
      {"reporting date unpadded", sound, [](Saved& s) { s.result.disclosure_detail->reporting_date = " 2027-2-28 "; },
       nullptr},
      {"split total", sound, [](Saved& s) { s.result.disclosure_detail->liability_split.total = dec("-1"); },
       "liability split total is negative"},
      {"split current", sound, [](Saved& s) { s.result.disclosure_detail->liability_split.current = dec("-1"); },
       "liability split current is negative"},
      {"split non-current", sound,
       [](Saved& s) { s.result.disclosure_detail->liability_split.non_current = dec("-1"); },
       "liability split non-current is negative"},
      {"40 + 60.01", sound, [](Saved& s) { s.result.disclosure_detail->liability_split.non_current = dec("60.01"); },
       "liability split does not reconcile"},
      {"ROU at commencement", sound,
       [](Saved& s) { s.result.disclosure_detail->rou_movement.at_commencement = dec("-1"); },
       "ROU movement at commencement is negative"},
      {"ROU additions", sound, [](Saved& s) { s.result.disclosure_detail->rou_movement.additions = dec("-1"); },
       "ROU movement additions is negative"},
      {"ROU depreciation", sound, [](Saved& s) { s.result.disclosure_detail->rou_movement.depreciation = dec("-1"); },
       "ROU movement depreciation is negative"},
      {"ROU at reporting date", sound,
       [](Saved& s) { s.result.disclosure_detail->rou_movement.at_reporting_date = dec("-1"); },
       "ROU movement at reporting date is negative"},
      {"ROU movement not reconciled", sound,
       [](Saved& s) { s.result.disclosure_detail->rou_movement.additions = dec("7"); }, nullptr},
      {"disclosure bucket blank", sound, [](Saved& s) { s.result.disclosure_detail->maturity_analysis[1].label = ""; },
       "maturity bucket label is blank"},
      {"label with a trailing space", sound,
       [](Saved& s) { s.result.disclosure_detail->maturity_analysis[1].label = "1-5 years "; },
       "root and disclosure maturity analyses differ"},
      {"one bucket fewer", sound, [](Saved& s) { s.result.disclosure_detail->maturity_analysis.pop_back(); },
       "root and disclosure maturity analyses differ"},
      {"another amount", sound,
       [](Saved& s) { s.result.disclosure_detail->maturity_analysis[0].lease_liability = dec("10.01"); },
       "root and disclosure maturity analyses differ"},
      {"advance tail broken", sound, [](Saved& s) { s.result.amortization[1].rou_carrying_amount = dec("0.01"); },
       "ordinary advance asset tail does not equal preceding carrying amount less its posted depreciation"},
      {"tail not checked in arrears", sound,
       [](Saved& s) {
         // The same 0.01 that breaks the tail in the row above is kept here and in the next two
         // rows, so each pass shows that the check was skipped and not that it was met.
         s.lease.input.financial.payment_frequency = PaymentTiming::Arrears;
         s.result.amortization[1].rou_carrying_amount = dec("0.01");
       },
       nullptr},
      {"tail not checked with a modification", sound,
       [](Saved& s) {
         // An empty modification is enough, since its presence alone means the lease is no longer
         // ordinary.
         s.lease.input.modifications.push_back({});
         s.result.amortization[1].rou_carrying_amount = dec("0.01");
       },
       nullptr},
      {"tail not checked with a payment", sound,
       [](Saved& s) {
         // A last row with any payment is not a payment-free tail, so its carrying amount is left
         // alone.
         s.result.amortization[1].payment = dec("0.01");
         s.result.amortization[1].rou_carrying_amount = dec("0.01");
       },
       nullptr},
      // Fair value 99.99: the asset of 100.00 (no adjustments) exceeds it.
      {"above fair value", sme, [](Saved& s) { s.lease.input.contract.asset_value = 99.99; },
       "Section 20.9 recognition exceeds fair value before direct costs and recorded adjustments; recalculate to "
       "apply the cap before the commencement payment"},
      {"direct costs come off first", sme,
       [](Saved& s) {
         // The asset of 100.00 less direct costs of 0.01 gives 99.99, which equals the fair value
         // and passes. The fair value is a double, and the one nearest to 99.99 lies slightly
         // below it, so it must be brought to a decimal amount before the comparison or this row
         // would fail.
         s.lease.input.contract.asset_value = 99.99;
         s.lease.input.initial_direct_costs = dec("0.01");
       },
       nullptr},
      {"at fair value", sme, [](Saved& s) { s.lease.input.contract.asset_value = 100.004; }, nullptr},
      {"no cap after a migration", sme,
       [](Saved& s) {
         // A fair value of 1 is far below the asset of 100.00, so only the migration can let this
         // row pass.
         s.lease.input.contract.asset_value = 1;
         s.lease.input.migration = LeaseMigration{};
       },
       nullptr},
      {"no cap without a fair value", sme, [](Saved& s) { s.lease.input.contract.asset_value = 0; }, nullptr},
  };
  for (const Case& c : cases) run(c);
}

// For an expensed result, either a rate or a capitalised source is enough to fail the lineage. For
// a capitalised one, the source must match the input, the rate must be a decimal of zero or more,
// and a solver revision must be there exactly when the rate was calculated.
TEST(ResultVerification, ExpensedAndRateLineage) {
  const Case cases[] = {
      {"expensed", expensed, kAsIs, nullptr},
      {"expensed with a balance", expensed, [](Saved& s) { s.result.initial_rou_asset = dec("1"); },
       "expensed result has non-zero initial balances"},
      {"expensed with an allocation", expensed,
       [](Saved& s) {
         // The framework is still IFRS 16, but the expensed detail is expected, not the one about
         // IFRS for SMEs.
         s.result.finance_charge_allocation = FinanceChargeAllocation{dec("1"), std::nullopt, PaymentInterval::Monthly};
       },
       "expensed result has a finance-charge allocation"},
      {"expensed with rows", expensed, [](Saved& s) { s.result.amortization = sound().result.amortization; },
       "expensed result has an amortization schedule"},
      {"expensed with rows and a balance", expensed,
       [](Saved& s) {
         // Breaks two rules to fix their order: balances are reported before the schedule.
         s.result.amortization = sound().result.amortization;
         s.result.initial_lease_liability = dec("1");
       },
       "expensed result has non-zero initial balances"},
      {"expensed with maturity", expensed, [](Saved& s) { s.result.maturity_analysis = {{"0-1 year", dec("1")}}; },
       "expensed result has a maturity analysis"},
      {"expensed with detail", expensed,
       [](Saved& s) { s.result.disclosure_detail = sound().result.disclosure_detail; },
       "expensed result has capitalized disclosure detail"},
      {"expensed with a rate", expensed, [](Saved& s) { s.provenance.applied_periodic_rate = "0.01"; },
       "expensed result has capitalized rate lineage"},
      {"expensed with a source", expensed, [](Saved& s) { s.provenance.applied_rate_source = "incrementalBorrowing"; },
       "expensed result has capitalized rate lineage"},
      {"IBR input, implicit evidence", sound, [](Saved& s) { s.provenance.applied_rate_source = "implicitCalculated"; },
       "applied rate source contradicts the stored input"},
      {"no rate source recorded", sound,
       [](Saved& s) {
         // An input with no source recorded needs this particular word as evidence, so that older
         // results can still be verified without claiming a source.
         s.lease.input.financial.rate_source.reset();
         s.provenance.applied_rate_source = "legacyUnrecorded";
       },
       nullptr},
      {"implicit contract", sound,
       [](Saved& s) {
         s.lease.input.financial.rate_source = RateSource::ImplicitContract;
         s.provenance.applied_rate_source = "implicitContract";
       },
       nullptr},
      {"no rate", sound, [](Saved& s) { s.provenance.applied_periodic_rate.reset(); },
       "capitalized result has no applied periodic rate"},
      {"rate in exponent form", sound, [](Saved& s) { s.provenance.applied_periodic_rate = "8.75E-3"; }, nullptr},
      {"rate not a decimal", sound, [](Saved& s) { s.provenance.applied_periodic_rate = "abc"; },
       "applied periodic rate is not a decimal"},
      {"negative rate", sound, [](Saved& s) { s.provenance.applied_periodic_rate = "-0.001"; },
       "applied periodic rate is negative"},
      {"IBR names a solver", sound,
       [](Saved& s) { s.provenance.implicit_rate_solver_revision = "implicit-rate-bisection-v1"; },
       "non-calculated rate names an implicit-rate solver"},
      {"solved", sound,
       [](Saved& s) {
         // Input source, applied source and solver revision have to change together; the next two
         // rows leave the revision out or name another one.
         s.lease.input.financial.rate_source = RateSource::ImplicitCalculated;
         s.provenance.applied_rate_source = "implicitCalculated";
         s.provenance.implicit_rate_solver_revision = "implicit-rate-bisection-v1";
       },
       nullptr},
      {"solved without a solver", sound,
       [](Saved& s) {
         s.lease.input.financial.rate_source = RateSource::ImplicitCalculated;
         s.provenance.applied_rate_source = "implicitCalculated";
       },
       "implicit calculated rate has no solver revision"},
      {"solved by another solver", sound,
       [](Saved& s) {
         s.lease.input.financial.rate_source = RateSource::ImplicitCalculated;
         s.provenance.applied_rate_source = "implicitCalculated";
         // The revision is matched as a whole name, so a new solver is refused until the
         // verification accepts it.
         s.provenance.implicit_rate_solver_revision = "implicit-rate-bisection-v2";
       },
       "implicit calculated rate uses an unsupported solver"},
  };
  for (const Case& c : cases) run(c);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

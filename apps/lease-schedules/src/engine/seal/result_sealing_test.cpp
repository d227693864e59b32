/*
 * Runs sealing end to end on a few small leases and compares the outcome with literal values, with
 * a fresh compilation and with the readiness check. The builders derive their inputs from one base
 * lease, sealed() turns an input into a sealed lease, and record_of() puts that into the
 * register's record form so that readiness can judge it. The tests cover the order of the
 * failures, the provenance fields, the rate evidence for each source, the entity's framework,
 * repeatability, the id and time texts, and a round trip through the register's JSON.
 */
#include "engine/seal/result_sealing.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/compile/lease_compilation.hpp"
#include "engine/seal/result_readiness.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The parse result is dereferenced unchecked, so pass only well-formed decimal literals.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The year ends in February and lease A runs from 1 March 2026 to 28 February 2031, so each lease
// year falls together with one financial year.
const LeaseCalculationContext kEntity{"company-1780000000000", 2, AccountingFramework::FullIfrs};

// The compilation's lease A: 60 x 10,000.00 monthly in arrears at 10.5 %,
// incremental borrowing rate, as a stored input.
LeaseInput lease_a() {
  auto input = read_lease_input_json(
      R"({"framework":"fullIfrs","contract":{"leaseNumber":"A-1","provider":"Lessor","startDate":"2026-03-01",)"
      R"("contractEndDate":"2031-02-28","assetValue":0},"financial":{"borrowingRatePercent":10.5,)"
      R"("paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":10000.00,)"
      R"("rateSource":"incrementalBorrowing"},"modifications":[]})");
  EXPECT_TRUE(input) << input.error();
  // EXPECT_TRUE reports a failed read but does not return, so an empty input is handed back rather
  // than dereferencing the failed result.
  return input ? *input : LeaseInput{};
}

// A with its rate solved from the cash price.
LeaseInput solved_a() {
  LeaseInput input = lease_a();
  input.financial.rate_source = RateSource::ImplicitCalculated;
  // 465,248.27 is what 60 payments of 10,000.00 in arrears are worth at 0.875 % a month, that is
  // 10.5 % a year. The 8.5 set below is a different rate from the one this price implies.
  input.financial.cash_price_of_asset = dec("465248.27");
  input.financial.borrowing_rate_percent = 8.5;
  return input;
}

// Three months under the short-term exemption: expensed.
LeaseInput short_term() {
  LeaseInput input = lease_a();
  input.contract.contract_end_date = "2026-05-31";
  input.ifrs16_exemptions = LeasePolicy{true, false};
  return input;
}

// A under IFRS for SMEs, ownership passing, its fair value below the
// present value of its payments: a finance lease with a finance-charge
// allocation.
LeaseInput capped_sme() {
  LeaseInput input = lease_a();
  input.framework = AccountingFramework::IfrsSme;
  // At 10.5 % the payments are worth 465,248.27, so a fair value of 400,000 is the lower figure
  // and the cap takes effect.
  input.contract.asset_value = 400000;
  input.sme_test = SmeClassificationTest{true, false, 80, 95};
  return input;
}

// Seals under the record id "lease-1", which callers repeat when they build the record. A failure
// is reported with its message and an empty value returned, so the test carries on to its own
// checks.
SealedLease sealed(const LeaseInput& input, const LeaseCalculationContext& context = kEntity) {
  auto s = seal_lease_result("lease-1", input, context);
  EXPECT_TRUE(s) << s.error();
  return s ? *s : SealedLease{};
}

// The company id comes from the context and not from the provenance, so a caller must pass the
// context it sealed with; otherwise the record and its provenance can name different companies.
LeaseRecord record_of(const SealedLease& s, std::string id, const LeaseCalculationContext& context = kEntity) {
  LeaseRecord lease;
  lease.id = std::move(id);
  lease.company_id = context.company_id;
  lease.input = s.input;
  lease.result = s.result;
  lease.result_provenance = s.provenance;
  lease.updated_at = "2026-07-26T10:00:00+00:00";
  return lease;
}

// The payment of zero is an error the compile step reports. That the first four cases still return
// the context's message shows that the context is checked before anything is compiled.
TEST(ResultSealing, ContextChecksComeBeforeCompiling) {
  LeaseInput unpayable = lease_a();
  unpayable.financial.payment_amount = dec("0");
  struct Case {
    const char* name;
    const char* record_id;
    LeaseCalculationContext context;
    const char* message;
  };
  // Each case breaks one thing in the context or record id; the last breaks neither, so the zero
  // payment finally comes through with the compile step's own message.
  const Case cases[] = {
      {"record id of spaces", "  ", kEntity, "Cannot prepare Lease calculation for sealing: record_id is required."},
      {"company id of spaces", "lease-1", {" \t", 2, AccountingFramework::FullIfrs},
       "Cannot prepare Lease calculation for sealing: context.company_id is required."},
      {"month 0", "lease-1", {"company-1", 0, AccountingFramework::FullIfrs},
       "Cannot prepare Lease calculation for sealing: financial_year_end_month must be between 1 and 12."},
      {"month 13", "lease-1", {"company-1", 13, AccountingFramework::FullIfrs},
       "Cannot prepare Lease calculation for sealing: financial_year_end_month must be between 1 and 12."},
      {"then the compile step", "lease-1", kEntity, "Payment amount must be greater than zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = seal_lease_result(c.record_id, unpayable, c.context);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.message);
  }
  // Both ends of the month range are accepted, and a record sealed at either end is still judged
  // current under the same context.
  for (std::uint32_t month : {1u, 12u}) {
    SCOPED_TRACE(month);
    const LeaseCalculationContext context{"company-1", month, AccountingFramework::FullIfrs};
    auto s = seal_lease_result("lease-1", lease_a(), context);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(lease_result_readiness(record_of(*s, "lease-1", context), context).code, ReadinessCode::VerifiedCurrent);
  }
}

// Revisions and versions are spelled out here instead of being taken from the constants, so
// changing a constant fails this test until the expected text is changed with it.
TEST(ResultSealing, ProvenanceOfAnIncrementalBorrowingRateLease) {
  const SealedLease s = sealed(lease_a());
  const LeaseResultProvenance& p = s.provenance;
  EXPECT_EQ(p.provenance_schema_version, 1u);
  EXPECT_EQ(p.result_schema_version, 1u);
  EXPECT_EQ(p.fingerprint_schema_version, 1u);
  EXPECT_EQ(p.calculation_engine_revision, "lease-engine-v1");
  EXPECT_EQ(p.application_version, "1.1.1");
  EXPECT_EQ(p.fingerprint_algorithm, "sha256");
  EXPECT_EQ(p.currency_code, "ZAR");
  EXPECT_EQ(p.accounting_framework, AccountingFramework::FullIfrs);
  EXPECT_EQ(p.calculation_policy_revision, "lease-calculation-policy-v2");
  EXPECT_EQ(p.rounding_policy_revision, "cent-half-even-v1");
  EXPECT_EQ(p.payment_date_convention_revision, "contractual-period-v1");
  EXPECT_EQ(p.final_payment_convention_revision, "final-liability-bearing-payment-v1");
  EXPECT_EQ(p.source_record_id, "lease-1");
  EXPECT_EQ(p.source_company_id, "company-1780000000000");
  EXPECT_EQ(p.applied_rate_source, "incrementalBorrowing");
  // 10.5 % a year, monthly: 0.105 / 12 exactly.
  EXPECT_EQ(p.applied_periodic_rate, "0.00875");
  EXPECT_FALSE(p.implicit_rate_solver_revision);
  EXPECT_TRUE(std::regex_match(p.calculated_at_utc, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << p.calculated_at_utc;
  // The digests are those of the payloads of what was sealed.
  EXPECT_EQ(p.calculation_context_fingerprint, "75f65c050d03e1e6d9fc44a58ebad5fcf1487d0534cab4250b2fafe01412bd2b");
  // lease_a() can stand in for the sealed input because it already names the framework of kEntity,
  // so sealing leaves it unchanged.
  EXPECT_EQ(p.calculation_input_fingerprint, *lease_calculation_input_fingerprint(lease_a()));
  EXPECT_EQ(p.authoritative_result_fingerprint, *lease_authoritative_result_fingerprint(s.result));
  EXPECT_EQ(p.applied_rate_evidence_fingerprint,
            *lease_applied_rate_evidence_fingerprint(p.calculation_input_fingerprint, "lease-engine-v1",
                                                     "incrementalBorrowing", std::string("0.00875"), std::nullopt));
  // Compiling again with the entity's month 2 gives an equal result: sealing adds provenance and
  // leaves the figures alone.
  EXPECT_EQ(s.result, compile_lease_input(lease_a(), 2)->result);
}

// Takes one lease through each outcome of the evidence check: a solved rate, which must name its
// solver, two stated rates, which must not, and an expensed lease, which has neither rate nor
// solver.
TEST(ResultSealing, RateEvidenceByTreatmentAndSource) {
  const SealedLease solved = sealed(solved_a());
  EXPECT_EQ(solved.provenance.applied_rate_source, "implicitCalculated");
  EXPECT_EQ(solved.provenance.implicit_rate_solver_revision, "implicit-rate-bisection-v1");
  // The expected rate is taken from a separate compilation, so the test relies on solving the same
  // input twice giving the same decimal.
  const auto solved_rate = compile_lease_input(solved_a(), 2)->evidence.periodic_rate;
  ASSERT_TRUE(solved_rate);
  EXPECT_EQ(solved.provenance.applied_periodic_rate, canonical_decimal_text(*solved_rate));

  const SealedLease contract = [] {
    LeaseInput input = lease_a();
    input.financial.rate_source = RateSource::ImplicitContract;
    return sealed(input);
  }();
  EXPECT_EQ(contract.provenance.applied_rate_source, "implicitContract");
  EXPECT_FALSE(contract.provenance.implicit_rate_solver_revision);

  const SealedLease legacy = [] {
    LeaseInput input = lease_a();
    // An input without a rate source can still be sealed; the gap is recorded as legacyUnrecorded
    // and not filled with a guess.
    input.financial.rate_source.reset();
    return sealed(input);
  }();
  EXPECT_EQ(legacy.provenance.applied_rate_source, "legacyUnrecorded");

  const SealedLease expensed = sealed(short_term());
  EXPECT_EQ(expensed.result.classification.treatment, LeaseTreatment::Expense);
  EXPECT_EQ(expensed.provenance.applied_rate_source, "notApplicableExpensed");
  EXPECT_FALSE(expensed.provenance.applied_periodic_rate);
  EXPECT_FALSE(expensed.provenance.implicit_rate_solver_revision);
  // Readiness must accept every one of the four kinds, so what sealing writes and what the later
  // check expects stay in step.
  for (const SealedLease* s : {&solved, &contract, &legacy, &expensed}) {
    EXPECT_EQ(lease_result_readiness(record_of(*s, "lease-1"), kEntity).code, ReadinessCode::VerifiedCurrent);
  }
}

TEST(ResultSealing, SealedUnderTheEntitysFramework) {
  const LeaseCalculationContext sme{"company-1780000000000", 2, AccountingFramework::IfrsSme};
  // The input itself says fullIfrs, so being asked for the SME answers shows that the context's
  // framework was the one compiled.
  auto without_answers = seal_lease_result("lease-1", lease_a(), sme);
  ASSERT_FALSE(without_answers);
  EXPECT_EQ(without_answers.error(), "IFRS for SMEs classification test answers are required.");
  LeaseInput answered = lease_a();
  // Only the answers are added; the input's framework stays fullIfrs, which lets the same input be
  // sealed under both entities for the comparison at the end.
  answered.sme_test = SmeClassificationTest{false, false, 80, 95};
  const SealedLease s = sealed(answered, sme);
  EXPECT_EQ(s.input.framework, AccountingFramework::IfrsSme);
  EXPECT_EQ(s.provenance.accounting_framework, AccountingFramework::IfrsSme);
  EXPECT_EQ(s.result.classification.framework_label, "IFRS for SMEs (Section 20)");
  EXPECT_EQ(s.provenance.calculation_context_fingerprint, *lease_calculation_context_fingerprint(sme));
  EXPECT_EQ(lease_result_readiness(record_of(s, "lease-1", sme), sme).code, ReadinessCode::VerifiedCurrent);
  // The input as given, under the full-IFRS entity, is another calculation.
  EXPECT_NE(s.result, sealed(answered).result);
}

TEST(ResultSealing, TwoSealsDifferOnlyInTheirTime) {
  const auto before = std::chrono::system_clock::now();
  SealedLease first = sealed(lease_a());
  SealedLease second = sealed(lease_a());
  const auto after = std::chrono::system_clock::now();
  for (const SealedLease* s : {&first, &second}) {
    // The times are compared as text. This works because the format has a fixed width and runs
    // from year to second, so text order is time order. Both bounds are inclusive, as all the
    // calls may fall in one second.
    EXPECT_LE(sealing_time_text(before), s->provenance.calculated_at_utc);
    EXPECT_GE(sealing_time_text(after), s->provenance.calculated_at_utc);
  }
  // With the clock's field emptied in both, whole-value equality covers the input, the result and
  // the remaining provenance, including the fingerprints.
  first.provenance.calculated_at_utc.clear();
  second.provenance.calculated_at_utc.clear();
  EXPECT_EQ(first, second);
}

TEST(ResultSealing, IdentifierAndTimeTexts) {
  using namespace std::chrono;
  // 1,780,000,000 whole seconds after 1970 is 2026-05-28T20:26:40Z, the time expected further
  // down.
  const system_clock::time_point at{milliseconds(1780000000000)};
  EXPECT_EQ(lease_id_at(at), "lease-1780000000000");
  // 999 microseconds do not complete another millisecond, so the id stays the same.
  EXPECT_EQ(lease_id_at(at + microseconds(999)), "lease-1780000000000");
  EXPECT_EQ(lease_id_at(system_clock::time_point{} - milliseconds(5)), "lease-0");
  const std::string low = lease_id_at(system_clock::now());
  const std::string id = new_lease_id();
  const std::string high = lease_id_at(system_clock::now());
  ASSERT_TRUE(std::regex_match(id, std::regex("lease-[0-9]+"))) << id;
  // substr(6) drops the six characters of "lease-". The numbers are compared and not the texts,
  // and equality is allowed because the three clock readings may share a millisecond.
  EXPECT_LE(std::stoll(low.substr(6)), std::stoll(id.substr(6)));
  EXPECT_LE(std::stoll(id.substr(6)), std::stoll(high.substr(6)));

  EXPECT_EQ(sealing_time_text(at + milliseconds(999)), "2026-05-28T20:26:40Z");
  // Half a second before 1970 belongs to the second that began at 23:59:59; rounding towards zero
  // would have given 1970-01-01T00:00:00Z.
  EXPECT_EQ(sealing_time_text(system_clock::time_point{} - milliseconds(500)), "1969-12-31T23:59:59Z");
  EXPECT_EQ(lease_calculation_context(CompanyProfile{"company-9", "Nine", AccountingFramework::IfrsSme, 6, {}, {}, {}}),
            (LeaseCalculationContext{"company-9", 6, AccountingFramework::IfrsSme}));
}

// Writing and reading back must keep each value the fingerprints cover. A decimal, date or
// optional field that changed on the way would alter a recomputed digest, and the lease would no
// longer be judged current.
TEST(ResultSealing, SealedWrittenAsARegisterAndReadBack) {
  struct Case {
    const char* name;
    // A pointer to the builder, so that each input is built inside the loop under its own trace
    // name.
    LeaseInput (*input)();
    LeaseCalculationContext context;
  };
  const LeaseCalculationContext sme{"company-1780000000000", 2, AccountingFramework::IfrsSme};
  const Case cases[] = {{"lease A", lease_a, kEntity},
                        {"A solved", solved_a, kEntity},
                        {"short term", short_term, kEntity},
                        {"an SME finance lease capped at its fair value", capped_sme, sme}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same id goes into the seal and the record, since the provenance keeps it as the source
    // record id.
    const std::string id = new_lease_id();
    auto s = seal_lease_result(id, c.input(), c.context);
    ASSERT_TRUE(s) << s.error();
    LeasePortfolio portfolio;
    portfolio.leases.push_back(record_of(*s, id, c.context));
    auto text = json::to_pretty_text(lease_register_to_value(portfolio));
    ASSERT_TRUE(text) << text.error();
    auto read = read_lease_portfolio_json(*text);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->leases.size(), 1u);
    const ResultReadiness r = lease_result_readiness(read->leases[0], c.context);
    EXPECT_EQ(r.code, ReadinessCode::VerifiedCurrent) << r.explanation;
    EXPECT_FALSE(r.blocking);
  }
  // Makes sure the capped case really carries a finance-charge allocation; otherwise the round
  // trip above would have passed without writing one.
  EXPECT_TRUE(sealed(capped_sme(), sme).result.finance_charge_allocation);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

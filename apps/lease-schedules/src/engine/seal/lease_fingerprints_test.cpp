/*
 * Pins the bytes that the lease fingerprints hash, so that digests already saved keep matching.
 * Expected payloads are written out as literal JSON, compared with the engine's text and then
 * hashed by the core digest helper, which keeps the expectation independent of the payload writer.
 * Other tests start from one valid lease or result, change a single member on a copy and check
 * whether the digest moves. The rest cover failures, whose messages must pass through the
 * fingerprint call unchanged, and the comparison with a stored digest. A deliberate change to a
 * payload's text has to be made in these literals as well.
 */
#include "engine/seal/lease_fingerprints.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The parse result is dereferenced without a check, so the text has to be a valid decimal. The
// scale is meant to survive parsing: tests pass "10000.0" and "10000.000" to show that the payload
// drops the difference.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The digest of a payload written out by hand.
std::string digest_of(std::string_view payload) { return *core::source_sha256_hex(payload); }

// EXPECT is used because gtest's ASSERT macros need a function returning void. The streamed
// error() is evaluated only when the expectation fails. After a failed read the test goes on with
// a default LeaseInput, so look at this first failure before the later ones.
LeaseInput read_input(const std::string& json) {
  auto input = read_lease_input_json(json);
  EXPECT_TRUE(input) << input.error();
  return input ? *input : LeaseInput{};
}

// 60 x 10,000.00 monthly in arrears at 10.5 %.
const std::string kLeaseA =
    R"({"framework":"fullIfrs","contract":{"leaseNumber":"A-1","provider":"Lessor","startDate":"2026-03-01",)"
    R"("contractEndDate":"2031-02-28","assetValue":0},"financial":{"borrowingRatePercent":10.5,)"
    R"("paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":10000.00,)"
    R"("rateSource":"incrementalBorrowing","ibrJustification":"Bank quote"},"modifications":[]})";

// Compared with kLeaseA, the lease number, provider, justification and framework are gone, and
// 10000.00 has become "10000". Members the lease leaves out still show up: the schedule as level,
// optional amounts as null, and the commencement amounts as "0". Two members have no key at all
// when unset: firstPaymentDate and smeOperatingLeaseExpenseBasis.
const std::string kPayloadA =
    R"({"fingerprintSchemaVersion":1,"payloadKind":"leaseCalculationInput","contract":{"startDate":"2026-03-01",)"
    R"("contractEndDate":"2031-02-28","assetValue":"0"},"financial":{"borrowingRatePercent":"10.5",)"
    R"("paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":"10000",)"
    R"("paymentSchedule":{"kind":"level"},"rateSource":"incrementalBorrowing","cashPriceOfAsset":null,)"
    R"("balloonPayment":null,"guaranteedResidual":null,"unguaranteedResidual":null,"deferredPeriodMonths":null},)"
    R"("ifrs16Exemptions":null,"smeTest":null,"modifications":[],"prepaymentsAtCommencement":"0",)"
    R"("initialDirectCosts":"0","leaseIncentiveReceived":"0","restorationCostEstimate":"0","migration":null})";

// Every optional member present, modifications out of period order.
const std::string kLeaseB =
    R"({"framework":"ifrsSme","contract":{"leaseNumber":"B","provider":"P","startDate":"2026-01-01",)"
    R"("contractEndDate":"2028-12-31","assetValue":0.1},"financial":{"borrowingRatePercent":11.5,)"
    R"("paymentFrequency":"advance","paymentInterval":"quarterly","paymentAmount":1500.50,)"
    R"("paymentSchedule":{"kind":"knownIndexSchedule","annualIncreasePercents":[5,0.1]},)"
    R"("cashPriceOfAsset":90000,"balloonPayment":100,"deferredPeriodMonths":3,"firstPaymentDate":"2026-04-01"},)"
    R"("ifrs16Exemptions":{"shortTermExemption":true,"lowValueExemption":false},)"
    R"("smeTest":{"transfersOwnership":false,"bargainPurchaseOption":true,"leaseTermPercentOfLife":80,)"
    R"("pvPercentOfFairValue":95.5},"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation",)"
    R"("modifications":[{"modificationType":"adHocPayment","effectiveFromPeriod":5,"newPaymentAmount":1500.5,)"
    R"("adHocPaymentAmount":200.00,"description":"Bulk"},{"modificationType":"structuralModification",)"
    R"("effectiveFromPeriod":3,"newPaymentAmount":1600,"newBorrowingRatePercent":12,)"
    R"("newContractEndDate":"2029-12-31","remainingPayments":[{"period":5,"amount":1700},)"
    R"({"period":4,"amount":1650.10}],"description":"Extension"}],"prepaymentsAtCommencement":10.50,)"
    R"("migration":{"importDate":"2026-06-30","liabilityAtImport":5000.00,"rouAtImport":4800.5}})";

// The stored order is undone in two places: the modification of period 3 comes before that of
// period 5, and inside it the remaining payment of period 4 comes before that of period 5.
// remainingPayments and adHocPaymentAmount are keys only of the modification that has them, while
// settlementAmount is null in both. The key annual_increase_percents is in snake case although the
// input spells it annualIncreasePercents; it is part of the hashed bytes and has to stay so.
const std::string kPayloadB =
    R"({"fingerprintSchemaVersion":1,"payloadKind":"leaseCalculationInput","contract":{"startDate":"2026-01-01",)"
    R"("contractEndDate":"2028-12-31","assetValue":"0.1000000000000000055511151231"},"financial":{)"
    R"("borrowingRatePercent":"11.5","paymentFrequency":"advance","paymentInterval":"quarterly",)"
    R"("paymentAmount":"1500.5","paymentSchedule":{"kind":"knownIndexSchedule","annual_increase_percents":)"
    R"(["5","0.1000000000000000055511151231"]},"rateSource":null,"cashPriceOfAsset":"90000","balloonPayment":"100",)"
    R"("guaranteedResidual":null,"unguaranteedResidual":null,"deferredPeriodMonths":3,)"
    R"("firstPaymentDate":"2026-04-01"},"ifrs16Exemptions":{"shortTermExemption":true,"lowValueExemption":false},)"
    R"("smeTest":{"transfersOwnership":false,"bargainPurchaseOption":true,"leaseTermPercentOfLife":"80",)"
    R"("pvPercentOfFairValue":"95.5"},"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation",)"
    R"("modifications":[{"resolvedPeriod":3,"modificationType":"structuralModification","effectiveDate":null,)"
    R"("effectiveFromPeriod":3,"newPaymentAmount":"1600","newBorrowingRatePercent":"12",)"
    R"("newContractEndDate":"2029-12-31","scopeDecreasePercent":null,"scopeIncreasePercent":null,)"
    R"("settlementAmount":null,"remainingPayments":[{"period":4,"amount":"1650.1"},{"period":5,"amount":"1700"}]},)"
    R"({"resolvedPeriod":5,"modificationType":"adHocPayment","effectiveDate":null,"effectiveFromPeriod":5,)"
    R"("newPaymentAmount":"1500.5","newBorrowingRatePercent":null,"newContractEndDate":null,)"
    R"("scopeDecreasePercent":null,"scopeIncreasePercent":null,"settlementAmount":null,"adHocPaymentAmount":"200"}],)"
    R"("prepaymentsAtCommencement":"10.5","initialDirectCosts":"0","leaseIncentiveReceived":"0",)"
    R"("restorationCostEstimate":"0","migration":{"importDate":"2026-06-30","liabilityAtImport":"5000",)"
    R"("rouAtImport":"4800.5"}})";

// Two digests are literals and the third is computed from an edited text, so both the payload
// writer and the hashing are held to fixed values.
TEST(LeaseFingerprints, ContextPayloadAndDigest) {
  const std::string expected =
      R"({"fingerprintSchemaVersion":1,"payloadKind":"leaseCalculationContext","companyId":"company-1780000000000",)"
      R"("accountingFramework":"fullIfrs","currencyCode":"ZAR","financialYearEndMonth":2,)"
      R"("calculationPolicyRevision":"lease-calculation-policy-v2","roundingPolicyRevision":"cent-half-even-v1",)"
      R"("paymentDateConventionRevision":"contractual-period-v1",)"
      R"("finalPaymentConventionRevision":"final-liability-bearing-payment-v1"})";
  const LeaseCalculationContext context{"company-1780000000000", 2, AccountingFramework::FullIfrs};
  auto payload = lease_calculation_context_payload(context);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(*payload, expected);
  // The equality above compares the engine with the literal; the length also holds the literal
  // itself, so adding or dropping a character in both places still fails here.
  EXPECT_EQ(payload->size(), 415u);
  // SHA-256 of the texts above, taken apart from the engine.
  EXPECT_EQ(*lease_calculation_context_fingerprint(context),
            "75f65c050d03e1e6d9fc44a58ebad5fcf1487d0534cab4250b2fafe01412bd2b");
  // The year-end month alone differs from the first context, which shows that it enters the
  // digest.
  const LeaseCalculationContext june{"company-1780000000000", 6, AccountingFramework::FullIfrs};
  EXPECT_EQ(*lease_calculation_context_fingerprint(june),
            "bbdfa958ccaf6c795aa2654450a5944d2cb94987e16dda302e7fb98c12edb53a");
  const LeaseCalculationContext sme{"company-1780000000000", 2, AccountingFramework::IfrsSme};
  // Swaps the framework text in the hand-written payload; 8 is the length of "fullIfrs". The new
  // text has 7 characters, so this payload is one byte shorter. If the search text were missing,
  // find would give npos and replace would throw.
  std::string sme_payload = expected;
  sme_payload.replace(sme_payload.find("fullIfrs"), 8, "ifrsSme");
  EXPECT_EQ(*lease_calculation_context_fingerprint(sme), digest_of(sme_payload));
}

TEST(LeaseFingerprints, InputPayloadsWrittenOutByHand) {
  struct Case {
    const char* name;
    // References are enough here, since they bind to the constants at namespace scope, which
    // outlive the table.
    const std::string& input;
    const std::string& payload;
  };
  const Case cases[] = {{"level, nothing optional", kLeaseA, kPayloadA}, {"every member", kLeaseB, kPayloadB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeaseInput input = read_input(c.input);
    auto payload = lease_calculation_input_payload(input);
    ASSERT_TRUE(payload) << payload.error();
    // The text is compared before the digest because a mismatch here shows which member differs,
    // while two unequal digests show nothing.
    EXPECT_EQ(*payload, c.payload);
    EXPECT_EQ(*lease_calculation_input_fingerprint(input), digest_of(c.payload));
  }
  // SHA-256 of the text of kPayloadA, taken apart from the engine.
  EXPECT_EQ(*lease_calculation_input_fingerprint(read_input(kLeaseA)),
            "2d598f6604aa2bab6140255392ff883d43fafb323af103171ab3ec4211cb012b");
}

// How an edit of the input moves its fingerprint.
TEST(LeaseFingerprints, WhatMovesTheInputFingerprint) {
  const LeaseInput a = read_input(kLeaseA);
  // Dereferenced directly, since the unedited lease must give a fingerprint; the edited ones are
  // checked for failure first.
  const std::string base = *lease_calculation_input_fingerprint(a);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(LeaseInput&);
    bool moves;
  };
  // The first six edits touch members that stay out of the input payload; the framework belongs to
  // the context payload instead. The two payments that differ only in scale both write "10000".
  // Dates are hashed as stored text, so 2026-3-1 moves the digest although it names the same day.
  // An unguaranteed residual of zero is "0" where an absent one is null, and a default exemption
  // election also counts as different from none.
  const Case cases[] = {
      {"lease number", [](LeaseInput& i) { i.contract.lease_number = "A-2"; }, false},
      {"provider", [](LeaseInput& i) { i.contract.provider = "Another"; }, false},
      {"useful life", [](LeaseInput& i) { i.contract.useful_life_months = 120; }, false},
      {"ibr justification", [](LeaseInput& i) { i.financial.ibr_justification = "Other quote"; }, false},
      {"framework", [](LeaseInput& i) { i.framework = AccountingFramework::IfrsSme; }, false},
      {"ownership transfer", [](LeaseInput& i) { i.contract.ownership_transfer = true; }, false},
      {"payment 10000.0", [](LeaseInput& i) { i.financial.payment_amount = dec("10000.0"); }, false},
      {"payment 10000.000", [](LeaseInput& i) { i.financial.payment_amount = dec("10000.000"); }, false},
      {"payment 10000.01", [](LeaseInput& i) { i.financial.payment_amount = dec("10000.01"); }, true},
      {"start date 2026-3-1 reads the same, writes apart", [](LeaseInput& i) { i.contract.start_date = "2026-3-1"; },
       true},
      {"end date", [](LeaseInput& i) { i.contract.contract_end_date = "2031-03-31"; }, true},
      {"rate", [](LeaseInput& i) { i.financial.borrowing_rate_percent = 10.25; }, true},
      {"rate source", [](LeaseInput& i) { i.financial.rate_source = std::nullopt; }, true},
      {"timing", [](LeaseInput& i) { i.financial.payment_frequency = PaymentTiming::Advance; }, true},
      {"interval", [](LeaseInput& i) { i.financial.payment_interval = PaymentInterval::Quarterly; }, true},
      {"unguaranteed residual", [](LeaseInput& i) { i.financial.unguaranteed_residual = dec("0"); }, true},
      {"exemption election", [](LeaseInput& i) { i.ifrs16_exemptions = LeasePolicy{}; }, true},
      {"initial direct costs", [](LeaseInput& i) { i.initial_direct_costs = dec("0.01"); }, true},
      {"expense basis", [](LeaseInput& i) {
         // Straight-line writes no basis key, so choosing the other basis adds one and moves the
         // digest, even though this lease is under full IFRS.
         i.sme_operating_lease_expense_basis = SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation;
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the edits from adding up, so a moved digest is due to the
    // one named member.
    LeaseInput edited = a;
    c.edit(edited);
    auto fingerprint = lease_calculation_input_fingerprint(edited);
    ASSERT_TRUE(fingerprint) << fingerprint.error();
    // Compares the outcome with the expected flag, so a case fails both when an excluded member
    // moves the digest and when an included one does not.
    EXPECT_EQ(*fingerprint != base, c.moves);
  }
}

TEST(LeaseFingerprints, TextFormsInsideTheInputPayload) {
  LeaseInput a = read_input(kLeaseA);
  // The double nearest to 10.1 lies slightly below it, and the payload writes that binary value,
  // not the short text. The 10.5 of kLeaseA is exact in binary and so stays "10.5".
  a.financial.borrowing_rate_percent = 10.1;
  // A control character after the date gets past the input checks and must come out as a
  // six-character escape with lower-case hex digits.
  a.contract.start_date = "2026-03-01\x1f";
  // Holds a two-byte UTF-8 letter, a slash, a quote and a backslash. A hex escape in C++ takes in
  // every hex digit that follows it, so the character after \xa9 must not be one; the slash ends
  // it here.
  a.contract.contract_end_date = "2031-02-28 \xc3\xa9/\"\\";
  auto payload = lease_calculation_input_payload(a);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_NE(payload->find(R"("borrowingRatePercent":"10.099999999999999644728632116")"), std::string::npos);
  EXPECT_NE(payload->find(R"("startDate":"2026-03-01\u001f")"), std::string::npos) << *payload;
  // The letter and the slash are written as they are, while the quote and the backslash each gain
  // a backslash. An ordinary literal is needed because a raw string would not turn \xc3\xa9 into
  // bytes.
  EXPECT_NE(payload->find("\"contractEndDate\":\"2031-02-28 \xc3\xa9/\\\"\\\\\""), std::string::npos) << *payload;
  EXPECT_NE(payload->find(R"("modifications":[])"), std::string::npos);
  EXPECT_NE(payload->find(R"("unguaranteedResidual":null)"), std::string::npos);
  // Straight-line: no basis key at all; no first payment date: no key either.
  EXPECT_EQ(payload->find("smeOperatingLeaseExpenseBasis"), std::string::npos);
  EXPECT_EQ(payload->find("firstPaymentDate"), std::string::npos);
}

TEST(LeaseFingerprints, LevelWithExceptionsIsTheCustomStreamOfItsPayments) {
  // 12 monthly payments of 100.00 in advance from 2026-01-01; payment 3 is
  // 250.00 by number, payment 5 is 80.00 by date, a later exception for
  // payment 3 and one outside the term are passed over.
  LeaseInput with = read_input(kLeaseA);
  with.contract.start_date = "2026-01-01";
  with.contract.contract_end_date = "2026-12-31";
  with.financial.payment_frequency = PaymentTiming::Advance;
  with.financial.payment_amount = dec("100.00");
  // An entry names its payment by number, or by date with the number left at 0. In advance from
  // January, 2026-05-01 is payment 5. The first entry for a payment wins, so payment 3 is 250.00
  // and not 999.00.
  with.financial.payment_schedule = LevelWithExceptionsSchedule{{{3, dec("250.00"), std::nullopt},
                                                                 {0, dec("80.00"), "2026-05-01"},
                                                                 {3, dec("999.00"), std::nullopt},
                                                                 {0, dec("1.00"), "2027-06-01"}}};
  // Copied before the schedule is replaced, so both leases keep the level amount of 100.00 and the
  // same dates. The payloads can then differ only through their schedules.
  LeaseInput custom = with;
  std::vector<CustomPaymentEntry> entries;
  // k counts payments from 1, whereas custom entries in advance count periods from 0, hence k - 1:
  // payment 3 is period 2. The amounts are written at other scales than above, 80.0 against 80.00,
  // which must not matter.
  for (std::uint32_t k = 1; k <= 12; ++k) {
    const char* amount = k == 3 ? "250" : k == 5 ? "80.0" : "100";
    entries.push_back({k - 1, dec(amount), std::nullopt});
  }
  // Puts period 11 first and period 0 last, so the digests can agree only if the entries are
  // sorted by period.
  std::swap(entries[0], entries[11]);  // stored order does not matter across periods
  custom.financial.payment_schedule = CustomSchedule{entries};
  auto expanded = lease_calculation_input_fingerprint(with);
  ASSERT_TRUE(expanded) << expanded.error();
  // Equal digests mean that a lease entered as level with exceptions and one entered as a custom
  // stream count as the same input.
  EXPECT_EQ(*expanded, *lease_calculation_input_fingerprint(custom));
  auto payload = *lease_calculation_input_payload(with);
  EXPECT_NE(payload.find(R"("paymentSchedule":{"kind":"custom","entries":[{"period":0,"amount":"100"},)"
                         R"({"period":1,"amount":"100"},{"period":2,"amount":"250"},{"period":3,"amount":"100"},)"
                         R"({"period":4,"amount":"80"},)"),
            std::string::npos)
      << payload;
  // In arrears the same payments stand one index later.
  LeaseInput arrears = with;
  // Payment 3 was at period 2 in advance and is now expected at period 3. The check looks at the
  // payment picked by number, not at the one picked by date.
  arrears.financial.payment_frequency = PaymentTiming::Arrears;
  EXPECT_NE(lease_calculation_input_payload(arrears)->find(R"({"period":3,"amount":"250"})"), std::string::npos);
}

TEST(LeaseFingerprints, ModificationsInResolvedPeriodOrder) {
  // Makes modifications that differ only in period and payment, so that their order in the payload
  // can be told from either value.
  const auto event = [](std::uint32_t period, const char* payment) {
    LeaseModification m;
    m.modification_type = ModificationType::CpiIndexEscalation;
    m.effective_from_period = period;
    m.new_payment_amount = dec(payment);
    return m;
  };
  LeaseInput a = read_input(kLeaseA);
  // Period 0 with a date leaves the resolving to the date. The lease starts on 2026-03-01 with
  // monthly payments, so 2027-03-01 is twelve periods later and opens period 13.
  LeaseModification dated = event(0, "10300.00");
  dated.effective_date = "2027-03-01";  // period 13
  LeaseInput ordered = a;
  ordered.modifications = {event(7, "10100.00"), dated};
  LeaseInput reversed = a;
  reversed.modifications = {dated, event(7, "10100.00")};
  // Periods 7 and 13 are sorted into the same order from both lists, so the order in which
  // modifications were entered does not count when their periods differ.
  EXPECT_EQ(*lease_calculation_input_fingerprint(ordered), *lease_calculation_input_fingerprint(reversed));
  EXPECT_NE(lease_calculation_input_payload(reversed)->find(
                R"("modifications":[{"resolvedPeriod":7,)"),
            std::string::npos);
  // The resolved period is written beside the stored members and does not replace them:
  // effectiveFromPeriod remains 0 although the modification resolves to 13.
  EXPECT_NE(lease_calculation_input_payload(reversed)->find(
                R"({"resolvedPeriod":13,"modificationType":"cpiIndexEscalation","effectiveDate":"2027-03-01",)"
                R"("effectiveFromPeriod":0,)"),
            std::string::npos);
  // One modification reaches period 13 by number and the other by date, so the sort ties. Stored
  // order is kept in a tie, and swapping the two therefore changes the digest. An unstable sort
  // would break this rule.
  LeaseInput same_period = a;
  same_period.modifications = {event(13, "10100.00"), dated};
  LeaseInput swapped = a;
  swapped.modifications = {dated, event(13, "10100.00")};
  EXPECT_NE(*lease_calculation_input_fingerprint(same_period), *lease_calculation_input_fingerprint(swapped));
  // The description stays out.
  LeaseInput described = ordered;
  described.modifications[0].description = "Prime up";
  EXPECT_EQ(*lease_calculation_input_fingerprint(described), *lease_calculation_input_fingerprint(ordered));
}

TEST(LeaseFingerprints, InputFailures) {
  struct Case {
    const char* name;
    void (*edit)(LeaseInput&);
    const char* message;
  };
  // The first two messages come from the checks on the input and the last two from resolving a
  // modification. The edits are made on the struct, which also allows an infinite asset value,
  // something JSON numbers cannot express.
  const Case cases[] = {
      {"asset value", [](LeaseInput& i) { i.contract.asset_value = std::numeric_limits<double>::infinity(); },
       "Asset value must be finite."},
      {"negative payment", [](LeaseInput& i) { i.financial.payment_amount = dec("-1"); },
       "Payment amount cannot be negative."},
      {"modification without a date", [](LeaseInput& i) { i.modifications.push_back(LeaseModification{}); },
       "Modification requires an effective date or period."},
      {"modification date", [](LeaseInput& i) {
         LeaseModification m;
         // A date is present but does not parse, which must give the date's own message and not
         // the one for a missing date or period.
         m.effective_date = "soon";
         i.modifications.push_back(m);
       }, "Invalid date 'soon'. Use YYYY-MM-DD."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = read_input(kLeaseA);
    c.edit(input);
    auto fingerprint = lease_calculation_input_fingerprint(input);
    // Stops the test here if the call succeeded, since error() is meaningful only on a failed
    // result.
    ASSERT_FALSE(fingerprint);
    EXPECT_EQ(fingerprint.error(), c.message);
  }
  // A text that is not UTF-8 cannot be written.
  LeaseInput broken = read_input(kLeaseA);
  // The byte 0xff occurs nowhere in valid UTF-8. The date gets as far as the writing of the JSON,
  // which is where the failure arises.
  broken.contract.start_date = "2026-03-01\xff";
  auto fingerprint = lease_calculation_input_fingerprint(broken);
  ASSERT_FALSE(fingerprint);
  // Only the prefix is compared, which leaves the detail after the colon free to change.
  EXPECT_TRUE(fingerprint.error().starts_with("Cannot canonicalise Lease fingerprint payload: ")) << fingerprint.error();
}

TEST(LeaseFingerprints, EvidencePayload) {
  const std::string input(64, 'a');
  // The trailing zero of the rate must go, while the revision and source texts are written as
  // given.
  auto payload = lease_applied_rate_evidence_payload(input, "lease-engine-v1", "implicitCalculated",
                                                     std::string("0.0079740"), std::string("implicit-rate-bisection-v1"));
  ASSERT_TRUE(payload) << payload.error();
  const std::string expected = R"({"fingerprintSchemaVersion":1,"payloadKind":"leaseAppliedRateEvidence",)"
                               R"("calculationInputFingerprint":")" + input +
                               R"(","calculationEngineRevision":"lease-engine-v1","appliedRateSource":)"
                               R"("implicitCalculated","appliedPeriodicRate":"0.007974",)"
                               R"("implicitRateSolverRevision":"implicit-rate-bisection-v1"})";
  EXPECT_EQ(*payload, expected);
  // Leaves the solver revision out and varies the rate alone, so a difference between two results
  // comes from the rate.
  const auto evidence = [&](std::optional<std::string> rate) {
    return lease_applied_rate_evidence_fingerprint(input, "lease-engine-v1", "incrementalBorrowing", rate,
                                                   std::nullopt);
  };
  const std::string plain = *evidence("0.007974");
  // The fallback "failed" can equal no digest, so a rate that cannot be read fails the comparison
  // and is not dereferenced. 7.974e-3 and 7974E-6 are both 0.007974, so all three spellings must
  // give one digest.
  EXPECT_EQ(evidence("0.0079740").value_or("failed"), plain);
  EXPECT_EQ(evidence("7.974e-3").value_or("failed"), plain);
  EXPECT_EQ(evidence("7974E-6").value_or("failed"), plain);
  // The fallback is reversed for the inequality: a failed call yields plain itself and so fails
  // the check.
  EXPECT_NE(evidence("0.008").value_or(plain), plain);
  // An absent rate is valid and written as null; only a rate that is present but unreadable is an
  // error.
  EXPECT_EQ(*evidence(std::nullopt),
            digest_of(R"({"fingerprintSchemaVersion":1,"payloadKind":"leaseAppliedRateEvidence",)"
                      R"("calculationInputFingerprint":")" + input +
                      R"(","calculationEngineRevision":"lease-engine-v1","appliedRateSource":)"
                      R"("incrementalBorrowing","appliedPeriodicRate":null,"implicitRateSolverRevision":null})"));
  // "1e" contains an exponent mark without digits, so the second attempt at exponent notation must
  // fail too. "0.1.2" has two points and no exponent mark.
  for (const char* bad : {"abc", "", "1e", "0.1.2"}) {
    SCOPED_TRACE(bad);
    auto failed = evidence(std::string(bad));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Cannot canonicalise Lease applied periodic rate as a decimal.");
  }
}

// The row's figures follow from one another: 0.875 % of 100.00 is 0.875, which is 0.88 in cents;
// 10 less 0.88 repays 9.12 and leaves 90.88. 100.50 over 12 months gives depreciation of 8.375,
// leaving 92.125. Several amounts carry trailing zeros so that the expected payload shows them
// dropped.
LeaseCalculationResult small_result() {
  LeaseCalculationResult r;
  r.classification = {LeaseTreatment::Capitalize, "IFRS 16", {"a", "b"}, 12};
  r.initial_lease_liability = dec("100.00");
  r.initial_rou_asset = dec("100.50");
  // Given a value, like the VAT guidance and disclosure note below, so that its absence from the
  // expected payload proves something.
  r.commencement_payment = dec("5");
  r.finance_charge_allocation = FinanceChargeAllocation{dec("0.875000"), std::nullopt, PaymentInterval::Monthly};
  // The members not set here are expected too: contingent rent as "0", and the scope, gain or loss
  // and settlement amounts as null.
  AmortizationRow row;
  row.period = 1;
  row.period_label = "P1";
  row.opening_balance = dec("100.00");
  row.payment = dec("10");
  row.interest_expense = dec("0.88");
  row.capital_repayment = dec("9.12");
  row.closing_balance = dec("90.88");
  row.rou_depreciation = dec("8.375");
  row.rou_carrying_amount = dec("92.125");
  row.modification_note = "n";
  row.remeasurement_adjustment = dec("-1.50");
  row.modification_type = ModificationType::FloatingRateChange;
  r.amortization = {row};
  r.journals = {{"J", std::nullopt, {{"Dr", dec("10.00"), dec("0"), "x"}}}};
  r.vat_guidance = "v";
  r.disclosure_note = "n";
  r.maturity_analysis = {{"0-1 year", dec("10.00")}};
  // The detail has a maturity analysis of its own, which is written in addition to the one on the
  // result.
  r.disclosure_detail = LeaseDisclosureDetail{"2027-02-28",
                                              {dec("100"), dec("0"), dec("8.375"), dec("92.125")},
                                              {dec("90.88"), dec("10"), dec("80.88")},
                                              {{"0-1 year", dec("10")}}};
  return r;
}

TEST(LeaseFingerprints, ResultPayloadWrittenOutByHand) {
  const std::string expected =
      R"({"fingerprintSchemaVersion":1,"resultSchemaVersion":1,"payloadKind":"leaseAuthoritativeResult",)"
      R"("classification":{"treatment":"capitalize","frameworkLabel":"IFRS 16","rationale":["a","b"],)"
      R"("leaseTermMonths":12},"initialLeaseLiability":"100","initialRouAsset":"100.5",)"
      R"("financeChargeAllocation":{"periodicRatePercent":"0.875","annualEffectiveRatePercent":null,)"
      R"("paymentInterval":"monthly"},"amortization":[{"period":1,"periodLabel":"P1","openingBalance":"100",)"
      R"("payment":"10","contingentRent":"0","interestExpense":"0.88","capitalRepayment":"9.12",)"
      R"("closingBalance":"90.88","rouDepreciation":"8.375","rouCarryingAmount":"92.125","modificationNote":"n",)"
      R"("remeasurementAdjustment":"-1.5","modificationType":"floatingRateChange",)"
      R"("scopeDerecognitionLiability":null,"scopeDerecognitionRou":null,"modificationGainLoss":null,)"
      R"("scopeRecognitionLiability":null,"scopeRecognitionRou":null,"terminationSettlement":null}],)"
      R"("journals":[{"title":"J","periodLabel":null,"lines":[{"account":"Dr","debit":"10","credit":"0",)"
      R"("narration":"x"}]}],"maturityAnalysis":[{"label":"0-1 year","liability":"10"}],)"
      R"("disclosureDetail":{"reportingDate":"2027-02-28","rouMovement":{"atCommencement":"100",)"
      R"("additions":"0","depreciation":"8.375","atReportingDate":"92.125"},"liabilitySplit":{"total":"90.88",)"
      R"("current":"10","nonCurrent":"80.88"},"maturityAnalysis":[{"label":"0-1 year","liability":"10"}]}})";
  // One result serves as the source of the expected text and as the base of the edits below.
  const LeaseCalculationResult r = small_result();
  auto payload = lease_authoritative_result_payload(r);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(*payload, expected);
  EXPECT_EQ(*lease_authoritative_result_fingerprint(r), digest_of(expected));

  struct Case {
    const char* name;
    void (*edit)(LeaseCalculationResult&);
    bool moves;
  };
  // The first four edits must leave the digest alone: three members are outside the payload, and
  // 10.00 writes the same text as 10. Rationale lines keep their stored order, unlike
  // modifications, so swapping them moves the digest. A journal's period label turns from null
  // into "P1".
  const Case cases[] = {
      {"vat guidance", [](LeaseCalculationResult& x) { x.vat_guidance = "edited"; }, false},
      {"disclosure note", [](LeaseCalculationResult& x) { x.disclosure_note = "edited"; }, false},
      {"commencement payment", [](LeaseCalculationResult& x) { x.commencement_payment = dec("6"); }, false},
      {"payment 10.00", [](LeaseCalculationResult& x) { x.amortization[0].payment = dec("10.00"); }, false},
      {"payment 10.01", [](LeaseCalculationResult& x) { x.amortization[0].payment = dec("10.01"); }, true},
      {"rationale order", [](LeaseCalculationResult& x) { std::swap(x.classification.rationale[0],
                                                                     x.classification.rationale[1]); }, true},
      {"no allocation", [](LeaseCalculationResult& x) { x.finance_charge_allocation.reset(); }, true},
      {"journal period", [](LeaseCalculationResult& x) { x.journals[0].period_label = "P1"; }, true},
  };
  const std::string base = *lease_authoritative_result_fingerprint(r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseCalculationResult edited = r;
    c.edit(edited);
    EXPECT_EQ(*lease_authoritative_result_fingerprint(edited) != base, c.moves);
  }
}

TEST(LeaseFingerprints, ComparingWithAStoredFingerprint) {
  // A short text will do, since the comparison looks at bytes and does not require 64 hex digits.
  const Result<std::string> computed = std::string("ab12");
  EXPECT_EQ(*fingerprint_matches(computed, "ab12"), FingerprintMatch::Matches);
  EXPECT_EQ(*fingerprint_matches(computed, "AB12"), FingerprintMatch::Differs);
  EXPECT_EQ(*fingerprint_matches(computed, "ab12 "), FingerprintMatch::Differs);
  // A failed computation passes its message on and is not reported as Differs, so a caller can
  // tell a changed input from one that could not be fingerprinted.
  const Result<std::string> failed = fail("Asset value must be finite.");
  auto outcome = fingerprint_matches(failed, "ab12");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "Asset value must be finite.");
  // Zero loses its sign as well as its scale. In the cases below, only zeros at the end of the
  // fraction are dropped: the leading zeros of 0.007 stay, and so do the two zeros of 1500, which
  // belong to the whole number.
  EXPECT_EQ(canonical_decimal_text(dec("-0.00")), "0");
  EXPECT_EQ(canonical_decimal_text(dec("0.0070")), "0.007");
  EXPECT_EQ(canonical_decimal_text(dec("-12.50")), "-12.5");
  EXPECT_EQ(canonical_decimal_text(dec("1500.00")), "1500");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

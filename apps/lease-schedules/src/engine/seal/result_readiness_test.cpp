/*
 * Checks the readiness verdict by sealing one real lease, damaging a copy in a single respect and
 * comparing the verdict with the expected one. The first test walks a table of edits and compares
 * code, explanation and action word for word. The second recomputes fingerprints after an edit so
 * that the structural verification is reached. The third uses a similar table for severity and
 * blocking. Edits always act on copies, so the cases in a table do not affect one another.
 */
#include "engine/seal/result_readiness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/seal/result_sealing.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Dereferences the parse result without a test, so it is meant for literals known to parse.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The context used for sealing, and the starting point of each case's own copy. Its year end is
// month 2, which the cases move to 6, 0 or 13.
const LeaseCalculationContext kEntity{"company-1780000000000", 2, AccountingFramework::FullIfrs};

// 60 x 1,500 monthly in advance at 10.5 %, incremental borrowing rate.
LeaseInput lease_input() {
  // The input goes through the JSON reader, as a stored lease would. The adjacent raw strings are
  // joined into one text by the compiler.
  auto input = read_lease_input_json(
      R"({"framework":"fullIfrs","contract":{"leaseNumber":"R-1","provider":"Lessor","startDate":"2026-03-01",)"
      R"("contractEndDate":"2031-02-28","assetValue":0},"financial":{"borrowingRatePercent":10.5,)"
      R"("paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":1500,)"
      R"("rateSource":"incrementalBorrowing"},"modifications":[]})");
  EXPECT_TRUE(input) << input.error();
  // An EXPECT does not stop the function, so a failed read falls back to an empty input and is not
  // dereferenced.
  return input ? *input : LeaseInput{};
}

// Builds a record whose ids, input, result and provenance all agree, so that without edits it is
// judged VerifiedCurrent.
LeaseRecord sealed_record() {
  LeaseRecord lease;
  lease.id = "lease-1";
  lease.company_id = kEntity.company_id;
  auto sealed = seal_lease_result(lease.id, lease_input(), kEntity);
  EXPECT_TRUE(sealed) << sealed.error();
  // After a failed seal the lease goes back without result or provenance. The tests that
  // dereference either one directly therefore assert its presence first.
  if (!sealed) return lease;
  // Stores the input handed back by sealing, since the input fingerprint is later recomputed from
  // this field.
  lease.input = sealed->input;
  lease.result = sealed->result;
  lease.result_provenance = sealed->provenance;
  return lease;
}

// The expected sentences are written out here and not taken from the code under test, so any
// change of wording there fails a case. This action is shared by all the unsupported-revision
// cases and the currency case.
constexpr const char* kUnsupportedAction =
    "Open this lease in a compatible version of Ledvik or recalculate after review.";
// Also expected after edits that the fingerprints ignore: another lease number, an addition to the
// disclosure note, 1500 written as 1500.00, or a trailing zero on the applied rate.
constexpr const char* kVerifiedText =
    "The saved calculation matches its source record, context, inputs, and sealed result.";
constexpr const char* kVerifiedAction = "No corrective action is required.";
// Expected when the active company or the lease id differs, when the record has no company, and
// when all the ids are blank.
constexpr const char* kIdentityText =
    "The saved result provenance does not belong to this lease, company, or active company context.";
constexpr const char* kIdentityAction =
    "Open the lease in its original company and recalculate only after the identity mismatch has been reviewed.";
// Expected whether the framework was switched in the active context or edited in the stored input.
constexpr const char* kFrameworkText =
    "The stored input, saved provenance, and active accounting framework do not agree.";
constexpr const char* kFrameworkAction =
    "Review the company framework and recalculate the lease in the correct framework.";
constexpr const char* kContextAction = "Review the current company context, then recalculate and save.";
// Expected for a payment of 1600, whose fingerprint differs, and for a payment of -1, where no
// fingerprint can be computed. The two are deliberately indistinguishable to the user.
constexpr const char* kInputText =
    "The saved lease inputs no longer match the inputs used for the previous calculation.";
constexpr const char* kInputAction = "Recalculate and save after reviewing the corrected original inputs.";
// Expected when the applied rate or its source is edited. A rate of "abc" gets the same answer as
// 0.008, though it is not a number at all.
constexpr const char* kEvidenceText =
    "The saved applied-rate evidence no longer matches its sealed evidence fingerprint.";
// Expected when one interest amount in the schedule is edited. The rate evidence is untouched
// there, so the check before this one passes.
constexpr const char* kResultText = "The saved calculation result no longer matches its sealed result fingerprint.";
constexpr const char* kIntegrityAction =
    "Do not use this result. Review the saved file and recalculate from trusted inputs.";
// Expected for an impossible month, a different valid month, an unknown policy or convention
// revision, and an altered context fingerprint.
constexpr const char* kContextText =
    "The active company context or supported calculation policy differs from the saved calculation context.";
// The v1 policy has its own words; an unknown revision such as v3 gets the general context text
// instead.
constexpr const char* kPolicyV1Text =
    "Calculation policy updated 2026-08-03: interval-aware rate semantics \u2014 recalculate to refresh";

// One row of the first table. The edit receives both the record and the context, because a
// mismatch can start on either side.
struct Case {
  const char* name;
  std::function<void(LeaseRecord&, LeaseCalculationContext&)> edit;
  ReadinessCode code;
  const char* explanation;
  const char* action;
};

// Copies the base record and the context before the edit, so every case starts from the intact
// sealed state whatever ran earlier.
void run(const Case& c, const LeaseRecord& base) {
  SCOPED_TRACE(c.name);
  LeaseRecord lease = base;
  LeaseCalculationContext context = kEntity;
  c.edit(lease, context);
  const ResultReadiness r = lease_result_readiness(lease, context);
  // Compares the names of the codes, looked up by enum value, so that a failure prints readable
  // words and not two bare numbers.
  EXPECT_EQ(lease_codecs::readiness_code.names[static_cast<std::size_t>(r.code)],
            lease_codecs::readiness_code.names[static_cast<std::size_t>(c.code)]);
  EXPECT_EQ(r.explanation, c.explanation);
  EXPECT_EQ(r.corrective_action, c.action);
}

// Returns a reference, so assignments through it change the case's own copy. The provenance must
// be present, so an edit that resets it cannot use this afterwards.
LeaseResultProvenance& provenance(LeaseRecord& lease) { return *lease.result_provenance; }

// The rows largely follow the order of the checks. The first applies no edit and proves that the
// base record passes, without which the failures below would show nothing about their edits.
TEST(ResultReadiness, EveryCodeItsWordsInOrder) {
  const LeaseRecord base = sealed_record();
  // The assertion must stop the test here, since many edits dereference the provenance.
  ASSERT_TRUE(base.result_provenance);
  using Ctx = LeaseCalculationContext;
  // Most rows break one thing, so the verdict can be traced to that edit. Rows that break two
  // things pin down which check comes first, and rows that expect VerifiedCurrent mark what the
  // fingerprints leave out or normalise.
  const Case cases[] = {
      {"sealed", [](LeaseRecord&, Ctx&) {}, ReadinessCode::VerifiedCurrent,
       kVerifiedText, kVerifiedAction},
      {"provenance alone", [](LeaseRecord& l, Ctx&) { l.result.reset(); }, ReadinessCode::DanglingProvenance,
       "Calculation provenance exists without its saved result.",
       "Recalculate and save the lease to replace the incomplete saved state."},
      {"nothing saved", [](LeaseRecord& l, Ctx&) {
         // Both parts must go: dropping the result alone gives DanglingProvenance, and dropping
         // the provenance alone gives LegacyUnverified.
         l.result.reset();
         l.result_provenance.reset();
       }, ReadinessCode::MissingResult, "This lease has no saved calculation result.", "Recalculate and save the lease."},
      {"result alone", [](LeaseRecord& l, Ctx&) { l.result_provenance.reset(); }, ReadinessCode::LegacyUnverified,
       "This saved calculation predates result provenance and cannot be verified.",
       "Review the original inputs, then explicitly recalculate and save."},
      {"provenance schema 2 and USD", [](LeaseRecord& l, Ctx&) {
         // Two faults at once: the schema and the currency are each unsupported, and the expected
         // code shows that the schema is tested first.
         provenance(l).provenance_schema_version = 2;
         provenance(l).currency_code = "USD";
       }, ReadinessCode::UnsupportedProvenanceSchema, "The saved calculation uses an unsupported provenance schema.",
       kUnsupportedAction},
      {"result schema", [](LeaseRecord& l, Ctx&) { provenance(l).result_schema_version = 0; },
       ReadinessCode::UnsupportedResultSchema, "The saved calculation uses an unsupported result schema.",
       kUnsupportedAction},
      {"fingerprint schema", [](LeaseRecord& l, Ctx&) { provenance(l).fingerprint_schema_version = 2; },
       ReadinessCode::UnsupportedFingerprintSchema, "The saved calculation uses an unsupported fingerprint schema.",
       kUnsupportedAction},
      {"SHA256", [](LeaseRecord& l, Ctx&) { provenance(l).fingerprint_algorithm = "SHA256"; },
       ReadinessCode::UnsupportedHashAlgorithm, "The saved calculation uses an unsupported fingerprint algorithm.",
       kUnsupportedAction},
      {"engine", [](LeaseRecord& l, Ctx&) { provenance(l).calculation_engine_revision = "lease-engine-v2"; },
       ReadinessCode::UnsupportedEngineRevision,
       "The saved calculation uses an unsupported calculation engine revision.", kUnsupportedAction},
      {"USD", [](LeaseRecord& l, Ctx&) { provenance(l).currency_code = "USD"; }, ReadinessCode::UnsupportedCurrency,
       "The saved calculation uses an unsupported sealed currency.", kUnsupportedAction},
      {"another entity", [](LeaseRecord&, Ctx& c) { c.company_id = "company-2"; }, ReadinessCode::SourceRecordMismatch,
       kIdentityText, kIdentityAction},
      {"another record id", [](LeaseRecord& l, Ctx&) { l.id = "lease-2"; }, ReadinessCode::SourceRecordMismatch,
       kIdentityText, kIdentityAction},
      {"no company", [](LeaseRecord& l, Ctx&) { l.company_id.reset(); }, ReadinessCode::SourceRecordMismatch,
       kIdentityText, kIdentityAction},
      {"blank ids everywhere", [](LeaseRecord& l, Ctx& c) {
         // All five ids become the same single space, so every equality holds and only the test
         // for blank text can refuse the record.
         l.id = " ";
         provenance(l).source_record_id = " ";
         l.company_id = " ";
         provenance(l).source_company_id = " ";
         c.company_id = " ";
       }, ReadinessCode::SourceRecordMismatch,
       kIdentityText, kIdentityAction},
      {"framework switched", [](LeaseRecord&, Ctx& c) { c.accounting_framework = AccountingFramework::IfrsSme; },
       ReadinessCode::FrameworkMismatch,
       kFrameworkText, kFrameworkAction},
      {"input framework edited", [](LeaseRecord& l, Ctx&) { l.input.framework = AccountingFramework::IfrsSme; },
       ReadinessCode::FrameworkMismatch,
       kFrameworkText, kFrameworkAction},
      {"policy v1 with month 13", [](LeaseRecord& l, Ctx& c) {
         // The old policy and the impossible month would each give ContextChanged. The expected
         // text tells them apart and shows that the policy message wins over the month check.
         provenance(l).calculation_policy_revision = "lease-calculation-policy-v1";
         c.financial_year_end_month = 13;
       }, ReadinessCode::ContextChanged, kPolicyV1Text,
       "Review the saved inputs, then choose Recalculate & Save to replace the old saved figures."},
      {"month 13", [](LeaseRecord&, Ctx& c) { c.financial_year_end_month = 13; }, ReadinessCode::ContextChanged,
       kContextText, kContextAction},
      {"month 0", [](LeaseRecord&, Ctx& c) { c.financial_year_end_month = 0; }, ReadinessCode::ContextChanged,
       kContextText, kContextAction},
      {"policy v3", [](LeaseRecord& l, Ctx&) { provenance(l).calculation_policy_revision = "lease-calculation-policy-v3"; },
       ReadinessCode::ContextChanged, kContextText, kContextAction},
      {"rounding policy", [](LeaseRecord& l, Ctx&) { provenance(l).rounding_policy_revision = "cent-half-up-v1"; },
       ReadinessCode::ContextChanged, kContextText, kContextAction},
      {"payment-date convention",
       [](LeaseRecord& l, Ctx&) { provenance(l).payment_date_convention_revision = "x"; },
       ReadinessCode::ContextChanged, kContextText, kContextAction},
      {"final-payment convention",
       [](LeaseRecord& l, Ctx&) { provenance(l).final_payment_convention_revision = "x"; },
       ReadinessCode::ContextChanged, kContextText, kContextAction},
      {"month 2 to 6", [](LeaseRecord&, Ctx& c) { c.financial_year_end_month = 6; }, ReadinessCode::ContextChanged,
       kContextText, kContextAction},
      {"context fingerprint edited", [](LeaseRecord& l, Ctx&) {
         std::string& f = provenance(l).calculation_context_fingerprint;
         // The same characters in upper case must not count as a match. The cast to unsigned char
         // is needed because std::toupper is undefined for negative values.
         for (char& ch : f) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
       }, ReadinessCode::ContextChanged, kContextText, kContextAction},
      {"lease number edited", [](LeaseRecord& l, Ctx&) { l.input.contract.lease_number = "R-2"; },
       ReadinessCode::VerifiedCurrent,
       kVerifiedText, kVerifiedAction},
      {"payment 1500.00", [](LeaseRecord& l, Ctx&) { l.input.financial.payment_amount = dec("1500.00"); },
       ReadinessCode::VerifiedCurrent,
       kVerifiedText, kVerifiedAction},
      {"payment 1600", [](LeaseRecord& l, Ctx&) { l.input.financial.payment_amount = dec("1600"); },
       ReadinessCode::InputChanged,
       kInputText, kInputAction},
      {"input no longer fingerprints", [](LeaseRecord& l, Ctx&) { l.input.financial.payment_amount = dec("-1"); },
       ReadinessCode::InputChanged,
       kInputText, kInputAction},
      {"rate 0.008", [](LeaseRecord& l, Ctx&) { provenance(l).applied_periodic_rate = "0.008"; },
       ReadinessCode::ResultIntegrityFailure,
       kEvidenceText, kIntegrityAction},
      {"rate abc", [](LeaseRecord& l, Ctx&) { provenance(l).applied_periodic_rate = "abc"; },
       ReadinessCode::ResultIntegrityFailure,
       kEvidenceText, kIntegrityAction},
      {"rate source edited", [](LeaseRecord& l, Ctx&) { provenance(l).applied_rate_source = "implicitContract"; },
       ReadinessCode::ResultIntegrityFailure,
       kEvidenceText, kIntegrityAction},
      {"rate with a trailing zero", [](LeaseRecord& l, Ctx&) { *provenance(l).applied_periodic_rate += "0"; },
       ReadinessCode::VerifiedCurrent,
       kVerifiedText, kVerifiedAction},
      {"amount edited", [](LeaseRecord& l, Ctx&) { l.result->amortization[3].interest_expense = dec("1.01"); },
       ReadinessCode::ResultIntegrityFailure,
       kResultText, kIntegrityAction},
      {"note edited", [](LeaseRecord& l, Ctx&) { l.result->disclosure_note += " Edited."; },
       ReadinessCode::VerifiedCurrent,
       kVerifiedText, kVerifiedAction},
  };
  for (const Case& c : cases) run(c, base);
}

// Both halves recompute the fingerprint that their edit would break. Otherwise the verdict would
// be ResultIntegrityFailure and the structural verification would never run.
TEST(ResultReadiness, MalformedResultBehindMatchingFingerprints) {
  LeaseRecord lease = sealed_record();
  ASSERT_TRUE(lease.result);
  // The journal unbalanced, then sealed again over the edited result.
  lease.result->journals[0].lines[0].debit = *lease.result->journals[0].lines[0].debit.checked_add(dec("0.01"));
  // The debit above is now 0.01 too high. Resealing the edited result lets its fingerprint match,
  // so the unbalanced journal is left for the verification to find.
  lease.result_provenance->authoritative_result_fingerprint = *lease_authoritative_result_fingerprint(*lease.result);
  ResultReadiness r = lease_result_readiness(lease, kEntity);
  EXPECT_EQ(r.code, ReadinessCode::MalformedResult);
  // The text after the colon is the verification's own error, so this also checks that it is
  // passed on to the user.
  EXPECT_EQ(r.explanation,
            "The saved calculation has an unsupported or malformed structure: journal entry is not exactly balanced");
  EXPECT_EQ(r.corrective_action, "Do not use this result. Recalculate and save from reviewed inputs.");
  // The evidence resealed for a source the input contradicts.
  lease = sealed_record();
  // Bound after the record has been replaced by a fresh one, so it refers to the new provenance.
  LeaseResultProvenance& p = *lease.result_provenance;
  // The stored input names the incremental borrowing rate, so a calculated implicit rate
  // contradicts it even though the provenance agrees with itself.
  p.applied_rate_source = "implicitCalculated";
  p.implicit_rate_solver_revision = "implicit-rate-bisection-v1";
  // Must follow the two assignments above, because the source and the solver revision are both
  // part of what is hashed.
  p.applied_rate_evidence_fingerprint =
      *lease_applied_rate_evidence_fingerprint(p.calculation_input_fingerprint, p.calculation_engine_revision,
                                               p.applied_rate_source, p.applied_periodic_rate,
                                               p.implicit_rate_solver_revision);
  r = lease_result_readiness(lease, kEntity);
  EXPECT_EQ(r.code, ReadinessCode::MalformedResult);
  EXPECT_EQ(r.explanation,
            "The saved calculation has an unsupported or malformed structure: applied rate source contradicts the "
            "stored input");
}

// Reuses the kinds of edit from the first table but looks only at how serious the verdict is and
// whether it blocks use of the result.
TEST(ResultReadiness, SeverityAndBlockingOfEachCode) {
  const LeaseRecord base = sealed_record();
  // Severity and blocking are separate expectations because they do not go together: a missing
  // result is only a warning and still blocks.
  struct Graded {
    const char* name;
    std::function<void(LeaseRecord&, LeaseCalculationContext&)> edit;
    ReadinessSeverity severity;
    bool blocking;
  };
  using Ctx = LeaseCalculationContext;
  // Missing, legacy, context and input states are warnings; the rows that leave the saved state
  // inconsistent, unsupported or mismatched are errors. Only the intact record is free to use.
  const Graded cases[] = {
      {"verified", [](LeaseRecord&, Ctx&) {}, ReadinessSeverity::Info, false},
      {"missing", [](LeaseRecord& l, Ctx&) {
         l.result.reset();
         l.result_provenance.reset();
       }, ReadinessSeverity::Warning, true},
      {"legacy", [](LeaseRecord& l, Ctx&) { l.result_provenance.reset(); }, ReadinessSeverity::Warning, true},
      {"context", [](LeaseRecord&, Ctx& c) { c.financial_year_end_month = 6; }, ReadinessSeverity::Warning, true},
      {"input", [](LeaseRecord& l, Ctx&) { l.input.financial.payment_amount = dec("1600"); },
       ReadinessSeverity::Warning, true},
      {"dangling", [](LeaseRecord& l, Ctx&) { l.result.reset(); }, ReadinessSeverity::Error, true},
      {"unsupported", [](LeaseRecord& l, Ctx&) { provenance(l).currency_code = "USD"; }, ReadinessSeverity::Error,
       true},
      {"identity", [](LeaseRecord&, Ctx& c) { c.company_id = "x"; }, ReadinessSeverity::Error, true},
      {"framework", [](LeaseRecord&, Ctx& c) { c.accounting_framework = AccountingFramework::IfrsSme; },
       ReadinessSeverity::Error, true},
      {"integrity", [](LeaseRecord& l, Ctx&) { provenance(l).applied_periodic_rate = "0.008"; },
       ReadinessSeverity::Error, true},
  };
  for (const Graded& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for each row, as in run() above, so that a reset in one row does not carry into
    // the next.
    LeaseRecord lease = base;
    LeaseCalculationContext context = kEntity;
    c.edit(lease, context);
    const ResultReadiness r = lease_result_readiness(lease, context);
    EXPECT_EQ(r.severity, c.severity);
    EXPECT_EQ(r.blocking, c.blocking);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

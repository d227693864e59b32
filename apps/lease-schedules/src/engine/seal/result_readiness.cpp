/*
 * Judges a stored lease by a fixed chain of checks in which the first failure decides the verdict.
 * Cheap comparisons come first: presence of result and provenance, supported revisions, identity,
 * framework and policy. The four fingerprints follow, and the structural verification of the
 * result is last. Each check relies on those before it, so moving one changes which explanation
 * the user sees when several things are wrong. The small helpers build the verdicts, and the
 * functions hold no state between calls.
 */
#include "engine/seal/result_readiness.hpp"

#include "engine/seal/result_verification.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {
namespace {

// The blocking flag is derived from the code here and cannot be passed in, so no caller can build
// a failing verdict that does not block.
ResultReadiness verdict(ReadinessCode code, ReadinessSeverity severity, std::string explanation,
                        std::string_view action) {
  return {code, severity, code != ReadinessCode::VerifiedCurrent, std::move(explanation), std::string(action)};
}

// The words in `what` complete the sentence: "result schema" gives "The saved calculation uses an
// unsupported result schema."
ResultReadiness unsupported(ReadinessCode code, std::string_view what) {
  return verdict(code, ReadinessSeverity::Error, "The saved calculation uses an unsupported " + std::string(what) + ".",
                 "Open this lease in a compatible version of Ledvik or recalculate after review.");
}

// Shared by the revision and month checks and by the context fingerprint, so the user reads the
// same words whichever of them noticed the change.
ResultReadiness context_changed() {
  return verdict(ReadinessCode::ContextChanged, ReadinessSeverity::Warning,
                 "The active company context or supported calculation policy differs from the saved calculation "
                 "context.",
                 "Review the current company context, then recalculate and save.");
}

// Used where sealed evidence or sealed figures no longer agree with their own fingerprint. This is
// an error, while changed inputs or context give a warning.
ResultReadiness integrity_failure(std::string explanation) {
  return verdict(ReadinessCode::ResultIntegrityFailure, ReadinessSeverity::Error, std::move(explanation),
                 "Do not use this result. Review the saved file and recalculate from trusted inputs.");
}

// Folds three outcomes into false: a fingerprint that could not be computed, a comparison that
// failed, and a plain mismatch. The outcome must be tested before it is dereferenced.
bool matches(const Result<std::string>& computed, std::string_view stored) {
  const auto outcome = fingerprint_matches(computed, stored);
  return outcome && *outcome == FingerprintMatch::Matches;
}

bool filled(std::string_view text) { return !text::is_blank(text); }

// Equality alone is not enough, because two blank ids are equal. Every id must therefore have
// content before any are compared.
bool identity_holds(const LeaseRecord& lease, const LeaseCalculationContext& context,
                    const LeaseResultProvenance& p) {
  if (!lease.company_id) return false;
  const std::string& company = *lease.company_id;
  if (!filled(lease.id) || !filled(company) || !filled(context.company_id) || !filled(p.source_record_id) ||
      !filled(p.source_company_id)) {
    return false;
  }
  // The record's company is compared with both the provenance and the active context, which also
  // makes those two equal to each other.
  return lease.id == p.source_record_id && company == p.source_company_id && company == context.company_id;
}

}  // namespace

// Returns at the first check that fails. A record with both an unknown provenance schema and a
// foreign currency is reported for the schema, since that is tested first.
ResultReadiness lease_result_readiness(const LeaseRecord& lease, const LeaseCalculationContext& context) {
  if (!lease.result) {
    // Provenance without a result is a broken saved state and an error; having neither just means
    // nothing was calculated yet, which is a warning.
    if (lease.result_provenance) {
      return verdict(ReadinessCode::DanglingProvenance, ReadinessSeverity::Error,
                     "Calculation provenance exists without its saved result.",
                     "Recalculate and save the lease to replace the incomplete saved state.");
    }
    return verdict(ReadinessCode::MissingResult, ReadinessSeverity::Warning,
                   "This lease has no saved calculation result.", "Recalculate and save the lease.");
  }
  if (!lease.result_provenance) {
    return verdict(ReadinessCode::LegacyUnverified, ReadinessSeverity::Warning,
                   "This saved calculation predates result provenance and cannot be verified.",
                   "Review the original inputs, then explicitly recalculate and save.");
  }
  // Both optionals have been tested by now, so these references are valid for the rest of the
  // function.
  const LeaseResultProvenance& p = *lease.result_provenance;
  const LeaseCalculationResult& result = *lease.result;
  // The revisions come before the contents, as the fields and fingerprints below can be read only
  // under the schemas this code knows. The test is for equality, so older and newer numbers are
  // both refused.
  if (p.provenance_schema_version != kProvenanceSchemaVersion) {
    return unsupported(ReadinessCode::UnsupportedProvenanceSchema, "provenance schema");
  }
  if (p.result_schema_version != kResultSchemaVersion) {
    return unsupported(ReadinessCode::UnsupportedResultSchema, "result schema");
  }
  if (p.fingerprint_schema_version != kFingerprintSchemaVersion) {
    return unsupported(ReadinessCode::UnsupportedFingerprintSchema, "fingerprint schema");
  }
  if (p.fingerprint_algorithm != kFingerprintAlgorithm) {
    return unsupported(ReadinessCode::UnsupportedHashAlgorithm, "fingerprint algorithm");
  }
  if (p.calculation_engine_revision != kCalculationEngineRevision) {
    return unsupported(ReadinessCode::UnsupportedEngineRevision, "calculation engine revision");
  }
  if (p.currency_code != kCurrencyCode) return unsupported(ReadinessCode::UnsupportedCurrency, "sealed currency");
  if (!identity_holds(lease, context, p)) {
    return verdict(ReadinessCode::SourceRecordMismatch, ReadinessSeverity::Error,
                   "The saved result provenance does not belong to this lease, company, or active company context.",
                   "Open the lease in its original company and recalculate only after the identity mismatch has "
                   "been reviewed.");
  }
  // Two comparisons tie three values together: input to provenance, and provenance to active
  // context. Switching either the input or the context is enough to fail.
  if (lease.input.framework != p.accounting_framework || p.accounting_framework != context.accounting_framework) {
    return verdict(ReadinessCode::FrameworkMismatch, ReadinessSeverity::Error,
                   "The stored input, saved provenance, and active accounting framework do not agree.",
                   "Review the company framework and recalculate the lease in the correct framework.");
  }
  // Must stay ahead of the general policy check, which would also catch this revision but give the
  // generic context message in place of the specific one.
  if (p.calculation_policy_revision == "lease-calculation-policy-v1") {
    return verdict(ReadinessCode::ContextChanged, ReadinessSeverity::Warning,
                   "Calculation policy updated 2026-08-03: interval-aware rate semantics \u2014 recalculate to refresh",
                   "Review the saved inputs, then choose Recalculate & Save to replace the old saved figures.");
  }
  // An impossible month such as 0 or 13 is reported as a changed context before any fingerprint is
  // computed.
  if (context.financial_year_end_month < 1 || context.financial_year_end_month > 12 ||
      p.calculation_policy_revision != kCalculationPolicyRevision ||
      p.rounding_policy_revision != kRoundingPolicyRevision ||
      p.payment_date_convention_revision != kPaymentDateConventionRevision ||
      p.final_payment_convention_revision != kFinalPaymentConventionRevision) {
    return context_changed();
  }
  // Catches valid but different settings: a year end moved from month 2 to month 6 passes the
  // range check above and fails here.
  if (!matches(lease_calculation_context_fingerprint(context), p.calculation_context_fingerprint)) {
    return context_changed();
  }
  // Only inputs covered by the fingerprint count. Another payment amount fails, while another
  // lease number passes.
  if (!matches(lease_calculation_input_fingerprint(lease.input), p.calculation_input_fingerprint)) {
    return verdict(ReadinessCode::InputChanged, ReadinessSeverity::Warning,
                   "The saved lease inputs no longer match the inputs used for the previous calculation.",
                   "Recalculate and save after reviewing the corrected original inputs.");
  }
  // The evidence is hashed together with the stored input fingerprint, which the previous check
  // has just matched to the actual input. That ties the applied rate to these inputs, so this
  // check belongs after that one.
  if (!matches(lease_applied_rate_evidence_fingerprint(p.calculation_input_fingerprint, p.calculation_engine_revision,
                                                       p.applied_rate_source, p.applied_periodic_rate,
                                                       p.implicit_rate_solver_revision),
               p.applied_rate_evidence_fingerprint)) {
    return integrity_failure("The saved applied-rate evidence no longer matches its sealed evidence fingerprint.");
  }
  if (!matches(lease_authoritative_result_fingerprint(result), p.authoritative_result_fingerprint)) {
    return integrity_failure("The saved calculation result no longer matches its sealed result fingerprint.");
  }
  // Matching fingerprints show only that the result is what was sealed, not that it is coherent.
  // This step looks for faults such as an unbalanced journal, and its error text is appended to
  // the explanation.
  if (auto verified = verify_authoritative_lease_result(result, lease, p); !verified) {
    return verdict(ReadinessCode::MalformedResult, ReadinessSeverity::Error,
                   "The saved calculation has an unsupported or malformed structure: " + verified.error(),
                   "Do not use this result. Recalculate and save from reviewed inputs.");
  }
  return verdict(ReadinessCode::VerifiedCurrent, ReadinessSeverity::Info,
                 "The saved calculation matches its source record, context, inputs, and sealed result.",
                 "No corrective action is required.");
}

}  // namespace ledvik::lease

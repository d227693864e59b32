/*
 * Compiles a lease input under its entity's context and packs the result with a provenance record
 * from which it can be checked later. The steps run in a fixed order: context checks, compilation,
 * rate evidence check, fingerprints, then the provenance fields, and the first failure ends the
 * run with its message. The evidence check stands before the fingerprints so that contradictory
 * evidence is not given a digest. The id and time helpers take a time point, so their rounding can
 * be run on a fixed clock value.
 */
#include "engine/seal/result_sealing.hpp"

#include "engine/compile/lease_compilation.hpp"
#include "lib/lib.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {
namespace {

constexpr std::string_view kPrepareFailure = "Cannot prepare Lease calculation for sealing: ";

// Holds the compiler's rate evidence against the treatment and the input. The treatment is decided
// first, because an expensed lease has no rate to report, whatever rate source its input names.
Result<void> check_sealable_evidence(const CompiledLease& compiled, const LeaseInput& input) {
  const RateEvidence& e = compiled.evidence;
  if (compiled.result.classification.treatment == LeaseTreatment::Expense) {
    if (e.source != AppliedRateSource::NotApplicableExpensed || e.periodic_rate || e.solver_revision) {
      return fail("Cannot seal Lease result: expensed output must have notApplicableExpensed rate evidence with no "
                  "rate or solver revision.");
    }
    return ok();
  }
  const AppliedRateSource expected = applied_rate_source_of(input);
  if (e.source != expected) {
    return fail("Cannot seal Lease result: engine rate source " + std::string(applied_rate_source_name(e.source)) +
                " contradicts prepared input rate source " + std::string(applied_rate_source_name(expected)) + ".");
  }
  if (!e.periodic_rate) {
    return fail("Cannot seal Lease result: capitalized output is missing its commencement periodic rate.");
  }
  // An absent solver revision compares unequal to the constant, so it fails here just as a wrong
  // one does.
  if (e.source == AppliedRateSource::ImplicitCalculated) {
    if (e.solver_revision != kImplicitRateSolverRevision) {
      return fail("Cannot seal Lease result: implicitCalculated evidence must use solver revision " +
                  std::string(kImplicitRateSolverRevision) + ".");
    }
  } else if (e.solver_revision) {
    return fail("Cannot seal Lease result: only implicitCalculated evidence may name an implicit-rate solver "
                "revision.");
  }
  return ok();
}

std::int64_t milliseconds_since_epoch(std::chrono::system_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

}  // namespace

std::string lease_id_at(std::chrono::system_clock::time_point now) {
  const std::int64_t ms = milliseconds_since_epoch(now);
  // Without the clamp a time 5 ms before 1970 would give "lease--5"; it gives "lease-0".
  return "lease-" + std::to_string(ms < 0 ? 0 : ms);
}

std::string new_lease_id() { return lease_id_at(std::chrono::system_clock::now()); }

std::string sealing_time_text(std::chrono::system_clock::time_point now) {
  // floor rounds towards the past, where duration_cast would round towards zero: half a second
  // before 1970 becomes -1, the last second of 1969, and not 0.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  return records::format_rfc3339({static_cast<std::int64_t>(seconds), 0});
}

Result<SealedLease> seal_lease_result(std::string_view record_id, const LeaseInput& input,
                                      const LeaseCalculationContext& context) {
  SealedLease sealed;
  sealed.input = input;
  // Set before compiling, so that the compilation, the evidence check, the input fingerprint and
  // the input handed back all carry the same framework.
  sealed.input.framework = context.accounting_framework;
  if (text::is_blank(record_id)) return fail(std::string(kPrepareFailure) + "record_id is required.");
  if (text::is_blank(context.company_id)) return fail(std::string(kPrepareFailure) + "context.company_id is required.");
  if (context.financial_year_end_month < 1 || context.financial_year_end_month > 12) {
    return fail(std::string(kPrepareFailure) + "financial_year_end_month must be between 1 and 12.");
  }
  LEDVIK_TRY(CompiledLease compiled, compile_lease_input(sealed.input, context.financial_year_end_month));
  LEDVIK_TRY_VOID(check_sealable_evidence(compiled, sealed.input));

  const RateEvidence& evidence = compiled.evidence;
  const std::string source(applied_rate_source_name(evidence.source));
  std::optional<std::string> rate;
  // One text serves both the evidence fingerprint and the provenance, so the digest can be
  // recomputed from the stored fields. For an expensed lease it stays empty.
  if (evidence.periodic_rate) rate = canonical_decimal_text(*evidence.periodic_rate);
  LEDVIK_TRY(std::string input_fingerprint, lease_calculation_input_fingerprint(sealed.input));
  // This digest takes in the input digest, which ties the rate to the input it was applied to; the
  // input fingerprint must therefore exist first.
  LEDVIK_TRY(std::string evidence_fingerprint,
             lease_applied_rate_evidence_fingerprint(input_fingerprint, kCalculationEngineRevision, source, rate,
                                                     evidence.solver_revision));
  LEDVIK_TRY(std::string context_fingerprint, lease_calculation_context_fingerprint(context));
  LEDVIK_TRY(std::string result_fingerprint, lease_authoritative_result_fingerprint(compiled.result));

  LeaseResultProvenance& p = sealed.provenance;
  p.provenance_schema_version = kProvenanceSchemaVersion;
  p.result_schema_version = kResultSchemaVersion;
  p.fingerprint_schema_version = kFingerprintSchemaVersion;
  p.calculation_engine_revision = std::string(kCalculationEngineRevision);
  p.application_version = std::string(lease_program_version);
  p.fingerprint_algorithm = std::string(kFingerprintAlgorithm);
  // The fingerprints and the rate text can be moved out from here on, since the evidence digest
  // has already read them.
  p.calculation_input_fingerprint = std::move(input_fingerprint);
  p.calculation_context_fingerprint = std::move(context_fingerprint);
  p.authoritative_result_fingerprint = std::move(result_fingerprint);
  p.applied_rate_evidence_fingerprint = std::move(evidence_fingerprint);
  p.currency_code = std::string(kCurrencyCode);
  p.accounting_framework = context.accounting_framework;
  p.calculation_policy_revision = std::string(kCalculationPolicyRevision);
  p.rounding_policy_revision = std::string(kRoundingPolicyRevision);
  p.payment_date_convention_revision = std::string(kPaymentDateConventionRevision);
  p.final_payment_convention_revision = std::string(kFinalPaymentConventionRevision);
  p.source_record_id = std::string(record_id);
  p.source_company_id = context.company_id;
  p.applied_rate_source = source;
  p.applied_periodic_rate = std::move(rate);
  p.implicit_rate_solver_revision = evidence.solver_revision;
  // The one provenance field read from the clock; sealing the same record, input and context again
  // changes nothing else.
  p.calculated_at_utc = sealing_time_text(std::chrono::system_clock::now());
  sealed.result = std::move(compiled.result);
  return sealed;
}

}  // namespace ledvik::lease

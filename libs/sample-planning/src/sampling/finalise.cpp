// GCC 12 warns, wrongly, that a copied stratum membership may be read
// uninitialised wherever a sample run is copied (as the run records do).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/sample_planning/sampling/finalise.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"
#include "ledvik/sample_planning/sampling/fingerprints.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"
#include "ledvik/sample_planning/sampling/timestamps.hpp"

namespace ledvik::sample_planning::sampling {

namespace {

using Kind = FinalisationError::Kind;

FinalisationError error(Kind kind, std::string message) { return FinalisationError{kind, std::move(message)}; }
// verify stops at the first check that fails, so the detail names the earliest mismatch and there
// may be others behind it.
FinalisationError tampered(std::string_view detail) {
  return error(Kind::Tampered, "Sample run verification failed: " + std::string(detail));
}
// Only the message of the sampling error is kept. Its own kind is dropped, so callers see
// Kind::Sampling whatever the cause was.
FinalisationError sampling_failed(const SamplingError& e) {
  return error(Kind::Sampling, "Selection preview failed: " + e.message);
}
FinalisationError risk_failed(const std::string& message) {
  return error(Kind::Risk, "Risk verification failed: " + message);
}
FinalisationError integrity_failed(const PopulationIntegrityError& e) {
  return error(Kind::PopulationIntegrity, "Population integrity failure: " + e.message);
}
bool blank(std::string_view text) { return ledvik::text::is_blank(text); }

// The digest must not depend on the record_fingerprint field itself: finalise_tail calls this
// while that field is still empty, verify calls it when it is filled, and the two results have to
// agree.
Result<std::string, FinalisationError> record_fingerprint(const run::SampleRun& run) {
  auto digest = run::sample_run_record_fingerprint(run);
  if (!digest) return fail(error(Kind::Serialization, "Sample run serialization failed: " + digest.error()));
  return *digest;
}

// Shared by first runs and revisions, which differ here only in the revision number and the prior
// run id. It checks the inputs, runs the preview, copies everything into the record, seals it with
// a digest and then verifies the result before handing it out.
Result<run::SampleRun, FinalisationError> finalise_tail(const SelectionEngine& engine,
                                                        const PopulationResult& population,
                                                        const RiskConfig& risk_config, const plan::SamplingPlan& plan,
                                                        const FinalisationMetadata& metadata,
                                                        const std::optional<plan::FirmPolicyOverride>& override_given,
                                                        std::uint32_t revision,
                                                        std::optional<std::string> prior_run_id) {
  // Comes first because the record copies the population's fingerprints as they stand; they mean
  // nothing if the population no longer matches them.
  if (auto proved = validate_integrity(population); !proved) return fail(integrity_failed(proved.error()));
  LEDVIK_TRY_VOID(validate_metadata(metadata.run_id, metadata.actor, metadata.finalised_at));
  LEDVIK_TRY_VOID(validate_override_for_population(override_given, population));
  auto made = engine.preview(population, risk_config, plan);
  if (!made) return fail(sampling_failed(made.error()));
  // The preview may be held elsewhere too: the run copies what it freezes.
  const run::SelectionPreview* preview = &**made;

  run::SampleRun out;
  out.sample_run_version = std::string(run::kSampleRunVersion);
  // Both versions are copied from the population rather than set from constants. The closing
  // verify compares them with kRunImportVersion and kRunPopulationVersion, so a population built
  // under another version cannot be finalised.
  out.import_version = population.import_version;
  out.population_version = population.population_version;
  out.risk_engine_version = std::string(kRunRiskEngineVersion);
  out.selection_engine_version = std::string(selection_algorithm_version(plan.algorithm));
  out.state = run::RunState::Finalised;
  out.run_id = metadata.run_id;
  out.revision = revision;
  out.prior_run_id = std::move(prior_run_id);
  out.actor = metadata.actor;
  out.finalised_at = metadata.finalised_at;
  out.source_workbook_fingerprint = population.source_workbook_fingerprint;
  out.sheet_name = population.sheet_name;
  out.mapping_fingerprint = population.mapping_fingerprint;
  out.import_decisions = population.decisions;
  out.population_fingerprint = population.population_fingerprint;
  // engine.preview must fill the configuration, methodology and plan fingerprints with what the
  // engine's own fingerprint functions return, because verify calls those functions and compares.
  // An engine whose parts disagree cannot finalise a run.
  out.risk_config_fingerprint = preview->risk_config_fingerprint;
  out.methodology_fingerprint = preview->methodology_fingerprint;
  out.sampling_plan_fingerprint = preview->sampling_plan_fingerprint;
  out.selection_fingerprint = preview->selection_fingerprint;
  // The seed is held twice, here and inside the stored plan, and verify requires the two to be
  // equal.
  out.seed = plan.seed;
  out.sampling_unit = population.sampling_unit;
  out.risk_config = risk_config;
  out.sampling_plan = plan;
  out.coverage = preview->coverage;
  out.mus_plan = preview->mus_plan;
  out.material_stratum = preview->material_stratum;
  out.account_summaries = preview->account_summaries;
  out.selected_units = preview->selected_units;
  out.strata = preview->strata;
  out.exclusions = preview->exclusions;
  out.issues = preview->issues;
  out.firm_policy_override = override_given;
  out.disclaimer = std::string(PROFESSIONAL_JUDGEMENT_DISCLAIMER);
  // Must follow all the other assignments. A digested field changed after this line would no
  // longer match the seal, and the verify call below would refuse the run.
  LEDVIK_TRY(out.record_fingerprint, record_fingerprint(out));
  // Runs the preview a second time and compares, so an engine that gives a different selection for
  // the same inputs is caught before a run is returned. Each successful finalisation therefore
  // costs two previews.
  LEDVIK_TRY_VOID(verify(engine, out, population));
  return out;
}

}  // namespace

// Applied to new metadata before a run is built and again by verify to the values stored in it.
// Blank ids are reported before a bad timestamp.
Result<void, FinalisationError> validate_metadata(std::string_view run_id, std::string_view actor,
                                                  std::string_view finalised_at) {
  if (blank(run_id) || blank(actor)) {
    return fail(error(Kind::InvalidMetadata, "Invalid finalisation metadata: run id and actor are required"));
  }
  // The offset is required: "2026-09-24T12:00:00+02:00" passes, while the same text without
  // "+02:00" is refused because it does not fix a moment in time.
  if (!is_rfc3339_with_offset(finalised_at)) {
    return fail(error(Kind::InvalidMetadata,
                      "Invalid finalisation metadata: finalised_at must be an explicit RFC 3339 timestamp"));
  }
  return ok();
}

// The rule works both ways: an override is required when the control total blocks finalisation and
// refused when it does not. A verified run that holds an override therefore belongs to a
// population with an unresolved difference.
Result<void, FinalisationError> validate_override_for_population(
    const std::optional<plan::FirmPolicyOverride>& override_given, const PopulationResult& population) {
  if (!blocks_finalisation(population.control_total)) {
    if (override_given) {
      return fail(error(Kind::InvalidOverride,
                        "Invalid firm-policy override: override supplied although the control total is not unresolved"));
    }
    return ok();
  }
  if (!override_given) {
    return fail(error(Kind::ControlTotalOverrideRequired,
                      "Unresolved control-total difference blocks finalisation without a documented firm-policy "
                      "override."));
  }
  // Holds pointers, so the texts are not copied. The order decides the message: with both actor
  // and reason blank, the actor is reported and the loop ends there.
  const std::pair<const char*, const std::string*> required[] = {{"actor", &override_given->actor},
                                                                 {"reason", &override_given->reason},
                                                                 {"policy reference", &override_given->policy_reference}};
  for (const auto& [label, value] : required) {
    if (blank(*value)) {
      return fail(error(Kind::InvalidOverride, "Invalid firm-policy override: " + std::string(label) + " is required"));
    }
  }
  if (!is_rfc3339_with_offset(override_given->authorized_at)) {
    return fail(error(Kind::InvalidOverride,
                      "Invalid firm-policy override: authorized_at must be an explicit RFC 3339 timestamp"));
  }
  return ok();
}

// Starts a chain: revision 1 with no prior run id. The engine is a parameter so that a caller can
// supply its own preview and fingerprint functions.
Result<run::SampleRun, FinalisationError> finalise_sample_run(const SelectionEngine& engine,
                                                              const PopulationResult& population,
                                                              const RiskConfig& risk_config,
                                                              const plan::SamplingPlan& plan,
                                                              const FinalisationMetadata& metadata,
                                                              const std::optional<plan::FirmPolicyOverride>& override_given) {
  return finalise_tail(engine, population, risk_config, plan, metadata, override_given, 1, std::nullopt);
}

// The prior run is checked through its state and its own seal only. It is not regenerated or
// compared with the population given here, which serves the new run, so a revision may use a
// different population, configuration or plan.
Result<run::SampleRun, FinalisationError> revise_sample_run(const SelectionEngine& engine, const run::SampleRun& prior,
                                                            const PopulationResult& population,
                                                            const RiskConfig& risk_config,
                                                            const plan::SamplingPlan& plan,
                                                            const FinalisationMetadata& metadata,
                                                            const std::optional<plan::FirmPolicyOverride>& override_given) {
  if (prior.state != run::RunState::Finalised) return fail(error(Kind::NotFinalised, "Sample run is not finalised."));
  LEDVIK_TRY(const std::string sealed, record_fingerprint(prior));
  // The seal is checked before run_id and revision are used, since both feed the new record and an
  // edited prior run would pass its changes on.
  if (sealed != prior.record_fingerprint) return fail(tampered("prior run record fingerprint mismatch"));
  // With the same id, the new record's prior_run_id would name the record itself.
  if (metadata.run_id == prior.run_id) return fail(error(Kind::DuplicateRunId, "A revision must use a new run id."));
  // Without this check the addition below would wrap: 4294967295 + 1 is 0 in 32 bits, and the
  // newest revision would carry the lowest number.
  if (prior.revision == UINT32_MAX) {
    return fail(error(Kind::InvalidMetadata, "Invalid finalisation metadata: revision overflow"));
  }
  return finalise_tail(engine, population, risk_config, plan, metadata, override_given, prior.revision + 1,
                       prior.run_id);
}

// Proves a stored run by doing the work again from its own risk configuration and plan, then
// comparing. Direct comparisons come before the regeneration, and the digest over the whole record
// comes last, so a field with a check of its own is reported by name instead of as a general
// mismatch.
Result<void, FinalisationError> verify(const SelectionEngine& engine, const run::SampleRun& run,
                                       const PopulationResult& population) {
  if (run.state != run::RunState::Finalised) return fail(error(Kind::NotFinalised, "Sample run is not finalised."));
  if (run.sample_run_version != run::kSampleRunVersion) return fail(tampered("sample-run schema version changed"));
  // The comparison below trusts the population's fingerprint, so the population must first be
  // shown to match it.
  if (auto proved = validate_integrity(population); !proved) return fail(integrity_failed(proved.error()));
  if (run.population_fingerprint != population.population_fingerprint ||
      run.population_version != population.population_version || run.import_version != population.import_version ||
      run.mapping_fingerprint != population.mapping_fingerprint || !(run.import_decisions == population.decisions) ||
      run.source_workbook_fingerprint != population.source_workbook_fingerprint ||
      run.sheet_name != population.sheet_name || run.sampling_unit != population.sampling_unit) {
    return fail(tampered("stored population provenance differs from supplied population"));
  }
  LEDVIK_TRY_VOID(validate_metadata(run.run_id, run.actor, run.finalised_at));
  // Judged against the supplied population's control total, so an override that was added to or
  // removed from a stored run is refused under the same rules as at finalisation.
  LEDVIK_TRY_VOID(validate_override_for_population(run.firm_policy_override, population));
  auto risk_fingerprint = engine.risk_config_fingerprint(run.risk_config);
  if (!risk_fingerprint) return fail(risk_failed(risk_fingerprint.error()));
  if (*risk_fingerprint != run.risk_config_fingerprint) return fail(tampered("risk configuration fingerprint mismatch"));
  // The methodology is part of the risk configuration, so an edit to it already fails the check
  // above. This one catches a stored methodology fingerprint that does not fit an unchanged
  // configuration.
  auto methodology = engine.methodology_fingerprint(run.risk_config.methodology);
  if (!methodology) return fail(risk_failed(methodology.error()));
  if (*methodology != run.methodology_fingerprint) return fail(tampered("methodology fingerprint mismatch"));
  // Checked before regeneration so that a changed plan, such as another seed, is reported as a
  // plan mismatch and not as a different selection.
  auto plan_fingerprint = engine.sampling_plan_fingerprint(run.sampling_plan);
  if (!plan_fingerprint) return fail(sampling_failed(plan_fingerprint.error()));
  if (*plan_fingerprint != run.sampling_plan_fingerprint) return fail(tampered("sampling-plan fingerprint mismatch"));
  // Uses the configuration and plan stored in the run, which is why a caller needs only the run
  // and its population. This relies on engine.preview giving equal results for equal inputs.
  auto regenerated = engine.preview(population, run.risk_config, run.sampling_plan);
  if (!regenerated) return fail(sampling_failed(regenerated.error()));
  const run::SelectionPreview* again = &**regenerated;
  if (again->selected_units != run.selected_units || !(again->coverage == run.coverage) ||
      again->strata != run.strata || !(again->exclusions == run.exclusions) || again->issues != run.issues) {
    return fail(tampered("deterministic regeneration differs from stored selection"));
  }
  if (again->selection_fingerprint != run.selection_fingerprint) return fail(tampered("selection fingerprint mismatch"));
  // The earlier check only showed that run and population agree on their versions; here they must
  // also be the versions this code writes. The seed copy, engine version and disclaimer are
  // compared with their sources as well.
  if (run.population_version != kRunPopulationVersion || run.import_version != kRunImportVersion ||
      run.risk_engine_version != kRunRiskEngineVersion ||
      run.selection_engine_version != selection_algorithm_version(run.sampling_plan.algorithm) ||
      run.seed != run.sampling_plan.seed || run.disclaimer != PROFESSIONAL_JUDGEMENT_DISCLAIMER) {
    return fail(tampered("provenance version, seed, selection engine, or disclaimer changed"));
  }
  // Catches changes that no earlier check can see, such as another actor name or a different but
  // well-formed finalisation time.
  LEDVIK_TRY(const std::string sealed, record_fingerprint(run));
  if (sealed != run.record_fingerprint) return fail(tampered("sample-run record fingerprint mismatch"));
  return ok();
}

// Built once, on the first call, and kept until the program ends, so the returned reference can be
// held. The four lambdas fill the engine by position and must stay in the order in which
// SelectionEngine declares its members.
const SelectionEngine& selection_engine() {
  static const SelectionEngine engine{
      [](const PopulationResult& population, const RiskConfig& risk_config,
         const plan::SamplingPlan& plan) -> Result<SharedPreview, SamplingError> {
        auto made = preview_selection(population, risk_config, plan);
        if (!made) return fail(std::move(made).error());
        return SharedPreview(std::move(*made));
      },
      [](const RiskConfig& config) -> Result<std::string> {
        auto digest = risk_config_fingerprint(config);
        if (!digest) return fail(digest.error().message);
        return *digest;
      },
      [](const ProfessionalJudgementInputs& methodology) -> Result<std::string> {
        auto digest = methodology_fingerprint(methodology);
        if (!digest) return fail(digest.error().message);
        return *digest;
      },
      [](const plan::SamplingPlan& plan) -> Result<std::string, SamplingError> {
        auto digest = sampling_plan_fingerprint(plan);
        // The digest function reports plain text, but the engine promises a SamplingError here, so
        // the text is wrapped; verify then reports it through sampling_failed.
        if (!digest) return fail(SamplingError{SamplingError::Kind::Serialization, digest.error()});
        return *digest;
      }};
  return engine;
}

Result<run::SampleRun, FinalisationError> finalise_sample_run(const PopulationResult& population,
                                                              const RiskConfig& risk_config,
                                                              const plan::SamplingPlan& plan,
                                                              const FinalisationMetadata& metadata,
                                                              const std::optional<plan::FirmPolicyOverride>& override_given) {
  return finalise_sample_run(selection_engine(), population, risk_config, plan, metadata, override_given);
}

Result<run::SampleRun, FinalisationError> revise_sample_run(const run::SampleRun& prior,
                                                            const PopulationResult& population,
                                                            const RiskConfig& risk_config,
                                                            const plan::SamplingPlan& plan,
                                                            const FinalisationMetadata& metadata,
                                                            const std::optional<plan::FirmPolicyOverride>& override_given) {
  return revise_sample_run(selection_engine(), prior, population, risk_config, plan, metadata, override_given);
}

// Uses the default engine, so it accepts only runs whose fingerprints that engine reproduces. A
// run sealed through an engine with other digest functions has to be verified with that same
// engine.
Result<void, FinalisationError> verify(const run::SampleRun& run, const PopulationResult& population) {
  return verify(selection_engine(), run, population);
}

}  // namespace ledvik::sample_planning::sampling

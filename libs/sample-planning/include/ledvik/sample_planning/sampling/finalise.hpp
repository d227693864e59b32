#pragma once
// Finalising a selection into a sealed sample run, revising one, and proving
// a stored run by regenerating it.
//
//   LEDVIK_TRY(SampleRun run, finalise_sample_run(engine, population, risk, plan, metadata, std::nullopt));
//   if (auto proved = verify(engine, run, population); !proved) report(proved.error().message);
//
// A run freezes the selection with everything it came from and is sealed by
// its record fingerprint; a new run is verified before it is returned. A
// revision is a new run with a new id, the next revision number and the
// prior run's id; the prior run is never changed. Every refusal is a value
// and nothing is returned after one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/shared_optional.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/plan/firm_policy_override.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"
#include "ledvik/sample_planning/sampling/sampling_error.hpp"

namespace ledvik::sample_planning::sampling {

struct FinalisationMetadata {
  std::string run_id;
  std::string actor;
  std::string finalised_at;  // RFC 3339 with an offset, kept as written
  std::optional<std::string> pair_id;  // both sides of a paired finalise; not stored on the run
};

struct FinalisationError {
  enum class Kind : std::uint8_t {
    Sampling,
    Risk,
    InvalidMetadata,
    ControlTotalOverrideRequired,
    InvalidOverride,
    PopulationIntegrity,
    DuplicateRunId,
    NotFinalised,
    Tampered,
    Serialization,
  };
  Kind kind = Kind::Tampered;
  std::string message;
  friend bool operator==(const FinalisationError&, const FinalisationError&) = default;
};

// A preview as the engine hands it on: made once, held on the heap and
// shared read-only by every holder (always holding a preview when the
// engine gives it), so a preview kept and looked up again is never copied.
using SharedPreview = records::SharedOptional<run::SelectionPreview>;

// What finalisation and verification ask of the selection engine: the
// preview, and the three input fingerprints (the risk ones fail with the
// risk engine's own text).
struct SelectionEngine {
  std::function<Result<SharedPreview, SamplingError>(const PopulationResult&, const RiskConfig&,
                                                     const plan::SamplingPlan&)>
      preview;
  std::function<Result<std::string>(const RiskConfig&)> risk_config_fingerprint;
  std::function<Result<std::string>(const ProfessionalJudgementInputs&)> methodology_fingerprint;
  std::function<Result<std::string, SamplingError>(const plan::SamplingPlan&)> sampling_plan_fingerprint;
};

// The engine of this build: preview_selection and the engine's fingerprints.
[[nodiscard]] const SelectionEngine& selection_engine();

inline constexpr std::string_view kRunPopulationVersion = "audit-population-v4";
inline constexpr std::string_view kRunImportVersion = "audit-import-preflight-v3";
inline constexpr std::string_view kRunRiskEngineVersion = "audit-risk-engine-v3";

[[nodiscard]] Result<void, FinalisationError> validate_metadata(std::string_view run_id, std::string_view actor,
                                                                std::string_view finalised_at);
[[nodiscard]] Result<void, FinalisationError> validate_override_for_population(
    const std::optional<plan::FirmPolicyOverride>& override_given, const PopulationResult& population);

[[nodiscard]] Result<run::SampleRun, FinalisationError> finalise_sample_run(
    const SelectionEngine& engine, const PopulationResult& population, const RiskConfig& risk_config,
    const plan::SamplingPlan& plan, const FinalisationMetadata& metadata,
    const std::optional<plan::FirmPolicyOverride>& override_given);

[[nodiscard]] Result<run::SampleRun, FinalisationError> revise_sample_run(
    const SelectionEngine& engine, const run::SampleRun& prior, const PopulationResult& population,
    const RiskConfig& risk_config, const plan::SamplingPlan& plan, const FinalisationMetadata& metadata,
    const std::optional<plan::FirmPolicyOverride>& override_given);

[[nodiscard]] Result<void, FinalisationError> verify(const SelectionEngine& engine, const run::SampleRun& run,
                                                     const PopulationResult& population);

// The same with the engine of this build.
[[nodiscard]] Result<run::SampleRun, FinalisationError> finalise_sample_run(
    const PopulationResult& population, const RiskConfig& risk_config, const plan::SamplingPlan& plan,
    const FinalisationMetadata& metadata, const std::optional<plan::FirmPolicyOverride>& override_given);
[[nodiscard]] Result<run::SampleRun, FinalisationError> revise_sample_run(
    const run::SampleRun& prior, const PopulationResult& population, const RiskConfig& risk_config,
    const plan::SamplingPlan& plan, const FinalisationMetadata& metadata,
    const std::optional<plan::FirmPolicyOverride>& override_given);
[[nodiscard]] Result<void, FinalisationError> verify(const run::SampleRun& run, const PopulationResult& population);

}  // namespace ledvik::sample_planning::sampling

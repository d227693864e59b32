#pragma once
// The five fingerprints that seal what a selection is made from: the risk
// configuration, the methodology inputs, the sampling plan, the selection
// and the sample-run record. Each is SHA-256, as 64 lower-case hex digits,
// of compact JSON written by the records' own writers straight into the
// toolkit's digest stream (no white space; slash and non-ASCII characters as
// their own UTF-8 bytes; a line break as \n):
//
//   risk configuration  {"engine_version":"audit-risk-engine-v3",
//                        "config_version":...,"methodology":{...},
//                        "rules":[rules sorted by rule id bytes, stable]}
//   methodology         ["audit-methodology-input-v2",{...}]
//   sampling plan       {"algorithm_version":"sha256-counter-fisher-yates-v3",
//                        "plan":{the plan, manual additions sorted by unit id
//                        and a stratified plan's strata by stratum id}}
//   selection           ["audit-selection-v2",[selected units in order]]
//   sample-run record   the whole run with recordFingerprint ""
//
// The order in which the user listed rules, manual additions or strata does
// not change a fingerprint; nothing the caller holds is reordered.

#include <string>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/risk/risk_checks.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"

namespace ledvik::sample_planning::sampling {

[[nodiscard]] Result<std::string, RiskError> risk_config_fingerprint(const RiskConfig& config);
[[nodiscard]] Result<std::string, RiskError> methodology_fingerprint(
    const ProfessionalJudgementInputs& methodology);
// A failure reads "Cannot fingerprint selection: " and the writer's message.
[[nodiscard]] Result<std::string> sampling_plan_fingerprint(const plan::SamplingPlan& plan);

// The selection and record fingerprints are the run records' own.
using run::sample_run_record_fingerprint;
using run::selection_fingerprint;

}  // namespace ledvik::sample_planning::sampling

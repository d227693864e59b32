#pragma once
// A method draft: a risk configuration and a sampling plan saved before the
// populations exist or have been validated, kept apart from the project's
// validated `riskConfig` and `samplingPlan`.
//
//   {"version":1,"riskConfig":{...},"samplingPlan":{...}}
//
// Read from an object in any key order (unknown keys dropped) or an array of
// the three values. Any version reads; the project validation accepts 1 only.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning::project {

inline constexpr std::uint32_t method_draft_version = 1;

struct MethodDraft {
  std::uint32_t version = method_draft_version;
  RiskConfig risk_config;
  plan::SamplingPlan sampling_plan;
  friend bool operator==(const MethodDraft&, const MethodDraft&) = default;
};

constexpr auto record_schema(records::For<MethodDraft>) {
  namespace r = records;
  using M = MethodDraft;
  return r::positional_schema<M>("struct MethodDraft", r::Unknown::Ignore,
                                 r::required("version", &M::version, r::u32),
                                 r::required("riskConfig", &M::risk_config, r::record<RiskConfig>),
                                 r::required("samplingPlan", &M::sampling_plan, r::record<plan::SamplingPlan>));
}

[[nodiscard]] Result<MethodDraft> read_method_draft_from_text(std::string_view text);
[[nodiscard]] Result<MethodDraft> read_method_draft_from_value(const json::Value& value);
[[nodiscard]] Result<MethodDraft> read_method_draft_from_ipc(const json::Value& value);

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::project::MethodDraft);

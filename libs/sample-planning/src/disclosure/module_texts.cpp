/*
 * Supplies the module texts compiled into the program and fills the method disclosure from them,
 * the default risk policy and the current algorithm and record versions. The disclosed factors are
 * therefore those of the default policy in the same build.
 */
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"

#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"
#include "module_texts.inc"

namespace ledvik::sample_planning {

namespace {
// The size includes one closing byte, which is left out of the view. It must be at least 1, since
// zero would wrap round to a huge length.
std::string_view text_of(const unsigned char* bytes, std::size_t size_with_end) noexcept {
  return std::string_view(reinterpret_cast<const char*>(bytes), size_with_end - 1);
}
}  // namespace

// sizeof gives the length only while the name is an array; a pointer here would give the pointer's
// size.
std::string_view mus_module_text() noexcept { return text_of(kMusModuleText, sizeof kMusModuleText); }
std::string_view sampling_module_text() noexcept {
  return text_of(kSamplingModuleText, sizeof kSamplingModuleText);
}

Result<std::string> build_method_disclosure_json(std::string_view program_version) {
  const mus::RiskFactorPolicy policy = mus::default_risk_factor_policy();
  // Held in named strings that outlive the call below, so the inputs stay valid even where they
  // only refer to the text.
  const std::string high = policy.high.to_text();
  const std::string medium = policy.medium.to_text();
  const std::string low = policy.low.to_text();
  return method_disclosure_json(MethodDisclosureInputs{
      program_version, plan::selection_algorithm_version(sampling::kCurrentSelectionAlgorithm),
      run::kSampleRunVersion, RiskFactorTable{policy.policy_version, high, medium, low}, mus_module_text(),
      sampling_module_text()});
}

}  // namespace ledvik::sample_planning

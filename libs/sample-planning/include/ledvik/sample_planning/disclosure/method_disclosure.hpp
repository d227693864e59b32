#pragma once
// The method disclosure: what a reviewer needs to tie a sample to this build.
// The versions of the selection code and of its stored runs, the built-in risk
// factor table, the disclaimer, and the full texts of the monetary-unit
// sampling module and the selection module with their SHA-256 digests.
//
//   LEDVIK_TRY(auto text, ledvik::sample_planning::method_disclosure_json(inputs));
//
// The program gives the two module texts as the very files the sampling code
// is compiled from, embedded at build time; they are written byte for byte.

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view method_disclaimer =
    "Ledvik does not determine an ISA-compliant sample size or make an audit conclusion. Every "
    "threshold, priority, score and sample-size input is supplied by the user or their firm "
    "methodology. A risk flag is a transparent selection/review indicator, not proof of error, fraud "
    "or misstatement.";

// The built-in factors, exact decimals with two places written as text.
struct RiskFactorTable {
  std::string_view policy_version;
  std::string_view high;
  std::string_view medium;
  std::string_view low;
};

struct MethodDisclosureInputs {
  std::string_view program_version;
  std::string_view selection_algorithm_version;
  std::string_view sample_run_schema_version;
  RiskFactorTable risk_factors;
  std::string_view mus_source;
  std::string_view sampling_source;
};

// The texts of this build's monetary-unit sampling and selection modules:
// each module's headers and sources in sorted path order, each file headed
// by the line "// ==== <path> ====", exactly as compiled.
[[nodiscard]] std::string_view mus_module_text() noexcept;
[[nodiscard]] std::string_view sampling_module_text() noexcept;

// The disclosure of this build: its program version, the current selection
// algorithm, the run schema, the built-in factor policy and the two module texts.
[[nodiscard]] Result<std::string> build_method_disclosure_json(std::string_view program_version);

// The disclosure object, members in their fixed order, as compact JSON; the
// writer's message when a text is not well-formed UTF-8.
[[nodiscard]] Result<std::string> method_disclosure_json(const MethodDisclosureInputs& inputs);

}  // namespace ledvik::sample_planning

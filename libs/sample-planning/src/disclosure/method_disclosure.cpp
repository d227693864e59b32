/*
 * Writes the sampling method's disclosure as one compact JSON object: versions, risk factors, the
 * disclaimer, and each module's source text with its SHA-256. Both digests are worked out before
 * writing starts, so a failure there returns without any output.
 */
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"

#include <span>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planning {

namespace {

// Hashes the same bytes that are written as the source text, with no change of line endings or
// encoding.
Result<std::string> sha256_of(std::string_view text) {
  return core::source_sha256_hex(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace

Result<std::string> method_disclosure_json(const MethodDisclosureInputs& inputs) {
  LEDVIK_TRY(auto mus_digest, sha256_of(inputs.mus_source));
  LEDVIK_TRY(auto sampling_digest, sha256_of(inputs.sampling_source));
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("crateVersion");
  out.text(inputs.program_version);
  out.key("selectionAlgorithmVersion");
  out.text(inputs.selection_algorithm_version);
  out.key("sampleRunSchemaVersion");
  out.text(inputs.sample_run_schema_version);
  out.key("riskFactorPolicy");
  // The factors are written as JSON strings, so "2.78" keeps its exact digits and never passes
  // through a binary floating-point number.
  out.begin_object();
  out.key("policyVersion");
  out.text(inputs.risk_factors.policy_version);
  out.key("high");
  out.text(inputs.risk_factors.high);
  out.key("medium");
  out.text(inputs.risk_factors.medium);
  out.key("low");
  out.text(inputs.risk_factors.low);
  out.end_object();
  out.key("disclaimer");
  out.text(method_disclaimer);
  out.key("musSource");
  out.text(inputs.mus_source);
  out.key("musSourceSha256");
  out.text(mus_digest);
  out.key("samplingSource");
  out.text(inputs.sampling_source);
  out.key("samplingSourceSha256");
  out.text(sampling_digest);
  out.end_object();
  // The writing calls above are not checked one by one, so a failure while writing reaches the
  // caller only through this result.
  return std::move(out).finish();
}

}  // namespace ledvik::sample_planning

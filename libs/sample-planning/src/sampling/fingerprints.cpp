/*
 * Digests a risk configuration, a methodology or a sampling plan into a hex string by streaming
 * its records through a compact writer. Rules, manual additions and strata are sorted by id before
 * they are written, so two inputs that differ just in those orders share a fingerprint. A version
 * string goes into the digest beside the data, so the same data under another version gives
 * another result. Callers get either the digest or an error built on the writer's message.
 */
#include "ledvik/sample_planning/sampling/fingerprints.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "ledvik/core/records/compact_sink.hpp"

namespace ledvik::sample_planning::sampling {

namespace r = records;

namespace {

// Writes through `write` into a digest stream and gives the hex digest, or
// the writer's message.
template <class Write>
Result<std::string> digest_of(Write&& write) {
  r::DigestStream digest;
  r::CompactWriter<r::DigestStream> out(digest);
  write(out);
  // The writer has to finish before the digest is read; if it fails, its message is returned and
  // no hash of half-written data leaves here.
  LEDVIK_TRY_VOID(out.finish());
  return digest.finish();
}

Result<std::string, RiskError> risk_digest(Result<std::string> digest) {
  if (!digest) return fail(RiskError::fingerprint(std::move(digest).error()));
  return std::move(digest).value();
}

// Byte order puts upper case first, so rules b, a, B are written as B, a, b.
bool by_rule_id(const RiskRuleConfig* a, const RiskRuleConfig* b) {
  return a->control.rule_id < b->control.rule_id;  // std::string compares bytes
}

}  // namespace

Result<std::string, RiskError> risk_config_fingerprint(const RiskConfig& config) {
  // Sorted pointers, so the caller's rules are neither copied nor reordered.
  std::vector<const RiskRuleConfig*> rules;
  rules.reserve(config.rules.size());
  for (const RiskRuleConfig& rule : config.rules) rules.push_back(&rule);
  std::stable_sort(rules.begin(), rules.end(), by_rule_id);
  return risk_digest(digest_of([&](auto& out) {
    out.begin_object();
    out.key("engine_version");
    out.text(RISK_ENGINE_VERSION);
    out.key("config_version");
    out.text(config.config_version);
    out.key("methodology");
    r::record<ProfessionalJudgementInputs>.write(out, config.methodology);
    out.key("rules");
    out.begin_array();
    for (const RiskRuleConfig* rule : rules) r::record<RiskRuleConfig>.write(out, *rule);
    out.end_array();
    out.end_object();
  }));
}

Result<std::string, RiskError> methodology_fingerprint(const ProfessionalJudgementInputs& methodology) {
  return risk_digest(digest_of([&](auto& out) {
    out.begin_array();
    // The version leads the array, so a new version changes the digest of unchanged inputs.
    out.text(METHODOLOGY_INPUT_VERSION);
    r::record<ProfessionalJudgementInputs>.write(out, methodology);
    out.end_array();
  }));
}

Result<std::string> sampling_plan_fingerprint(const plan::SamplingPlan& plan) {
  // The record writer takes a whole plan, so the sorting needs a copy; the caller's order must
  // stay as given.
  plan::SamplingPlan canonical = plan;
  std::stable_sort(canonical.manual_additions.begin(), canonical.manual_additions.end(),
                   [](const plan::ManualAddition& a, const plan::ManualAddition& b) {
                     return a.unit_id < b.unit_id;
                   });
  // Strata given as s2, s1 are written s1, s2; other methods have none to sort.
  if (auto* stratified = std::get_if<plan::Stratified>(&canonical.method)) {
    std::stable_sort(stratified->strata.begin(), stratified->strata.end(),
                     [](const plan::StratumDefinition& a, const plan::StratumDefinition& b) {
                       return a.stratum_id < b.stratum_id;
                     });
  }
  auto digest = digest_of([&](auto& out) {
    out.begin_object();
    out.key("algorithm_version");
    out.text(plan::selection_algorithm_version(canonical.algorithm));
    out.key("plan");
    r::record<plan::SamplingPlan>.write(out, canonical);
    out.end_object();
  });
  if (!digest) return fail("Cannot fingerprint selection: " + std::move(digest).error());
  return digest;
}

}  // namespace ledvik::sample_planning::sampling

/*
 * Pins down what the fingerprints depend on. The first test compares them with digests of JSON
 * written out by hand, so a change in member names, order or escaping shows up. The second edits
 * one value at a time and expects a new digest, while reordered rules, strata or manual additions
 * must give the old one. The third stores a run, reads it back and recomputes its fingerprint from
 * what was read.
 */
#include "ledvik/sample_planning/sampling/fingerprints.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "risk/risk_fixture.hpp"
#include "run/run_records_fixture.hpp"

namespace ledvik::sample_planning::sampling {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = risk_fixture;

// Three ids out of byte order, two of them differing in case alone: sorted they run B, a, b. A
// comparison that ignored case would treat b and B as equal and let the input order through.
RiskConfig two_rules() {
  return fx::config({fx::rule("b", IndividuallySignificant{"1000"}), fx::rule("a", Weekend{DateField::Posting}),
                     fx::rule("B", DuplicateRows{})});
}

// Strata and manual additions both stand in descending id order, so the sort has work to do. The
// two bands meet at 1000: an amount of exactly 1000 belongs to High, since the maximum of Low is
// exclusive.
plan::SamplingPlan stratified_plan() {
  plan::SamplingPlan p;
  p.plan_version = "audit-sampling-plan-ui-v1";
  p.seed = std::string(64, 'a');
  p.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;
  p.method = plan::Stratified{{plan::StratumDefinition{"s2", "High", plan::AmountBand{"1000", std::nullopt}, 3},
                               plan::StratumDefinition{"s1", "Low", plan::AmountBand{std::nullopt, "1000"}, 2}},
                              plan::ExcludeWithIssue{}};
  p.manual_additions = {plan::ManualAddition{"u2", "AB", "Large", "2024-06-30T09:00:00Z"},
                        plan::ManualAddition{"u1", "AB", "Odd", "2024-06-30T09:05:00Z"}};
  return p;
}

TEST(EngineFingerprints, TheCanonicalInputsAreTheDocumentedBytes) {
  // The selection of no units, digested directly.
  EXPECT_EQ(*selection_fingerprint(std::vector<run::SelectedUnit>{}), "af57d0512bce6d408ca6fa6dc62d7f0caa94493746926aa8d3512c06d2952c34");
  // The literal above pins the hash and this line ties the same call to its input text, so a
  // failure of one without the other tells whether the text or the expected hash is off.
  EXPECT_EQ(*selection_fingerprint(std::vector<run::SelectedUnit>{}), *core::source_sha256_hex(R"(["audit-selection-v2",[]])"));

  // A line break is \n, a slash and an accented letter their own bytes.
  RiskConfig config = fx::config();
  config.methodology.audit_objective = "Cut-off\nand/or \u00E9";
  const std::string methodology =
      R"({"auditObjective":"Cut-off\nand/or )" "\u00E9" R"(","assertions":["existence_and_occurrence"],)"
      R"("assessedRiskLevel":"high","riskAssessmentReason":"Cut-off pressure","controlsRelianceBasis":null,)"
      R"("materiality":"1000","performanceMateriality":"600","expectedMisstatement":null,)"
      R"("sampleSizeBasis":"Firm table","approvedMethodologySource":null})";
  EXPECT_EQ(*methodology_fingerprint(config.methodology),
            *core::source_sha256_hex(R"(["audit-methodology-input-v2",)" + methodology + "]"));
  EXPECT_EQ(*risk_config_fingerprint(config),
            *core::source_sha256_hex(R"({"engine_version":"audit-risk-engine-v3","config_version":)"
                                    R"("audit-risk-config-ui-v1","methodology":)" +
                                    methodology + R"(,"rules":[]})"));

  // The algorithm is expected twice, with hyphens as the version beside the plan and with
  // underscores as the member inside it. The requested size is a bare number, while amounts
  // elsewhere are quoted strings.
  plan::SamplingPlan random;
  random.plan_version = "p";
  random.seed = "s";
  random.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV2;
  random.method = plan::Random{25};
  EXPECT_EQ(*sampling_plan_fingerprint(random),
            *core::source_sha256_hex(R"({"algorithm_version":"sha256-counter-fisher-yates-v2","plan":)"
                                    R"({"planVersion":"p","seed":"s","algorithm":"sha256_counter_fisher_yates_v2",)"
                                    R"("method":{"method":"random","requestedSize":25},)"
                                    R"("riskScoreTargetThreshold":null,"manualAdditions":[]}})"));
}

TEST(EngineFingerprints, OrderTheUserChoseChangesNothingAndEveryValueDoes) {
  const RiskConfig config = two_rules();
  const std::string base = *risk_config_fingerprint(config);
  RiskConfig reordered = config;
  // Turns b, a, B into B, a, b, which is already the sorted order, so both inputs must reach the
  // writer alike.
  std::swap(reordered.rules[0], reordered.rules[2]);
  EXPECT_EQ(*risk_config_fingerprint(reordered), base);
  EXPECT_EQ(config, two_rules());  // the caller's order is left as it was

  struct ConfigChange {
    const char* name;
    std::function<void(RiskConfig&)> change;
  };
  // Index 0 is rule b with threshold 1000 and index 1 is rule a. Renaming a to A also moves it
  // ahead of B in the sorted list.
  const ConfigChange config_changes[] = {
      {"a threshold", [](RiskConfig& c) { std::get<IndividuallySignificant>(c.rules[0].definition).absolute_threshold = "1001"; }},
      {"the config version", [](RiskConfig& c) { c.config_version = "v2"; }},
      {"a rule id's case", [](RiskConfig& c) { c.rules[1].control.rule_id = "A"; }},
      {"the methodology", [](RiskConfig& c) { c.methodology.expected_misstatement = "5"; }},
  };
  for (const ConfigChange& c : config_changes) {
    SCOPED_TRACE(c.name);
    RiskConfig changed = config;
    c.change(changed);
    EXPECT_NE(*risk_config_fingerprint(changed), base);
  }

  const plan::SamplingPlan plan = stratified_plan();
  const std::string plan_base = *sampling_plan_fingerprint(plan);
  struct PlanChange {
    const char* name;
    std::function<void(plan::SamplingPlan&)> change;
    // True where the edit must leave the digest alone, so one table holds both kinds of case.
    bool same;
  };
  const PlanChange plan_changes[] = {
      {"manual additions in another order",
       [](plan::SamplingPlan& p) { std::swap(p.manual_additions[0], p.manual_additions[1]); }, true},
      {"strata in another order",
       [](plan::SamplingPlan& p) {
         auto& strata = std::get<plan::Stratified>(p.method).strata;
         std::swap(strata[0], strata[1]);
       },
       true},
      {"another seed", [](plan::SamplingPlan& p) { p.seed = std::string(64, 'b'); }, false},
      {"another requested size",
       [](plan::SamplingPlan& p) { std::get<plan::Stratified>(p.method).strata[0].requested_size = 4; }, false},
      {"another algorithm version",
       [](plan::SamplingPlan& p) { p.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV1; }, false},
      {"a manual addition's reason", [](plan::SamplingPlan& p) { p.manual_additions[0].reason = "large"; }, false},
  };
  for (const PlanChange& c : plan_changes) {
    SCOPED_TRACE(c.name);
    plan::SamplingPlan changed = plan;
    c.change(changed);
    EXPECT_EQ(*sampling_plan_fingerprint(changed) == plan_base, c.same);
  }
  // Needs its own pair of plans, as the table edits a stratified plan. Sizes 10 and 11 differ in
  // nothing else.
  plan::SamplingPlan random = plan;
  random.method = plan::Random{10};
  plan::SamplingPlan bigger = random;
  std::get<plan::Random>(bigger.method).requested_size = 11;
  EXPECT_NE(*sampling_plan_fingerprint(random), *sampling_plan_fingerprint(bigger));
}

TEST(EngineFingerprints, AStoredRunsRecordFingerprintRecomputesAndMovesWithEveryMember) {
  run::SampleRun run = run::testing::full_run();
  // Set before the run is written, so that the stored text carries the value checked after
  // reading.
  run.record_fingerprint = *sample_run_record_fingerprint(run);
  records::TextBuffer stored;
  ASSERT_TRUE(run::write_sample_run_json(stored, run));
  const auto read = run::read_sample_run_from_text(std::move(stored).take());
  ASSERT_TRUE(read.has_value()) << read.error();
  // Equality here shows that writing and reading lose nothing the fingerprint covers.
  EXPECT_EQ(*sample_run_record_fingerprint(*read), read->record_fingerprint);

  struct Change {
    const char* name;
    std::function<void(run::SampleRun&)> change;
  };
  const Change changes[] = {
      {"the actor", [](run::SampleRun& r) { r.actor = "CD"; }},
      {"finalisedAt", [](run::SampleRun& r) { r.finalised_at = "2024-03-01T09:00:01+02:00"; }},
      {"the firm-policy override", [](run::SampleRun& r) {
         r.firm_policy_override = r.firm_policy_override ? std::nullopt
                                                         : std::optional(plan::FirmPolicyOverride{"a", "b", "c", "d"});
       }},
      {"a rule of the embedded configuration", [](run::SampleRun& r) { r.risk_config.config_version = "v9"; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Starts from a fresh copy, so that each row tests one edit alone.
    run::SampleRun changed = *read;
    c.change(changed);
    EXPECT_NE(*sample_run_record_fingerprint(changed), read->record_fingerprint);
  }
  // The stored fingerprint itself is not part of its input.
  run::SampleRun blanked = *read;
  // The fingerprint is computed before it is stored; were it part of its own input, no later
  // recomputation could match.
  blanked.record_fingerprint = "anything";
  EXPECT_EQ(*sample_run_record_fingerprint(blanked), read->record_fingerprint);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sampling

/*
 * Exercises finalising, revising and verifying sample runs, including the exact refusal messages.
 * Most tests use a small engine built here, which digests the compact text of its inputs and takes
 * its evaluation from the fixture; the last test goes through the default engine. Finalising
 * already verifies its result, so a run that comes back has passed once, and the tamper tests edit
 * copies of such a run to see which check stops them.
 */
#include "ledvik/sample_planning/sampling/finalise.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/sampling/fingerprints.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"
#include "selection_fixture.hpp"

namespace ledvik::sample_planning::sampling {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace selection_fixture;
using Kind = FinalisationError::Kind;
using Alg = plan::SelectionAlgorithm;

// The tag is put in front of the text, so two kinds of record with the same compact text still get
// different digests.
template <class T>
Result<std::string> digest_of(std::string_view tag, const T& record) {
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(records::write_compact(buffer, record));
  return core::source_sha256_hex(std::string(tag) + std::move(buffer).take());
}

// The engine with its inputs fingerprinted over their compact text; the
// evaluation names no unit, so the carve-outs are the plan's own.
SelectionEngine test_engine() {
  // The three fingerprint functions must be set before preview, because the preview lambda takes a
  // copy of the engine as it is at that moment.
  SelectionEngine engine;
  engine.risk_config_fingerprint = [](const RiskConfig& c) { return digest_of("risk", c); };
  engine.methodology_fingerprint = [](const ProfessionalJudgementInputs& m) { return digest_of("method", m); };
  engine.sampling_plan_fingerprint = [](const plan::SamplingPlan& p) -> Result<std::string, SamplingError> {
    auto d = digest_of(selection_algorithm_version(p.algorithm), p);
    if (!d) return fail(SamplingError::serialization(d.error()));
    return *d;
  };
  // Captured by value because the local engine is gone once the lambda is called from the returned
  // copy. The captured copy has the fingerprint functions but an empty preview, which the lambda
  // does not use.
  engine.preview = [engine](const PopulationResult& population, const RiskConfig& risk,
                            const plan::SamplingPlan& p) -> Result<SharedPreview, SamplingError> {
    LEDVIK_TRY_VOID(check_preview_inputs(population, p));
    auto evaluation = evaluation_of(population);
    // Replaces the fixture's fingerprints with the engine's own. The preview passes them on to the
    // run, and verify recomputes them with the same functions, so leaving the fixture values would
    // make finalisation fail unless they happened to match.
    evaluation.risk_config_fingerprint = *engine.risk_config_fingerprint(risk);
    evaluation.methodology_fingerprint = *engine.methodology_fingerprint(risk.methodology);
    LEDVIK_TRY(auto fingerprint, engine.sampling_plan_fingerprint(p));
    LEDVIK_TRY(run::SelectionPreview made, preview_from_evaluation(population, risk, p, evaluation, fingerprint));
    return SharedPreview(std::move(made));
  };
  return engine;
}

// Valid metadata shared by the tests. A revision has to copy it and change the run id.
const FinalisationMetadata kMeta{"run-1", "AB", "2026-09-24T10:00:00Z", std::nullopt};

// The rows add up to 100 + 250 = 350 against a stated total of 999, a difference of 649 in both
// variants. The flag decides only whether an explanation, "cut-off", comes with it.
Built unresolved_population(bool unresolved) {
  std::vector<ImportedRow> rows{fixture::row(2, "a", "J1", "4000", "100"), fixture::row(3, "b", "J1", "4000", "250")};
  auto definition = fixture::definition();
  definition.source_scope = SourceScope::AccountOrFilteredExtract;
  definition.control_total = ControlTotalCompare{"999", unresolved ? std::nullopt : std::optional<std::string>("cut-off")};
  auto population = build_population(fixture::import_of(std::move(rows)), definition);
  // The streamed error is evaluated only when the check fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(population.has_value()) << population.error().message;
  return Built{population.value_or(PopulationResult{}), {}};
}

TEST(SampleRunFinalisation, OverridesAreRequiredOnlyForAnUnresolvedDifference) {
  const auto engine = test_engine();
  const Built unresolved = unresolved_population(true);
  const Built explained = unresolved_population(false);
  const Built plain = build({{"a", "100"}, {"b", "250"}});
  // Confirms the starting point. If this population did not block finalisation, the refusals
  // expected below would have another cause.
  ASSERT_TRUE(blocks_finalisation(unresolved.population.control_total));
  const plan::FirmPolicyOverride full{"CD", "Cut-off agreed", "FP-7", "2026-09-24T09:00:00+02:00"};
  const auto p = plan_of(plan::Random{1});
  struct Case {
    const char* name;
    const Built* built;
    std::optional<plan::FirmPolicyOverride> given;
    std::string refusal;  // empty: finalised
  };
  // The row with both actor and reason blank expects the actor message because the fields are
  // checked in that order. The last three rows cover populations without an open difference, where
  // only a missing override is accepted.
  const Case cases[] = {
      {"unresolved without", &unresolved, std::nullopt,
       "Unresolved control-total difference blocks finalisation without a documented firm-policy override."},
      {"unresolved with", &unresolved, full, ""},
      {"blank actor and reason", &unresolved, plan::FirmPolicyOverride{" ", "", "FP-7", full.authorized_at},
       "Invalid firm-policy override: actor is required"},
      {"blank reference", &unresolved, plan::FirmPolicyOverride{"CD", "r", "\t", full.authorized_at},
       "Invalid firm-policy override: policy reference is required"},
      {"no offset", &unresolved, plan::FirmPolicyOverride{"CD", "r", "FP", "2026-09-24T09:00:00"},
       "Invalid firm-policy override: authorized_at must be an explicit RFC 3339 timestamp"},
      {"explained refuses any", &explained, full,
       "Invalid firm-policy override: override supplied although the control total is not unresolved"},
      {"none refuses any", &plain, full,
       "Invalid firm-policy override: override supplied although the control total is not unresolved"},
      {"none without", &plain, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = finalise_sample_run(engine, c.built->population, risk_with(std::nullopt), p, kMeta, c.given);
    if (c.refusal.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      // The override is stored exactly as given, and stays absent when none was given.
      EXPECT_EQ(got->firm_policy_override, c.given);
      EXPECT_EQ(got->revision, 1U);
      EXPECT_EQ(got->prior_run_id, std::nullopt);
      EXPECT_EQ(got->state, run::RunState::Finalised);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.refusal);
    }
  }
}

TEST(SampleRunFinalisation, MetadataIsCheckedAndKeptAsWritten) {
  const auto engine = test_engine();
  const Built b = build({{"a", "100"}, {"b", "250"}});
  const auto p = plan_of(plan::Random{1});
  struct Case {
    FinalisationMetadata meta;
    bool accepted;
  };
  // The accepted rows cover Z, a whole-hour offset, and a fraction with a half-hour offset. Among
  // the refused ones, 30 February has the right shape but is no real date, and a single trailing
  // space is enough to fail.
  const Case cases[] = {
      {{"run-1", "AB", "2026-09-24T10:00:00Z", std::nullopt}, true},
      {{"run-1", "AB", "2026-09-24T12:00:00+02:00", std::nullopt}, true},
      {{"run-1", "AB", "2026-09-24T12:00:00.125-05:30", std::nullopt}, true},
      {{"run-1", "AB", "2026-09-24", std::nullopt}, false},
      {{"run-1", "AB", "2026-09-24T10:00:00", std::nullopt}, false},
      {{"run-1", "AB", "2026-09-24T10:00:00Z ", std::nullopt}, false},
      {{"run-1", "AB", "2026-02-30T10:00:00Z", std::nullopt}, false},
      {{"   ", "AB", "2026-09-24T10:00:00Z", std::nullopt}, false},
      {{"run-1", " ", "2026-09-24T10:00:00Z", std::nullopt}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meta.run_id + "|" + c.meta.actor + "|" + c.meta.finalised_at);
    auto got = finalise_sample_run(engine, b.population, risk_with(std::nullopt), p, c.meta, std::nullopt);
    ASSERT_EQ(got.has_value(), c.accepted);
    if (c.accepted) {
      // The text is not converted to UTC: "2026-09-24T12:00:00+02:00" is the same moment as the
      // first row's 10:00:00Z but must come back as it was written.
      EXPECT_EQ(got->finalised_at, c.meta.finalised_at);
    } else {
      EXPECT_EQ(got.error().kind, Kind::InvalidMetadata);
    }
  }
  // A plan the preview refuses cannot be finalised.
  auto bad = p;
  bad.seed = "x";
  EXPECT_EQ(finalise_sample_run(engine, b.population, risk_with(std::nullopt), bad, kMeta, std::nullopt).error().message,
            "Selection preview failed: Seed must be 64 lowercase hexadecimal characters.");
  // A materiality of zero is refused while the plan is checked, and the message arrives behind the
  // finaliser's prefix and the plan's own.
  auto mus = plan_of(plan::MonetaryUnitSampling{mus::MusJudgement{Decimal(0), {}, mus::default_risk_factor_policy()}});
  EXPECT_EQ(finalise_sample_run(engine, b.population, risk_with(std::nullopt), mus, kMeta, std::nullopt).error().message,
            "Selection preview failed: Invalid sampling plan: Specific materiality for the section must be greater "
            "than zero.");
}

TEST(SampleRunFinalisation, RevisionsFormAChain) {
  const auto engine = test_engine();
  const Built b = build({{"a", "100"}, {"b", "250"}, {"c", "75"}});
  const auto risk = risk_with(std::nullopt);
  auto run = finalise_sample_run(engine, b.population, risk, plan_of(plan::Random{1}), kMeta, std::nullopt);
  ASSERT_TRUE(run.has_value()) << run.error().message;
  std::vector<run::SampleRun> chain{*run};
  // Passing the revision number to plan::Random changes the plan at each step, so the chain also
  // shows that a revision need not repeat the plan before it.
  for (std::uint32_t revision = 2; revision <= 4; ++revision) {
    FinalisationMetadata next = kMeta;
    next.run_id = "run-" + std::to_string(revision);
    auto revised = revise_sample_run(engine, chain.back(), b.population, risk, plan_of(plan::Random{revision}), next,
                                     std::nullopt);
    ASSERT_TRUE(revised.has_value()) << revised.error().message;
    EXPECT_EQ(revised->revision, revision);
    EXPECT_EQ(revised->prior_run_id, chain.back().run_id);
    chain.push_back(*revised);
  }
  EXPECT_EQ(chain[0], *run);  // the prior run is not changed
  // The end of the chain is run-4, so this metadata reuses its id.
  auto same_id = revise_sample_run(engine, chain.back(), b.population, risk, plan_of(plan::Random{1}),
                                   FinalisationMetadata{"run-4", "AB", "2026-09-24T10:00:00Z", std::nullopt}, std::nullopt);
  EXPECT_EQ(same_id.error().message, "A revision must use a new run id.");
  auto edited = chain.back();
  // The actor changes but the seal is left as it was. The metadata below has an unused id, so the
  // stale seal is the only reason for refusal.
  edited.actor = "Someone else";
  auto from_edited = revise_sample_run(engine, edited, b.population, risk, plan_of(plan::Random{1}),
                                       FinalisationMetadata{"run-9", "AB", "2026-09-24T10:00:00Z", std::nullopt}, std::nullopt);
  EXPECT_EQ(from_edited.error().message, "Sample run verification failed: prior run record fingerprint mismatch");
  auto last = chain.back();
  last.revision = UINT32_MAX;
  // Sealed again after the edit. Otherwise the seal check would refuse the prior run first and the
  // overflow check would not be reached.
  last.record_fingerprint = *run::sample_run_record_fingerprint(last);
  EXPECT_EQ(revise_sample_run(engine, last, b.population, risk, plan_of(plan::Random{1}),
                              FinalisationMetadata{"run-9", "AB", "2026-09-24T10:00:00Z", std::nullopt}, std::nullopt)
                .error()
                .message,
            "Invalid finalisation metadata: revision overflow");
}

TEST(SampleRunFinalisation, VerificationNamesWhatWasTamperedWith) {
  const auto engine = test_engine();
  const Built b = build({{"a", "100"}, {"b", "250"}, {"c", "75"}, {"d", "40"}});
  auto sealed = finalise_sample_run(engine, b.population, risk_with(std::nullopt), plan_of(plan::Random{2}), kMeta,
                                    std::nullopt);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message;
  // The unedited run must verify, so that each failure below can be put down to its edit.
  ASSERT_TRUE(verify(engine, *sealed, b.population).has_value());
  const Built other = build({{"a", "100"}, {"b", "251"}});
  struct Case {
    const char* name;
    std::function<void(run::SampleRun&)> edit;
    std::string message;
  };
  // Each edit changes one field and leaves the seal stale, so the message shows which check comes
  // first. The new finalised_at is still a valid timestamp and only the record digest notices it.
  // The state case has no "verification failed" prefix because it is reported as not finalised,
  // not as tampered.
  const Case cases[] = {
      {"actor", [](run::SampleRun& r) { r.actor = "XY"; },
       "Sample run verification failed: sample-run record fingerprint mismatch"},
      {"finalised at", [](run::SampleRun& r) { r.finalised_at = "2026-09-24T10:00:01Z"; },
       "Sample run verification failed: sample-run record fingerprint mismatch"},
      {"plan", [](run::SampleRun& r) { r.sampling_plan.seed = std::string(64, '1'); },
       "Sample run verification failed: sampling-plan fingerprint mismatch"},
      {"a unit", [](run::SampleRun& r) { r.selected_units.at(0).absolute_exposure = "1"; },
       "Sample run verification failed: deterministic regeneration differs from stored selection"},
      {"risk configuration", [](run::SampleRun& r) { r.risk_config.config_version = "other"; },
       "Sample run verification failed: risk configuration fingerprint mismatch"},
      {"schema", [](run::SampleRun& r) { r.sample_run_version = "audit-sample-run-v1"; },
       "Sample run verification failed: sample-run schema version changed"},
      {"state", [](run::SampleRun& r) { r.state = run::RunState::Preview; }, "Sample run is not finalised."},
      {"seed copy", [](run::SampleRun& r) { r.seed = std::string(64, '2'); },
       "Sample run verification failed: provenance version, seed, selection engine, or disclaimer changed"},
      {"selection fingerprint", [](run::SampleRun& r) { r.selection_fingerprint = std::string(64, '0'); },
       "Sample run verification failed: selection fingerprint mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto edited = *sealed;
    c.edit(edited);
    auto proved = verify(engine, edited, b.population);
    ASSERT_FALSE(proved.has_value());
    EXPECT_EQ(proved.error().message, c.message);
  }
  // A rebuilt population with another fingerprint fails before anything is regenerated.
  auto counting = engine;
  int previews = 0;
  // Wraps the real preview to count its calls. Capturing by reference is enough because counting
  // does not outlive this test.
  counting.preview = [&](const auto& p, const auto& r, const auto& s) {
    ++previews;
    return engine.preview(p, r, s);
  };
  EXPECT_EQ(verify(counting, *sealed, other.population).error().message,
            "Sample run verification failed: stored population provenance differs from supplied population");
  // Zero calls show that the provenance comparison comes before the regeneration.
  EXPECT_EQ(previews, 0);
}

TEST(SampleRunFinalisation, RunsOfEveryEngineVersionVerify) {
  const auto engine = test_engine();
  const Built b = build({{"a", "100"}, {"b", "2500"}, {"c", "75"}, {"d", "40"}, {"e", "1200"}});
  const auto risk = risk_with("1000");
  // The variable has the same name as the namespace mus. This compiles because a name before :: is
  // looked up only among namespaces and types, so mus:: still means the namespace.
  const plan::MonetaryUnitSampling mus{mus::MusJudgement{
      Decimal(96), {{mus::Assertion::Completeness, mus::RiskGrade::Low, mus::AssuranceLevel::None}},
      mus::default_risk_factor_policy()}};
  for (auto alg : {Alg::Sha256CounterFisherYatesV1, Alg::Sha256CounterFisherYatesV2, Alg::Sha256CounterFisherYatesV3}) {
    for (const plan::SamplingMethod& method : {plan::SamplingMethod{plan::Random{2}}, plan::SamplingMethod{mus}}) {
      SCOPED_TRACE(std::string(selection_algorithm_version(alg)) + (method.index() == 1 ? " random" : " mus"));
      auto got = finalise_sample_run(engine, b.population, risk, plan_of(method, alg), kMeta, std::nullopt);
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(got->selection_engine_version, selection_algorithm_version(alg));
      // Runs under the first algorithm version carry no material stratum; the two later versions
      // must have one.
      EXPECT_EQ(got->material_stratum.has_value(), alg != Alg::Sha256CounterFisherYatesV1);
      EXPECT_TRUE(verify(engine, *got, b.population).has_value());
      // Read back from its stored text, it still verifies.
      records::TextBuffer buffer;
      ASSERT_TRUE(run::write_sample_run_json(buffer, *got).has_value());
      auto stored = run::read_sample_run_from_text(std::move(buffer).take());
      ASSERT_TRUE(stored.has_value()) << stored.error();
      // verify recomputes the record digest from the parsed run, so writing and reading must keep
      // every field the digest covers unchanged.
      EXPECT_TRUE(verify(engine, *stored, b.population).has_value());
    }
  }
}

// The threshold is text and is passed on unchecked, so a caller can give "2000" for a working rule
// or "lots" for one that the risk evaluation refuses.
RiskConfig config_with_key_items(std::string threshold) {
  RiskConfig config = risk_with(std::nullopt);
  config.methodology.assertions = {"existence"};
  config.methodology.assessed_risk_level = "high";
  config.methodology.risk_assessment_reason = "Revenue";
  config.methodology.sample_size_basis = "Firm table";
  config.rules.push_back(RiskRuleConfig{
      RuleControl{"key", "1", "Key items", "Large entries", true, 10, 1, SelectionBehavior::RiskTargeted, "AB",
                  "2025-02-28T09:00:00Z"},
      IndividuallySignificant{std::move(threshold)}});
  return config;
}

// Uses the overloads without an engine argument, so the real preview and fingerprint functions are
// tested together instead of the small test engine.
TEST(SampleRunFinalisation, TheBuildsEngineSealsAndProvesRunsOfEveryVersion) {
  const Built b = build({{"a", "100"}, {"b", "2500"}, {"c", "75"}, {"d", "40"}, {"e", "1200"}});
  const auto risk = config_with_key_items("2000");
  auto preview = preview_selection(b.population, risk, plan_of(plan::Random{2}));
  ASSERT_TRUE(preview.has_value()) << preview.error().message;
  ASSERT_FALSE(preview->selected_units.empty());
  EXPECT_EQ(preview->risk_engine_version, "audit-risk-engine-v3");
  // With a threshold of 2000 only b, at 2500, counts as individually significant; the next
  // largest, e, is 1200.
  EXPECT_EQ(preview->coverage.individually_significant.unit_count, 1U);
  for (auto alg : {Alg::Sha256CounterFisherYatesV1, Alg::Sha256CounterFisherYatesV2, Alg::Sha256CounterFisherYatesV3}) {
    SCOPED_TRACE(std::string(selection_algorithm_version(alg)));
    auto run = finalise_sample_run(b.population, risk, plan_of(plan::Random{2}, alg), kMeta, std::nullopt);
    ASSERT_TRUE(run.has_value()) << run.error().message;
    EXPECT_TRUE(verify(*run, b.population).has_value());
    auto edited = *run;
    // The text belongs to the methodology, yet the error names the risk configuration, because the
    // digest of the whole configuration covers it and is compared first.
    edited.risk_config.methodology.risk_assessment_reason = "Changed";
    EXPECT_EQ(verify(edited, b.population).error().message,
              "Sample run verification failed: risk configuration fingerprint mismatch");
    edited = *run;
    // The copy was just reset, so the configuration is unedited and the recomputed digest passes
    // the risk check. The replaced methodology fingerprint is then the first mismatch verify
    // meets.
    edited.risk_config_fingerprint = *risk_config_fingerprint(edited.risk_config);
    edited.methodology_fingerprint = std::string(64, '0');
    EXPECT_EQ(verify(edited, b.population).error().message,
              "Sample run verification failed: methodology fingerprint mismatch");
  }
  // The risk engine's refusal reaches the user behind both prefixes.
  auto bad = finalise_sample_run(b.population, config_with_key_items("lots"), plan_of(plan::Random{2}), kMeta,
                                 std::nullopt);
  ASSERT_FALSE(bad.has_value());
  // The kind is Sampling and not Risk because the refusal comes out of the preview; Kind::Risk is
  // used when verify cannot compute a configuration or methodology fingerprint.
  EXPECT_EQ(bad.error().kind, Kind::Sampling);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // risk engine's own wording free.
  EXPECT_EQ(bad.error().message.rfind("Selection preview failed: Risk evaluation failed: ", 0), 0U) << bad.error().message;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sampling

// Preparing a project and freezing its sample: population, risk and plan,
// the current preview, finalising and revising, reopening, and the debit and
// credit pair.
#include "commands/held_projects.hpp"
#include "commands/project_bodies.hpp"
#include "commands/sized_text.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/storage/plan_entry.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace pj = sample_planning::project;

std::optional<pj::FirmPolicyOverrideInput> override_input(const DecodedArguments& args, std::size_t index) {
  const auto* given = args.find<FirmPolicyOverrideInput>(index);
  if (given == nullptr) return std::nullopt;
  return pj::FirmPolicyOverrideInput{given->reason, given->policy_reference};
}

CommandAnswer preview_selection(const PlannerCommand& command, DecodedArguments& args) {
  const std::string actor = args.text(1);
  return run_project_sequence(command.worker, args.take<pj::AuditProject>(0),
                              [&](pj::AuditProject& project, records::UtcInstant now) {
                                return pj::create_current_preview(project, actor, now);
                              });
}

// The first finalisation, or (`revision`) a further one after reopening.
CommandAnswer finalise_selection(const PlannerCommand& command, DecodedArguments& args, bool revision) {
  const CommandProofs proofs;  // the facts of the unchanged population proved once
  auto outcome = run_worker([&]() -> CommandAnswer {
    LEDVIK_TRY(pj::ProjectResponse response,
               pj::finalise_or_revise_selection(args.take<pj::AuditProject>(0), args.text(1), args.text(2),
                                                override_input(args, 3), revision));
    return project_result_answer(std::move(response));
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// Reopening does no blocking work of its own: it runs on the call's task.
CommandAnswer reopen_project(DecodedArguments& args) {
  const CommandProofs proofs;
  pj::AuditProject project = args.take<pj::AuditProject>(0);
  if (auto issues = pj::validate_project_document(project); !issues.empty()) {
    return fail(command_error_from_issues(std::move(issues)));
  }
  if (auto done = pj::reopen_project(project, args.text(1), args.text(2), pj::utc_now()); !done) {
    return fail(issue_error(std::move(done.error())));
  }
  return project_result_answer(pj::project_response(std::move(project)));
}

CommandAnswer build_population(const PlannerCommand& command, DecodedArguments& args) {
  sp::PopulationDefinition definition = args.take<sp::PopulationDefinition>(1);
  const std::string actor = args.text(2);
  return run_project_sequence(command.worker, args.take<pj::AuditProject>(0),
                              [&](pj::AuditProject& project, records::UtcInstant now) {
                                return pj::apply_population(project, std::move(definition), actor, now);
                              });
}

CommandAnswer configure_risk_and_plan(const PlannerCommand& command, DecodedArguments& args) {
  sp::RiskConfig risk_config = args.take<sp::RiskConfig>(1);
  // The built-in factor policy replaces whatever the page sent, before any check.
  sp::plan::SamplingPlan plan = sp::storage::ensure_factor_policy(args.take<sp::plan::SamplingPlan>(2));
  const std::string actor = args.text(3);
  const bool* draft_only = args.find<bool>(4);
  const bool draft = draft_only != nullptr && *draft_only;
  return run_project_sequence(command.worker, args.take<pj::AuditProject>(0),
                              [&](pj::AuditProject& project, records::UtcInstant now) {
                                if (draft) return pj::save_method_draft(project, risk_config, plan, actor, now);
                                return pj::update_risk_and_plan(project, std::move(risk_config), std::move(plan),
                                                                actor, now);
                              });
}

// ---- The debit and credit pair -------------------------------------------------------

// The pair's inputs in the order both commands take them.
struct PairInputs {
  pj::AuditProject project;
  sp::PopulationDefinition debits;
  sp::PopulationDefinition credits;
  sp::RiskConfig risk_config;
  sp::plan::SamplingPlan plan;
};

PairInputs take_pair_inputs(DecodedArguments& args) {
  return {args.take<pj::AuditProject>(0), args.take<sp::PopulationDefinition>(1),
          args.take<sp::PopulationDefinition>(2), args.take<sp::RiskConfig>(3),
          args.take<sp::plan::SamplingPlan>(4)};
}

// The review's reply is written compact (the same bytes as the text
// writer's compact style, without its per-character escaping): its length
// counted first, then written into one buffer of exactly that size, so the
// long reply is never copied while it grows nor held half-grown beside its
// next buffer.
template <class Writer>
void write_side(Writer& out, std::string_view key, const std::optional<pj::PairedSide>& side,
                const sp::PopulationDefinition& definition) {
  out.key(key);
  if (!side) {
    out.null();
    return;
  }
  out.begin_object();
  out.key("definition");
  records::write_record(out, definition);
  out.key("population");
  records::write_record(out, side->population);
  out.key("preview");
  records::write_record(out, *side->preview);
  out.end_object();
}

template <class Writer>
void write_skipped_sides(Writer& out, const std::vector<pj::SkippedSide>& sides) {
  std::vector<SkippedSide> written;
  written.reserve(sides.size());
  for (const auto& side : sides) written.push_back({side.side, side.reason});
  out.key("skippedSides");
  skipped_sides_codec.write(out, written);
}

// Each side's units list and the lengths of its text the build kept
// (built_units_text), null where none is kept.
struct KeptUnits {
  std::vector<const sp::SharedUnits*> units;
  std::vector<std::shared_ptr<const sp::UnitsTextLengths>> lengths;
  [[nodiscard]] const sp::UnitsTextLengths* find(const records::SharedKey& key) const {
    if (key.codec != &records::shared_codec_tag<std::remove_cvref_t<decltype(sp::units_codec)>>) return nullptr;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (lengths[i] != nullptr && key.list != nullptr && key.list == units[i]->handle()) return lengths[i].get();
    }
    return nullptr;
  }
  [[nodiscard]] const sp::SharedUnits& list(const records::SharedKey& key) const {
    for (const sp::SharedUnits* list : units) {
      if (key.list == list->handle()) return *list;
    }
    return *units.front();  // not reached: find() named one of these
  }
};

// The answer's length: a side's units kept by their build counted by the
// lengths kept, without writing them; every other byte as it comes.
class KeptUnitsLength {
 public:
  static constexpr bool replays_shared_values = true;
  explicit KeptUnitsLength(const KeptUnits& kept) : kept_(kept) {}
  bool append(const char* bytes, std::size_t n) { return length_.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return length_.error(); }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    const sp::UnitsTextLengths* lengths = kept_.find(key);
    if (lengths == nullptr) return produce(*this);
    if (!length_.append(nullptr, lengths->size())) return fail(std::string(length_.error()));
    return ok();
  }
  [[nodiscard]] std::uint64_t count() const noexcept { return length_.count(); }

 private:
  const KeptUnits& kept_;
  records::LengthCounter length_;
};

}  // namespace

CommandAnswer pair_review_answer(const pj::PairedReview& review, const sp::PopulationDefinition& debits,
                                 const sp::PopulationDefinition& credits) {
  const auto write = [&](auto& out) {
    out.begin_object();
    out.key("reviewFingerprint");
    out.text(review.review_fingerprint);
    write_side(out, "debit", review.debit, debits);
    write_side(out, "credit", review.credit, credits);
    write_skipped_sides(out, review.skipped_sides);
    out.end_object();
    return out.finish();
  };
  // Each side's units as the build wrote them in this command, when it kept
  // their text's lengths.
  KeptUnits kept;
  for (const auto* side : {&review.debit, &review.credit}) {
    if (!*side) continue;
    kept.units.push_back(&(*side)->population.units);
    kept.lengths.push_back(sp::built_units_text((*side)->population.units));
  }
  KeptUnitsLength length(kept);
  records::CompactWriter<KeptUnitsLength> count(length);
  if (auto counted = write(count); !counted) return fail(audit_error("AUDIT_PAIR_REVIEW_FAILED", counted.error()));
  // The answer itself, in a text sized by the count: a side's units kept by
  // their build written by their pieces at once, each straight into its
  // place; a list whose pieces do not come out at the lengths kept is
  // written whole by the record writer.
  SizedText text(length.count(), [&kept](std::string& answer, const records::SharedKey& key) {
    const sp::UnitsTextLengths* lengths = kept.find(key);
    return lengths != nullptr && lay_at_end(answer, lengths->size(), [&](char* at) {
             return sp::write_units_text_into(at, kept.list(key), *lengths);
           });
  });
  records::CompactWriter<decltype(text)> out(text);
  if (auto written = write(out); !written) return fail(audit_error("AUDIT_PAIR_REVIEW_FAILED", written.error()));
  return std::move(text).take();
}

struct PairReviewWork::Kept {
  std::vector<std::pair<pj::PopulationBuildInputs, sp::PopulationResult>> builds;
  std::vector<std::pair<sp::PopulationResult, bool>> proved;
  std::vector<std::pair<pj::PreviewInputs, sp::sampling::SharedPreview>> previews;
};

std::shared_ptr<PairReviewWork::Kept> PairReviewWork::take() {
  const std::lock_guard guard(lock_);
  return std::exchange(kept_, nullptr);
}

void PairReviewWork::keep_from_proofs() {
  auto kept = std::make_shared<Kept>(Kept{pj::kept_population_builds().entries(), sp::proved_populations().entries(),
                                          pj::kept_previews().entries()});
  std::shared_ptr<Kept> before;  // let go outside the lock
  const std::lock_guard guard(lock_);
  before = std::exchange(kept_, std::move(kept));
}

void PairReviewWork::give_to_proofs() {
  const std::shared_ptr<Kept> kept = take();  // held here alone now
  if (kept == nullptr) return;
  for (auto& [inputs, population] : kept->builds) {
    pj::kept_population_builds().keep(std::move(inputs), std::move(population));
  }
  for (auto& [population, sound] : kept->proved) sp::proved_populations().keep(std::move(population), sound);
  for (auto& [inputs, preview] : kept->previews) pj::kept_previews().keep(std::move(inputs), std::move(preview));
}

PairReviewWork& PairReviewWork::latest() {
  static PairReviewWork holder;
  return holder;
}

namespace {

Result<void, CommandError> validated(const pj::AuditProject& project) {
  if (auto issues = pj::validate_project_document(project); !issues.empty()) {
    return fail(command_error_from_issues(std::move(issues)));
  }
  return ok();
}

CommandAnswer preview_pair(const PlannerCommand& command, DecodedArguments& args) {
  // Each side's population built and proved and its preview made once in the
  // command; its units written for its fingerprint and the answer in pieces
  // at once, and not written to count the answer.
  const CommandProofs proofs;
  const sp::BuiltUnitTexts::Scope texts(sp::built_unit_texts());
  PairInputs in = take_pair_inputs(args);
  const std::string actor = args.text(5);
  auto outcome = run_worker([&]() -> CommandAnswer {
    LEDVIK_TRY_VOID(validated(in.project));
    const records::UtcInstant now = pj::utc_now();
    in.plan = sp::storage::ensure_factor_policy(std::move(in.plan));
    auto review = pj::preview_selection_pair(in.project, in.debits, in.credits, in.risk_config, in.plan, actor, now);
    if (!review) return fail(issue_error(std::move(review.error())));
    auto answer = pair_review_answer(*review, in.debits, in.credits);
    if (answer) PairReviewWork::latest().keep_from_proofs();
    return answer;
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

CommandAnswer finalise_pair(const PlannerCommand& command, DecodedArguments& args) {
  // The rows digested, each side's population built and proved and its
  // preview made once in the command (or taken from the review command of
  // the same pair): the review, each side's finalisation and the finalised
  // project's validation meet the same inputs again.
  const CommandProofs proofs;
  PairInputs in = take_pair_inputs(args);
  const std::string run_id = args.text(5);
  const std::string actor = args.text(6);
  const auto* given = args.find<FirmPolicyOverrideInput>(7);
  const std::string expected = args.text(8);
  auto outcome = run_worker([&]() -> CommandAnswer {
    LEDVIK_TRY_VOID(validated(in.project));
    const records::UtcInstant now = pj::utc_now();
    std::optional<sp::plan::FirmPolicyOverride> override_given;
    if (given != nullptr) {
      // The actor, reason and reference exactly as the page sent them.
      override_given = sp::plan::FirmPolicyOverride{actor, given->reason, given->policy_reference,
                                                    pj::finalisation_time_text(now)};
    }
    in.plan = sp::storage::ensure_factor_policy(std::move(in.plan));
    // The pair reviewed again for the staleness check, each side's build and
    // preview the review command's where its inputs are these.
    PairReviewWork::latest().give_to_proofs();
    auto review = pj::preview_selection_pair(in.project, in.debits, in.credits, in.risk_config, in.plan, actor, now);
    if (!review) return fail(issue_error(std::move(review.error())));
    if (expected.empty() || expected != review->review_fingerprint) {
      return fail(coded_error("AUDIT_PAIR_REVIEW_STALE", pj::pair_review_stale_message));
    }
    // The command's own project is finalised in place (it is not used again),
    // each side from the population the review has just built.
    pj::AuditProject& project = in.project;
    auto skipped = pj::finalise_reviewed_pair(project, std::move(*review), in.debits, in.credits, in.risk_config,
                                              in.plan, run_id, actor, now, override_given);
    if (!skipped) return fail(issue_error(std::move(skipped.error())));
    hold_project(project);
    auto workspace = write_project_reply(pj::project_response(std::move(project)));
    if (!workspace) {
      const bool evidence = workspace.error().step == ProjectReplyFailure::Step::Evidence;
      return fail(audit_error(evidence ? "AUDIT_PROJECT_EVIDENCE_INVALID" : sp::project_error_code,
                              std::move(workspace).error().message));
    }
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    write_skipped_sides(out, *skipped);
    out.end_object();
    auto outcome_text = std::move(out).finish();
    if (!outcome_text) return fail(audit_error(sp::project_error_code, outcome_text.error()));
    // The reply copied once into a text of its own length.
    constexpr std::string_view head = "{\"workspace\":";
    constexpr std::string_view middle = ",\"outcome\":";
    std::string reply;
    reply.reserve(head.size() + workspace->size() + middle.size() + outcome_text->size() + 1);
    reply.append(head).append(*workspace).append(middle).append(*outcome_text).push_back('}');
    return reply;
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

}  // namespace

std::optional<CommandAnswer> run_selection_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "preview_audit_selection") return preview_selection(command, args);
  if (name == "finalise_audit_selection") return finalise_selection(command, args, false);
  if (name == "revise_audit_selection") return finalise_selection(command, args, true);
  if (name == "reopen_audit_project") return reopen_project(args);
  if (name == "build_audit_population") return build_population(command, args);
  if (name == "configure_audit_risk_and_plan") return configure_risk_and_plan(command, args);
  if (name == "preview_audit_selection_pair") return preview_pair(command, args);
  if (name == "finalise_audit_selection_pair") return finalise_pair(command, args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner

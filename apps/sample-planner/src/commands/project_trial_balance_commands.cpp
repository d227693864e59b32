// A project's trial-balance reconciliation: recording a previewed
// comparison, assessing the saved one, and accepting a documented
// below-clearly-trivial exception.
#include "commands/project_bodies.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace pj = sample_planning::project;
namespace tb = sample_planning::trialbalance;

// The command hands the preview and actor to the recorder as they came; the recorder does the
// refusing, so a blank actor comes back as the recorder's own issue, not as a check made here.
CommandAnswer record_reconciliation(const PlannerCommand& command, DecodedArguments& args) {
  // The project's rows digested once across its validation, the originating
  // snapshot's, the recorded project's check and its new fingerprint.
  const pj::KeptDigestScope kept;
  const auto& project = args.get<pj::AuditProject>(0);
  const auto& result = args.get<TrialBalanceResult>(1);
  const std::string& actor = args.text(2);
  auto outcome = run_worker([&]() -> CommandAnswer {
    const sp::native_trial_balance::ProjectValidator validate = [](const pj::AuditProject& p) {
      return pj::validate_project_document(p);
    };
    // The validator is passed in so that the recorder judges the project by the same document
    // rules as the rest of the planner. The instant is read here, once, for the whole recording.
    auto recorded = sp::native_trial_balance::record_reconciliation(project, result, actor, pj::utc_now(), validate);
    if (!recorded) return fail(issue_error(std::move(recorded.error())));
    return bare_project_answer(*recorded);
  });
  // Two kinds of failure stay apart: a refusal is an answer inside the outcome, while an outcome
  // without a value means that the worker itself did not finish.
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// The key is written in either case, so a reader sees null for an absent amount and never a
// missing member.
void text_or_null(json::TextWriter& out, std::string_view key, const std::optional<std::string>& text) {
  out.key(key);
  if (text) {
    out.text(*text);
  } else {
    out.null();
  }
}

// The assessment's members in their order; reasons only for the two states
// that carry them.
std::string assessment_json(const tb::ReconciliationAssessment& assessment) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("state");
  out.text(tb::assessment_state_name(assessment.state));
  // For the other states the key is left out altogether instead of written as an empty array; the
  // tests rely on its absence.
  if (assessment.state == tb::AssessmentState::IntegrityBlocked ||
      assessment.state == tb::AssessmentState::AcceptanceStale) {
    out.key("reasons");
    out.begin_array();
    for (const std::string& reason : assessment.reasons) out.text(reason);
    out.end_array();
  }
  out.key("residuals");
  tb::account_residuals_codec.write(out, assessment.residuals);
  text_or_null(out, "netResidual", assessment.net_residual);
  text_or_null(out, "absoluteGuard", assessment.absolute_guard);
  text_or_null(out, "clearlyTrivial", assessment.clearly_trivial);
  out.key("signConvention");
  out.text(assessment.sign_convention);
  out.key("reconFingerprint");
  out.text(assessment.recon_fingerprint);
  out.key("samplingAllowed");
  out.boolean(assessment.sampling_allowed);
  out.key("mayAccept");
  out.boolean(assessment.may_accept);
  out.end_object();
  // A writer failure becomes an empty string. A written object has at least its braces, so the
  // caller can take empty text to mean failure.
  return std::move(out).finish().value_or(std::string());
}

CommandAnswer assess_reconciliation(const PlannerCommand& command, DecodedArguments& args) {
  const auto& project = args.get<pj::AuditProject>(0);
  auto outcome = run_worker([&]() -> CommandAnswer {
    const auto assessment = tb::assess_project_reconciliation(project);
    // A project without a saved reconciliation is no error: the command succeeds with a JSON null.
    if (!assessment) return std::string("null");
    std::string text = assessment_json(*assessment);
    if (text.empty()) return fail(audit_error(sp::project_error_code, "The assessment could not be written."));
    return text;
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

CommandAnswer accept_exception(const PlannerCommand& command, DecodedArguments& args) {
  // The trimmed name is what gets recorded, so " Ana " is accepted as "Ana", and a name of spaces
  // only is refused here before the project is touched.
  const std::string actor(text::trim_white_space(args.text(2)));
  if (actor.empty()) {
    return fail(coded_error("AUDIT_TRIAL_BALANCE_ACTOR_REQUIRED",
                            "Accepting a reconciliation exception is signed work and needs the name of whoever "
                            "accepts it."));
  }
  // The project is held as a local value because the acceptance alters it in place, and the answer
  // is then written from that same altered project. On a refusal the local is dropped and only the
  // error goes back.
  pj::AuditProject project = args.take<pj::AuditProject>(0);
  const auto& input = args.get<ExceptionInput>(1);
  auto outcome = run_worker([&]() -> CommandAnswer {
    const records::UtcInstant now = pj::utc_now();
    if (auto done = pj::accept_reconciliation_exception(project, input, actor, now); !done) {
      return fail(issue_error(std::move(done.error())));
    }
    return bare_project_answer(project);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

}  // namespace

// An empty optional means that the name is not one of these three commands, which is different
// from a command that ran and failed. A new command needs its name added here as well as its body
// above.
std::optional<CommandAnswer> run_trial_balance_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "record_trial_balance_reconciliation") return record_reconciliation(command, args);
  if (name == "assess_trial_balance_reconciliation") return assess_reconciliation(command, args);
  if (name == "accept_trial_balance_exception") return accept_exception(command, args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner

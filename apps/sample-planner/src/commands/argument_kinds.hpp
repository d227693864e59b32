#pragma once
// Reading a planner command's arguments by the kinds of its table row, in
// the row's order, with the program kit's argument reader: the first key
// that fails is the call's rejection text.
//
// Every named argument record is read in full before the body runs. A
// `project` or `engagement` argument comes back from the page with its bulk
// evidence lists as counts: they are restored from the evidence cache (and
// equal lists shared) as part of reading it, so a project whose lists the
// cache no longer holds is refused like any other bad argument.
//
//   const auto& project = args.get<project::AuditProject>(0);
//   auto engagement = args.take<engagement::Engagement>(1);

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "command_records/argument_records.hpp"
#include "commands/command_table.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/engagement/engagement_account.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/details.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planner {

enum class AppendMode { ContinuationSheets, ConsecutivePeriods };

// A file that came in a call's raw frame, read where it stands there: the
// frame is held while it is.
struct FrameBytes {
  std::shared_ptr<const std::string> frame;
  std::span<const std::uint8_t> bytes;
};

using ArgumentValue =
    std::variant<std::monostate,  // an optional argument that was not given
                 std::string, std::vector<std::string>, std::vector<std::uint8_t>, FrameBytes, bool,
                 std::map<std::string, std::string>, AppendMode, ImportFileRequest, CreateAuditProjectInput,
                 ExceptionInput, FirmPolicyOverrideInput, TrialBalanceResult,
                 sample_planning::engagement::EngagementAccount, sample_planning::project::AuditProject,
                 sample_planning::engagement::Engagement, sample_planning::RiskConfig,
                 sample_planning::plan::SamplingPlan, sample_planning::PopulationDefinition,
                 sample_planning::project::AuditProjectDetails, sample_planning::engagement::EngagementDetails,
                 sample_planning::engagement::ExpensePlan, sample_planning::engagement::EngagementLedgerRef,
                 core::Selection, sample_planning::section_scope::TbOnlyScopeReview,
                 std::vector<sample_planning::mus::AssertionJudgement>, std::vector<sample_planning::ImportResult>>;

struct DecodedArguments {
  std::vector<ArgumentValue> values;  // one per argument, in the row's order

  [[nodiscard]] const std::string& text(std::size_t index) const { return std::get<std::string>(values[index]); }
  // The argument at `index` as the type its row reads (the call aborts on
  // another type: a body names its own row's kinds).
  template <class T>
  [[nodiscard]] const T& get(std::size_t index) const {
    return std::get<T>(values[index]);
  }
  template <class T>
  [[nodiscard]] T take(std::size_t index) {
    return std::move(std::get<T>(values[index]));
  }
  // An optional argument: null when it was not given.
  template <class T>
  [[nodiscard]] const T* find(std::size_t index) const {
    return std::get_if<T>(&values[index]);
  }
  // A list of bytes, as read from the call's text or where it stands in its frame; none when not given.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> bytes(std::size_t index) const {
    if (const auto* read = std::get_if<std::vector<std::uint8_t>>(&values[index])) return std::span(*read);
    if (const auto* framed = std::get_if<FrameBytes>(&values[index])) return framed->bytes;
    return std::nullopt;
  }
  [[nodiscard]] bool given(std::size_t index) const {
    return !std::holds_alternative<std::monostate>(values[index]);
  }
};

// What becomes of the call's arguments text after its reading: kept, or
// freed unread by the caller, so that a list of bytes read from it gives its
// text's pages back as it is read (program_kit::ArgumentReader::give_up_text_as_read).
enum class CallText { Kept, GivenUp };

// Whether `command` reads its arguments member by member, taking its lists
// of bytes straight into bytes.
[[nodiscard]] bool reads_bytes_by_member(const PlannerCommand& command);

// The arguments of `command` in `call`, or the rejection text of the first
// that fails. A raw frame command takes no named arguments: its one value is
// the body's bytes, or its JSON text when the call carried JSON.
[[nodiscard]] Result<DecodedArguments> decode_arguments(const PlannerCommand& command,
                                                        const platform::CommandCall& call,
                                                        CallText text = CallText::Kept);

}  // namespace ledvik::sample_planner

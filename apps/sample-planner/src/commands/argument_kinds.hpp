#pragma once
// Reading a planner command's arguments by the kinds of its table row, in
// the row's order, with the program kit's argument reader: the first key
// that fails is the call's rejection text.
//
// A named argument record this build reads (the import request, the
// project-creation input, the exception input, the firm-policy override, the
// trial-balance result) is
// read in full before the body runs. A named record whose reader this build
// does not have yet is taken as the JSON object it must be and kept as it
// stands; the command then answers NOT_AVAILABLE rather than running on an
// unchecked document.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_records/argument_records.hpp"
#include "commands/command_table.hpp"
#include "ledvik/sample_planning/engagement/engagement_account.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planner {

enum class AppendMode { ContinuationSheets, ConsecutivePeriods };

// A record that only the command body will read.
struct PendingRecord {
  json::Value value;
};

using ArgumentValue =
    std::variant<std::monostate,  // an optional argument that was not given
                 std::string, std::vector<std::string>, std::vector<std::uint8_t>, bool,
                 std::map<std::string, std::string>, AppendMode, PendingRecord, std::vector<PendingRecord>,
                 ImportFileRequest, CreateAuditProjectInput, ExceptionInput, FirmPolicyOverrideInput,
                 TrialBalanceResult, sample_planning::engagement::EngagementAccount>;

struct DecodedArguments {
  std::vector<ArgumentValue> values;  // one per argument, in the row's order

  [[nodiscard]] const std::string& text(std::size_t index) const { return std::get<std::string>(values[index]); }
};

// The arguments of `command` in `call`, or the rejection text of the first
// that fails. A raw frame command takes no named arguments.
[[nodiscard]] Result<DecodedArguments> decode_arguments(const PlannerCommand& command,
                                                        const platform::CommandCall& call);

}  // namespace ledvik::sample_planner

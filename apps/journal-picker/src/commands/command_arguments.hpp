#pragma once
// Reading the arguments of the commands that carry a workbook or report as
// bytes: each key in the table's order, the bytes straight from their text
// (never a value per number), or the raw bytes sent for their key beside the
// other arguments. A refusal is the shell's plain text.

#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::journal_picker {

[[nodiscard]] Result<SampleCopyArguments, std::string> read_sample_copy_arguments(
    std::string_view args_json, program_kit::Payload payload, const program_kit::RawBytesArgument* raw = nullptr);
[[nodiscard]] Result<EngagementSaveArguments, std::string> read_engagement_save_arguments(
    std::string_view args_json, program_kit::Payload payload, const program_kit::RawBytesArgument* raw = nullptr);
[[nodiscard]] Result<ReportGridArguments, std::string> read_report_grid_arguments(
    std::string_view args_json, program_kit::Payload payload, const program_kit::RawBytesArgument* raw = nullptr);

}  // namespace ledvik::journal_picker

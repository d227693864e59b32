#include "commands/dispatch.hpp"

#include <utility>

#include "launch/tool_launch.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::engagement_setup {

namespace fs = std::filesystem;

using platform::CommandCall;
using platform::Responder;

namespace {

Result<void, std::string> stopped() { return fail(std::string(platform::step_stopped_message)); }

std::string availability_list_json(const std::vector<ToolAvailability>& records) {
  json::TextWriter out(json::TextStyle::Compact);
  records::list(records::record<ToolAvailability>).write(out, records);
  return std::move(out).finish().value_or("[]");
}

}  // namespace

void start_launch(CommandCall& call, const ProgramFolder& folder) {
  const ToolRow& row = find_tool_row(call.name);
  start_task<LaunchArguments>(call, [&row, folder](const LaunchArguments& args, const Responder& responder) {
    const std::string client = args.client_name.value_or(std::string());
    const std::string year_end = args.year_end.value_or(std::string());
    auto launched = program_kit::on_blocking_pool_or(
        [&]() -> Result<void, std::string> {
          LEDVIK_TRY(fs::path program_folder, folder());
          return launch_tool(program_folder, row, client, year_end);
        },
        stopped());
    if (launched) responder.resolve(platform::json_quote(launched_text));
    else responder.reject_text(launched.error());
  });
}

void start_availability(CommandCall& call, const ProgramFolder& folder) {
  start_task<program_kit::NoArguments>(call, [folder](const program_kit::NoArguments&, const Responder& responder) {
    auto listed = program_kit::on_blocking_pool_or(
        [&]() -> Result<std::string, std::string> {
          LEDVIK_TRY(fs::path program_folder, folder());
          return availability_list_json(audit_tool_availability(program_folder));
        },
        Result<std::string, std::string>(fail(std::string(platform::step_stopped_message))));
    if (listed) responder.resolve(*listed);
    else responder.reject_text(listed.error());
  });
}

platform::CommandHandler make_command_handler(ProgramFolder folder) {
  return [folder = std::move(folder)](CommandCall& call) {
    for (const SetupCommand& command : setup_commands()) {
      if (command.entry.name != call.name) continue;
      command.body(call, folder);
      return true;
    }
    return false;
  };
}

bool dispatch_setup_command(CommandCall& call) {
  static const platform::CommandHandler handler = make_command_handler(current_exe_dir);
  return handler(call);
}

}  // namespace ledvik::engagement_setup

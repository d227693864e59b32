#pragma once
// dispatch_command: the one handler of every command call the page makes.
//
// It recognises the thirteen command names of the command table (one length
// test, then at most three fixed-length comparisons), answers the commands
// the table runs on the window thread (launch_target, clear_workbook) on the
// delivering thread, and hands every other command to a task of the
// asynchronous runtime. Arguments are decoded as the table's argument
// records, replies written by the record toolkit.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::ledger_tidy {

enum class Command {
  AdoptLauncherClient,
  ApplyLayout,
  ClearWorkbook,
  ExportCleaned,
  LaunchTarget,
  LauncherClientChanged,
  LoadSession,
  OpenSourceWorkbook,
  PickSourceWorkbook,
  PreviewLayout,
  PreviewSourceWindow,
  ReviewSourceRows,
  SaveSession,
};

// The command an entry of the command table (ledger_tidy_commands) declares.
[[nodiscard]] Command command_at(std::size_t index);

// The command with exactly this name (no trimming, no case folding).
[[nodiscard]] std::optional<Command> match_command_name(std::string_view name);

// The program's permission manifest, from the command table: allow-<name> for each command.
[[nodiscard]] std::vector<ledvik::platform::Permission> permission_table();

// {"clientName": text or null, "yearEnd": text or null}, from the launch
// override or the launch environment.
[[nodiscard]] std::string launch_target_json();

struct CommandContext;

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_command(ledvik::platform::CommandCall& call);
// The same with the commands working in `context` (which must outlive every task).
bool dispatch_command_in(CommandContext& context, ledvik::platform::CommandCall& call);

}  // namespace ledvik::ledger_tidy

#pragma once
// dispatch_command: the one handler of every command call the page makes.
//
// It recognises the thirteen command names (one length test, then at most
// three fixed-length comparisons), answers launch_target itself, runs
// clear_workbook on the delivering thread, and hands every other command to
// a task of the asynchronous runtime.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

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

// Where a command's body runs.
enum class Runs { Inline, Task };

struct CommandInfo {
  Command command;
  std::string_view name;
  Runs runs;
};

// The thirteen commands in name order.
[[nodiscard]] const std::array<CommandInfo, 13>& command_table();

// The command with exactly this name (no trimming, no case folding).
[[nodiscard]] std::optional<Command> match_command_name(std::string_view name);

// The program's permission manifest: allow-<name> for each command.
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

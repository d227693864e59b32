#pragma once
// The fuel register's 21 commands, declared once: the dispatcher, the
// permission manifest and the page's command types
// (ui/src/generated/commandTable.ts) all come from this table. The nine
// workspace, document, removal, data-folder and asset-ledger commands run on
// the thread that delivers the calls, one at a time; the printing, export,
// returned-sheet and retention commands run as tasks on the blocking pool.
// Every failure reaches the page as one plain text; argument refusals are
// wrapped as "invalid args `{key}` for command `{command}`: {detail}", a
// body's message passes as it stands.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::fuel_register {

// One command: its kit entry and its answer: the arguments decoded once (a
// refusal is the answer), then the body, or for a body this build does not
// have yet the kit's not-available sentence.
struct FuelCommand {
  program_kit::CommandEntry entry;
  void (*answer)(const platform::CommandCall& call) = nullptr;
  // Whether the command takes a list of bytes as the shell read it when the
  // call arrived (the export commands), rather than from its text.
  bool reads_kept_lists = false;
};

// Whether the named command takes its lists of bytes as the shell read them.
[[nodiscard]] bool fuel_command_reads_kept_lists(std::string_view name);

[[nodiscard]] std::span<const FuelCommand> fuel_command_table();
[[nodiscard]] std::span<const program_kit::CommandEntry> fuel_commands();

// The manifest's permission set that holds every command's permission.
inline constexpr std::string_view diesel_app_commands_set = "diesel-app-commands";
[[nodiscard]] std::vector<std::string> diesel_app_commands_permissions();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_fuel_command(platform::CommandCall& call);

}  // namespace ledvik::fuel_register

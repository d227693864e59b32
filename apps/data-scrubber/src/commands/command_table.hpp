#pragma once
// The data scrubber's thirteen commands, declared once: the dispatcher, the
// permission manifest and the page's command types
// (ui/src/generated/commandTable.ts) all come from this table. app_version
// answers on the thread that delivers the call; every file and vault command
// runs its body on the blocking pool, one per call, and answers when done,
// so the window's server keeps serving during a long derivation or a large
// file. Every failure reaches the page as one plain text; argument refusals
// are wrapped as "invalid args `{key}` for command `{command}`: {detail}".

#include <span>
#include <string>
#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::data_scrubber {

// One command: its kit entry and its answer (the arguments decoded, a
// refusal being the answer, then the body).
struct ScrubberCommand {
  program_kit::CommandEntry entry;
  void (*answer)(std::string_view command, std::string_view args_json, program_kit::Payload payload,
                 const program_kit::RawBytesArgument* raw, const platform::Responder& responder) = nullptr;
};

[[nodiscard]] std::span<const ScrubberCommand> scrubber_command_table();
[[nodiscard]] std::span<const program_kit::CommandEntry> scrubber_commands();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_scrubber_command(platform::CommandCall& call);

}  // namespace ledvik::data_scrubber

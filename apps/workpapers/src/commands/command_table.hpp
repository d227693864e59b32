#pragma once
// The workpapers' 97 commands, declared once: name, where the body runs, the
// argument record, the page type of the reply and, for the five families of
// tool commands, the group permission that grants them. The dispatcher, the
// permission manifest and the page's command types
// (ui/src/generated/commandTable.ts) come from this table.

#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::workpapers {

inline constexpr std::size_t workpapers_command_count = 97;

// The commands in the dispatcher's order.
[[nodiscard]] std::span<const program_kit::CommandEntry> workpapers_commands();

// Reads the call's arguments as the command's argument record: nothing when
// they read, else the first failing key's refusal text.
[[nodiscard]] Result<void, std::string> check_arguments(const program_kit::CommandEntry& entry,
                                                        const platform::CommandCall& call);

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::workpapers

#pragma once
// A program's commands, declared once.
//
// Each entry names the command, where its body runs and the permission that
// grants it; the program's dispatch, its permission manifest and the page's
// command types all come from the same table.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

// Where a command's body runs: on the thread that delivered the call (quick
// answers that touch no file), or as a task whose long work goes to the
// blocking pool.
enum class RunsOn { WindowThread, BlockingPool };

struct CommandEntry {
  std::string_view name;
  RunsOn runs = RunsOn::BlockingPool;
};

// allow-<name> for each entry, in table order.
[[nodiscard]] std::vector<platform::Permission> permission_table(std::span<const CommandEntry> entries);

// The entry with exactly this name (no trimming, no case folding), or null.
[[nodiscard]] const CommandEntry* find_command(std::span<const CommandEntry> entries, std::string_view name);

}  // namespace ledvik::program_kit

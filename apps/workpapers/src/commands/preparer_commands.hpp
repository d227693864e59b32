#pragma once
// The preparer commands: `save_preparer` and `load_preparer` on the papers
// root's `preparer.json`, kept by the program kit's preparer store.

#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

// Runs the command when it is one of these; false otherwise.
bool run_preparer_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers

#pragma once
// The commands about the papers root and the launcher's client:
//   papers_root_status        the program's papers root and launch client
//   set_papers_root           a chosen folder, probed and saved as the setting
//   launcher_client_changed   a different client chosen in the engagement set-up, once
//   adopt_launcher_client     that client made the window's launch client

#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

// Runs the command when it is one of these; false otherwise.
bool run_papers_root_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers

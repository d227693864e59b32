#pragma once
// The workpapers program's fixed application configuration (identity, its
// one window, the page's policy, the embedded page and the permission tables
// of its 97 commands) and its start-up.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view product_name = "Ledvik Workpapers";
inline constexpr std::string_view program_version = "1.1.1";
// The bundle identifier; it also names the program's per-user data folder.
inline constexpr std::string_view program_identifier = "com.ledvik.papersuite.workpapers";

// Builds the configuration. Runs on the start-up thread with the large stack;
// reads no file, variable or setting.
[[nodiscard]] platform::AppConfig build_application_config();

// The window set-up step: the main window takes the title of the paper the
// launch state serves (a window of another label is left as it is).
void configure_main_window(const LaunchState& state, platform::WindowConfig& window);

// Runs the program (start-up, then the window until it closes) and ends the
// process with its status: 101 when start-up fails, the reason on standard
// error.
[[noreturn]] void start_application();

}  // namespace ledvik::workpapers

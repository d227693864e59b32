#pragma once
// The sample-planner program's fixed application configuration: identity,
// its one window, the page's security policy, the embedded page and the
// permission tables of its 55 commands.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::sample_planner {

inline constexpr std::string_view product_name = "Ledvik Sample Planner";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'";
// The named permission set of 54 commands (configure_audit_expense_groups is
// granted beside it).
inline constexpr std::string_view app_commands_set_name = "sample-planner-app-commands";

// The page's collector is offered to the page: the bytes of a large request
// it sent as a Blob are held by the browser process until the page's Blob is
// collected, and a page with a small heap may not collect for a long time.
inline constexpr std::string_view planner_browser_arguments = "--js-flags=--expose-gc";

// Builds the configuration. Runs on the start-up thread with the large stack.
[[nodiscard]] platform::AppConfig build_application_config();

// Runs the program (start-up, then the window until it closes) and ends the
// process with its status: 101 when start-up fails, the reason on standard
// error.
[[noreturn]] void start_application();

}  // namespace ledvik::sample_planner

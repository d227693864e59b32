#pragma once
// The launcher's fixed application configuration and its start.

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::launcher {

// Throws (a fatal start-up error) when the page's script hashes cannot be made.
[[nodiscard]] ledvik::platform::AppConfig build_application_config();

// Runs the window; a fatal start-up error writes its message to standard
// error and aborts the process.
[[noreturn]] void start_application();

}  // namespace ledvik::launcher

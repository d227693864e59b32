#pragma once
// The ledger-tidy program's fixed application configuration.

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::ledger_tidy {

inline constexpr const char* product_name = "Ledvik Ledger Tidy";

// Builds the configuration, its asset table and its permission tables. Runs
// on the start-up thread with the large stack.
[[nodiscard]] ledvik::platform::AppConfig build_application_config();

// Starts the program (see the program kit's start-up) and ends the process
// with its status.
[[noreturn]] void start_application();

}  // namespace ledvik::ledger_tidy

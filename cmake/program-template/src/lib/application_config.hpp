#pragma once
// The example program's fixed application configuration and its start.

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::example_program {

[[nodiscard]] ledvik::platform::AppConfig build_application_config();

[[noreturn]] void start_application();

}  // namespace ledvik::example_program

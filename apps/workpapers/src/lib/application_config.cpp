#include "lib/application_config.hpp"

#include <iostream>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::workpapers {

platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-workpapers",
      .title = "Ledvik Workpapers",
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(workpapers_commands()),
  });
}

void configure_main_window(const LaunchState& state, platform::WindowConfig& window) {
  if (window.label != "main") return;
  window.title = main_window_title(state);
}

void start_application() {
  program_kit::ProgramStart start{build_application_config, dispatch_command};
  // The paper is chosen once the test-session refusal has passed; the shell
  // cannot retitle an open window, so its choice is the configured title.
  start.configure_window = [](platform::WindowConfig& window) {
    configure_main_window(decide_launch_state(std::cerr), window);
  };
  program_kit::start_program(start);
}

}  // namespace ledvik::workpapers

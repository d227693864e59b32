#include "lib/application_config.hpp"

#include <iostream>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::workpapers {

namespace {
// The native message, open-file and save-file dialogs.
constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                  "dialog:allow-save"};
}  // namespace

platform::AppConfig build_application_config() {
  platform::AppConfig config;
  config.product_name = product_name;
  config.version = program_version;
  config.identifier = std::string(program_identifier);
  config.package_name = "ledvik-workpapers";

  config.window.label = "main";
  config.window.title = "Ledvik Workpapers";
  config.window.page = "index.html";
  config.window.width = 1280;
  config.window.height = 860;
  config.window.min_width = 880;
  config.window.min_height = 640;
  config.window.maximized = true;

  config.content_security_policy = program_kit::program_content_security_policy;
  config.assets = &embedded_assets();
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };

  program_kit::grant_commands(config, program_kit::permission_table(workpapers_commands()), shell_permissions);
  return config;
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

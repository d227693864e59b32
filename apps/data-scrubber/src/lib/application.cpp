/*
 * Joins the scrubber's constants, embedded page and command table into one window configuration
 * and hands it, with the command dispatcher, to the program kit, which runs the program.
 */
#include "lib/application.hpp"

#include "commands/command_table.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::data_scrubber {

platform::AppConfig build_application_config() {
  // Command permissions are derived from the command table itself, while the plug-in permissions
  // come from the fixed list in the header.
  return program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-data-scrubber",
      .title = window_title,
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .maximized = false,
      .content_security_policy = program_kit::tool_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(scrubber_commands()),
      .shell_permissions = shell_permissions,
  });
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_config, dispatch_scrubber_command};
  // These switches belong with the "dialog:" and "shell:" names in shell_permissions, so change
  // both together.
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  start.run_failure_text = "error while running Ledvik Data Scrubber";
  return start;
}

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::data_scrubber

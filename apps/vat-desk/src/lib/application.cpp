/*
 * Builds the platform configuration from the header's constants, the embedded page and the command
 * table, and starts the program with it. The command table feeds both the configuration's
 * permission table and the separate list of allow permissions, so a command added there reaches
 * both. program_start hands over build_application_config as a function, not a finished
 * configuration.
 */
#include "lib/application.hpp"

#include <algorithm>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/workbook_file.hpp"

namespace ledvik::vat_desk {

std::vector<std::string> vat_app_commands_permissions() {
  std::vector<std::string> out;
  for (const program_kit::CommandEntry& e : vat_desk_command_entries()) out.push_back(platform::allow_permission_for(e.name));
  // Sorting makes the result independent of the order in which the command table lists its
  // entries.
  std::sort(out.begin(), out.end());
  return out;
}

platform::AppConfig build_application_config() {
  platform::AppConfig config = program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-vat-desk",
      .title = "Ledvik VAT Desk",
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .maximized = false,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(vat_desk_command_entries()),
      .shell_permissions = shell_permissions,
  });
  config.extra_browser_arguments = std::string(vat_browser_arguments);
  return config;
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_config, dispatch_vat_desk_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

// The clean-up of abandoned temporaries is passed as a callback, so it runs when the program kit
// calls it, not here.
void start_application() {
  program_kit::start_program(program_start(), [] { remove_abandoned_temporaries(roaming_folder); });
}

}  // namespace ledvik::vat_desk

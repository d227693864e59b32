/*
 * Gathers the window settings, page assets, permissions and command dispatcher into one start
 * record and hands it to the program kit, which runs the program from there.
 */
#include "lib/application.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/storage.hpp"

namespace ledvik::asset_ledger {

platform::AppConfig build_application_config() {
  // Own-command permissions come from the command table's entries, so they need no second list
  // here. Designated initializers must follow the fields' declaration order.
  return program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-asset-ledger",
      .title = window_title,
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .maximized = false,
      .content_security_policy = program_kit::tool_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(asset_ledger_command_entries()),
      .shell_permissions = shell_permissions,
  });
}

program_kit::ProgramStart program_start() {
  // Passes the configuration builder uncalled.
  program_kit::ProgramStart start{build_application_config, dispatch_asset_ledger_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

// The header declares this [[noreturn]], so start_program must never return normally; that would
// be undefined behaviour.
void start_application() { program_kit::start_program(program_start(), [] { remove_abandoned_temporaries(); }); }

}  // namespace ledvik::asset_ledger

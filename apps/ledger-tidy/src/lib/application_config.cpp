/*
 * Supplies the program's fixed values, assets and permission table to the program kit, and starts
 * the program with them.
 */
#include "lib/application_config.hpp"

#include "commands/dispatch.hpp"
#include "commands/export_command.hpp"
#include "storage/session_storage.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::ledger_tidy {

ledvik::platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = "1.1.1",
      .identifier = "com.ledvik.papersuite.ledgertidy",
      .package_name = "ledvik-ledger-tidy",
      .title = "Ledvik Ledger Tidy",
      .assets = &embedded_assets(),
      .permissions = permission_table(),
  });
}

void start_application() {
  // The builder is passed uncalled, so start-up chooses the thread it runs on. The second argument
  // hands over the recovery of an interrupted export as a callback.
  program_kit::start_program({build_application_config, dispatch_command},
                             [] { recover_interrupted_export(desktop_shell_folders()); });
}

}  // namespace ledvik::ledger_tidy

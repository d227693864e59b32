#include "lib/application_config.hpp"

#include <stdexcept>

#include "backup/backup_commands.hpp"
#include "commands/command_table.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {

ledvik::platform::AppConfig build_application_config() {
  // The page may call the launcher's own commands and the shell's core set;
  // the dialog plug-in serves the native commands only.
  ledvik::platform::AppConfig config = program_kit::program_config({
      .product_name = "Ledvik Tools",
      .version = launcher_version,
      .identifier = "com.ledvik.tools",
      .package_name = "ledvik-launcher",
      .title = "Ledvik Tools",
      .width = 1120,
      .height = 720,
      .min_width = 720,
      .min_height = 600,
      .content_security_policy = program_kit::tool_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(launcher_commands()),
      .shell_permissions = {},
  });
  config.page_lookup = ledvik::platform::PageLookup::PageFallback;
  auto hashes = ledvik::platform::script_hash_sources(embedded_assets());
  if (!hashes) throw std::runtime_error("The page's script hashes cannot be made: " + hashes.error());
  config.script_hashes = std::move(*hashes);
  return config;
}

void start_application() {
  program_kit::ProgramStart start{build_application_config, dispatch_launcher_command};
  start.dialog_plugin = true;
  start.refuse_test_sessions = false;
  start.abort_on_failure = true;
  // A restore stopped part way is finished or rolled back before the window
  // opens; the page then says which.
  program_kit::start_program(start, [] { settle_restore_at_start(); });
}

}  // namespace ledvik::launcher

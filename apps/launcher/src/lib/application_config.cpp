#include "lib/application_config.hpp"

#include <stdexcept>

#include "backup/backup_commands.hpp"
#include "commands/command_table.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {

ledvik::platform::AppConfig build_application_config() {
  ledvik::platform::AppConfig config;
  config.product_name = "Ledvik Tools";
  config.version = std::string(launcher_version);
  config.identifier = "com.ledvik.tools";
  config.package_name = "ledvik-launcher";

  config.window.label = "main";
  config.window.title = "Ledvik Tools";
  config.window.page = "index.html";
  config.window.width = 1120;
  config.window.height = 720;
  config.window.min_width = 720;
  config.window.min_height = 600;
  config.window.maximized = true;

  config.content_security_policy = program_kit::tool_content_security_policy;
  config.assets = &embedded_assets();
  config.page_lookup = ledvik::platform::PageLookup::PageFallback;
  auto hashes = ledvik::platform::script_hash_sources(embedded_assets());
  if (!hashes) throw std::runtime_error("The page's script hashes cannot be made: " + hashes.error());
  config.script_hashes = std::move(*hashes);
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };
  // The page may call the launcher's own commands and the shell's core set;
  // the dialog plug-in serves the native commands only.
  program_kit::grant_commands(config, program_kit::permission_table(launcher_commands()), {});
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

#include "lib/application_config.hpp"

#include "commands/dispatch.hpp"
#include "commands/export_command.hpp"
#include "storage/session_storage.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::ledger_tidy {

namespace {
constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                  "dialog:allow-save"};
}

ledvik::platform::AppConfig build_application_config() {
  ledvik::platform::AppConfig config;
  config.product_name = product_name;
  config.version = "1.1.1";
  config.identifier = "com.ledvik.papersuite.ledgertidy";
  config.package_name = "ledvik-ledger-tidy";

  config.window.label = "main";
  config.window.title = "Ledvik Ledger Tidy";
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
  program_kit::grant_commands(config, permission_table(), shell_permissions);
  return config;
}

void start_application() {
  program_kit::start_program({build_application_config, dispatch_command},
                             [] { recover_interrupted_export(desktop_shell_folders()); });
}

}  // namespace ledvik::ledger_tidy

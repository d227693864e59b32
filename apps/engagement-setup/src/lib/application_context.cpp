#include "lib/application_context.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::engagement_setup {

platform::AppConfig build_application_context() {
  platform::AppConfig config;
  config.product_name = product_name;
  config.version = program_version;
  config.identifier = program_identifier;
  config.package_name = "ledvik-engagement-setup";

  config.window.label = "main";
  config.window.title = "Ledvik Audit";
  config.window.page = "index.html";
  config.window.width = 1280;
  config.window.height = 860;
  config.window.min_width = 880;
  config.window.min_height = 640;
  config.window.maximized = true;

  config.content_security_policy = content_security_policy;
  config.assets = &embedded_assets();
  config.page_lookup = platform::PageLookup::PageFallback;
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };

  program_kit::grant_commands(config, program_kit::permission_table(setup_command_entries()),
                              dialog_default_permissions);
  // The allow-list is checked first: a name it does not hold is refused as
  // not allowed, whether or not it is a command.
  config.capability.unlisted_not_allowed = true;
  return config;
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_context, dispatch_setup_command};
  start.dialog_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::engagement_setup

#include "lib/application.hpp"

#include <algorithm>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::vat_desk {

std::vector<std::string> vat_app_commands_permissions() {
  std::vector<std::string> out;
  for (const program_kit::CommandEntry& e : vat_desk_command_entries()) out.push_back(platform::allow_permission_for(e.name));
  std::sort(out.begin(), out.end());
  return out;
}

platform::AppConfig build_application_config() {
  platform::AppConfig config;
  config.product_name = product_name;
  config.version = program_version;
  config.identifier = program_identifier;
  config.package_name = "ledvik-vat-desk";

  config.window.label = "main";
  config.window.title = "Ledvik VAT Desk";
  config.window.page = "index.html";
  config.window.width = 1200;
  config.window.height = 800;
  config.window.min_width = 900;
  config.window.min_height = 600;

  config.content_security_policy = program_kit::program_content_security_policy;
  config.assets = &embedded_assets();
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };
  program_kit::grant_commands(config, program_kit::permission_table(vat_desk_command_entries()), shell_permissions);
  return config;
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_config, dispatch_vat_desk_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::vat_desk

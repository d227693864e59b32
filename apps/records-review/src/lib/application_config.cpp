#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::records_review {

namespace {
constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                  "dialog:allow-save"};
}

platform::AppConfig build_application_config() {
  platform::AppConfig config;
  config.product_name = std::string(product_name);
  config.version = "1.1.1";
  config.identifier = std::string(program_identifier);
  config.package_name = "ledvik-records-review";

  config.window.label = "main";
  config.window.title = std::string(product_name);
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
  program_kit::grant_commands(config, program_kit::permission_table(records_review_commands()), shell_permissions);
  return config;
}

program_kit::ProgramStart program_start() { return {build_application_config, dispatch_command}; }

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::records_review

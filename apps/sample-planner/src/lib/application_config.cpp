#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/share_fault.hpp"

namespace ledvik::sample_planner {

namespace {
constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                  "dialog:allow-save"};
}

platform::AppConfig build_application_config() {
  platform::AppConfig config;
  config.product_name = product_name;
  config.version = program_version;
  config.identifier = "com.ledvik.sampleplanner";
  config.package_name = "ledvik-sample-planner";

  config.window.label = "main";
  config.window.title = "Ledvik Sample Planner";
  config.window.page = "index.html";
  config.window.width = 1180;
  config.window.height = 760;
  config.window.min_width = 760;
  config.window.min_height = 620;
  config.window.maximized = true;

  config.content_security_policy = content_security_policy;
  config.assets = &embedded_assets();
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };

  program_kit::grant_commands(config, program_kit::permission_table(planner_entries()), shell_permissions);
  return config;
}

void start_application() {
  install_share_fault_from_environment();
  program_kit::ProgramStart start{build_application_config, dispatch_planner_command};
  // A list of bytes read as the call arrived is taken as its bytes.
  start.reads_kept_lists = [](std::string_view name) {
    const PlannerCommand* command = find_planner_command(name);
    return command != nullptr && command->runs != Runs::Window && reads_bytes_by_member(*command);
  };
  program_kit::start_program(std::move(start));
}

}  // namespace ledvik::sample_planner

#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::sample_planner {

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

  config.permissions = program_kit::permission_table(planner_entries());
  config.capability.identifier = "default";
  config.capability.windows = {"main"};  // the one window
  config.capability.permissions = {"core:default", "dialog:allow-message", "dialog:allow-open",
                                   "dialog:allow-save"};
  for (const auto& permission : config.permissions) {
    config.capability.permissions.push_back(permission.identifier);
  }
  return config;
}

}  // namespace ledvik::sample_planner

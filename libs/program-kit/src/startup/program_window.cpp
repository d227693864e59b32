/*
 * Turns a program's ProgramWindow into the AppConfig that the shell is started from. Texts are
 * copied into owned strings, the window label, page and icon file names are fixed here, and
 * grant_commands fills in the permissions last. Fields not set here keep AppConfig's defaults.
 */
#include "ledvik/program_kit/startup/program_window.hpp"

#include <string>

#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::program_kit {

platform::AppConfig program_config(ProgramWindow window) {
  platform::AppConfig config;
  config.product_name = std::string(window.product_name);
  config.version = std::string(window.version);
  config.identifier = std::string(window.identifier);
  config.package_name = std::string(window.package_name);

  config.window.label = "main";
  config.window.title = std::string(window.title);
  config.window.page = "index.html";
  config.window.width = window.width;
  config.window.height = window.height;
  config.window.min_width = window.min_width;
  config.window.min_height = window.min_height;
  config.window.maximized = window.maximized;

  config.content_security_policy = std::string(window.content_security_policy);
  // Copies only the pointer, so the table must outlive the config.
  config.assets = window.assets;
  const std::string folder(window.icon_folder);
  for (std::string_view icon : {"icon-1024.png", "32x32.png", "128x128.png", "128x128@2x.png", "icon.ico"}) {
    config.bundle_icons.push_back(folder + "/" + std::string(icon));
  }
  // Must follow the label assignment, because grant_commands copies the label into the capability.
  grant_commands(config, std::move(window.permissions), window.shell_permissions);
  return config;
}

}  // namespace ledvik::program_kit

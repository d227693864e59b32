#include "lib/lib.hpp"

#include "commands/command_table.hpp"
#include <stdexcept>

#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::lease {

namespace {
// The dialog plug-in's default set (message, ask, confirm, open, save).
constexpr std::string_view shell_permissions[] = {"dialog:default", "shell:allow-open"};
}  // namespace

platform::AppConfig build_application_config() {
  platform::AppConfig config;
  config.product_name = "Ledvik";
  config.version = std::string(lease_program_version);
  config.identifier = std::string(lease_program_identifier);
  config.package_name = "ledvik-lease-schedules";

  config.window.label = "main";
  config.window.title = "Ledvik Lease Schedules";
  config.window.page = "index.html";
  config.window.width = 1200;
  config.window.height = 800;
  config.window.min_width = 900;
  config.window.min_height = 600;
  config.window.maximized = true;

  config.content_security_policy = program_kit::tool_content_security_policy;
  config.extra_browser_arguments = std::string(lease_browser_arguments);
  config.assets = &embedded_assets();
  // The policy admits the page's script files and its inline theme script.
  auto files = platform::script_hash_sources(embedded_assets());
  auto inline_scripts = platform::inline_script_hash_sources(embedded_assets(), "/index.html");
  if (!files) throw std::runtime_error("The page's script hashes cannot be made: " + files.error());
  if (!inline_scripts) throw std::runtime_error("The page's script hashes cannot be made: " + inline_scripts.error());
  config.script_hashes = std::move(*files);
  config.script_hashes.insert(config.script_hashes.end(), inline_scripts->begin(), inline_scripts->end());
  config.bundle_icons = {
      "icons/icon-1024.png", "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
  };
  program_kit::grant_commands(config, program_kit::permission_table(lease_commands()), shell_permissions);
  return config;
}

void start_application() {
  program_kit::ProgramStart start{build_application_config, dispatch_lease_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  program_kit::start_program(start);
}

}  // namespace ledvik::lease

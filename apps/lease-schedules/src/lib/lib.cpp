/*
 * Describes the lease program's window and starts it. The start hands over the configuration
 * builder, the command dispatcher and a setup step as functions for the start-up code to call. The
 * packed page files serve twice in the configuration: as the content to show and as the source of
 * the script hashes.
 */
#include "lib/lib.hpp"

#include "commands/command_table.hpp"
#include <stdexcept>

#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/setup.hpp"

namespace ledvik::lease {

namespace {
// The dialog plug-in's default set (message, ask, confirm, open, save).
constexpr std::string_view shell_permissions[] = {"dialog:default", "shell:allow-open"};
}  // namespace

platform::AppConfig build_application_config() {
  platform::AppConfig config = program_kit::program_config({
      .product_name = "Ledvik",
      .version = lease_program_version,
      .identifier = lease_program_identifier,
      .package_name = "ledvik-lease-schedules",
      .title = "Ledvik Lease Schedules",
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .content_security_policy = program_kit::tool_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(lease_commands()),
      .shell_permissions = shell_permissions,
      .icon_folder = "icons",
  });
  config.extra_browser_arguments = std::string(lease_browser_arguments);
  // The policy admits the page's script files and its inline theme script.
  auto files = platform::script_hash_sources(embedded_assets());
  auto inline_scripts = platform::inline_script_hash_sources(embedded_assets(), "/index.html");
  // Both results are tested before either is opened; a failure leaves by exception because the
  // function returns a plain configuration.
  if (!files) throw std::runtime_error("The page's script hashes cannot be made: " + files.error());
  if (!inline_scripts) throw std::runtime_error("The page's script hashes cannot be made: " + inline_scripts.error());
  config.script_hashes = std::move(*files);
  // File and inline hashes end up in one list, the file hashes first.
  config.script_hashes.insert(config.script_hashes.end(), inline_scripts->begin(), inline_scripts->end());
  return config;
}

void start_application() {
  program_kit::ProgramStart start{build_application_config, dispatch_lease_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  // The setup's default time argument is evaluated when this lambda runs, so the backup gets the
  // time of setup.
  program_kit::start_program(start, []() -> Result<void> { return lease_app_setup(company_state()); });
}

}  // namespace ledvik::lease

/*
 * Builds the program's window, page and permission settings and hands them, with the command
 * dispatcher, to the shared start-up code.
 */
#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::example_program {

namespace {
constexpr std::string_view shell_permissions[] = {"dialog:allow-message"};
}

ledvik::platform::AppConfig build_application_config() {
  ledvik::platform::AppConfig config;
  config.product_name = "Ledvik Example";
  config.version = "0.1.0";
  config.identifier = "com.ledvik.papersuite.example";
  config.package_name = "ledvik-example";
  config.window.label = "main";
  config.window.title = "Ledvik Example";
  config.window.page = "index.html";
  config.content_security_policy = program_kit::program_content_security_policy;
  // Only the address is stored, so the asset table must outlive every copy of this configuration.
  config.assets = &embedded_assets();
  // Permissions are derived from the same table that dispatch_command searches, so a new row there
  // needs no second list here.
  program_kit::grant_commands(config, program_kit::permission_table(example_commands()), shell_permissions);
  return config;
}

void start_application() { program_kit::start_program({build_application_config, dispatch_command}); }

}  // namespace ledvik::example_program

#include "lib/application_context.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::engagement_setup {

platform::AppConfig build_application_context() {
  platform::AppConfig config = program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-engagement-setup",
      .title = "Ledvik Audit",
      .content_security_policy = content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(setup_command_entries()),
  });
  config.page_lookup = platform::PageLookup::PageFallback;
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

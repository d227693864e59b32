#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::journal_picker {

platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = "1.1.1",
      .identifier = program_identifier,
      .package_name = "ledvik-journal-picker",
      .title = "Ledvik Journal Picker",
      .width = 1280,
      .height = 860,
      .min_width = 880,
      .min_height = 640,
      .maximized = true,
      .content_security_policy = program_kit::program_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(journal_picker_commands()),
      .shell_permissions = program_kit::file_dialog_permissions,
  });
}

void start_application() { program_kit::start_program({build_application_config, dispatch_command}); }

}  // namespace ledvik::journal_picker

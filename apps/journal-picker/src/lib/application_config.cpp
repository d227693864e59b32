/*
 * Builds the journal picker's configuration and starts the program with it. start_application
 * passes build_application_config itself, not a finished config, to program_kit along with
 * dispatch_command.
 */
#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::journal_picker {

// The config keeps only a pointer to what embedded_assets() refers to, so that object must outlive
// it.
platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = "1.1.1",
      .identifier = program_identifier,
      .package_name = "ledvik-journal-picker",
      .title = "Ledvik Journal Picker",
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(journal_picker_commands()),
  });
}

void start_application() { program_kit::start_program({build_application_config, dispatch_command}); }

}  // namespace ledvik::journal_picker

/*
 * Builds the program's fixed configuration and starts the program with it. Permissions are made
 * from the same command table the program declares, so they follow it. The builder is handed over
 * as a function, not run here.
 */
#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::records_review {

platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = "1.1.1",
      .identifier = program_identifier,
      .package_name = "ledvik-records-review",
      .title = product_name,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(records_review_commands()),
  });
}

program_kit::ProgramStart program_start() { return {build_application_config, dispatch_command}; }

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::records_review

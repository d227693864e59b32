#include "lib/application.hpp"

#include "commands/command_table.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"
#include "storage/company_folders.hpp"
#include "storage/workspace.hpp"

namespace ledvik::fuel_register {

platform::AppConfig build_application_config() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-fuel-register",
      .title = window_title,
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .maximized = false,
      .content_security_policy = fuel_content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(fuel_commands()),
      .shell_permissions = shell_permissions,
  });
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_config, dispatch_fuel_command};
  start.dialog_plugin = true;
  start.shell_plugin = true;
  start.refuse_test_sessions = false;
  start.run_failure_text = "error while running Ledvik Fuel Register";
  // The export commands take a file's list of bytes as the shell read it.
  start.reads_kept_lists = fuel_command_reads_kept_lists;
  return start;
}

void start_application() {
  // A save or store stopped part-way (the program killed) leaves its scratch
  // file; the next start clears it before anything lists the folders.
  program_kit::start_program(program_start(), [] {
    if (auto data_dir = ensure_app_data_dir()) remove_abandoned_scratch_files_at_start(*data_dir);
  });
}

}  // namespace ledvik::fuel_register

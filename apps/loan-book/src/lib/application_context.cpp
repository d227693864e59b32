#include "lib/application_context.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::loan_book {

platform::AppConfig build_application_context() {
  platform::AppConfig config;
  config.product_name = product_name;
  config.version = program_version;
  config.identifier = program_identifier;
  config.package_name = "ledvik-loan-book";

  config.window.label = "main";
  config.window.title = "Loan Book";
  config.window.page = "index.html";
  config.window.width = 1180;
  config.window.height = 780;
  config.window.min_width = 900;
  config.window.min_height = 620;

  config.content_security_policy = content_security_policy;
  config.assets = &embedded_assets();
  config.bundle_icons = {
      "../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
      "../engagement-setup/icons/128x128.png",   "../engagement-setup/icons/128x128@2x.png",
      "../engagement-setup/icons/icon.ico",
  };
  program_kit::grant_commands(config, program_kit::permission_table(loan_book_command_entries()),
                              dialog_default_permissions);
  return config;
}

program_kit::ProgramStart program_start() {
  program_kit::ProgramStart start{build_application_context, dispatch_loan_book_command};
  start.dialog_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::loan_book

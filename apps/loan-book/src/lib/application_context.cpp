/*
 * Describes the program to the shared start-up code: its window, page, permissions and command
 * handler. The permissions are made from the command table, so a new row there gets its permission
 * without a change here.
 */
#include "lib/application_context.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "lib/embedded_assets.hpp"

namespace ledvik::loan_book {

platform::AppConfig build_application_context() {
  return program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = program_identifier,
      .package_name = "ledvik-loan-book",
      .title = "Loan Book",
      .width = 1180,
      .height = 780,
      .min_width = 900,
      .min_height = 620,
      .maximized = false,
      .content_security_policy = content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(loan_book_command_entries()),
  });
}

program_kit::ProgramStart program_start() {
  // The context is passed as a function, not as a built value, so `program_start` itself does not
  // build it.
  program_kit::ProgramStart start{build_application_context, dispatch_loan_book_command};
  start.dialog_plugin = true;
  start.refuse_test_sessions = false;
  return start;
}

void start_application() { program_kit::start_program(program_start()); }

}  // namespace ledvik::loan_book

/*
 * Assembles the planner's configuration and hands its builder, with the command dispatcher, to the
 * shared start-up code. The builder is passed as a function, so the configuration is not yet built
 * when start_program is called.
 */
#include "lib/application_config.hpp"

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/program_kit/startup/program_window.hpp"
#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/share_fault.hpp"

namespace ledvik::sample_planner {

platform::AppConfig build_application_config() {
  auto config = program_kit::program_config({
      .product_name = product_name,
      .version = program_version,
      .identifier = "com.ledvik.sampleplanner",
      .package_name = "ledvik-sample-planner",
      .title = "Ledvik Sample Planner",
      .width = 1180,
      .height = 760,
      .min_width = 760,
      .min_height = 620,
      .content_security_policy = content_security_policy,
      .assets = &embedded_assets(),
      .permissions = program_kit::permission_table(planner_entries()),
  });
  config.extra_browser_arguments = std::string(planner_browser_arguments);
  return config;
}

void start_application() {
  // Must come before start_program, which is not expected to return, so a hook installed after it
  // would not take effect.
  install_share_fault_from_environment();
  program_kit::ProgramStart start{build_application_config, dispatch_planner_command};
  // A list of bytes read as the call arrived is taken as its bytes.
  start.reads_kept_lists = [](std::string_view name) {
    // An unknown name gives a null pointer and so false; the null test has to stay first because
    // the other two use the pointer. Commands that run on Window answer false even when they read
    // bytes by member.
    const PlannerCommand* command = find_planner_command(name);
    return command != nullptr && command->runs != Runs::Window && reads_bytes_by_member(*command);
  };
  program_kit::start_program(std::move(start));
}

}  // namespace ledvik::sample_planner

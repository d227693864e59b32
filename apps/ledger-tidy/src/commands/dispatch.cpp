#include "commands/dispatch.hpp"

#include <cstring>

#include "commands/command_error.hpp"
#include "ledvik/core/launch/launch_handoff.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::ledger_tidy {

namespace {

constexpr std::array<CommandInfo, 13> commands = {{
    {Command::AdoptLauncherClient, "adopt_launcher_client", Runs::Task},
    {Command::ApplyLayout, "apply_layout", Runs::Task},
    {Command::ClearWorkbook, "clear_workbook", Runs::Inline},
    {Command::ExportCleaned, "export_cleaned", Runs::Task},
    {Command::LaunchTarget, "launch_target", Runs::Inline},
    {Command::LauncherClientChanged, "launcher_client_changed", Runs::Task},
    {Command::LoadSession, "load_session", Runs::Task},
    {Command::OpenSourceWorkbook, "open_source_workbook", Runs::Task},
    {Command::PickSourceWorkbook, "pick_source_workbook", Runs::Task},
    {Command::PreviewLayout, "preview_layout", Runs::Task},
    {Command::PreviewSourceWindow, "preview_source_window", Runs::Task},
    {Command::ReviewSourceRows, "review_source_rows", Runs::Task},
    {Command::SaveSession, "save_session", Runs::Task},
}};

template <std::size_t N>
bool is(std::string_view name, const char (&literal)[N]) {
  return std::memcmp(name.data(), literal, N - 1) == 0;
}

std::string optional_text_json(const std::optional<std::string>& text) {
  return text ? ledvik::platform::json_quote(*text) : std::string("null");
}

}  // namespace

const std::array<CommandInfo, 13>& command_table() { return commands; }

std::optional<Command> match_command_name(std::string_view name) {
  switch (name.size()) {
    case 12:
      if (is(name, "apply_layout")) return Command::ApplyLayout;
      if (is(name, "load_session")) return Command::LoadSession;
      if (is(name, "save_session")) return Command::SaveSession;
      return std::nullopt;
    case 13:
      if (is(name, "launch_target")) return Command::LaunchTarget;
      return std::nullopt;
    case 14:
      if (is(name, "clear_workbook")) return Command::ClearWorkbook;
      if (is(name, "export_cleaned")) return Command::ExportCleaned;
      if (is(name, "preview_layout")) return Command::PreviewLayout;
      return std::nullopt;
    case 18:
      if (is(name, "review_source_rows")) return Command::ReviewSourceRows;
      return std::nullopt;
    case 20:
      if (is(name, "open_source_workbook")) return Command::OpenSourceWorkbook;
      if (is(name, "pick_source_workbook")) return Command::PickSourceWorkbook;
      return std::nullopt;
    case 21:
      if (is(name, "adopt_launcher_client")) return Command::AdoptLauncherClient;
      if (is(name, "preview_source_window")) return Command::PreviewSourceWindow;
      return std::nullopt;
    case 23:
      if (is(name, "launcher_client_changed")) return Command::LauncherClientChanged;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<ledvik::platform::Permission> permission_table() {
  std::vector<ledvik::platform::Permission> table;
  for (const CommandInfo& c : commands) {
    table.push_back({ledvik::platform::allow_permission_for(c.name), {std::string(c.name)}});
  }
  return table;
}

std::string launch_target_json() {
  std::optional<std::string> client = ledvik::core::launch_engagement_client();
  std::optional<std::string> year_end = ledvik::core::launch_engagement_year_end();
  return "{\"clientName\":" + optional_text_json(client) +
         ",\"yearEnd\":" + optional_text_json(year_end) + "}";
}

bool dispatch_command(ledvik::platform::CommandCall& call) {
  std::optional<Command> command = match_command_name(call.name);
  if (!command) return false;
  switch (*command) {
    case Command::LaunchTarget:
      // Answered on the spot; arguments, if any, are ignored.
      call.responder.resolve(launch_target_json());
      return true;
    case Command::ClearWorkbook:
      // Runs on the delivering thread; the workbook cache comes with the
      // source-opening work.
      call.responder.reject(command_error_json(not_available_error()));
      return true;
    default:
      break;
  }
  // Every other command is a task that owns the call; a task that stops
  // without answering is answered by the responder itself.
  ledvik::platform::spawn_task(
      [responder = call.responder] {
        responder.reject(command_error_json(not_available_error()));
      },
      [responder = call.responder] {
        responder.reject_text(ledvik::platform::step_stopped_message);
      });
  return true;
}

}  // namespace ledvik::ledger_tidy

#include "commands/dispatch.hpp"

#include <cstring>

#include "commands/command_context.hpp"
#include "commands/command_error.hpp"
#include "commands/export_command.hpp"
#include "commands/layout_commands.hpp"
#include "commands/source_commands.hpp"
#include "ledvik/core/json/reader.hpp"
#include "records/layout_records.hpp"
#include "storage/session_storage.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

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

// ---- Arguments --------------------------------------------------------------

// The call's arguments, read key by key in the command's decoding order; the
// first fault is the text the call is rejected with.
class Arguments {
 public:
  Arguments(std::string_view command, std::string_view args_json) : command_(command) {
    auto value = ledvik::json::read_strict_json_value(args_json);
    if (value && value->is_object()) {
      value_ = std::move(value).value();
    } else {
      broken_ = true;
    }
  }

  std::optional<std::string> text(std::string_view key) {
    const ledvik::json::Value* v = member(key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_text()) return refuse(key, "expected a string");
    return *v->as_text();
  }

  // Missing or null: none.
  std::optional<std::optional<std::string>> optional_text(std::string_view key) {
    if (!ok()) return std::nullopt;
    const ledvik::json::Value* v = broken_ ? nullptr : value_.find(key);
    if (v == nullptr || v->is_null()) return std::optional<std::string>();
    if (!v->is_text()) return refuse(key, "expected a string or null");
    return std::optional<std::string>(*v->as_text());
  }

  template <class Codec>
  std::optional<typename Codec::type> with(std::string_view key, const Codec& codec) {
    const ledvik::json::Value* v = member(key);
    if (v == nullptr) return std::nullopt;
    auto r = codec.read(*v);
    if (!r) return refuse(key, r.error());
    return std::move(r).value();
  }

  std::optional<ReviewKind> kind(std::string_view key) {
    std::optional<std::string> word = text(key);
    if (!word) return std::nullopt;
    if (*word == "blocked") return ReviewKind::blocked;
    if (*word == "excluded") return ReviewKind::excluded;
    return refuse(key, "unknown variant `" + *word + "`, expected `blocked` or `excluded`");
  }

  [[nodiscard]] bool ok() const { return error_.empty(); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  const ledvik::json::Value* member(std::string_view key) {
    if (!ok()) return nullptr;
    if (broken_) {
      refuse(key, "the arguments are not a JSON object");
      return nullptr;
    }
    const ledvik::json::Value* v = value_.find(key);
    if (v == nullptr) refuse(key, "missing required key");
    return v;
  }

  std::nullopt_t refuse(std::string_view key, std::string_view why) {
    if (ok()) {
      error_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " +
               std::string(why);
    }
    return std::nullopt;
  }

  std::string_view command_;
  ledvik::json::Value value_;
  bool broken_ = false;
  std::string error_;
};

inline constexpr auto mapping_codec = ledvik::records::record<LayoutMapping>;
inline constexpr auto overrides_codec = ledvik::records::list(ledvik::records::record<FateOverride>);
inline constexpr auto session_codec = ledvik::records::record<CleaningSession>;

// ---- Answers ----------------------------------------------------------------

using ledvik::platform::Responder;

template <class T, class Write>
void answer(const Responder& responder, const Result<T, CommandError>& result, Write write) {
  if (result) {
    responder.resolve(write(result.value()));
  } else {
    responder.reject(command_error_json(result.error()));
  }
}

void answer_void(const Responder& responder, const Result<void, CommandError>& result) {
  if (result) {
    responder.resolve("null");
  } else {
    responder.reject(command_error_json(result.error()));
  }
}

template <class T, class Write>
auto or_null(Write write) {
  return [write](const std::optional<T>& value) { return value ? write(*value) : std::string("null"); };
}

// Runs one task command: decodes, runs the body, answers.
void run_task_command(CommandContext& context, Command command, const std::string& name,
                      const std::string& args_json, const Responder& responder) {
  Arguments args(name, args_json);
  auto refused = [&] {
    responder.reject_text(args.error());
  };
  switch (command) {
    case Command::AdoptLauncherClient: {
      auto client = args.text("clientName");
      auto year_end = args.text("yearEnd");
      if (!args.ok()) return refused();
      adopt_launcher_client(context.watch, *client, *year_end);
      responder.resolve("null");
      return;
    }
    case Command::LauncherClientChanged: {
      std::optional<ClientPair> pair;
      try {
        pair = ledvik::platform::run_blocking([&] { return context.watch.changed(); });
      } catch (...) {
        pair.reset();
      }
      responder.resolve(client_change_json(pair));
      return;
    }
    case Command::LoadSession: {
      answer(responder, load_session(context.folders, context.services),
             or_null<CleaningSession>([](const CleaningSession& s) { return session_reply_json(s); }));
      return;
    }
    case Command::SaveSession: {
      auto session = args.with("session", session_codec);
      if (!args.ok()) return refused();
      answer_void(responder, save_session(context.folders, context.services, context.cache, std::move(*session)));
      return;
    }
    case Command::OpenSourceWorkbook: {
      auto path = args.text("path");
      if (!args.ok()) return refused();
      answer(responder, open_source_workbook(context, *path), opened_workbook_json);
      return;
    }
    case Command::PickSourceWorkbook: {
      answer(responder, pick_source_workbook(context), or_null<OpenedWorkbook>(opened_workbook_json));
      return;
    }
    case Command::PreviewSourceWindow: {
      auto path = args.text("path");
      auto digest = args.text("sourceDigest");
      auto sheet = args.text("sheetName");
      auto anchor = args.with("anchor", ledvik::records::u32);
      if (!args.ok()) return refused();
      answer(responder, preview_source_window(context, *path, *digest, *sheet, *anchor), source_window_json);
      return;
    }
    case Command::PreviewLayout: {
      auto path = args.text("path");
      auto mapping = args.with("mapping", mapping_codec);
      if (!args.ok()) return refused();
      answer(responder, preview_layout(context, *path, *mapping), layout_reading_json);
      return;
    }
    case Command::ApplyLayout:
    case Command::ExportCleaned:
    case Command::ReviewSourceRows: {
      auto path = args.text("path");
      auto mapping = args.with("mapping", mapping_codec);
      auto overrides = args.with("fateOverrides", overrides_codec);
      auto digest = args.optional_text("sourceDigest");
      if (command == Command::ApplyLayout) {
        if (!args.ok()) return refused();
        answer(responder, apply_layout(context, *path, *mapping, *overrides, *digest), layout_reading_json);
      } else if (command == Command::ExportCleaned) {
        if (!args.ok()) return refused();
        answer(responder, export_cleaned(context, *path, *mapping, *overrides, *digest),
               or_null<ExportReceipt>(export_receipt_json));
      } else {
        auto kind = args.kind("kind");
        auto offset = args.with("offset", ledvik::records::u64);
        if (!args.ok()) return refused();
        answer(responder, review_source_rows(context, *path, *mapping, *overrides, *digest, *kind, *offset),
               source_row_page_json);
      }
      return;
    }
    case Command::ClearWorkbook:
    case Command::LaunchTarget:
      return;  // answered by the dispatcher
  }
}

}  // namespace

CommandContext& program_context() {
  static BookCache cache;
  static CommandContext context{cache, program_source_services(), desktop_shell_folders(),
                                program_client_watch()};
  return context;
}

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
  return dispatch_command_in(program_context(), call);
}

bool dispatch_command_in(CommandContext& context, ledvik::platform::CommandCall& call) {
  std::optional<Command> command = match_command_name(call.name);
  if (!command) return false;
  switch (*command) {
    case Command::LaunchTarget:
      // Answered on the spot; arguments, if any, are ignored.
      call.responder.resolve(launch_target_json());
      return true;
    case Command::ClearWorkbook:
      clear_workbook(context.cache);
      call.responder.resolve("null");
      return true;
    default:
      break;
  }
  // Every other command is a task that owns the call; a task that stops
  // without answering is answered by the responder itself.
  ledvik::platform::spawn_task(
      [&context, command = *command, name = call.name, args = call.args_json, responder = call.responder] {
        run_task_command(context, command, name, args, responder);
      },
      [responder = call.responder] {
        responder.reject_text(ledvik::platform::step_stopped_message);
      });
  return true;
}

}  // namespace ledvik::ledger_tidy

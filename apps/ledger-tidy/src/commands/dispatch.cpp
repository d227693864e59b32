/*
 * Turns a call's name into a command, runs it and sends the reply through the call's responder.
 * The name is matched first by length and then by bytes; an unmatched name is handed back
 * unanswered. Two quick commands are answered directly on the calling thread, and the rest run in
 * a spawned task that decodes the JSON arguments, calls the command body and writes its result as
 * JSON or its error as a rejection. The tasks share one context by reference, so that context has
 * to outlive them.
 */
#include "commands/dispatch.hpp"

#include <cstring>

#include "commands/command_context.hpp"
#include "commands/command_table.hpp"
#include "commands/command_error.hpp"
#include "commands/export_command.hpp"
#include "commands/layout_commands.hpp"
#include "commands/source_commands.hpp"
#include "publication/export_errors.hpp"
#include "ledvik/core/json/reader.hpp"
#include "records/layout_records.hpp"
#include "storage/session_storage.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::ledger_tidy {

namespace {

// Compares only the literal's own characters, N - 1 of them, leaving out the closing zero. It
// never looks at the name's length, so the caller must already know the name has that many bytes;
// match_command_name ensures this by switching on size first.
template <std::size_t N>
bool is(std::string_view name, const char (&literal)[N]) {
  return std::memcmp(name.data(), literal, N - 1) == 0;
}

// launch_target's reply: both members always written, null when unknown.
struct LaunchTargetReply {
  std::optional<std::string> client_name;
  std::optional<std::string> year_end;
};
constexpr auto record_schema(ledvik::records::For<LaunchTargetReply>) {
  namespace r = ledvik::records;
  using L = LaunchTargetReply;
  return r::schema<L>("struct LaunchTarget", r::Unknown::Refuse,
                      r::optional("clientName", &L::client_name, r::text, r::Absent::WriteNull),
                      r::optional("yearEnd", &L::year_end, r::text, r::Absent::WriteNull));
}

// ---- Answers ----------------------------------------------------------------

using ledvik::platform::Responder;

// Sends one reply per call: a success goes through write to become JSON text, a failure becomes
// the error's JSON. The write function runs only on success, so it can rely on having a value.
template <class T, class Write>
void answer(const Responder& responder, const Result<T, CommandError>& result, Write write) {
  if (result) {
    responder.resolve(write(result.value()));
  } else {
    responder.reject(command_error_json(result.error()));
  }
}

// Wraps a writer so that a successful but empty optional is resolved as JSON null instead of being
// rejected. The caller can then tell "nothing came of it" from an error.
template <class T, class Write>
auto or_null(Write write) {
  return [write](const std::optional<T>& value) { return value ? write(*value) : std::string("null"); };
}

// The call's arguments as the command's record, or the call rejected with
// the first failing member's text; a path that cannot name a file is the
// program's path refusal.
template <class Args>
std::optional<Args> arguments(const std::string& name, const std::string& args_json, program_kit::Payload payload,
                              const Responder& responder) {
  auto args = program_kit::read_arguments<Args>(name, args_json, payload);
  if (!args) {
    if (args.error().path) {
      responder.reject(command_error_json(path_not_permitted()));
    } else {
      responder.reject_text(args.error().text);
    }
    return std::nullopt;
  }
  return std::move(args).value();
}

// Runs one task command: decodes, runs the body, answers.
void run_task_command(CommandContext& context, Command command, const std::string& name,
                      const std::string& args_json, program_kit::Payload payload, const Responder& responder) {
  switch (command) {
    case Command::AdoptLauncherClient: {
      auto a = arguments<ClientArguments>(name, args_json, payload, responder);
      if (!a) return;
      adopt_launcher_client(context.watch, a->client_name, a->year_end);
      responder.resolve("null");
      return;
    }
    case Command::LauncherClientChanged: {
      // The second argument is the fallback result, an empty pair. An empty pair still resolves
      // through client_change_json, so this command has no rejection path of its own.
      std::optional<ClientPair> pair = program_kit::on_blocking_pool_or(
          [&] { return context.watch.changed(); }, std::optional<ClientPair>());
      responder.resolve(client_change_json(pair));
      return;
    }
    case Command::LoadSession: {
      answer(responder, load_session(context.folders, context.services), [](const StoredSession& stored) {
        std::optional<SessionProblem> problem;
        // A problem found with the stored session travels inside the successful reply, next to the
        // session and its revision. Only a failed load_session is rejected.
        if (stored.problem) problem = SessionProblem{stored.problem->code, stored.problem->message};
        return stored_session_json({stored.session, stored.revision, std::move(problem)});
      });
      return;
    }
    case Command::SaveSession: {
      auto a = arguments<SessionArguments>(name, args_json, payload, responder);
      if (!a) return;
      // The session is moved out of the decoded arguments, so it must not be read after this call.
      // The revision is quoted without escaping, which holds only while it contains nothing but
      // hex digits: 3f9a becomes "3f9a".
      answer(responder,
             save_session(context.folders, context.services, context.cache, std::move(a->session), a->revision),
             [](const std::string& revision) { return "\"" + revision + "\""; });  // hex digits
      return;
    }
    case Command::OpenSourceWorkbook: {
      auto a = arguments<PathArguments>(name, args_json, payload, responder);
      if (!a) return;
      answer(responder, open_source_workbook(context, a->path), opened_workbook_json);
      return;
    }
    case Command::PickSourceWorkbook: {
      // Takes no arguments, so args_json is never decoded. A workbook is written by the same
      // writer as for OpenSourceWorkbook, so both replies have one shape, apart from the null
      // possible here.
      answer(responder, pick_source_workbook(context), or_null<OpenedWorkbook>(opened_workbook_json));
      return;
    }
    case Command::PreviewSourceWindow: {
      auto a = arguments<SourceWindowArguments>(name, args_json, payload, responder);
      if (!a) return;
      answer(responder, preview_source_window(context, a->path, a->source_digest, a->sheet_name, a->anchor),
             source_window_json);
      return;
    }
    case Command::PreviewLayout: {
      auto a = arguments<LayoutArguments>(name, args_json, payload, responder);
      if (!a) return;
      answer(responder, preview_layout(context, a->path, a->mapping), layout_reading_json);
      return;
    }
    case Command::ApplyLayout: {
      auto a = arguments<ReviewedLayoutArguments>(name, args_json, payload, responder);
      if (!a) return;
      answer(responder, apply_layout(context, a->path, a->mapping, a->fate_overrides, a->source_digest),
             layout_reading_json);
      return;
    }
    case Command::ExportCleaned: {
      auto a = arguments<ReviewedLayoutArguments>(name, args_json, payload, responder);
      if (!a) return;
      // Takes the same argument record as ApplyLayout, but success may carry no receipt, which is
      // sent as null.
      answer(responder, export_cleaned(context, a->path, a->mapping, a->fate_overrides, a->source_digest),
             or_null<ExportReceipt>(export_receipt_json));
      return;
    }
    case Command::ReviewSourceRows: {
      auto a = arguments<ReviewRowsArguments>(name, args_json, payload, responder);
      if (!a) return;
      answer(responder,
             review_source_rows(context, a->path, a->mapping, a->fate_overrides, a->source_digest, a->kind, a->offset),
             source_row_page_json);
      return;
    }
    case Command::ClearWorkbook:
    case Command::LaunchTarget:
      return;  // answered by the dispatcher
  }
}

}  // namespace

// Both statics are built once, on first use, and live until the program exits, which is what lets
// tasks keep a reference to the context. The cache comes first because the context is built from
// it; statics are destroyed in reverse order, so it also goes last.
CommandContext& program_context() {
  static BookCache cache;
  static CommandContext context{cache, program_source_services(), desktop_shell_folders(),
                                program_client_watch()};
  return context;
}

// A plain cast with no range check: the index must be the numeric value of an existing enumerator.
Command command_at(std::size_t index) { return static_cast<Command>(index); }

// The size switch makes the byte comparison in is() valid, so a new name must go under the case
// for its exact length. For example, "save_session" has 12 characters and is tried third under
// case 12, while an empty name falls to the default without any bytes being read.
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

// Built from the command list, separately from the name matching: a command listed there still
// needs an entry in match_command_name before it can be dispatched.
std::vector<ledvik::platform::Permission> permission_table() {
  return program_kit::permission_table(ledger_tidy_commands());
}

std::string launch_target_json() {
  LaunchTargetReply reply{ledvik::core::launch_engagement_client(), ledvik::core::launch_engagement_year_end()};
  // The launch values are well-formed text; should one not be, neither is sent.
  auto text = ledvik::records::to_compact_text(reply);
  // The fallback spells out the same two keys as the record's schema, so the reply keeps its
  // shape; a change to the key names has to be made in both places.
  return text ? std::move(text).value() : std::string(R"({"clientName":null,"yearEnd":null})");
}

bool dispatch_command(ledvik::platform::CommandCall& call) {
  return dispatch_command_in(program_context(), call);
}

// Returns false only for an unknown name, with nothing sent, so the caller still has to deal with
// the call. True means the call was answered or handed to a task, whose reply may come later.
bool dispatch_command_in(CommandContext& context, ledvik::platform::CommandCall& call) {
  std::optional<Command> command = match_command_name(call.name);
  if (!command) return false;
  switch (*command) {
    case Command::LaunchTarget:
      // Answered on the spot; arguments, if any, are ignored.
      call.responder.resolve(launch_target_json());
      return true;
    case Command::ClearWorkbook:
      // The clearing finishes before the reply is sent, so a caller that receives null knows it
      // has been done.
      clear_workbook(context.cache);
      call.responder.resolve("null");
      return true;
    default:
      break;
  }
  // Every other command is a task that owns the call; a task that stops
  // without answering is answered by the responder itself.
  ledvik::platform::spawn_task(
      [&context, command = *command, name = call.name, args = call.args_json,
       payload = program_kit::payload_of(call), responder = call.responder] {
        run_task_command(context, command, name, args, payload, responder);
      },
      [responder = call.responder] {
        responder.reject_text(ledvik::platform::step_stopped_message);
      });
  return true;
}

}  // namespace ledvik::ledger_tidy

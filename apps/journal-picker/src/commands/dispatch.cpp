/*
 * Takes a page call from its name to its answer. dispatch_command_in offers the call to
 * start_command_task with the command table, and the task enters run_command, which picks the body
 * by name. A body reads its arguments first, then resolves the folders it needs, then does the
 * work, and returns at the first step that fails, having already refused the call. Results reach
 * the page through answer, and the client watch in the context is the state that calls share.
 */
#include "commands/dispatch.hpp"

#include <utility>

#include "commands/command_arguments.hpp"
#include "commands/command_table.hpp"
#include "commands/papers_root_commands.hpp"
#include "commands/report_grid.hpp"
#include "commands/sample_commands.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/command_task.hpp"

namespace ledvik::journal_picker {

namespace {

using platform::Responder;
using program_kit::Payload;

using Call = program_kit::TaskCall;

void refuse(const Responder& responder, const CommandError& error) {
  responder.reject(program_kit::code_message_json(error));
}

// Settles the call once from a finished result. The writer runs only on success and must return
// the reply as JSON text.
template <class T, class Write>
void answer(const Responder& responder, const Result<T, CommandError>& result, Write write) {
  if (result) responder.resolve(write(result.value()));
  else refuse(responder, result.error());
}

// Wraps a writer for replies that may be absent: an empty optional becomes the JSON word null,
// while a value such as the path a.json goes through quoted and becomes "a.json" with its quotes.
// The writer is captured by copy because the returned lambda outlives this call.
template <class T, class Write>
auto or_null(Write write) {
  return [write](const std::optional<T>& value) { return value ? write(*value) : std::string("null"); };
}

std::string quoted(const std::string& text) { return platform::json_quote(text); }

// The call's arguments as the command's record, or the call refused with the
// first failing member's text; a path that cannot name a file is refused as
// the command refuses a folder it cannot use.
template <class Args>
std::optional<Args> arguments(const Call& call) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) {
    if (args.error().path) refuse(call.responder, export_failed());
    else call.responder.reject_text(args.error().text);
    // An empty return means the call has already been refused, so the caller must simply return;
    // answering again would settle it twice.
    return std::nullopt;
  }
  return std::move(args).value();
}

// A view over the same bytes, with no copy: the vector must outlive it and stay unchanged while it
// is in use.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void papers_root_status(const Call& call) {
  // Folders are resolved before any work goes to the pool, so a failure here is refused with its
  // own error and not as a stopped worker.
  auto folders = resolve_program_folders();
  if (!folders) return refuse(call.responder, folders.error());
  answer(call.responder,
         program_kit::on_blocking_pool([&] { return build_journal_picker_status(*folders); },
                                       background_worker_failed()),
         program_kit::papers_root_status_json<PapersRootStatusReply>);
}

void set_papers_root_command(const Call& call) {
  auto args = arguments<PathArguments>(call);
  if (!args) return;
  auto folders = resolve_program_folders();
  if (!folders) return refuse(call.responder, folders.error());
  answer(call.responder,
         program_kit::on_blocking_pool([&] { return set_papers_root(*folders, args->path); },
                                       background_worker_failed()),
         program_kit::papers_root_status_json<PapersRootStatusReply>);
}

void save_engagement_backup_command(const Call& call) {
  auto args = arguments<BackupArguments>(call);
  if (!args) return;
  answer(call.responder, save_engagement_backup(args->json, args->suggested_name), or_null<std::string>(quoted));
}

void save_sample_copy_command(const Call& call) {
  // A null pointer tells the reader that no raw bytes came with the call, so the workbook must be
  // in the JSON text.
  auto args = read_sample_copy_arguments(call.args_json, call.payload, call.raw ? &*call.raw : nullptr);
  if (!args) return (void)call.responder.reject_text(args.error());
  // The json member can be dereferenced because the reader refuses a call with neither json nor
  // packetLength, and fills json from the trailing bytes when a length is given. With 9 workbook
  // bytes followed by a 60-byte packet and packetLength 60, xlsx_bytes keeps the first 9.
  answer(call.responder, save_sample_copy(as_text(args->xlsx_bytes), *args->json, args->suggested_name),
         or_null<SavedSampleFiles>(saved_sample_files_json));
}

void save_sample_to_engagement_command(const Call& call) {
  auto args = read_engagement_save_arguments(call.args_json, call.payload, call.raw ? &*call.raw : nullptr);
  if (!args) return (void)call.responder.reject_text(args.error());
  auto documents = resolve_documents_folder();
  if (!documents) return refuse(call.responder, documents.error());
  auto root = journal_picker_papers_root(*documents);
  if (!root) return refuse(call.responder, root.error());
  // The lambda borrows root and args, which stay alive in this frame until on_blocking_pool has
  // returned its result.
  answer(call.responder,
         program_kit::on_blocking_pool(
             [&] {
               // An absent replaceDamaged counts as false, so saving over a damaged sample takes
               // an explicit true from the page.
               return save_sample_to_engagement(*root, as_text(args->xlsx_bytes), *args->json, args->client_name,
                                                args->year_end, {}, args->replace_damaged.value_or(false));
             },
             background_worker_failed()),
         saved_sample_files_json);
}

void read_engagement_sample_command(const Call& call) {
  auto args = arguments<ClientArguments>(call);
  if (!args) return;
  auto documents = resolve_documents_folder();
  if (!documents) return refuse(call.responder, documents.error());
  auto root = journal_picker_papers_root(*documents);
  if (!root) return refuse(call.responder, root.error());
  answer(call.responder,
         program_kit::on_blocking_pool([&] { return read_engagement_sample(*root, args->client_name, args->year_end); },
                                       background_worker_failed()),
         or_null<EngagementSample>([](const EngagementSample& sample) {
           auto text = records::to_compact_text(sample);
           return text ? std::move(text).value() : std::string("null");
         }));
}

void read_journal_report_grid(const Call& call) {
  auto args = read_report_grid_arguments(call.args_json, call.payload, call.raw ? &*call.raw : nullptr);
  if (!args) return (void)call.responder.reject_text(args.error());
  answer(call.responder, read_report_grid_in_background(args->bytes), report_grid_json);
}

void run_command(CommandContext& context, const Call& call) {
  const std::string_view name = call.name;
  if (name == "set_papers_root") return set_papers_root_command(call);
  if (name == "papers_root_status") return papers_root_status(call);
  if (name == "adopt_launcher_client") return program_kit::run_adopt_launcher_client(context.watch, call);
  if (name == "launcher_client_changed") return program_kit::run_launcher_client_changed(context.watch, call);
  if (name == "save_engagement_backup") return save_engagement_backup_command(call);
  if (name == "save_sample_copy") return save_sample_copy_command(call);
  if (name == "save_sample_to_engagement") return save_sample_to_engagement_command(call);
  if (name == "read_engagement_sample") return read_engagement_sample_command(call);
  // The report grid has no test of its own: names outside the table are turned away before a task
  // starts, so this is the one name left.
  read_journal_report_grid(call);
}

}  // namespace

CommandContext& program_context() {
  // The context holds a reference to the watch, not a copy, so every call through dispatch_command
  // works on the same watch.
  static CommandContext context{program_kit::two_form_client_watch()};
  return context;
}

bool dispatch_command(platform::CommandCall& call) { return dispatch_command_in(program_context(), call); }

bool dispatch_command_in(CommandContext& context, platform::CommandCall& call) {
  return program_kit::start_command_task(
      journal_picker_commands(), call, [&context](const Call& task) { run_command(context, task); },
      "launcher_client_changed");
}

}  // namespace ledvik::journal_picker

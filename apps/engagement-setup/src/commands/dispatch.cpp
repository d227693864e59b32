// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/dispatch.hpp"

#include <utility>

#include "engagements/engagement_commands.hpp"
#include "launch/tool_launch.hpp"
#include "opening_balance/commands/opening_commands.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/preparer/preparer_store.hpp"

namespace ledvik::engagement_setup {

namespace fs = std::filesystem;

using platform::CommandCall;
using platform::Responder;

namespace {

// The fallback start_launch hands to the blocking pool: a failure that holds the shell's stopped
// sentence, used when the worker ends without giving a result.
Result<void, std::string> stopped() { return fail(std::string(platform::step_stopped_message)); }

// The reply is a JSON array in the order of the records. If the writer cannot finish its text,
// "[]" is returned, which is still valid JSON for the page to parse.
std::string availability_list_json(const std::vector<ToolAvailability>& records) {
  json::TextWriter out(json::TextStyle::Compact);
  records::list(records::record<ToolAvailability>).write(out, records);
  return std::move(out).finish().value_or("[]");
}

// What a blocking call's work gives: the reply's JSON text, or a file's raw bytes.
enum class Reply { Json, RawBytes };

// Starts a call whose work runs on the blocking pool and gives the reply
// (see Reply) or the sentence.
template <class Args, Reply reply = Reply::Json, class Work>
void start_blocking(CommandCall& call, Work work) {
  // The task may run after this function has returned, so the work is copied into it. Work should
  // therefore hold what it needs by value.
  start_task<Args>(call, [work](const Args& args, const Responder& responder) {
    // Capturing args by reference holds because the answer must be back before this lambda goes
    // on, and args lives until then. The second argument is the answer used when the worker stops
    // without one.
    auto answer = program_kit::on_blocking_pool_or([&]() -> Result<std::string> { return work(args); },
                                                   Result<std::string>(fail(std::string(platform::step_stopped_message))));
    // Exactly one branch answers the call. The reply kind is fixed at compile time: resolve
    // expects text that is already JSON, while resolve_bytes sends the string's bytes as they are.
    if (!answer) responder.reject_text(answer.error());
    else if constexpr (reply == Reply::RawBytes) responder.resolve_bytes(std::move(*answer));
    else responder.resolve(std::move(*answer));
  });
}

// Commands that read or change the papers home end here, so the page gets the engagement list as
// it stands after the change and need not ask again. An error passes through unchanged.
Result<std::string> list_reply(const Result<papers::PapersHome>& home) {
  if (!home) return fail(home.error());
  return engagement_list_json(*home);
}

// Falls back to "{}" when the text cannot be finished, so the reply stays a JSON object.
std::string preview_json(const DeletionPreview& preview) {
  json::TextWriter out(json::TextStyle::Compact);
  records::record<DeletionPreview>.write(out, preview);
  return std::move(out).finish().value_or("{}");
}

}  // namespace

void start_papers_home_status(CommandCall& call, const ProgramFolder&) {
  start_blocking<program_kit::NoArguments>(call, [](const program_kit::NoArguments&) {
    return list_reply(papers_home_status());
  });
}

void start_pick_papers_folder(CommandCall& call, const ProgramFolder&) {
  start_blocking<program_kit::NoArguments>(call, [](const program_kit::NoArguments&) -> Result<std::string> {
    // There are two ways to get no folder: a failed pick returns its error here, while a cancelled
    // one gives an empty optional and the reply null. A chosen path is quoted, since the reply
    // must be JSON text.
    LEDVIK_TRY(auto picked, pick_papers_folder());
    return picked ? platform::json_quote(*picked) : std::string("null");
  });
}

void start_set_papers_root(CommandCall& call, const ProgramFolder&) {
  start_blocking<PapersFolderArguments>(call, [](const PapersFolderArguments& args) {
    return list_reply(set_papers_root(args.path));
  });
}

void start_set_current_client(CommandCall& call, const ProgramFolder&) {
  start_blocking<ClientArguments>(call, [](const ClientArguments& args) -> Result<std::string> {
    LEDVIK_TRY_VOID(set_current_client(args.client_name, args.year_end));
    return std::string("null");
  });
}

void start_load_preparer(CommandCall& call, const ProgramFolder&) {
  start_blocking<program_kit::NoArguments>(call, [](const program_kit::NoArguments&) -> Result<std::string> {
    // Loading makes sure of the papers root first, and start_save_preparer uses the same default
    // parent, so both work on the same folder.
    LEDVIK_TRY(fs::path root, papers::ensure_papers_root(papers::default_papers_parent()));
    auto kept = program_kit::load_preparer(root);
    // A failure to load is told apart from nothing kept. The first rejects the call with its
    // message; the second, an empty optional inside a good result, answers null.
    if (!kept) return fail(kept.error().message);
    if (!*kept) return std::string("null");
    // The first star opens the result and the second the optional, both tested above. Without
    // those tests either one could be read while empty.
    auto text = records::to_compact_text(**kept);
    if (!text) return fail(std::string(platform::step_stopped_message));
    return std::move(text).value();
  });
}

void start_save_preparer(CommandCall& call, const ProgramFolder&) {
  start_blocking<PreparerArguments>(call, [](const PreparerArguments& args) -> Result<std::string> {
    LEDVIK_TRY(fs::path root, papers::ensure_papers_root(papers::default_papers_parent()));
    auto saved = program_kit::save_preparer(root, args.preparer);
    // The store's error is a record with a message; only that text is passed on, because the page
    // is given one plain text.
    if (!saved) return fail(saved.error().message);
    return std::string("null");
  });
}

void start_create_engagement(CommandCall& call, const ProgramFolder&) {
  start_blocking<CreateEngagementArguments>(call, [](const CreateEngagementArguments& args) {
    return list_reply(create_engagement(args));
  });
}

void start_preview_engagement_deletion(CommandCall& call, const ProgramFolder&) {
  start_blocking<ClientArguments>(call, [](const ClientArguments& args) -> Result<std::string> {
    // Deleting takes two calls. This one gives the page what to show, and start_delete_engagement
    // later takes the client and year end again; nothing is carried over from the preview.
    LEDVIK_TRY(DeletionPreview preview, preview_engagement_deletion(args.client_name, args.year_end));
    return preview_json(preview);
  });
}

void start_delete_engagement(CommandCall& call, const ProgramFolder&) {
  start_blocking<ClientArguments>(call, [](const ClientArguments& args) {
    return list_reply(delete_engagement(args.client_name, args.year_end));
  });
}

void start_pick_workbook(CommandCall& call, const ProgramFolder&) {
  start_blocking<SetupArguments>(call, [](const SetupArguments& args) {
    return opening_balance::pick_opening_balance_workbook(args.root, args.client_name, args.year_end);
  });
}

void start_read_workbook(CommandCall& call, const ProgramFolder&) {
  // The workbook's bytes go to the page raw: a Uint8Array there, never a list of numbers.
  start_blocking<ReadWorkbookArguments, Reply::RawBytes>(call, [](const ReadWorkbookArguments& args) {
    // The string returned here holds file bytes, not JSON, so the Reply::RawBytes above must stay:
    // the default would pass them to the page as JSON text.
    return opening_balance::read_opening_balance_workbook(args.root, args.client_name, args.year_end, args.token);
  });
}

// Uses start_task directly, so the discard runs on the task itself and not on the blocking pool.
// It has no result to report, and the reply is null even for an unknown token.
void start_discard_workbook(CommandCall& call, const ProgramFolder&) {
  start_task<TokenArguments>(call, [](const TokenArguments& args, const Responder& responder) {
    opening_balance::discard_opening_balance_workbook(args.token);
    responder.resolve("null");
  });
}

void start_load_setup(CommandCall& call, const ProgramFolder&) {
  start_blocking<SetupArguments>(call, [](const SetupArguments& args) {
    return opening_balance::load_opening_balance_setup(args.root, args.client_name, args.year_end);
  });
}

void start_save_setup(CommandCall& call, const ProgramFolder&) {
  start_blocking<SaveSetupArguments>(call, [](const SaveSetupArguments& args) {
    return opening_balance::save_opening_balance_setup(args.root, args.client_name, args.year_end, args.paper);
  });
}

void start_describe_setup_damage(CommandCall& call, const ProgramFolder&) {
  start_blocking<SetupArguments>(call, [](const SetupArguments& args) {
    return opening_balance::describe_opening_balance_setup_damage(args.root, args.client_name, args.year_end);
  });
}

void start_recover_setup(CommandCall& call, const ProgramFolder&) {
  start_blocking<RecoverSetupArguments>(call, [](const RecoverSetupArguments& args) {
    // The flag comes straight from the page and picks the kind of recovery; it is never filled in
    // here, because the schema requires it.
    return opening_balance::recover_opening_balance_setup(args.root, args.client_name, args.year_end,
                                                          args.from_backup);
  });
}

void start_export_working_paper(CommandCall& call, const ProgramFolder&) {
  start_blocking<ExportWorkingPaperArguments>(call, [](const ExportWorkingPaperArguments& args) {
    return opening_balance::export_opening_balance_working_paper(args.root, args.client_name, args.year_end,
                                                                 args.frozen_revision, args.bytes, args.suggested_name);
  });
}

void start_launch(CommandCall& call, const ProgramFolder& folder) {
  // The row is found by the call's own name, so one body serves all launch commands. Only names
  // that have a tool row may use it in the table.
  const ToolRow& row = find_tool_row(call.name);
  // The row is captured by reference and must outlive the task, as an entry of a lasting table
  // does. The folder function is copied, so the task does not depend on the handler's own copy.
  start_task<LaunchArguments>(call, [&row, folder](const LaunchArguments& args, const Responder& responder) {
    const std::string client = args.client_name.value_or(std::string());
    const std::string year_end = args.year_end.value_or(std::string());
    auto launched = program_kit::on_blocking_pool_or(
        [&]() -> Result<void, std::string> {
          // The folder is asked for on the pool with the launch, so a failure to find it reaches
          // the page the same way as a launch that fails.
          LEDVIK_TRY(fs::path program_folder, folder());
          return launch_tool(program_folder, row, client, year_end);
        },
        stopped());
    // Quoted because resolve takes JSON text: the page receives "launched" as a string, quotes
    // included.
    if (launched) responder.resolve(platform::json_quote(launched_text));
    else responder.reject_text(launched.error());
  });
}

void start_availability(CommandCall& call, const ProgramFolder& folder) {
  start_task<program_kit::NoArguments>(call, [folder](const program_kit::NoArguments&, const Responder& responder) {
    auto listed = program_kit::on_blocking_pool_or(
        [&]() -> Result<std::string, std::string> {
          // Asked for on each call rather than kept, so the list is made from the folder as it is
          // now.
          LEDVIK_TRY(fs::path program_folder, folder());
          return availability_list_json(audit_tool_availability(program_folder));
        },
        Result<std::string, std::string>(fail(std::string(platform::step_stopped_message))));
    // Already JSON from availability_list_json; quoting it would give the page a string instead of
    // an array.
    if (listed) responder.resolve(*listed);
    else responder.reject_text(listed.error());
  });
}

platform::CommandHandler make_command_handler(ProgramFolder folder) {
  // The handler owns the folder function, so it can be kept and called long after
  // make_command_handler has returned.
  return [folder = std::move(folder)](CommandCall& call) {
    for (const SetupCommand& command : setup_commands()) {
      if (command.entry.name != call.name) continue;
      command.body(call, folder);
      // True means the call was taken, not that it was answered: the body has only started a task,
      // which answers later through the responder.
      return true;
    }
    // No name matched exactly. "Launch_ppe_wp" ends here, since case counts, and the responder is
    // left unused for the caller to answer.
    return false;
  };
}

bool dispatch_setup_command(CommandCall& call) {
  // Built once, on the first call, and shared by later ones; C++ makes this safe when first calls
  // come from several threads. The folder itself is still looked up per call.
  static const platform::CommandHandler handler = make_command_handler(current_exe_dir);
  return handler(call);
}

}  // namespace ledvik::engagement_setup

/*
 * Takes a page call from its name to its one answer. start_command_task checks the name against
 * the command table and runs the body as a task; run_command picks the body, which reads its
 * arguments, does its work and answers through the call's responder. Failures of the work are
 * rejected as a code and message record, while unreadable arguments and replies that cannot be
 * written are rejected as plain text. The bodies share only the CommandContext, with its client
 * watch and clock, so it has to outlive the tasks.
 */
#include "commands/dispatch.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "commands/command_table.hpp"
#include "commands/engagement_commands.hpp"
#include "commands/file_commands.hpp"
#include "commands/journal_sample_commands.hpp"
#include "commands/papers_root_commands.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/command_task.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"
#include "ledvik/program_kit/preparer/preparer_store.hpp"
#include "journal_sample/journal_workbook.hpp"
#include "storage/engagement_store.hpp"
#include "storage/paper_recovery.hpp"

namespace ledvik::records_review {

namespace {

namespace fs = std::filesystem;

using platform::Responder;
using program_kit::CommandError;

using Call = program_kit::TaskCall;

// Rejects with the error as a JSON record, so the page can tell failures apart by code. Plain-text
// refusals go through reject_text instead.
void refuse(const Responder& responder, const CommandError& error) {
  responder.reject(program_kit::code_message_json(error));
}

// A reply record written as text, or the writer's own text as the refusal.
void answer_text(const Responder& responder, const Result<std::string>& text) {
  if (text) responder.resolve(*text);
  else responder.reject_text(text.error());
}

// Turns a finished result into the call's answer: an error goes to refuse and write is not run,
// otherwise write gets the value and must answer the call itself. A write that returns without
// resolving or rejecting would leave the page waiting.
template <class T, class Write>
void answer(const Responder& responder, const Result<T, CommandError>& result, Write write) {
  if (!result) return refuse(responder, result.error());
  // A void result has no value to pass on, so write is called bare. The choice has to be made at
  // compile time, since write(result.value()) would not compile for void.
  if constexpr (std::is_void_v<T>) {
    write();
  } else {
    write(result.value());
  }
}

// The call's arguments as the command's record, or the call refused with
// the first failing member's plain text (a path holding a NUL character
// with the path kind's own refusal, as in every program).
template <class Args>
std::optional<Args> arguments(const Call& call) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) {
    // The call is answered here, so a caller that gets nullopt must simply return; answering again
    // would be a second answer to one call.
    call.responder.reject_text(args.error().text);
    return std::nullopt;
  }
  return std::move(args).value();
}

// `work(root)` on the blocking pool with the papers root found first.
template <class Work>
auto with_papers_root(Work work) -> std::invoke_result_t<Work&, const fs::path&> {
  // The root is found before a worker is taken, and a failure here becomes the result without work
  // being run. That is why work must return a Result whose error is a CommandError.
  LEDVIK_TRY(fs::path root, command_papers_root());
  // The lambda borrows root and work from this frame. That holds because on_blocking_pool hands
  // back the finished result before the frame ends; for the same reason the callers' lambdas may
  // capture their arguments by reference.
  return program_kit::on_blocking_pool([&] { return work(root); }, program_kit::background_worker_failed());
}

void answer_engagement(const Call& call, const Result<Engagement, CommandError>& result) {
  // The reply is written from the engagement the store returned, not from the one the page sent.
  answer(call.responder, result, [&](const Engagement& stored) { answer_text(call.responder, engagement_reply_text(stored)); });
}

void engagement_write(const Call& call) {
  auto args = arguments<EngagementArguments>(call);
  if (!args) return;
  // run_command sends just two names here, so anything other than create_engagement is a save.
  const bool create = call.name == "create_engagement";
  answer_engagement(call, with_papers_root([&](const fs::path& root) {
                      return create ? create_engagement(root, args->engagement) : save_engagement(root, args->engagement);
                    }));
}

void open_engagement_by_client_command(const Call& call) {
  auto args = arguments<ClientArguments>(call);
  if (!args) return;
  answer_engagement(call, with_papers_root([&](const fs::path& root) {
                      return open_engagement_by_client(root, args->client_name, args->year_end);
                    }));
}

void open_engagement_command(const Call& call) {
  auto args = arguments<PathArguments>(call);
  if (!args) return;
  answer_engagement(call, with_papers_root([&](const fs::path& root) { return open_engagement(root, args->path); }));
}

void answer_status(const Call& call, const Result<PapersRootStatusReply, CommandError>& status) {
  answer(call.responder, status,
         [&](const PapersRootStatusReply& reply) { call.responder.resolve(program_kit::papers_root_status_json(reply)); });
}

void papers_root_status_command(const Call& call) {
  // Starts from the program folders rather than through with_papers_root, because the papers root
  // is itself what this command reports on.
  auto folders = resolve_program_folders();
  if (!folders) return refuse(call.responder, folders.error());
  answer_status(call, program_kit::on_blocking_pool([&] { return build_records_review_status(*folders); },
                                                    program_kit::background_worker_failed()));
}

void set_papers_root_command(const Call& call) {
  auto args = arguments<PathArguments>(call);
  if (!args) return;
  // The folders are resolved only after the arguments have been read, so a bad path argument is
  // refused before any folder problem is reported.
  auto folders = resolve_program_folders();
  if (!folders) return refuse(call.responder, folders.error());
  answer_status(call, program_kit::on_blocking_pool([&] { return set_papers_root(*folders, args->path); },
                                                    program_kit::background_worker_failed()));
}

void load_preparer_command(const Call& call) {
  answer(call.responder, with_papers_root([](const fs::path& root) { return program_kit::load_preparer(root); }),
         [&](const std::optional<Preparer>& preparer) {
           // No stored preparer is a normal answer, JSON null, and not a failure. The cast drops
           // whatever resolve returns, so that both ways out of the lambda give void.
           if (!preparer) return (void)call.responder.resolve("null");
           answer_text(call.responder, preparer_reply_text(*preparer));
         });
}

void save_preparer_command(const Call& call) {
  auto args = arguments<PreparerArguments>(call);
  if (!args) return;
  // save_preparer has no value to give, so this takes the void branch of answer and the page gets
  // null as its sign of success.
  answer(call.responder,
         with_papers_root([&](const fs::path& root) { return program_kit::save_preparer(root, args->preparer); }),
         [&] { call.responder.resolve("null"); });
}

void answer_paper(const Call& call, const Result<Paper, CommandError>& result) {
  answer(call.responder, result, [&](const Paper& paper) { answer_text(call.responder, paper_reply_text(paper)); });
}

void answer_null(const Call& call, const Result<void, CommandError>& result) {
  answer(call.responder, result, [&] { call.responder.resolve("null"); });
}

// A written path, or null when the user cancelled.
void answer_chosen_path(const Call& call, const Result<std::optional<std::string>, CommandError>& result) {
  // The path is quoted as a JSON string, so backslashes and quotes in it survive. An empty
  // optional becomes the bare word null, which the page can tell from a path that reads "null".
  answer(call.responder, result, [&](const std::optional<std::string>& path) {
    call.responder.resolve(path ? platform::json_quote(*path) : std::string("null"));
  });
}

void load_paper_command(const CommandContext& context, const Call& call) {
  auto args = arguments<ClientArguments>(call);
  if (!args) return;
  answer(call.responder,
         with_papers_root([&](const fs::path& root) {
           // The clock is passed even for a load, since loading may set a damaged paper aside
           // under a name made from the time.
           return load_paper(root, args->client_name, args->year_end, context.clock);
         }),
         [&](const std::optional<Paper>& paper) {
           if (!paper) return (void)call.responder.resolve("null");
           answer_text(call.responder, paper_reply_text(*paper));
         });
}

// The stored paper as load_paper answers it, its reply text sent as raw
// bytes (a Uint8Array on the page, for the workbook worker to read), or null.
// The text is written on the pool and the paper let go there, so only the
// text crosses.
void load_paper_text_command(const CommandContext& context, const Call& call) {
  auto args = arguments<ClientArguments>(call);
  if (!args) return;
  using Text = Result<std::string>;
  // The result has three layers: the outer error is a failed load, an empty optional means there
  // is no paper, and the inner Result holds the reply text or the writer's own error. They stay
  // apart because each is answered differently below.
  auto loaded = with_papers_root([&](const fs::path& root) -> Result<std::optional<Text>, CommandError> {
    LEDVIK_TRY(std::optional<Paper> paper, load_paper(root, args->client_name, args->year_end, context.clock));
    if (!paper) return std::optional<Text>();
    Text text = paper_reply_text(*paper);
    // The text owns its characters, so the paper can go before the result is handed back. Without
    // this the whole paper and its text would be held together until the lambda ends.
    paper.reset();
    return std::optional<Text>(std::move(text));
  });
  // The checks peel the layers from the outside in: error record, null, plain text, then bytes.
  // Each one must come before the dereference that follows it.
  if (!loaded) return refuse(call.responder, loaded.error());
  std::optional<Text> text = std::move(loaded).value();
  if (!text) return (void)call.responder.resolve("null");
  if (!*text) return (void)call.responder.reject_text(text->error());
  // Moved rather than copied, as the text can be as large as the stored paper and is not used
  // again.
  call.responder.resolve_bytes(std::move(*text).value());
}

void save_paper_command(const CommandContext& context, const Call& call) {
  auto args = arguments<SavePaperArguments>(call);
  if (!args) return;
  answer_paper(call, with_papers_root([&](const fs::path& root) {
                 // The paper is given up to the store by move, so args->paper must not be read
                 // after this. The answer comes from the paper that save_paper returns.
                 return save_paper(root, args->client_name, args->year_end, std::move(args->paper), context.clock);
               }));
}

void recovery_command(const CommandContext& context, const Call& call) {
  auto args = arguments<ClientArguments>(call);
  if (!args) return;
  // Views into args, which lives until this function returns; the work on the pool is finished by
  // then.
  const std::string_view client = args->client_name;
  const std::string_view year_end = args->year_end;
  // Three commands share this body because they take the same arguments. The first two are told
  // apart by name and answer a status and a paper.
  if (call.name == "paper_recovery_status") {
    return answer(call.responder,
                  with_papers_root([&](const fs::path& root) { return paper_recovery_status(root, client, year_end); }),
                  [&](const PaperRecoveryStatus& status) {
                    call.responder.resolve(paper_recovery_status_json(status));
                  });
  }
  if (call.name == "restore_paper_from_backup") {
    return answer_paper(call, with_papers_root([&](const fs::path& root) {
                          return restore_paper_from_backup(root, client, year_end, context.clock);
                        }));
  }
  // Only start_new_paper_after_damage is left by now. A further name sent to this body from
  // run_command would land here too, so it needs its own test above.
  answer_null(call, with_papers_root([&](const fs::path& root) {
                return start_new_paper_after_damage(root, client, year_end, context.clock);
              }));
}

void export_command(const Call& call) {
  auto args = arguments<ExportArguments>(call);
  if (!args) return;
  // No papers root is looked up and no worker is taken here: the bytes and the suggested name go
  // straight to the function, and a cancelled choice comes back as an empty optional, answered as
  // null.
  answer_chosen_path(call, export_records_review_paper(args->bytes, args->suggested_name));
}

void backup_command(const Call& call) {
  auto args = arguments<BackupArguments>(call);
  if (!args) return;
  answer_chosen_path(call, backup_working_paper(args->json, args->suggested_name));
}

void answer_journals(const Call& call, const Result<JournalsImport, CommandError>& result) {
  answer(call.responder, result,
         [&](const JournalsImport& journals) { answer_text(call.responder, journals_reply_text(journals)); });
}

// Works from the program folders, not the papers root, and passes the clock on.
void adopt_journal_picker_folder_command(const CommandContext& context, const Call& call) {
  auto args = arguments<PathArguments>(call);
  if (!args) return;
  auto folders = resolve_program_folders();
  if (!folders) return refuse(call.responder, folders.error());
  answer(call.responder,
         program_kit::on_blocking_pool([&] { return adopt_journal_picker_folder(*folders, args->path, context.clock); },
                                       program_kit::background_worker_failed()),
         [&](const JournalPickerAdoption& adoption) { answer_text(call.responder, adoption_reply_text(adoption)); });
}

void import_engagement_journal_sample_command(const CommandContext& context, const Call& call) {
  auto args = arguments<ImportSampleArguments>(call);
  if (!args) return;
  answer_journals(call, with_papers_root([&](const fs::path& root) {
                    // The page's confirmation is passed on as it was sent. Nothing is decided
                    // here, so a false reaches the import, which has to deal with it.
                    return import_engagement_journal_sample(root, args->client_name, args->year_end,
                                                            args->association_confirmed, context.clock);
                  }));
}

void import_journals_command(const CommandContext& context, const Call& call) {
  auto args = arguments<ImportJournalsArguments>(call);
  if (!args) return;
  // The workbook is named by its own path, so this import goes to the pool without finding the
  // papers root and cannot fail for the lack of one.
  answer_journals(call, program_kit::on_blocking_pool(
                            [&] {
                              return import_picked_journals(args->path, args->client_name, args->year_end,
                                                            args->association_confirmed, context.clock);
                            },
                            program_kit::background_worker_failed()));
}

// Picks the body by exact name. The names have already been checked against the table, so there is
// no branch for an unknown one.
void run_command(CommandContext& context, const Call& call) {
  const std::string_view name = call.name;
  // The two launcher commands are the only ones given the watch; their arguments and answers are
  // handled by the kit.
  if (name == "adopt_launcher_client") return program_kit::run_adopt_launcher_client(context.watch, call);
  if (name == "launcher_client_changed") return program_kit::run_launcher_client_changed(context.watch, call);
  if (name == "create_engagement" || name == "save_engagement") return engagement_write(call);
  if (name == "open_engagement_by_client") return open_engagement_by_client_command(call);
  if (name == "open_engagement") return open_engagement_command(call);
  if (name == "papers_root_status") return papers_root_status_command(call);
  if (name == "set_papers_root") return set_papers_root_command(call);
  if (name == "load_preparer") return load_preparer_command(call);
  if (name == "save_preparer") return save_preparer_command(call);
  if (name == "load_paper") return load_paper_command(context, call);
  if (name == "load_paper_text") return load_paper_text_command(context, call);
  if (name == "save_paper") return save_paper_command(context, call);
  if (name == "paper_recovery_status" || name == "restore_paper_from_backup" ||
      name == "start_new_paper_after_damage") {
    return recovery_command(context, call);
  }
  if (name == "export_records_review_paper") return export_command(call);
  // The backup's body runs in its task, without a worker.
  if (name == "backup_working_paper") return backup_command(call);
  if (name == "adopt_journal_picker_folder") return adopt_journal_picker_folder_command(context, call);
  if (name == "import_engagement_journal_sample") return import_engagement_journal_sample_command(context, call);
  // The last name needs no test. A row added to the table without a line above would run as
  // import_journals, so add both together.
  import_journals_command(context, call);
}

}  // namespace

CommandContext& program_context() {
  // Made on the first call and kept for the whole process, so page calls share one client watch
  // and what it remembers. The clock is left at its default, the real one.
  static CommandContext context{program_kit::two_form_client_watch()};
  return context;
}

bool dispatch_command(platform::CommandCall& call) { return dispatch_command_in(program_context(), call); }

bool dispatch_command_in(CommandContext& context, platform::CommandCall& call) {
  // The lambda keeps a reference to the context and may run after this function has returned,
  // which is why a context on a short-lived stack frame will not do. The name given last marks the
  // command that answers null when its worker stops without a result.
  return program_kit::start_command_task(
      records_review_commands(), call,
      [&context](const Call& task) {
        // A paper's load, save or import builds and frees its whole tree:
        // the pages go back to the system when the command grew the process.
        program_kit::MemoryReturn memory;
        // The arguments and results are locals of the command bodies, so they are all freed when
        // this returns. finish must come after it, or the memory would still be in use and could
        // not go back.
        run_command(context, task);
        memory.finish();
      },
      "launcher_client_changed");
}

}  // namespace ledvik::records_review

/*
 * Answers three general-ledger commands. Each reads its arguments, finds or receives its ledger,
 * and settles the call's responder once, returning straight after a refusal. Reading an export and
 * reading the cleaned text run on the blocking pool, while the tie runs on the calling thread. The
 * two commands on the cleaned ledger find it through one shared path lookup, so they turn away the
 * same clients and year ends. How that failure is worded depends on the command: a code with its
 * message, or the sentence alone.
 */
#include "commands/ledger_commands.hpp"

#include <filesystem>
#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "paper_ledger/cleaned_gl_text.hpp"
#include "paper_ledger/general_ledger_reading.hpp"
#include "paper_ledger/ledger_tie.hpp"

namespace ledvik::workpapers {

namespace {

// The engagement's cleaned-ledger file; the papers root's own failure, or
// PATH_NOT_PERMITTED for a client or year end that is not one plain folder.
Result<std::filesystem::path, CommandError> cleaned_ledger_path(std::string_view client, std::string_view year_end) {
  LEDVIK_TRY(std::filesystem::path root, require_papers_root());
  auto folder = papers::engagement_folder(root, client, year_end);
  if (!folder) return fail(program_kit::path_not_permitted());
  return *folder / std::string(cleaned_ledger_file_name);
}

}  // namespace

void read_paper_general_ledger_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ReadPaperGeneralLedgerArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  LedgerInput input{std::move(args->year_end), std::move(args->path), std::move(args->file_name),
                    std::move(args->bytes)};
  // The work borrows `input` from this frame, so the pool call has to hand back a finished reading
  // before this function can return. The second argument is the failure answered when the pool
  // gives no result.
  auto reading = program_kit::on_blocking_pool<PaperLedgerReading>(
      [&]() { return read_paper_general_ledger(input); }, background_worker_failed());
  if (!reading) return void(call.responder.reject(program_kit::code_message_json(reading.error())));
  auto reply = records::to_compact_text(*reading);
  if (!reply) {
    return void(call.responder.reject(
        program_kit::code_message_json({std::string(gl_unreadable_code), "The general ledger could not be read."})));
  }
  call.responder.resolve(std::move(reply).value());
}

void read_cleaned_gl_text_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = cleaned_ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject_text(path.error().message));
  auto text = program_kit::on_blocking_pool_or([&] { return read_cleaned_gl_text_at(*path); },
                                               Result<std::optional<std::string>>(fail(std::string(cleaned_gl_unreadable))));
  if (!text) return void(call.responder.reject_text(text.error()));
  // Two layers are told apart here: a failed Result was refused above, while a good Result holding
  // no text is a success answered as JSON null.
  if (!*text) return void(call.responder.resolve("null"));
  // Wrapping the text in a JSON value gives a quoted and escaped string, so line breaks and quotes
  // in the ledger cannot break the reply.
  auto reply = json::to_compact_text(json::Value(std::move(**text)));
  if (!reply) return void(call.responder.reject_text(cleaned_gl_unreadable));
  call.responder.resolve(std::move(reply).value());
}

void reconcile_population_to_gl_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ReconcilePopulationToGlArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = cleaned_ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject(program_kit::code_message_json(path.error())));
  // Its own task: the reading waits on the kept ledger's lock, not the pool.
  const LedgerTieResult tie = tie_paper_accounts(*path, args->account_codes);
  // The tie comes back as a plain record with no error branch, so trouble with the ledger itself
  // has to be told inside that record.
  auto reply = records::to_compact_text(tie);
  if (!reply) return void(call.responder.reject(program_kit::code_message_json(background_worker_failed())));
  call.responder.resolve(std::move(reply).value());
}

}  // namespace ledvik::workpapers

/*
 * Answers the GL analyser's commands: each reads its arguments, names the engagement folder, does
 * its work on a blocking pool and replies with compact JSON or a plain sentence. Opening and
 * transaction use the pool only to load the ledger and build their reply afterwards, while the
 * others run wholly on the pool through one shared template. A ledger that cannot be used is a
 * normal answer for opening, leaves the traces list without a ledger, and is a failure for the
 * commands that need its postings. Nothing is kept here between calls.
 */
#include "gl_analyser/commands/gl_analyser_commands.hpp"

#include "commands/argument_records.hpp"
#include "gl_analyser/accounts/account_view.hpp"
#include "gl_analyser/entry_lookup/gl_entry_lookup.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"
#include "gl_analyser/records/account_summaries.hpp"
#include "gl_analyser/search/posting_search.hpp"
#include "gl_analyser/traces/pinned_traces.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

namespace {

using Opened = Result<std::shared_ptr<const AnalysedLedger>, LedgerRefusal>;

// The cleaned ledger's path for the client and year end; the command's
// failure sentence when the papers root or the folder cannot be named.
Result<std::filesystem::path, std::string> ledger_path(std::string_view client, std::string_view year_end) {
  auto root = require_papers_root();
  if (!root) return fail(root.error().message);
  auto folder = papers::engagement_folder(*root, client, year_end);
  // The folder's own error is replaced by one general sentence, so its reason does not reach the
  // caller.
  if (!folder) return fail(program_kit::path_not_permitted().message);
  return *folder / std::string(cleaned_ledger_file_name);
}

// The ledger loaded on the blocking pool; the worker's own sentence when it
// stops without a result.
Result<Opened, std::string> load_on_pool(const std::filesystem::path& path) {
  // There are two layers of result. The outer one fails only when the worker stops, and the inner
  // one carries a ledger refusal. Wrapping the load in Opened makes a refusal count as a finished
  // job, so the caller can still tell the two apart.
  auto loaded = program_kit::on_blocking_pool<Opened>(
      [&]() -> Result<Opened, CommandError> { return Opened(load_cleaned_ledger(path)); },
      background_worker_failed());
  if (!loaded) return fail(loaded.error().message);
  return std::move(loaded).value();
}

// Writing the reply can itself fail, so its result is checked here and the responder is answered
// either way.
void answer_with(const platform::Responder& responder, const Result<std::string>& reply) {
  if (reply) responder.resolve(*reply);
  else responder.reject_text(reply.error());
}

// The engagement folder for the client and year end; the failure sentence
// when the papers root or the folder cannot be named.
Result<std::filesystem::path, std::string> folder_of(std::string_view client, std::string_view year_end) {
  // The path is the folder joined with one file name, so its parent is the folder again, and both
  // helpers fail with the same sentences.
  auto path = ledger_path(client, year_end);
  if (!path) return fail(path.error());
  return path->parent_path();
}

// A command whose whole work, `work(args, engagement folder)` giving the
// reply text or a sentence, runs on the blocking pool once its arguments
// read and its folder is named.
template <class Args, class Work>
void answer_on_pool(const platform::CommandCall& call, Work work) {
  // Each early return must answer the responder first, or the caller would be left waiting. The
  // void cast lets the answer and the return stand in one statement.
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto folder = folder_of(args->client_name, args->year_end);
  if (!folder) return void(call.responder.reject_text(folder.error()));
  // The lambda borrows the arguments and the folder by reference, which holds because this
  // function waits for the pool's result before they go out of scope.
  auto reply = program_kit::on_blocking_pool<std::string>(
      [&]() -> Result<std::string, CommandError> {
        Result<std::string> done = work(*args, *folder);
        // The work fails with a bare sentence but the pool passes on a CommandError, so the
        // sentence travels as its message with an empty code and is taken out again below.
        if (!done) return fail(CommandError{"", std::move(done.error())});
        return std::move(done).value();
      },
      background_worker_failed());
  if (!reply) return void(call.responder.reject_text(reply.error().message));
  call.responder.resolve(*reply);
}

// The ledger of the folder, or the refusal's sentence.
Result<std::shared_ptr<const AnalysedLedger>> ready_ledger(const std::filesystem::path& folder) {
  // Turning the refusal into its sentence here lets the commands below pass it on with LEDVIK_TRY,
  // which leaves their lambda at once.
  auto loaded = load_cleaned_ledger(folder / std::string(cleaned_ledger_file_name));
  if (!loaded) return fail(ledger_refusal_message(loaded.error()));
  return std::move(loaded).value();
}

}  // namespace

std::string currency_sentence(std::string_view currency) {
  if (currency == "ZAR") return "Amounts are ZAR as shown on the cleaned ledger. Nothing is converted.";
  if (currency == "LCY") return "Amounts are LCY as shown on the cleaned ledger. Nothing is converted.";
  // Any other currency text, such as the USD of a v1 ledger, gets the sentence that names none.
  return "Amounts are shown as they stand on the cleaned ledger. Nothing is converted.";
}

// Members not set here keep their defaults, so a refused opening has no fingerprint, no period and
// a count of zero.
LedgerOpening refused_opening(LedgerRefusal refusal) {
  LedgerOpening opening;
  opening.state = std::string(ledger_refusal_code(refusal));
  opening.notice = ledger_refusal_message(refusal);
  return opening;
}

LedgerOpening ready_opening(const AnalysedLedger& ledger) {
  const LedgerFacts& facts = ledger.facts;
  LedgerOpening opening;
  opening.state = "ready";
  // A recorded fact wins over the date found in the postings, and an empty date becomes null. With
  // a recorded start of 2024-03-01 and a first posting on 2025-01-02, the period starts at
  // 2024-03-01.
  const auto or_date = [](const std::optional<std::string>& fact, const std::string& date) {
    if (fact) return fact;
    return date.empty() ? std::nullopt : std::optional<std::string>(date);
  };
  opening.period_from = or_date(facts.period_from, ledger.first_date);
  opening.period_to = or_date(facts.period_to, ledger.last_date);
  opening.postings = ledger.postings.size();
  // The totals are the ones recorded in the file and are not added up from the postings, so they
  // stay null when the file has none.
  opening.debit_total = facts.debit_total;
  opening.credit_total = facts.credit_total;
  opening.balanced = facts.balanced;
  opening.fingerprint = ledger.fingerprint;
  opening.first_date = ledger.first_date;
  opening.last_date = ledger.last_date;
  opening.read_on = facts.read_on;
  opening.currency_note = currency_sentence(facts.currency);
  opening.date_role = facts.date_role;
  // The verdict has three states, and absence must be tested first because the second test reads
  // the value.
  const std::string balance = !facts.balanced ? "Ledger Tidy did not record a balanced or unbalanced verdict on this file."
                              : *facts.balanced ? "Ledger Tidy reported this ledger as balanced."
                                                : "Ledger Tidy reported this ledger as not balanced.";
  // Built last, as it reuses the count and the currency note set above. A count of 1234567 reads
  // "1,234,567 postings."
  opening.notice = grouped_count(opening.postings) + " postings. " + balance + " " + opening.currency_note;
  return opening;
}

void gl_analyser_open(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject_text(path.error()));
  auto opened = load_on_pool(*path);
  if (!opened) return void(call.responder.reject_text(opened.error()));
  // A refused ledger resolves the call with its state and notice and does not reject it. The three
  // stars pass through the pool's result, the ledger's result and the shared pointer.
  const LedgerOpening opening = *opened ? ready_opening(***opened) : refused_opening(opened->error());
  answer_with(call.responder, records::to_compact_text(opening));
}

void gl_analyser_transaction(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<GlAnalyserTransactionArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject_text(path.error()));
  auto opened = load_on_pool(*path);
  if (!opened) return void(call.responder.reject_text(opened.error()));
  // Unlike opening, this command has nothing to show without a ledger, so the refusal becomes a
  // rejection.
  if (!*opened) return void(call.responder.reject_text(ledger_refusal_message(opened->error())));
  // Holding a shared pointer of its own keeps the ledger alive while the view is built, even if
  // every other holder lets go of it.
  const std::shared_ptr<const AnalysedLedger> ledger = **opened;
  // No view means that no posting has this id, for example p9 in a ledger with a single posting.
  const std::optional<AnalyserTransaction> view = build_posting_view(*ledger, args->posting_id);
  if (!view) return void(call.responder.reject_text(unknown_posting_message));
  answer_with(call.responder, records::to_compact_text(*view));
}

void gl_analyser_accounts(const platform::CommandCall& call) {
  answer_on_pool<ClientYearArguments>(
      call, [](const ClientYearArguments&, const std::filesystem::path& folder) -> Result<std::string> {
        LEDVIK_TRY(std::shared_ptr<const AnalysedLedger> ledger, ready_ledger(folder));
        // The summaries can fail on their own after the ledger has loaded, and that sentence then
        // becomes the rejection.
        LEDVIK_TRY(std::vector<AccountSummary> rows, account_summaries(*ledger));
        return records::to_compact_text_with(records::list(records::record<AccountSummary>), rows);
      });
}

void gl_analyser_account(const platform::CommandCall& call) {
  answer_on_pool<GlAnalyserAccountArguments>(
      call, [](const GlAnalyserAccountArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        LEDVIK_TRY(std::shared_ptr<const AnalysedLedger> ledger, ready_ledger(folder));
        // Refused for a code the ledger does not hold, and also for totals too large to add, so a
        // failure here does not prove that the account is absent.
        LEDVIK_TRY(AccountView view, account_view(*ledger, args.account_code));
        return records::to_compact_text(view);
      });
}

void gl_analyser_search(const platform::CommandCall& call) {
  answer_on_pool<GlAnalyserSearchArguments>(
      call, [](const GlAnalyserSearchArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        LEDVIK_TRY(std::shared_ptr<const AnalysedLedger> ledger, ready_ledger(folder));
        // The search has no failure of its own: once the ledger is ready, even a page without hits
        // is a reply.
        return records::to_compact_text(search_postings(*ledger, args.query, args.page, args.page_size));
      });
}

void gl_analyser_pin(const platform::CommandCall& call) {
  answer_on_pool<GlAnalyserPinArguments>(
      call, [](const GlAnalyserPinArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        // Pinning needs a ledger that opens, because the posting is looked up by its id in it. The
        // time is taken here and handed in, and the reply is the trace as saved.
        LEDVIK_TRY(std::shared_ptr<const AnalysedLedger> ledger, ready_ledger(folder));
        LEDVIK_TRY(Trace saved,
                   pin_posting(folder, *ledger, args.posting_id, args.note, args.preparer, utc_seconds_now()));
        return records::to_compact_text(saved);
      });
}

void gl_analyser_unpin(const platform::CommandCall& call) {
  answer_on_pool<GlAnalyserUnpinArguments>(
      call, [](const GlAnalyserUnpinArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        // No ledger is loaded, so a trace can be removed even when the cleaned ledger is missing
        // or refused. With nothing to return, the reply is the JSON text null.
        LEDVIK_TRY_VOID(unpin_trace(folder, args.id));
        return std::string("null");
      });
}

void gl_analyser_trace_note(const platform::CommandCall& call) {
  answer_on_pool<GlAnalyserTraceNoteArguments>(
      call, [](const GlAnalyserTraceNoteArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        // As with unpinning, only the folder and the trace's id matter, so the note can change
        // whatever state the ledger is in.
        LEDVIK_TRY_VOID(change_trace_note(folder, args.id, args.note));
        return std::string("null");
      });
}

void gl_analyser_traces(const platform::CommandCall& call) {
  answer_on_pool<ClientYearArguments>(
      call, [](const ClientYearArguments&, const std::filesystem::path& folder) -> Result<std::string> {
        auto loaded = load_cleaned_ledger(folder / std::string(cleaned_ledger_file_name));
        // A refusal becomes a null pointer and its reason is dropped, so the saved traces are
        // still listed when the ledger cannot be read. trace_rows must therefore accept a null
        // ledger.
        const std::shared_ptr<const AnalysedLedger> ledger = loaded ? *loaded : nullptr;
        return records::to_compact_text_with(records::list(records::record<TraceEntry>), trace_rows(folder, ledger));
      });
}

void analyse_gl_entry(const platform::CommandCall& call) {
  answer_on_pool<AnalyseGlEntryArguments>(
      call, [](const AnalyseGlEntryArguments& args, const std::filesystem::path& folder) -> Result<std::string> {
        // The look-up gets the file's path and not a loaded ledger, so no refusal is turned into a
        // rejection here: what it returns is written as the reply.
        return records::to_compact_text(
            analyse_gl_entry_at(folder / std::string(cleaned_ledger_file_name), args.reference));
      });
}

}  // namespace ledvik::workpapers

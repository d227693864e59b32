/*
 * Answers the trade paper's commands by name. run_trade_command picks the body, and a body that
 * works on a paper checks kind, client and year before it touches a file. Load, save, recovery and
 * restore make their reply as text on the blocking pool, while most of the others return a JSON
 * value that answer_value writes out. Tokens, which are digests of a file's bytes, tie a save or a
 * restore to the version the page last saw.
 */
#include "trade/trade_commands.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <chrono>

#include "balance/balance_export.hpp"
#include "balance/paper_restore.hpp"
#include "balance/retained_trial_balance.hpp"
#include "commands/argument_records.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "shared_files/paper_file.hpp"
#include "shared_files/shared_files.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "trade/held_sources.hpp"
#include "trade/payments_file.hpp"
#include "trade/trade_paper.hpp"
#include "trade/trade_sample.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

using platform::CommandCall;

// A reply written as its text on the blocking pool, or the failure's sentence.
template <class Work>
void answer_text_from_worker(const CommandCall& call, Work work, std::string_view stopped) {
  // The call hands back the work's own reply, so this task waits for the worker. That wait is what
  // lets the callers' lambdas capture their locals by reference.
  auto reply = program_kit::on_blocking_pool_or(std::move(work), Result<std::string>(fail(std::string(stopped))));
  if (!reply) return void(call.responder.reject_text(reply.error()));
  call.responder.resolve(std::move(reply).value());
}

// The arguments read as `Args` and the paper's folder found (each refusal
// answered as it stands), then `work(args, paper path)` answered as its text
// from the blocking pool.
template <class Args, class Work>
void answer_for_paper(const CommandCall& call, Work work, std::string_view stopped) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto folder = trade_folder(args->kind, args->client, args->year);
  if (!folder) return void(call.responder.reject_text(folder.error()));
  // `args` and `folder` live in this frame and the work refers to them there; handing the work to
  // something that returns early would leave it with dangling references.
  answer_text_from_worker(call, [&] { return work(*args, *folder, trade_paper_path(*folder, args->kind)); }, stopped);
}

void trade_load(const CommandCall& call) {
  answer_for_paper<TradeLoadArguments>(
      call,
      [](const TradeLoadArguments& args, const fs::path&, const fs::path& path) -> Result<std::string> {
        LEDVIK_TRY(auto saved, read_trade_paper(path, args.kind, args.client, args.year));
        // Without `keep` the load counts as opening the paper, which lets go of sources imported
        // since and not saved. With `keep` true it is a check beside the open paper, and those
        // imports stay held.
        return saved_trade_paper_reply({args.kind, args.client, args.year}, std::move(saved),
                                       args.keep.value_or(false) ? ReadBack::checked : ReadBack::opened);
      },
      "Open worker failed.");
}

// The paper is taken as its text and made into its parts, each source it
// refers to the one this program holds (held_sources.hpp).
void trade_save(const CommandCall& call) {
  program_kit::ArgumentReader reader(call.name, call, program_kit::Reading::ByMember);
  auto kind = reader.required("kind", records::text);
  auto client = reader.required("client", records::text);
  auto year = reader.required("year", records::text);
  auto paper_text = reader.required_text("paper");
  auto token = reader.optional("token", records::text);
  // The reads above leave their failure in the reader, so the values may be dereferenced only
  // after this check has passed.
  if (!reader.ok()) return void(call.responder.reject_text(reader.error()));
  auto folder = trade_folder(*kind, *client, *year);
  if (!folder) return void(call.responder.reject_text(folder.error()));
  answer_text_from_worker(
      call,
      [&]() -> Result<std::string> {
        const HeldPaper held{*kind, *client, *year};
        LEDVIK_TRY(TradePaperParts paper, paper_parts_from_page(held, *paper_text));
        // `*token` is still optional here: null says the page knows of no saved file, and the save
        // is refused if one exists. A token given for a file that has changed or gone is refused
        // as well.
        LEDVIK_TRY(SavedTradePaper saved, save_trade_paper(*folder, *kind, *client, *year, paper, *token));
        return saved_trade_paper_reply(held, std::move(saved), ReadBack::saved);
      },
      "Save worker failed.");
}

// The paper's backup inspected: the paper it holds (its sources held), its
// token and the current file's (null when there is none).
void trade_recovery(const CommandCall& call) {
  answer_for_paper<PaperKindArguments>(
      call,
      [](const PaperKindArguments& args, const fs::path& folder, const fs::path& path) -> Result<std::string> {
        // Kept in scope until the reply is made, so that the backup and the current file are read
        // as one pair and no save under the same locks comes between them.
        LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
        LEDVIK_TRY(std::optional<SavedTradePaper> backup,
                   read_trade_paper_as_it_is(paper_backup_path(path), args.kind, args.client, args.year));
        if (!backup) return fail(std::string(no_valid_backup_message));
        std::error_code ec;
        const bool exists = fs::exists(path, ec);
        // A failed look is kept apart from "not there": answering null here would tell the page
        // that no current file exists.
        if (ec) return fail(std::string(current_paper_uninspectable_message));
        std::string current = "null";
        if (exists) {
          LEDVIK_TRY(std::string bytes, read_file_capped(path, trade_paper_read_limit));
          // The token is taken from the raw bytes without parsing them, so a damaged current paper
          // still gets one and can be named in the restore that replaces it.
          LEDVIK_TRY(std::string token, core::source_sha256_hex(bytes));
          current = "\"" + token + "\"";
        }
        const std::string token = backup->token;
        // Read back as `checked`, as a load with `keep` is: inspecting the backup does not open it
        // in place of the window's paper.
        LEDVIK_TRY(std::string paper,
                   paper_for_page({args.kind, args.client, args.year}, std::move(backup->paper), ReadBack::checked));
        // paper_for_page gives the reply's members without the outer braces, so they are closed
        // here together with the two tokens. `current` already carries its quotes, or is the bare
        // word null.
        return "{" + paper + ",\"backupToken\":\"" + token + "\",\"currentToken\":" + current + "}";
      },
      "Recovery inspection worker failed.");
}

// The inspected backup put back; the current bytes kept beside the paper.
void trade_restore(const CommandCall& call) {
  answer_for_paper<BalanceRestoreArguments>(
      call,
      [](const BalanceRestoreArguments& args, const fs::path& folder, const fs::path& path) -> Result<std::string> {
        LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
        const auto read = [&](const fs::path& at) {
          return read_trade_paper_as_it_is(at, args.kind, args.client, args.year);
        };
        // Both tokens from the inspection go in, so a file changed since then is refused. The
        // recovery path takes the time of this call, and the bytes being replaced are kept under
        // it.
        LEDVIK_TRY(SavedTradePaper restored,
                   restore_paper_backup<SavedTradePaper>(path, args.current_token, args.backup_token,
                                                         recovery_file_path(path, std::chrono::system_clock::now()),
                                                         trade_paper_read_limit, read));
        // The restored paper becomes the one the window has open, hence `opened` and not
        // `checked`.
        return saved_trade_paper_reply({args.kind, args.client, args.year}, std::move(restored), ReadBack::opened);
      },
      "Recovery worker failed.");
}

Result<json::Value> trade_adopt_tb(const PaperKindArguments& args) {
  LEDVIK_TRY(fs::path folder, trade_folder(args.kind, args.client, args.year));
  return adopt_retained_trial_balance(folder, args.client, args.year);
}

Result<json::Value> export_reply(const ExportSettings& settings, const ExportArguments& args) {
  LEDVIK_TRY(std::optional<fs::path> written, export_working_paper(settings, args.name, args.bytes));
  // No path means the save dialog was cancelled, which is answered as null and not as a failure.
  if (!written) return json::Value(nullptr);
  return json::Value(papers::path_text(*written));
}

}  // namespace

Result<fs::path> trade_folder(std::string_view kind, std::string_view client, std::string_view year) {
  // The kind is checked first, so a wrong kind is the sentence shown even when the client or year
  // is wrong too.
  LEDVIK_TRY_VOID(check_trade_kind(kind));
  return resolve_paper_folder(client, year);
}

Result<json::Value> adopt_retained_trial_balance(const fs::path& folder, std::string_view client,
                                                 std::string_view year_end) {
  return on_worker([&] { return read_retained_trial_balance(folder, client, year_end); },
                   "TB adoption worker failed.");
}

void answer_value(const CommandCall& call, const Result<json::Value>& reply) {
  if (!reply) return void(call.responder.reject_text(reply.error()));
  // Writing the reply can fail as well; its sentence then goes out as a refusal, so the call is
  // still answered.
  auto text = json::to_compact_text(*reply);
  if (!text) return void(call.responder.reject_text(text.error()));
  call.responder.resolve(std::move(text).value());
}

bool run_trade_command(std::string_view name, const CommandCall& call) {
  if (name == "trade_load") trade_load(call);
  else if (name == "trade_save") trade_save(call);
  else if (name == "trade_recovery") trade_recovery(call);
  else if (name == "trade_restore") trade_restore(call);
  else if (name == "trade_adopt_tb") run_with_arguments<PaperKindArguments>(call, trade_adopt_tb);
  else if (name == "trade_sample") {
    run_with_arguments<TradeSampleArguments>(call, [](const TradeSampleArguments& args) {
      return on_worker([&] { return draw_trade_sample(args.request); }, "Sampling worker failed.");
    });
  } else if (run_ageing_command(name, call)) {
    // run_ageing_command has already answered when it returns true. Names further down the chain
    // pass through it first, so it must return false for them without answering.
    return true;
  } else if (name == "trade_export") {
    run_with_arguments<ExportArguments>(call, [](const ExportArguments& args) { return export_reply(trade_export_settings, args); });
  } else if (name == "balance_export") {
    run_with_arguments<ExportArguments>(call, [](const ExportArguments& args) { return export_reply(balance_export_settings, args); });
  } else if (name == "trade_pick_payments") {
    // The chosen file's bytes go to the page raw: a Uint8Array there, never a list of numbers.
    auto args = program_kit::read_arguments<PaperKindArguments>(call);
    // The comma form answers the refusal and still returns true: the name was known, even though
    // the command failed.
    if (!args) return call.responder.reject_text(args.error().text), true;
    auto folder = trade_folder(args->kind, args->client, args->year);
    // The folder itself is not used here. It is resolved for its refusals, so that a wrong kind,
    // client or year is answered before a dialog appears.
    if (!folder) return call.responder.reject_text(folder.error()), true;
    auto picked = pick_payments_file();
    if (!picked) call.responder.reject_text(picked.error());
    else if (!*picked) call.responder.resolve("null");
    else platform::resolve_named_file(call.responder, (*picked)->name, std::move((*picked)->bytes));
  } else if (name == "trade_reveal_folder") {
    run_with_arguments<PathArguments>(call, [](const PathArguments& args) -> Result<json::Value> {
      LEDVIK_TRY_VOID(reveal_exported_file(fs::path(args.path)));
      return json::Value(nullptr);
    });
  } else {
    // Nothing has been answered on this path, so the caller is free to try the name elsewhere.
    return false;
  }
  return true;
}

}  // namespace ledvik::workpapers

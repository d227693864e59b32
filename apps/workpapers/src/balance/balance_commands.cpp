/*
 * Answers the balance paper's commands: run_balance_command picks a body by name,
 * run_with_arguments hands it typed arguments, and the body resolves the engagement folder before
 * it touches a file. The file work of load, save, recovery, restore and context runs in a lambda
 * on a worker. Save, recovery and restore take the engagement locks first and hold them until
 * their lambda returns. A failed step returns early with its own error, so later steps may rely on
 * the earlier ones.
 */
#include "balance/balance_commands.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "balance/balance_paper.hpp"
#include "balance/paper_restore.hpp"
#include "balance/paper_write.hpp"
#include "commands/argument_records.hpp"
#include "engagement/engagement.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_commands.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

using platform::CommandCall;

// The kind is checked before anything else because balance_paper_path later puts it into a file
// name.
Result<fs::path> balance_folder(std::string_view kind, std::string_view client, std::string_view year) {
  LEDVIK_TRY_VOID(check_balance_window_kind(kind));
  return resolve_paper_folder(client, year);
}

Result<json::Value> balance_load(const PaperKindArguments& args) {
  LEDVIK_TRY(fs::path folder, balance_folder(args.kind, args.client, args.year));
  // The lambda borrows `folder` and `args` from this frame, so its work must end before this
  // function returns.
  return on_worker(
      [&]() -> Result<json::Value> {
        LEDVIK_TRY(auto saved, verify_saved_paper(balance_paper_path(folder, args.kind), args.kind, args.client,
                                                  args.year));
        return saved_paper_json(std::move(saved));
      },
      "Open worker failed.");
}

Result<json::Value> balance_save(const PaperSaveArguments& args) {
  LEDVIK_TRY(fs::path folder, balance_folder(args.kind, args.client, args.year));
  return on_worker(
      [&]() -> Result<json::Value> {
        // `locks` is not used again but must stay a named variable: the identity check and the
        // write below belong under one hold.
        LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
        // A missing engagement document ends the save here with the read's own error, not with the
        // invalid-engagement sentence below.
        LEDVIK_TRY(std::string bytes, read_file_capped(folder / papers::engagement_document_name,
                                                       saved_paper_read_limit));
        auto engagement = read_engagement_text(bytes, engagement_forms);
        if (!engagement) return fail(std::string(balance_engagement_invalid_message));
        // The folder alone does not prove whose engagement it holds. A document for 2025-02-28
        // lying in the folder of 2025-02-27 is refused here, before the paper is written.
        if (engagement->client_name != args.client || engagement->year_end != args.year) {
          return fail(std::string(balance_identity_differs_message));
        }
        // The token tells the write which saved version the caller last saw; a paper that has
        // changed since then is refused.
        LEDVIK_TRY(SavedPaper saved, write_paper_file(balance_paper_path(folder, args.kind), args.paper, args.token,
                                                      args.kind, args.client, args.year));
        return saved_paper_json(std::move(saved));
      },
      "Save worker failed.");
}

Result<json::Value> balance_recovery(const PaperKindArguments& args) {
  LEDVIK_TRY(fs::path folder, balance_folder(args.kind, args.client, args.year));
  return on_worker(
      [&]() -> Result<json::Value> {
        // This body only reads, yet it takes the same locks as save and restore because its answer
        // pairs the tokens of two files.
        LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
        return read_balance_paper_backup(balance_paper_path(folder, args.kind), args.kind, args.client, args.year);
      },
      "Recovery inspection worker failed.");
}

Result<json::Value> balance_restore(const BalanceRestoreArguments& args) {
  LEDVIK_TRY(fs::path folder, balance_folder(args.kind, args.client, args.year));
  return on_worker(
      [&]() -> Result<json::Value> {
        LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
        // Both tokens come from an earlier balance_recovery answer, so a save made in between
        // leaves them stale and the restore is refused. The time is passed in to stamp the file
        // that keeps the current bytes.
        LEDVIK_TRY(SavedPaper restored,
                   restore_balance_paper_backup(balance_paper_path(folder, args.kind), args.kind, args.client,
                                                args.year, args.current_token, args.backup_token,
                                                std::chrono::system_clock::now()));
        return saved_paper_json(std::move(restored));
      },
      "Recovery worker failed.");
}

Result<json::Value> balance_adopt_tb(const PaperKindArguments& args) {
  LEDVIK_TRY(fs::path folder, balance_folder(args.kind, args.client, args.year));
  // The kind serves only the window check above; the adoption goes by folder, client and year.
  return adopt_retained_trial_balance(folder, args.client, args.year);
}

// An absent client or year end is written as null, so the reply carries the same three keys in
// every case.
json::Value context_value(const std::optional<std::string>& client, const std::optional<std::string>& year_end,
                          json::Value engagement) {
  json::Object out;
  out.insert_or_assign("client", client ? json::Value(*client) : json::Value(nullptr));
  out.insert_or_assign("yearEnd", year_end ? json::Value(*year_end) : json::Value(nullptr));
  out.insert_or_assign("engagement", std::move(engagement));
  return json::Value(std::move(out));
}

Result<json::Value> balance_context(const BalanceContextArguments& args) {
  // Each value falls back to the launch request separately, so a call naming only the client is
  // paired with the launch year end.
  const std::optional<std::string> client = args.client ? args.client : core::launch_engagement_client();
  const std::optional<std::string> year_end = args.year ? args.year : core::launch_engagement_year_end();
  // One value alone cannot name a folder. The known one is still returned, as a success with a
  // null engagement.
  if (!client || !year_end) return context_value(client, year_end, json::Value(nullptr));
  LEDVIK_TRY(fs::path folder, resolve_paper_folder(*client, *year_end));
  return on_worker(
      [&]() -> Result<json::Value> {
        const fs::path file = folder / papers::engagement_document_name;
        std::error_code ec;
        // Only a file that is surely absent counts as no engagement. If the check itself fails,
        // `ec` is set and the read below reports the failure.
        if (!fs::exists(file, ec) && !ec) return context_value(client, year_end, json::Value(nullptr));
        LEDVIK_TRY(std::string bytes, read_file_capped(file, saved_paper_read_limit));
        auto engagement = read_engagement_text(bytes, engagement_forms);
        if (!engagement) return fail(std::string(context_unreadable_message));
        if (engagement->client_name != *client || engagement->year_end != *year_end) {
          return fail(std::string(context_identity_message));
        }
        json::Value reply = context_value(client, year_end, engagement_to_value(*engagement));
        // A trial write whose text is dropped: a reply that cannot be written as JSON is refused
        // here with its own sentence.
        if (!json::to_compact_text(reply)) return fail(std::string(context_write_message));
        return reply;
      },
      "Context worker failed.");
}

}  // namespace

fs::path balance_paper_path(const fs::path& folder, std::string_view kind) {
  return folder / ("balance-" + std::string(kind) + "-paper.json");
}

// Names match exactly. An unknown one returns false with the call untouched, so the caller can
// still offer it elsewhere.
bool run_balance_command(std::string_view name, const CommandCall& call) {
  if (name == "balance_load") run_with_arguments<PaperKindArguments>(call, balance_load);
  else if (name == "balance_save") run_with_arguments<PaperSaveArguments>(call, balance_save);
  else if (name == "balance_recovery") run_with_arguments<PaperKindArguments>(call, balance_recovery);
  else if (name == "balance_restore") run_with_arguments<BalanceRestoreArguments>(call, balance_restore);
  else if (name == "balance_adopt_tb") run_with_arguments<PaperKindArguments>(call, balance_adopt_tb);
  else if (name == "balance_context") run_with_arguments<BalanceContextArguments>(call, balance_context);
  else return false;
  return true;
}

}  // namespace ledvik::workpapers

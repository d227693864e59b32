/*
 * Answers what can be recovered when a saved paper cannot be read, and carries out the choice
 * between restoring the backup and starting again. Each command reads the client and year end,
 * finds the papers root and does its file work on the blocking pool before replying. Restoring and
 * starting again first take the engagement's locks and check its identity, and hold the locks
 * until they finish; the status only looks and takes none. Files that are in the way are renamed,
 * and the backup is put back only after it has been read and checked in full.
 */
#include "commands/paper_recovery_commands.hpp"

#include <chrono>
#include <cstdio>
#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_save.hpp"
#include "ppe_money/ppe_money.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

// Covers every reason a backup cannot be used: it is absent, too large to read, not a valid paper,
// or holds amounts that fail their check.
CommandError backup_unavailable_error() {
  return {"PAPER_BACKUP_UNAVAILABLE",
          "There is no readable earlier save of this working paper to restore. The unreadable file is still in the "
          "client's folder."};
}

// The file's last-modified time in UTC; a time before 1970 counts as midnight of its day.
std::optional<std::string> modified_utc(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // Rounding goes down to the whole second and then to the whole day, so what is left is a time of
  // day that is never negative. For 90061 seconds the day is 1970-01-02 and the rest is 3661
  // seconds, giving 01:01:01.
  const auto moment = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss<std::chrono::seconds> time{moment - day};
  // One second before 1970 falls on 1969-12-31 and is written as 00:00:00, not 23:59:59.
  if (moment.time_since_epoch().count() < 0) time = std::chrono::hh_mm_ss<std::chrono::seconds>{};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return std::string(text);
}

std::uint32_t count(std::size_t n) { return static_cast<std::uint32_t>(n); }

// A link is examined itself and not followed, so one that points nowhere still counts as being
// there. A path whose status cannot be read counts as absent.
bool exists_here(const fs::path& path) {
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  return !ec && fs::exists(fs::symlink_status(path, ec));
}

// The engagement's locks and identity, as both actions begin.
Result<papers::HeldLocks, CommandError> open_for_recovery(const fs::path& papers_root, std::string_view client_name,
                                                           std::string_view year_end, fs::path& folder) {
  // The folder is handed back through the reference, and callers may use it only when the locks
  // came back too.
  auto built = papers::engagement_folder(papers_root, client_name, year_end);
  if (!built) return fail(no_saved_paper_error());
  folder = *built;
  // An engagement that is not there has no paper to recover, and gets no lock file.
  auto locks = papers::open_existing_engagement_locks(folder);
  // The lock failures are told apart by their message text. A missing engagement becomes "no saved
  // paper", a name that is too long keeps its own message under the write-failure code, and
  // anything else is reported as a stale paper.
  if (!locks && locks.error() == papers::engagement_unavailable_message) return fail(no_saved_paper_error());
  if (!locks && locks.error() == papers::name_too_long_message) {
    return fail(CommandError{engagement_write_failed().code, std::string(papers::name_too_long_message)});
  }
  if (!locks) return fail(stale_paper_error());
  // Checked with the locks already held. If it fails, they are released as this function returns.
  if (!papers::check_engagement_identity(papers_root, client_name, year_end)) return fail(no_saved_paper_error());
  // Ownership of the locks passes to the caller, who must keep the result for as long as the files
  // are being changed.
  return std::move(locks).value();
}

// Renames a file to a set-aside name built from its stem. A missing source fails like any other
// rename and comes back as a write error, so callers with an optional file must test for it first.
Result<void, CommandError> set_aside(const fs::path& from, const fs::path& paper_path, std::string_view stem) {
  std::error_code ec;
  fs::rename(from, set_aside_damaged_paper(paper_path, stem), ec);
  if (ec) return fail(paper_write_error());
  return ok();
}

void reject_paper_recovery(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

// Shared start of the three commands. Bad arguments or a missing papers root are answered here and
// the body is not run; otherwise the body runs before this returns, so it may capture by
// reference, and it has to send the reply itself.
template <class Body>
void with_engagement(const platform::CommandCall& call, Body body) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto root = require_papers_root();
  if (!root) return reject_paper_recovery(call, root.error());
  body(*root, *args, current_paper_kind());
}

}  // namespace

std::optional<GoodBackup> read_paper_backup_summary(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  const fs::path backup = backup_paper_path(paper_path, kind);
  // Each step can end the search: the size limit, the decoding, then the check of the sample
  // amounts. A backup passes only if all three succeed.
  auto bytes = read_file_capped(backup, saved_paper_read_limit);
  if (!bytes) return std::nullopt;
  auto stored = read_statement_paper(*bytes, kind);
  if (!stored) return std::nullopt;
  if (!validate_ppe_sample_amounts(stored->paper, kind)) return std::nullopt;
  // The stored paper is moved into the result first, so the counts below must be read from there
  // and no longer from the local.
  GoodBackup good{{}, std::move(stored).value()};
  PaperBackupSummary& s = good.summary;
  s.file = backup.filename().string();
  s.revision = good.stored.paper.revision;
  // An unreadable file time leaves this empty and does not make the backup unusable.
  s.saved_at = modified_utc(backup);
  s.credits = count(good.stored.paper.credits.size());
  s.debits = count(good.stored.paper.debits.size());
  s.cutoff = count(good.stored.paper.cutoff.size());
  s.notes = count(good.stored.paper.notes.size());
  for (const PaperProcedure& procedure : good.stored.paper.procedures) s.ticked_procedures += procedure.ticked ? 1 : 0;
  return good;
}

PaperRecoveryStatus paper_recovery_status(const fs::path& folder, const StatementKindDescriptor& kind) {
  const fs::path paper_path = folder / kind.paper_file;
  PaperRecoveryStatus status;
  status.folder = papers::path_text(folder);
  status.paper_file = std::string(kind.paper_file);
  auto bytes = read_file_capped(paper_path, saved_paper_read_limit);
  // When the paper itself cannot be read, a damaged copy under the corrupt name is reported if
  // there is one. When it can be read but not understood, the paper's own name is reported. A
  // readable paper leaves the field empty.
  if (!bytes) {
    const fs::path corrupt = corrupt_paper_path(paper_path, kind);
    if (exists_here(corrupt)) status.damaged_file = corrupt.filename().string();
  } else if (!paper_is_readable(*bytes, kind)) {
    status.damaged_file = std::string(kind.paper_file);
  }
  // Looked up whatever the state of the paper, so a backup can be reported even when nothing is
  // damaged.
  if (auto good = read_paper_backup_summary(paper_path, kind)) status.backup = std::move(good->summary);
  return status;
}

Result<Paper, CommandError> restore_paper_from_backup(const fs::path& papers_root, std::string_view client_name,
                                                      std::string_view year_end, const StatementKindDescriptor& kind) {
  fs::path folder;
  // Kept in a named local so that the locks last until the function returns, past the final
  // rename.
  LEDVIK_TRY(papers::HeldLocks locks, open_for_recovery(papers_root, client_name, year_end, folder));
  const fs::path paper_path = folder / kind.paper_file;
  LEDVIK_TRY_VOID(check_recovery_evidence(paper_path, kind));
  // The backup is read into memory before any file is written or renamed here, so without a usable
  // one the restore ends early.
  std::optional<GoodBackup> good = read_paper_backup_summary(paper_path, kind);
  if (!good) return fail(backup_unavailable_error());
  LEDVIK_TRY_VOID(inspect_paper_files(paper_path, kind));
  // Writes the document as it was read from the backup and not one rebuilt from the decoded paper,
  // so the restored file keeps the backup's revision. The corrupt file is renamed only after this
  // write succeeds.
  if (!files::write_json_atomic(paper_path, good->stored.document)) return fail(paper_write_error());
  const fs::path corrupt = corrupt_paper_path(paper_path, kind);
  LEDVIK_TRY_VOID(set_aside(corrupt, paper_path, corrupt.filename().string()));
  return std::move(good->stored.paper);
}

Result<void, CommandError> start_new_paper_after_damage(const fs::path& papers_root, std::string_view client_name,
                                                        std::string_view year_end,
                                                        const StatementKindDescriptor& kind) {
  fs::path folder;
  LEDVIK_TRY(papers::HeldLocks locks, open_for_recovery(papers_root, client_name, year_end, folder));
  const fs::path paper_path = folder / kind.paper_file;
  LEDVIK_TRY_VOID(inspect_paper_files(paper_path, kind));
  const fs::path backup = backup_paper_path(paper_path, kind);
  // A backup is optional, hence the test. The corrupt file below is not: if it is absent by then,
  // the rename fails and the command reports a write error.
  if (exists_here(backup)) LEDVIK_TRY_VOID(set_aside(backup, paper_path, backup.filename().string()));
  const fs::path corrupt = corrupt_paper_path(paper_path, kind);
  LEDVIK_TRY_VOID(set_aside(corrupt, paper_path, corrupt.filename().string()));
  return ok();
}

// Returns true once the name is recognised, even when the command is then rejected. An unknown
// name returns false with no reply sent, which leaves the call free for another handler.
bool run_paper_recovery_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "paper_recovery_status") {
    with_engagement(call, [&](const fs::path& root, const ClientYearArguments& args, const StatementKindDescriptor& kind) {
      // The result is needed on the next line, so the call waits for the pool and the references
      // captured by the work stay valid.
      auto status = program_kit::on_blocking_pool<std::string>(
          [&]() -> Result<std::string, CommandError> {
            auto folder = papers::engagement_folder(root, args.client_name, args.year_end);
            if (!folder) return fail(no_saved_paper_error());
            auto text = records::to_compact_text(paper_recovery_status(*folder, kind));
            if (!text) return fail(background_worker_failed());
            return std::move(text).value();
          },
          background_worker_failed());
      if (!status) return reject_paper_recovery(call, status.error());
      call.responder.resolve(std::move(status).value());
    });
  } else if (name == "restore_paper_from_backup") {
    with_engagement(call, [&](const fs::path& root, const ClientYearArguments& args, const StatementKindDescriptor& kind) {
      // Only the file work runs on the pool; the restored paper is turned into reply text
      // afterwards on the calling thread.
      auto restored = program_kit::on_blocking_pool<Paper>(
          [&] { return restore_paper_from_backup(root, args.client_name, args.year_end, kind); },
          background_worker_failed());
      if (!restored) return reject_paper_recovery(call, restored.error());
      auto text = paper_reply_text(*restored);
      if (!text) return reject_paper_recovery(call, background_worker_failed());
      call.responder.resolve(std::move(text).value());
    });
  } else if (name == "start_new_paper_after_damage") {
    with_engagement(call, [&](const fs::path& root, const ClientYearArguments& args, const StatementKindDescriptor& kind) {
      auto started = program_kit::on_blocking_pool<void>(
          [&] { return start_new_paper_after_damage(root, args.client_name, args.year_end, kind); },
          background_worker_failed());
      if (!started) return reject_paper_recovery(call, started.error());
      // There is no value to return, so success is sent as a JSON null.
      call.responder.resolve("null");
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace ledvik::workpapers

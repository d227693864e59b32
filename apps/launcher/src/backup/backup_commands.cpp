/*
 * Carries out the page's backup and restore requests: asks for a file where one is needed, finds
 * the data folders, calls the backup or restore code and answers with JSON text. LEDVIK_TRY ends a
 * command at its first failure and passes that on as the answer, while a cancelled dialog is a
 * success that answers null. The notice about an interrupted restore takes another path:
 * settle_restore_at_start stores it under a mutex, and interrupted_restore_notice_json reads it
 * later, so settling has to run first.
 */
#include "backup/backup_commands.hpp"

#include <mutex>

#include "backup/restore.hpp"
#include "backup/suite_backup.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

// An empty passphrase counts as none, so an empty field on the page gives a plain zip and not a
// backup sealed with nothing.
std::optional<std::string> given(const std::optional<std::string>& passphrase) {
  if (!passphrase || passphrase->empty()) return std::nullopt;
  return passphrase;
}

}  // namespace

Result<std::string> backup_toolkit(const std::optional<std::string>& passphrase) {
  // Decided before the dialog opens, because both the file filter and the proposed name depend on
  // it.
  const bool sealed = given(passphrase).has_value();
  platform::SaveDialogOptions options;
  options.filters = {sealed ? platform::DialogFilter{"Ledvik encrypted backup", {"ledvikbackup"}}
                            : platform::DialogFilter{"Zip archive", {"zip"}}};
  options.default_path = fs::path(proposed_backup_name(sealed));
  LEDVIK_TRY(std::optional<fs::path> chosen, platform::save_dialog(options));
  if (!chosen) return std::string("null");
  if (chosen->empty() || !chosen->is_absolute()) return fail(std::string("Invalid save path."));
  LEDVIK_TRY(fs::path root, local_data_root());
  LEDVIK_TRY(fs::path audit, resolve_audit_folder());
  LEDVIK_TRY_VOID(write_suite_backup(root, audit, *chosen, given(passphrase), machine_name()));
  return platform::json_quote(papers::path_text(*chosen));
}

Result<std::string> restore_pick_backup() {
  platform::OpenDialogOptions options;
  options.filters = {{"Ledvik backups", {"zip", "ledvikbackup"}}};
  LEDVIK_TRY(auto chosen, platform::open_dialog(options));
  // An empty selection is treated like a cancelled dialog, which also makes front() below valid.
  if (!chosen || chosen->empty()) return std::string("null");
  const fs::path& path = chosen->front();
  if (path.empty() || !path.is_absolute()) return fail(std::string("Invalid file path."));
  return platform::json_quote(papers::path_text(path));
}

Result<std::string> restore_preview_command(const std::string& path, const std::optional<std::string>& passphrase) {
  LEDVIK_TRY(fs::path root, local_data_root());
  LEDVIK_TRY(fs::path audit, resolve_audit_folder());
  LEDVIK_TRY(RestorePreview preview, restore_preview_with_notes(fs::path(path), given(passphrase), root, audit));
  return records::to_compact_text(preview);
}

Result<std::string> restore_apply_command(const std::string& path, const std::optional<std::string>& passphrase) {
  LEDVIK_TRY(fs::path root, local_data_root());
  LEDVIK_TRY(fs::path own, launcher_data_folder());
  LEDVIK_TRY(fs::path audit, resolve_audit_folder());
  LEDVIK_TRY(RestoreOutcome outcome,
             apply_backup_restore(fs::path(path), given(passphrase), root, audit, own / "restore-snapshots"));
  return records::to_compact_text(outcome);
}

namespace {

// Function-local statics are built on first use, so neither the mutex nor the text depends on the
// order in which globals are set up.
std::mutex& start_notice_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& start_notice() {
  static std::string notice;
  return notice;
}

}  // namespace

void settle_restore_at_start() {
  auto audit = resolve_audit_folder();
  if (!audit) return;
  // Settling runs before the lock is taken; the mutex guards the text alone.
  const std::string notice = interrupted_restore_notice(settle_interrupted_restore(*audit));
  const std::lock_guard guard(start_notice_mutex());
  start_notice() = notice;
}

std::string interrupted_restore_notice_json() {
  const std::lock_guard guard(start_notice_mutex());
  // Reading doesn't clear the notice, so a page that asks again gets the same sentence.
  return start_notice().empty() ? std::string("null") : platform::json_quote(start_notice());
}

}  // namespace ledvik::launcher

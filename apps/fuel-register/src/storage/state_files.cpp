#include "storage/state_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

program_kit::StorageLock& storage_mutex() {
  static program_kit::StorageLock lock("Fuel Register");
  return lock;
}

Result<platform::FileLock> lock_data_folder(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail("Cannot create Diesel data directory for locking: " + ec.message());
  auto held = platform::wait_for_exclusive_lock(data_dir / storage_lock_file_name);
  if (!held) {
    // The file opens before the lock is asked for; a file that cannot be
    // opened at all fails before any wait.
    std::error_code exists_ec;
    const bool present = fs::exists(data_dir / storage_lock_file_name, exists_ec);
    return fail(std::string(present ? "Cannot acquire the Diesel cross-process lock: "
                                    : "Cannot open the Diesel cross-process lock: ") +
                held.error().message);
  }
  return std::move(*held);
}

bool is_regular_directory(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode);
}

fs::path state_sibling_path(const fs::path& path, std::string_view suffix) {
  std::string base = path.filename().string();
  if (base.empty() || !text::decode_utf8(base)) base = "document.json";
  return path.parent_path() / (base + "." + std::string(suffix));
}

std::string path_text(const fs::path& path) { return text::with_broken_utf8_replaced(path.string()); }

Result<json::Value> read_state_json(const fs::path& path) {
  LEDVIK_TRY(StateFile file, read_state_file(path));
  return std::move(file.value);
}

Result<std::string> state_revision(std::string_view bytes) { return core::source_sha256_hex(bytes); }

namespace {

// The state file's value read from its bytes and checked: "Fuel Register
// state JSON is invalid in ..." or "The file '{path}' is not {what}: {fault}".
Result<json::Value> checked_state_value(const fs::path& path, std::string_view bytes, StateCheck check,
                                        std::string_view what) {
  auto value = json::read_strict_json_value(bytes);
  if (!value) return fail("Fuel Register state JSON is invalid in '" + path_text(path) + "': " + value.error());
  if (check != nullptr) {
    if (auto fault = check(*value)) return fail("The file '" + path_text(path) + "' is not " + std::string(what) + ": " + *fault);
  }
  return std::move(*value);
}

}  // namespace

Result<StateFile> read_state_file(const fs::path& path, StateCheck check, std::string_view what) {
  auto bytes = platform::read_regular_file(path, state_file_limit);
  if (!bytes) return fail("Failed to read Fuel Register state '" + path_text(path) + "': " + bytes.error().message);
  LEDVIK_TRY(json::Value value, checked_state_value(path, *bytes, check, what));
  LEDVIK_TRY(std::string revision, state_revision(*bytes));
  return StateFile{std::move(*bytes), std::move(value), std::move(revision)};
}

Result<void> remove_stale_temp_file(const fs::path& path) {
  fs::path stale = path;
  stale.replace_extension("tmp");
  struct stat info {};
  if (::lstat(stale.c_str(), &info) != 0) return ok();
  std::error_code ec;
  fs::remove(stale, ec);
  if (ec) {
    return fail("Cannot remove stale Fuel Register temporary file '" + path_text(stale) + "': " + ec.message());
  }
  return ok();
}

std::string state_too_large_text() {
  return "the document would be larger than " + std::to_string(state_file_limit >> 20) +
         " MiB, the largest Fuel Register file the program reads; nothing was changed.";
}

Result<std::string> state_file_text(const json::Value& value) {
  auto text = json::to_pretty_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  if (text->size() > state_file_limit) return fail(state_too_large_text());
  return std::move(*text);
}

namespace {

// Why `bytes` do not read as the program's own state file at `path`, in the
// reader's words; none when they do.
std::optional<std::string> state_fault(const fs::path& path, std::string_view bytes, StateCheck check,
                                       std::string_view what) {
  auto value = checked_state_value(path, bytes, check, what);
  if (!value) return std::move(value).error();
  return std::nullopt;
}

}  // namespace

program_kit::OwnFile state_own_file(const fs::path& path, StateCheck check, std::string_view what) {
  return program_kit::OwnFile{
      path, state_file_limit,
      [path, check, what = std::string(what)](std::string_view bytes) { return state_fault(path, bytes, check, what); },
      state_sibling_path(path, "bak")};
}

std::string state_save_failure_text(const fs::path& path, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  switch (failure.kind) {
    case SaveRefusal::Stale:
      return std::string(stale_file_message);
    case SaveRefusal::StoredDamaged:
      return "The saved file '" + path_text(path) +
             "' could not be read, so nothing was saved over it and it was kept as it is. " +
             (failure.reason.starts_with("it ") ? "Failed to read Fuel Register state '" + path_text(path) + "': " +
                                                      failure.reason
                                                : failure.reason);
    case SaveRefusal::WouldNotRead:
      return "Failed to save Fuel Register state safely: this document would not open again, so nothing was "
             "written and the saved file is as it was. " +
             failure.reason;
    case SaveRefusal::TooLarge:
      return "Failed to save Fuel Register state safely: " + state_too_large_text();
    case SaveRefusal::DiskFull:
      return "Failed to save Fuel Register state safely: the disk is full. Free some space on it, then save again. "
             "No data was saved.";
    case SaveRefusal::Composing:
    case SaveRefusal::Failed:
      break;
  }
  return "Failed to save Fuel Register state safely: " + failure.reason;
}

Result<std::string> save_state_with_backup(const fs::path& path, const json::Value& value, StateCheck check,
                                           std::string_view what, std::optional<std::string_view> expected_revision) {
  // Checked before anything is touched: a document larger than is read back
  // would not open again, and the next start would put the backup in its place.
  auto text = state_file_text(value);
  if (!text) return fail("Failed to save Fuel Register state safely: " + text.error());
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail("Cannot create document folder: " + ec.message());
  LEDVIK_TRY_VOID(remove_stale_temp_file(path));
  // The guard keeps the file and its backup readable: a stored file that does
  // not read as the program's own is neither written over nor made the
  // backup, a document that would not open again is not written, and a
  // window that read no file saves only while there is none.
  std::optional<std::string> read_at;
  if (expected_revision && !expected_revision->empty()) read_at = std::string(*expected_revision);
  auto saved = program_kit::save_own_file(
      state_own_file(path, check, what), program_kit::revision_by_digest, read_at,
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> { return *text; });
  if (!saved) return fail(state_save_failure_text(path, saved.error()));
  return std::move(*saved);
}

Result<std::string> save_state_change(const fs::path& path, const StateChange& change, std::string_view missing_text,
                                      StateCheck check, std::string_view what, std::string_view expected_revision) {
  LEDVIK_TRY_VOID(remove_stale_temp_file(path));
  std::optional<std::string> read_at;
  if (!expected_revision.empty()) read_at = std::string(expected_revision);
  // The guard has read the stored bytes as the program's own before it asks
  // for the new ones, and reads what is composed back the same way.
  auto saved = program_kit::save_own_file(
      state_own_file(path, check, what), program_kit::revision_by_digest, read_at,
      [&](const std::optional<std::string>& stored) -> Result<std::string, std::string> {
        if (!stored) return fail(std::string(missing_text));
        auto value = json::read_strict_json_value(*stored);
        if (!value) return fail("Failed to save Fuel Register state safely: " + value.error());
        if (auto changed = change(*value); !changed) return fail(std::move(changed).error());
        auto text = state_file_text(*value);
        if (!text) return fail("Failed to save Fuel Register state safely: " + text.error());
        return std::move(*text);
      });
  if (!saved) {
    if (saved.error().kind == program_kit::SaveRefusal::Composing) return fail(std::move(saved).error().reason);
    return fail(state_save_failure_text(path, saved.error()));
  }
  return std::move(*saved);
}

namespace {

// The text a backup is restored with: the text a save writes, held to the
// same limit. A backup within the limit may still be written larger (one
// kept compact is pretty-printed).
Result<std::string> restored_state_text(const json::Value& kept) {
  auto text = state_file_text(kept);
  if (!text) return fail("Fuel Register could not restore the last valid backup: " + text.error());
  return std::move(*text);
}

}  // namespace

namespace {
Result<StateLoad> load_state_locked(const fs::path& path, StateCheck check, std::string_view what);
}  // namespace

Result<StateLoad> load_state_with_recovery(const fs::path& path, StateCheck check, std::string_view what) {
  // A file whose folder is not there is not there, nor its backup: nothing
  // is made for it (the lock lives in the folder).
  struct stat folder {};
  if (::lstat(path.parent_path().c_str(), &folder) != 0 && errno == ENOENT) return StateLoad{};
  // Under the lock every save of the file takes: a load never reads a save
  // half made, and a restore never runs beside one.
  std::optional<Result<StateLoad>> loaded;
  auto locked = program_kit::with_own_files_locked({state_own_file(path, check, what)},
                                                   [&]() -> Result<void, program_kit::SaveFailure> {
                                                     loaded = load_state_locked(path, check, what);
                                                     return ok();
                                                   });
  if (!locked) return fail("Failed to read Fuel Register state '" + path_text(path) + "': " + locked.error().reason);
  return std::move(*loaded);
}

namespace {

Result<StateLoad> load_state_locked(const fs::path& path, StateCheck check, std::string_view what) {
  LEDVIK_TRY_VOID(remove_stale_temp_file(path));
  const fs::path backup = state_sibling_path(path, "bak");
  struct stat info {};
  std::error_code ec;
  if (::lstat(path.c_str(), &info) == 0) {
    auto current = read_state_file(path, check, what);
    if (current) return StateLoad{std::move(current->value), std::nullopt, false, std::move(current->revision)};
    if (!fs::exists(backup, ec)) {
      return fail("Fuel Register could not open the saved file and no valid backup is available. " + current.error());
    }
    auto kept = read_state_file(backup, check, what);
    if (!kept) {
      return fail("Fuel Register could not open the saved file or its backup. Active error: " + current.error() +
                  " Backup error: " + kept.error());
    }
    // Checked before anything is touched, as a save is: a restored file
    // larger than is read back would not open again.
    LEDVIK_TRY(std::string restored, restored_state_text(kept->value));
    const fs::path corrupt = state_sibling_path(path, "corrupt");
    fs::copy_file(path, corrupt, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("Cannot preserve corrupt Fuel Register state before recovery: " + ec.message());
    LEDVIK_TRY_VOID(files::write_file_atomic(path, restored));
    LEDVIK_TRY(std::string revision, state_revision(restored));
    return StateLoad{std::move(kept->value),
                     "The saved Fuel Register file was damaged. Ledvik restored the last valid backup and preserved "
                     "the damaged file as '" +
                         path_text(corrupt) + "'.",
                     true, std::move(revision)};
  }
  if (::lstat(backup.c_str(), &info) != 0) return StateLoad{};
  LEDVIK_TRY(StateFile kept, read_state_file(backup, check, what));
  LEDVIK_TRY(std::string restored, restored_state_text(kept.value));
  LEDVIK_TRY_VOID(files::write_file_atomic(path, restored));
  LEDVIK_TRY(std::string revision, state_revision(restored));
  return StateLoad{std::move(kept.value), std::string("The active Fuel Register file was missing. Ledvik restored the last valid backup."),
                   true, std::move(revision)};
}

}  // namespace

}  // namespace ledvik::fuel_register

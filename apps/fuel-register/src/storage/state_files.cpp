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

Result<StateFile> read_state_file(const fs::path& path, StateCheck check, std::string_view what) {
  auto bytes = platform::read_regular_file(path, state_file_limit);
  if (!bytes) return fail("Failed to read Fuel Register state '" + path_text(path) + "': " + bytes.error().message);
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return fail("Fuel Register state JSON is invalid in '" + path_text(path) + "': " + value.error());
  if (check != nullptr) {
    if (auto fault = check(*value)) {
      return fail("The file '" + path_text(path) + "' is not " + std::string(what) + ": " + *fault);
    }
  }
  LEDVIK_TRY(std::string revision, state_revision(*bytes));
  return StateFile{std::move(*bytes), std::move(*value), std::move(revision)};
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
  if (fs::exists(path, ec)) {
    // A file that cannot be read as the program's own is the user's only
    // copy of what it held: it is neither written over nor made the backup.
    auto current = read_state_file(path, check, what);
    if (!current) {
      return fail("The saved file '" + path_text(path) +
                  "' could not be read, so nothing was saved over it and it was kept as it is. " + current.error());
    }
    if (expected_revision && *expected_revision != current->revision) return fail(std::string(stale_file_message));
    auto kept = files::write_file_atomic(state_sibling_path(path, "bak"), current->bytes);
    if (!kept) return fail("Cannot preserve the prior valid Fuel Register backup: " + kept.error());
  } else if (expected_revision && !expected_revision->empty()) {
    // Read by this window, gone since: another window changed it.
    return fail(std::string(stale_file_message));
  }
  auto written = files::write_file_atomic(path, *text);
  if (!written) return fail("Failed to save Fuel Register state safely: " + written.error());
  return state_revision(*text);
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

Result<StateLoad> load_state_with_recovery(const fs::path& path, StateCheck check, std::string_view what) {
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

}  // namespace ledvik::fuel_register

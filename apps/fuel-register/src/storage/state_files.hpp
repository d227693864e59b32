#pragma once
// The fuel register's data folder: the storage lock every storing command
// holds for its whole work, the regular-directory test, and the JSON state
// files with their backup and recovery.
//
//   LEDVIK_TRY(std::string reply, with_storage_lock<std::string>(folder, [&]() -> Result<std::string> {
//     LEDVIK_TRY(StateLoad loaded, load_state_with_recovery(file));
//     ...
//   }));
//
// A state file `<name>` keeps `<name>.bak` (the previous version, readable as
// the program's own, made before each overwrite) and, after a recovery, `<name>.corrupt`
// (the damaged bytes). A leftover `<stem>.tmp` is deleted before every read
// or write. Every file is written atomically, pretty-printed with keys in
// ascending byte order and no final newline. A file that is not readable as
// the program's own (not JSON, or failing the file's check) is never saved
// over and never becomes a backup: it stays as it is until a recovery keeps
// it as `<name>.corrupt`.
//
// A file's revision is the SHA-256 of its bytes (empty while it does not
// exist): a save given the revision its sender read refuses to replace a
// file another window saved since.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/program_kit/storage_lock.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::fuel_register {

inline constexpr std::string_view storage_lock_file_name = ".diesel-storage.lock";

// The process's storage lock: "Fuel Register storage lock is unavailable."
// once a holder's work ended abnormally.
[[nodiscard]] program_kit::StorageLock& storage_mutex();

// Runs `work` holding the process's storage lock and then the lock file in
// the data folder, waiting for both; mutex first, file second, released in
// the reverse order.
template <class T, class F>
Result<T> with_storage_lock(const std::filesystem::path& data_dir, F&& work);

// Takes the lock file (the mutex is held). Creates the data folder first.
[[nodiscard]] Result<platform::FileLock> lock_data_folder(const std::filesystem::path& data_dir);

// The entry exists, is a directory and is not a symbolic link (its own
// metadata, links not followed).
[[nodiscard]] bool is_regular_directory(const std::filesystem::path& path);

// `<name>.<suffix>` beside the state file.
[[nodiscard]] std::filesystem::path state_sibling_path(const std::filesystem::path& path, std::string_view suffix);

// A state file is a document the user keeps; this (64 MiB) bounds a damaged
// one, refused from its size: read whole it would cost the program and its
// page several times its size. A company's ten years of weekly sheets (520,
// with 26,000 issues over 200 machines) is about 24 MiB. No state file is
// written larger.
inline constexpr std::uint64_t state_file_limit = std::uint64_t{64} << 20;

// The file's one JSON value (any value, null included).
[[nodiscard]] Result<json::Value> read_state_json(const std::filesystem::path& path);

// Why a value read from a state file is not the program's own, in words
// after "It is not ..." ; none when it is. No check takes any JSON value.
using StateCheck = std::optional<std::string> (*)(const json::Value&);

// What a state file holds, as read: its bytes, its value and its revision.
struct StateFile {
  std::string bytes;
  json::Value value;
  std::string revision;
};

// The file read whole and checked; a value the check refuses is "The file
// '{path}' is not {what}: {fault}".
[[nodiscard]] Result<StateFile> read_state_file(const std::filesystem::path& path, StateCheck check = nullptr,
                                                std::string_view what = "");

// The revision of a file's text.
[[nodiscard]] Result<std::string> state_revision(std::string_view bytes);

// "Another Ledvik window saved ..." : a save over a revision that is no
// longer the file's.
inline constexpr std::string_view stale_file_message =
    "Another Ledvik window saved this company's file after this window last read it, so this window saved nothing "
    "over it.";

// The text a state file is written with, or "Serialisation error: {e}" or,
// for a text past state_file_limit, state_too_large_text().
[[nodiscard]] Result<std::string> state_file_text(const json::Value& value);
[[nodiscard]] std::string state_too_large_text();

// Deletes a leftover `<stem>.tmp` beside the state file.
[[nodiscard]] Result<void> remove_stale_temp_file(const std::filesystem::path& path);

// The state file as the save guard knows it: read back by the strict JSON
// reader and `check`, no larger than state_file_limit, `<name>.bak` its backup.
[[nodiscard]] program_kit::OwnFile state_own_file(const std::filesystem::path& path, StateCheck check = nullptr,
                                                  std::string_view what = "");
// A refused save of the state file at `path`, in the program's words.
[[nodiscard]] std::string state_save_failure_text(const std::filesystem::path& path,
                                                  const program_kit::SaveFailure& failure);

// Writes the value through the save guard, the previous file kept as the
// backup; gives the new revision. With `check`, the file it replaces and the
// value written must both pass it. `expected_revision` is the revision the
// sender read: none (or empty) holds only while no file is stored, and a file
// at another revision refuses the save (stale_file_message).
[[nodiscard]] Result<std::string> save_state_with_backup(const std::filesystem::path& path, const json::Value& value,
                                                         StateCheck check = nullptr, std::string_view what = "",
                                                         std::optional<std::string_view> expected_revision = std::nullopt);

// A change to a state file's stored value, in place; a failure's text is
// told as it is and nothing is written.
using StateChange = std::function<Result<void>(json::Value&)>;

// Writes the stored value with `change` applied, as save_state_with_backup
// writes a value (the same text, the same checks and backup), over the
// stored revision `expected_revision` only. With no file stored there is
// nothing to change: `missing_text` is told and nothing is written.
[[nodiscard]] Result<std::string> save_state_change(const std::filesystem::path& path, const StateChange& change,
                                                    std::string_view missing_text, StateCheck check = nullptr,
                                                    std::string_view what = "",
                                                    std::string_view expected_revision = "");

struct StateLoad {
  std::optional<json::Value> value;  // none: neither the file nor its backup exists
  std::optional<std::string> notice;
  bool recovered_from_backup = false;
  std::string revision;  // of the file as the load leaves it; empty when none
};
// With `check`, a file that reads as JSON but fails it is damaged as a cut
// one is, and a backup must pass it to be restored.
[[nodiscard]] Result<StateLoad> load_state_with_recovery(const std::filesystem::path& path, StateCheck check = nullptr,
                                                         std::string_view what = "");

// The path as the page shows it (bytes that are not UTF-8 replaced).
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

// ---- Implementation ---------------------------------------------------------------

template <class T, class F>
Result<T> with_storage_lock(const std::filesystem::path& data_dir, F&& work) {
  return storage_mutex().run<T>([&]() -> Result<T> {
    LEDVIK_TRY(platform::FileLock held, lock_data_folder(data_dir));
    return work();
  });
}

}  // namespace ledvik::fuel_register

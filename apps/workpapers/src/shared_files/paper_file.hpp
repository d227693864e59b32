#pragma once
// The one save sequence of a paper file that the balance and trade papers
// keep in a client folder: checked, encoded and sized before anything on
// disk is touched, then under the paper's own `.lock` (never waiting) the
// version on disk is read, the draft's token compared with it, the earlier
// bytes kept as `<file>.bak`, the paper replaced atomically and read back.
//
//   PaperFileRules rules{...};   // the paper's limit, sentences, check and reader
//   LEDVIK_TRY(SavedPaper saved, write_paper_with_backup(path, paper, token, rules));
//
// Every failure is one of the rules' sentences or the lock's, reader's or
// writer's own; a refused save leaves the file and its backup as they were.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

// A paper as read back from disk: its token (the SHA-256 of the file's bytes
// as 64 lower-case hex digits) and its value.
struct SavedPaper {
  std::string token;
  json::Value value;
};

struct PaperFileRules {
  std::uint64_t size_limit = 0;  // encoded bytes, also the read limit of the backup copy
  std::string_view encode_failed;
  std::string_view too_large;
  std::string_view changed;            // the token does not match the file on disk
  std::string_view read_back_missing;  // the file is gone after the write
  std::function<Result<void>(const json::Value&)> check;
  // None when there is no file; the paper read and checked; or its sentence.
  std::function<Result<std::optional<SavedPaper>>(const std::filesystem::path&)> read;
};

// A save stopped by a full disk before the paper was replaced: nothing of it
// was saved, and the screens say so (it is no uncertain save).
inline constexpr std::string_view disk_full_message =
    "The disk is full, so nothing was saved: the saved paper is as it was. Free some space on the disk, then save "
    "again.";

// A failure of the backup or write step as the screens show it: a full disk
// (the writer's "No space left on device") met before the paper was
// replaced said as above; any other as it stands.
[[nodiscard]] std::string save_step_failure(std::string failure);

// The commands' reply: {paper, token}, or null for none.
[[nodiscard]] json::Value saved_paper_json(std::optional<SavedPaper> saved);

// The backup kept beside a paper file: its path with ".bak" appended.
[[nodiscard]] std::filesystem::path paper_backup_path(const std::filesystem::path& path);

// `expected_token`: the token of the version the draft was loaded from, none
// for a first save. The result is the file as read back.
[[nodiscard]] Result<SavedPaper> write_paper_with_backup(const std::filesystem::path& path, const json::Value& paper,
                                                         const std::optional<std::string>& expected_token,
                                                         const PaperFileRules& rules);

// The sequence's file steps, for a paper already checked and encoded (or
// known to encode within its limit) in whatever form its kind holds it: under
// the paper's `.lock` the version on disk read (`read`: none when there is no
// file, else a record with its `token`), the tokens compared, the earlier
// bytes kept as `.bak`, the paper written (`write`, atomically) and read back.
template <class Saved, class Read, class Write>
[[nodiscard]] Result<Saved> replace_paper_with_backup(const std::filesystem::path& path,
                                                      const std::optional<std::string>& expected_token,
                                                      const PaperFileRules& rules, Read read, Write write);

inline constexpr std::string_view no_valid_backup_message = "No valid backup is available.";
inline constexpr std::string_view recovery_changed_message =
    "Current paper or backup changed after review. Inspect recovery again.";
inline constexpr std::string_view recovery_path_exists_message =
    "Recovery preservation path already exists; retry after inspecting it.";
inline constexpr std::string_view recovery_read_back_message = "Recovery could not be read back.";
inline constexpr std::string_view current_paper_uninspectable_message = "Cannot inspect current paper.";

// A paper's backup put back in its place, bound to the versions the user
// inspected: under the paper's own lock the backup read again as the paper
// (`read`: none when there is no file, else a record with its `token`) and
// its token compared, the current file's bytes compared with
// `current_token` (none: there was no file, and there still is none) and
// kept at `keep` (which must not exist yet), then the backup's bytes written
// over the paper and read back. A failure before the paper is replaced
// leaves it untouched; the backup is never changed, nothing kept is removed.
template <class Saved, class Read>
[[nodiscard]] Result<Saved> restore_paper_backup(const std::filesystem::path& path,
                                                 const std::optional<std::string>& current_token,
                                                 std::string_view backup_token, const std::filesystem::path& keep,
                                                 std::uint64_t read_limit, Read read);

// The file's bytes (at most `size_limit`) written to its `.bak` copy.
[[nodiscard]] Result<void> keep_paper_backup(const std::filesystem::path& path, std::uint64_t size_limit);

template <class Saved, class Read, class Write>
Result<Saved> replace_paper_with_backup(const std::filesystem::path& path,
                                        const std::optional<std::string>& expected_token, const PaperFileRules& rules,
                                        Read read, Write write) {
  LEDVIK_TRY(platform::FileLock lock, papers::acquire_document_lock(path, platform::LockMode::Exclusive));
  std::optional<std::string> on_disk;  // only its token is kept: a large paper is not held twice
  {
    LEDVIK_TRY(std::optional<Saved> saved, read(path));
    if (saved) on_disk = std::move(saved->token);
  }
  if (on_disk != expected_token) return fail(std::string(rules.changed));
  if (on_disk) {
    if (auto kept = keep_paper_backup(path, rules.size_limit); !kept) return fail(save_step_failure(kept.error()));
  }
  if (auto written = write(path); !written) return fail(save_step_failure(written.error()));
  LEDVIK_TRY(std::optional<Saved> written, read(path));
  if (!written) return fail(std::string(rules.read_back_missing));
  return std::move(written).value();
}

template <class Saved, class Read>
Result<Saved> restore_paper_backup(const std::filesystem::path& path, const std::optional<std::string>& current_token,
                                   std::string_view backup_token, const std::filesystem::path& keep,
                                   std::uint64_t read_limit, Read read) {
  const auto digest = [](std::string_view bytes) { return core::source_sha256_hex(bytes).value_or(std::string()); };
  LEDVIK_TRY(platform::FileLock lock, papers::acquire_document_lock(path, platform::LockMode::Exclusive));
  {
    LEDVIK_TRY(std::optional<Saved> backup, read(paper_backup_path(path)));
    if (!backup) return fail(std::string(no_valid_backup_message));
    if (backup->token != backup_token) return fail(std::string(recovery_changed_message));
  }
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) return fail(std::string(current_paper_uninspectable_message));
  if (exists != current_token.has_value()) return fail(std::string(recovery_changed_message));
  if (current_token) {
    if (std::filesystem::exists(keep, ec) || ec) return fail(std::string(recovery_path_exists_message));
    LEDVIK_TRY(std::string current, read_file_capped(path, read_limit));
    // The bytes kept are the bytes the user saw, not some later write's.
    if (digest(current) != *current_token) return fail(std::string(recovery_changed_message));
    LEDVIK_TRY_VOID(files::write_file_atomic(keep, current));
  }
  LEDVIK_TRY(std::string backup, read_file_capped(paper_backup_path(path), read_limit));
  if (digest(backup) != backup_token) return fail(std::string(recovery_changed_message));
  LEDVIK_TRY_VOID(files::write_file_atomic(path, backup));
  LEDVIK_TRY(std::optional<Saved> restored, read(path));
  if (!restored) return fail(std::string(recovery_read_back_message));
  return std::move(restored).value();
}

}  // namespace ledvik::workpapers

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

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"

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

}  // namespace ledvik::workpapers

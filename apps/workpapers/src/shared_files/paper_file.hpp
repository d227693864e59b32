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

// The commands' reply: {paper, token}, or null for none.
[[nodiscard]] json::Value saved_paper_json(std::optional<SavedPaper> saved);

// The backup kept beside a paper file: its path with ".bak" appended.
[[nodiscard]] std::filesystem::path paper_backup_path(const std::filesystem::path& path);

// `expected_token`: the token of the version the draft was loaded from, none
// for a first save. The result is the file as read back.
[[nodiscard]] Result<SavedPaper> write_paper_with_backup(const std::filesystem::path& path, const json::Value& paper,
                                                         const std::optional<std::string>& expected_token,
                                                         const PaperFileRules& rules);

}  // namespace ledvik::workpapers

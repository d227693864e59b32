/*
 * Saves a paper's JSON with the previous bytes kept beside it. write_paper_with_backup settles the
 * refusals that need no disk, then hands the locked read, compare, backup and write steps to
 * replace_paper_with_backup, which in turn uses keep_paper_backup and save_step_failure.
 */
#include "shared_files/paper_file.hpp"

#include <cerrno>
#include <cstring>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

json::Value saved_paper_json(std::optional<SavedPaper> saved) {
  if (!saved) return json::Value(nullptr);
  json::Object out;
  out.insert_or_assign("paper", std::move(saved->value));
  out.insert_or_assign("token", json::Value(std::move(saved->token)));
  return json::Value(std::move(out));
}

std::filesystem::path paper_backup_path(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  // Appended, not swapped for the extension: paper.json gives paper.json.bak.
  backup += ".bak";
  return backup;
}

Result<SavedPaper> write_paper_with_backup(const std::filesystem::path& path, const json::Value& paper,
                                           const std::optional<std::string>& expected_token,
                                           const PaperFileRules& rules) {
  LEDVIK_TRY_VOID(rules.check(paper));
  auto encoded = write_json_indented(paper);
  if (!encoded) return fail(std::string(rules.encode_failed));
  if (encoded->size() > rules.size_limit) return fail(std::string(rules.too_large));

  return replace_paper_with_backup<SavedPaper>(path, expected_token, rules, rules.read, [&](const std::filesystem::path& at) {
    return files::write_file_atomic(at, *encoded);
  });
}

std::string save_step_failure(std::string failure) {
  // These openings name the writer's steps before the paper is replaced; a full disk reported any
  // other way keeps its own sentence, since the paper may already have changed.
  const bool before_replacing = failure.starts_with("Cannot create directory: ") ||
                                failure.starts_with("Cannot write temp file: ") ||
                                failure.starts_with("Cannot flush temp file to disk: ");
  if (before_replacing && failure.ends_with(std::strerror(ENOSPC))) return std::string(disk_full_message);
  return failure;
}

Result<void> keep_paper_backup(const std::filesystem::path& path, std::uint64_t size_limit) {
  // A file over the limit fails here, and the save then stops before the paper is written.
  LEDVIK_TRY(std::string previous, read_file_capped(path, size_limit));
  return files::write_file_atomic(paper_backup_path(path), previous);
}

}  // namespace ledvik::workpapers

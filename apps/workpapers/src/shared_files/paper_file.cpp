#include "shared_files/paper_file.hpp"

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

  LEDVIK_TRY(platform::FileLock lock, papers::acquire_document_lock(path, platform::LockMode::Exclusive));
  LEDVIK_TRY(std::optional<SavedPaper> saved, rules.read(path));
  if (saved.has_value() != expected_token.has_value() || (saved && saved->token != *expected_token)) {
    return fail(std::string(rules.changed));
  }
  if (saved) {
    LEDVIK_TRY(std::string previous, read_file_capped(path, rules.size_limit));
    LEDVIK_TRY_VOID(files::write_file_atomic(paper_backup_path(path), previous));
  }
  LEDVIK_TRY_VOID(files::write_file_atomic(path, *encoded));
  LEDVIK_TRY(std::optional<SavedPaper> written, rules.read(path));
  if (!written) return fail(std::string(rules.read_back_missing));
  return std::move(written).value();
}

}  // namespace ledvik::workpapers

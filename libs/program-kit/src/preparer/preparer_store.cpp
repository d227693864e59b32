#include "ledvik/program_kit/preparer/preparer_store.hpp"

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"

namespace ledvik::program_kit {

namespace {

namespace fs = std::filesystem;

// Initials and a name; a larger file is not one a preparer was saved in.
constexpr std::uint64_t preparer_file_limit = 1024 * 1024;

fs::path preparer_path(const fs::path& papers_root) { return papers_root / papers::preparer_file_name; }

// The store lock of the papers root, then the preparer file's own.
Result<papers::HeldLocks, CommandError> take_preparer_locks(const fs::path& papers_root) {
  auto held = papers::lock_papers_root_store(papers_root);
  if (!held) return fail(preparer_write_failed());
  auto own = papers::acquire_document_lock(preparer_path(papers_root), platform::LockMode::Exclusive);
  if (!own) return fail(preparer_write_failed());  // `held` lets the store lock go
  held->add(std::move(own).value());
  return std::move(held).value();
}

std::optional<std::string> kept_bytes(const fs::path& file) {
  auto bytes = platform::read_regular_file(file, preparer_file_limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// A failed move is ignored; an earlier `.corrupt` is replaced.
void set_aside(const fs::path& papers_root) {
  std::error_code ignored;
  fs::rename(preparer_path(papers_root), papers_root / preparer_corrupt_name, ignored);
}

}  // namespace

Result<papers::Preparer> parse_preparer(std::string_view bytes) {
  return records::read_record_from_text<papers::Preparer>(bytes);
}

Result<void, CommandError> save_preparer(const fs::path& papers_root, const papers::Preparer& preparer) {
  std::error_code error;
  fs::create_directories(papers_root, error);
  if (error) return fail(preparer_write_failed());
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  const fs::path file = preparer_path(papers_root);
  // A file that cannot be read is left alone, and written over.
  if (std::optional<std::string> previous = kept_bytes(file)) {
    if (parse_preparer(*previous)) {
      if (!files::write_file_atomic(papers_root / preparer_backup_name, *previous)) {
        return fail(preparer_write_failed());
      }
    } else {
      set_aside(papers_root);
    }
  }
  if (!files::write_json_atomic(file, records::record_to_value(preparer))) return fail(preparer_write_failed());
  return ok();
}

Result<std::optional<papers::Preparer>, CommandError> load_preparer(const fs::path& papers_root) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  std::optional<std::string> bytes = kept_bytes(preparer_path(papers_root));
  if (!bytes) return std::optional<papers::Preparer>();
  auto preparer = parse_preparer(*bytes);
  if (!preparer) {
    set_aside(papers_root);
    return fail(preparer_decode_failed());
  }
  return std::optional<papers::Preparer>(std::move(preparer).value());
}

}  // namespace ledvik::program_kit

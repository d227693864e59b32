#include "storage/preparer_store.hpp"

#include <string>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

// Initials and a name; a larger file is not one this program reads.
constexpr std::uint64_t preparer_file_limit = 1024 * 1024;

// The store lock of the papers root, then the preparer file's own.
Result<papers::HeldLocks, CommandError> take_preparer_locks(const fs::path& papers_root) {
  auto held = papers::lock_papers_root_store(papers_root);
  if (!held) return fail(preparer_write_failed());
  auto own = papers::acquire_document_lock(papers_root / papers::preparer_file_name, platform::LockMode::Exclusive);
  if (!own) return fail(preparer_write_failed());  // `held` lets the store lock go
  held->add(std::move(own).value());
  return std::move(held).value();
}

std::optional<std::string> stored_bytes(const fs::path& file) {
  auto bytes = platform::read_regular_file(file, preparer_file_limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

void set_aside_as_corrupt(const fs::path& papers_root) {
  std::error_code ignored;
  fs::rename(papers_root / papers::preparer_file_name, papers_root / preparer_corrupt_name, ignored);
}

}  // namespace

Result<std::optional<Preparer>, CommandError> load_preparer(const fs::path& papers_root) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  std::optional<std::string> bytes = stored_bytes(papers_root / papers::preparer_file_name);
  if (!bytes) return std::optional<Preparer>();
  auto preparer = parse_preparer_json(*bytes);
  if (!preparer) {
    set_aside_as_corrupt(papers_root);
    return fail(preparer_decode_failed());
  }
  return std::optional<Preparer>(std::move(preparer).value());
}

Result<void, CommandError> save_preparer(const fs::path& papers_root, const Preparer& preparer) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  std::error_code error;
  fs::create_directories(papers_root, error);
  if (error) return fail(preparer_write_failed());
  const fs::path file = papers_root / papers::preparer_file_name;
  const json::Value value = preparer_to_value(preparer);
  if (std::optional<std::string> previous = stored_bytes(file)) {
    if (parse_preparer_json(*previous)) {
      if (!files::write_file_atomic(papers_root / preparer_backup_name, *previous)) return fail(preparer_write_failed());
    } else {
      set_aside_as_corrupt(papers_root);
    }
  }
  if (!files::write_json_atomic(file, value)) return fail(preparer_write_failed());
  return ok();
}

}  // namespace ledvik::records_review

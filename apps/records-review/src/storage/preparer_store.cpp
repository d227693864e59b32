#include "storage/preparer_store.hpp"

#include <string>
#include <system_error>

#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "storage/stored_document.hpp"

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

bool reads_as_preparer(std::string_view bytes) { return parse_preparer_json(bytes).has_value(); }

StoredDocument preparer_document(const fs::path& papers_root) {
  return {papers_root / papers::preparer_file_name, preparer_backup_name, preparer_corrupt_name, preparer_file_limit,
          reads_as_preparer};
}

}  // namespace

Result<std::optional<Preparer>, CommandError> load_preparer(const fs::path& papers_root) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  const StoredDocument document = preparer_document(papers_root);
  std::optional<std::string> bytes = stored_bytes(document);
  if (!bytes) return std::optional<Preparer>();
  auto preparer = parse_preparer_json(*bytes);
  if (!preparer) {
    set_aside(document);
    return fail(preparer_decode_failed());
  }
  return std::optional<Preparer>(std::move(preparer).value());
}

Result<void, CommandError> save_preparer(const fs::path& papers_root, const Preparer& preparer) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  std::error_code error;
  fs::create_directories(papers_root, error);
  if (error) return fail(preparer_write_failed());
  // A file that cannot be read is left alone, and written over.
  if (!replace_stored_document(preparer_document(papers_root), preparer_to_value(preparer), Unreadable::Replace)) {
    return fail(preparer_write_failed());
  }
  return ok();
}

}  // namespace ledvik::records_review

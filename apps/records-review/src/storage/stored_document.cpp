/*
 * Replaces a stored JSON document while keeping what was there before. The previous bytes are read
 * once, and the document's own `reads` check decides whether they become the backup or the file is
 * moved aside; the new value is written last.
 */
#include "storage/stored_document.hpp"

#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

bool entry_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // Only a plain "no such file" leaves the name free; another error, such as refused access,
  // counts as taken.
  if (error) return error != std::errc::no_such_file_or_directory;
  return status.type() != fs::file_type::not_found;
}

std::optional<std::string> stored_bytes(const StoredDocument& document) {
  auto bytes = platform::read_regular_file(document.file, document.limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

void set_aside(const StoredDocument& document) {
  std::error_code ignored;
  fs::rename(document.file, document.file.parent_path() / document.corrupt_name, ignored);
}

Result<void> replace_stored_document(const StoredDocument& document, const json::Value& value,
                                     Unreadable unreadable) {
  if (std::optional<std::string> previous = stored_bytes(document)) {
    if (document.reads(*previous)) {
      // A failed backup returns here, before the new value replaces the only good copy.
      LEDVIK_TRY_VOID(files::write_file_atomic(document.file.parent_path() / document.backup_name, *previous));
    } else {
      set_aside(document);
    }
  } else if (unreadable == Unreadable::Keep && entry_exists(document.file)) {
    return fail(std::string("a file that cannot be read is in the way"));
  }
  return files::write_json_atomic(document.file, value);
}

}  // namespace ledvik::records_review

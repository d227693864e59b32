/*
 * Reads and writes an engagement's JSON file so that a file which does not decode is kept, not
 * lost. Both directions sort a present file the same way: usable, whole but not usable here, or
 * damaged or too large. Only the last kind is renamed aside. Writing also backs up a usable file
 * before replacing it, and callers must hold the document lock because these steps are separate
 * file operations.
 */
#include "engagement/engagement_file.hpp"

#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

Result<std::optional<Engagement>, CommandError> read_engagement_file(const fs::path& path) {
  auto text = platform::read_regular_file(path, max_engagement_file_bytes);
  // TooLarge is the one read failure that goes on to the rename below; a missing or unreadable
  // file returns here and is left untouched.
  if (!text && text.error().kind != platform::ReadFailure::TooLarge) return std::optional<Engagement>();
  if (text) {
    auto engagement = read_engagement_text(*text, engagement_forms);
    if (engagement) return std::optional<Engagement>(std::move(engagement).value());
    // Returning here keeps a whole but unusable object under its own name, since the rename below
    // is for damaged text.
    if (!program_kit::engagement_text_damaged(*text)) {
      return fail(program_kit::engagement_not_usable(engagement.error()));
    }
  }
  // Moved aside, never overwritten; a failed rename leaves it where it is.
  fs::path aside = path;
  aside += ".corrupt";
  std::error_code ignored;
  fs::rename(path, aside, ignored);
  return fail(engagement_decode_failed());
}

CommandError stale_engagement_error() {
  return {"ENGAGEMENT_REVISION_CONFLICT",
          "This engagement has been changed since you opened it. Please open the latest version before continuing."};
}

namespace {

// A file whose mode lets nobody write it: the user has protected it.
bool marked_read_only(const fs::path& path) {
  std::error_code error;
  // Looks at the entry itself without following a symbolic link. A missing backup gives false, so
  // a first save is not stopped.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return false;
  constexpr fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // True only when all three write bits are clear: mode 0444 counts as read-only, 0644 does not.
  return (status.permissions() & write) == fs::perms::none;
}

}  // namespace

Result<void, CommandError> write_engagement_file(const fs::path& papers_root, const Engagement& engagement) {
  auto folder = papers::engagement_folder(papers_root, engagement.client_name, engagement.year_end);
  if (!folder) return fail(program_kit::engagement_write_failed());
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) return fail(program_kit::engagement_write_failed());
  const json::Value value = engagement_to_value(engagement);
  const fs::path path = *folder / std::string(papers::engagement_document_name);

  // An absent file matches none of the branches below and goes straight to the write.
  auto old = platform::read_regular_file(path, max_engagement_file_bytes);
  if (old && read_engagement_text(*old, engagement_forms)) {
    fs::path backup = path;
    backup += ".bak";
    // The backup comes before the new record is written, so a failure here returns with
    // engagement.json still as it was.
    if (marked_read_only(backup) || !files::write_file_atomic(backup, *old)) {
      return fail(program_kit::engagement_write_failed());
    }
  } else if (old && !program_kit::engagement_text_damaged(*old)) {
    // Another program's engagement this one cannot use is never replaced.
    return fail(program_kit::engagement_write_failed());
  } else if (old || old.error().kind == platform::ReadFailure::TooLarge) {
    fs::path aside = path;
    aside += ".corrupt";
    fs::rename(path, aside, error);  // a failed rename is ignored
  }
  if (!files::write_json_atomic(path, value)) return fail(program_kit::engagement_write_failed());
  return ok();
}

Result<PapersRootStatus, CommandError> workpapers_papers_root_status(const fs::path& documents_folder,
                                                                     const fs::path& legacy_folder) {
  LEDVIK_TRY(program_kit::PapersRootStatus status,
             program_kit::build_papers_root_status(documents_folder, legacy_folder, workpapers_home_variables));
  return program_kit::papers_root_status_reply(std::move(status));
}

}  // namespace ledvik::workpapers

#include "storage/engagement_store.hpp"

#include <string>
#include <system_error>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "storage/stored_document.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

// An engagement record is small; a larger file is not one this program reads.
constexpr std::uint64_t engagement_file_limit = 16 * 1024 * 1024;

// The nine characters a Windows file name may not hold.
constexpr std::string_view forbidden_in_names = "\\/:*?\"<>|";

bool reads_as_engagement(std::string_view bytes) { return read_engagement_text(bytes, engagement_forms).has_value(); }

StoredDocument engagement_document(const fs::path& file) {
  return {file, engagement_backup_name, engagement_corrupt_name, engagement_file_limit, reads_as_engagement};
}

// PATH_NOT_PERMITTED for a refused folder name, saying why when the name is
// too long (shortening it is the way on); otherwise in its usual words.
CommandError refused_name(std::string_view why) {
  CommandError refused = path_not_permitted();
  if (why == papers::engagement_name_too_long_message || why == papers::name_too_long_message) {
    refused.message = std::string(why);
  }
  return refused;
}

}  // namespace

Result<fs::path, CommandError> command_documents_folder() {
  auto documents = platform::documents_folder();
  if (!documents) return fail(engagement_write_failed());
  return std::move(*documents);
}

Result<fs::path, CommandError> records_review_papers_root(const fs::path& documents) {
  auto root = program_kit::resolve_client_papers_root(documents, records_review_home_variables);
  if (!root) return fail(papers_root_unavailable());
  return std::move(root).value();
}

Result<fs::path, CommandError> command_papers_root() {
  LEDVIK_TRY(fs::path documents, command_documents_folder());
  return records_review_papers_root(documents);
}

Result<fs::path, CommandError> engagement_folder_path(const fs::path& root, std::string_view client_name,
                                                      std::string_view year_end) {
  if (year_end.find_first_of(forbidden_in_names) != std::string_view::npos) return fail(path_not_permitted());
  auto folder = papers::engagement_folder(root, client_name, year_end);
  if (!folder) return fail(refused_name(folder.error()));
  return std::move(folder).value();
}

bool belongs_to_folder(const Engagement& stored, std::string_view client_name, std::string_view year_end) {
  return papers::client_folder_slug(stored.client_name) == papers::client_folder_slug(client_name) &&
         text::trim_white_space(stored.year_end) == text::trim_white_space(year_end);
}

Result<papers::HeldLocks, CommandError> take_engagement_locks(const fs::path& engagement_folder, FolderNeed need) {
  auto locks = need == FolderNeed::MustExist ? papers::open_existing_engagement_locks(engagement_folder)
                                             : papers::open_engagement_locks(engagement_folder);
  if (!locks) {
    // A name the system cannot take, or something other than a folder in the
    // engagement's place, is refused as its folder name is; nothing was made.
    // A folder that is simply not there has no engagement to save.
    const std::string& why = locks.error();
    std::error_code error;
    if (why == papers::engagement_unavailable_message && !fs::exists(fs::symlink_status(engagement_folder, error))) {
      return fail(revision_conflict());
    }
    if (why == papers::name_too_long_message || why == papers::engagement_unavailable_message) {
      return fail(refused_name(why));
    }
    return fail(revision_conflict());
  }
  return std::move(locks).value();
}

Result<std::optional<Engagement>, CommandError> read_engagement_file(const fs::path& path) {
  const StoredDocument document = engagement_document(path);
  std::optional<std::string> bytes = stored_bytes(document);
  if (!bytes) return std::optional<Engagement>();
  auto engagement = read_engagement_text(*bytes, engagement_forms);
  if (!engagement) {
    // Only the engagement file itself is set aside, and only when damaged; a
    // file of another name that a user picked is left as it is, and so is a
    // whole object this program cannot use (another program's client file).
    if (path.filename() != papers::engagement_document_name) return fail(engagement_unreadable());
    if (!program_kit::engagement_text_damaged(*bytes)) {
      return fail(program_kit::engagement_not_usable(engagement.error()));
    }
    set_aside(document);
    return fail(engagement_unreadable());
  }
  return std::optional<Engagement>(std::move(engagement).value());
}

Result<std::optional<Engagement>, CommandError> load_client_engagement(const fs::path& root,
                                                                       std::string_view client_name,
                                                                       std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, client_name, year_end));
  LEDVIK_TRY(std::optional<Engagement> stored, read_engagement_file(folder / papers::engagement_document_name));
  if (stored && !belongs_to_folder(*stored, client_name, year_end)) {
    return fail(identity_conflict(stored->client_name, stored->year_end, client_name, year_end));
  }
  return stored;
}

Result<void, CommandError> write_records_engagement_json(const fs::path& root, const Engagement& engagement) {
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, engagement.client_name, engagement.year_end));
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(engagement_write_failed());
  // A file that is there but cannot be read (no access, a folder of that
  // name) is not written over: it could be an engagement this program cannot
  // see; nor is a whole object that is not one this program can use.
  const StoredDocument document = engagement_document(folder / papers::engagement_document_name);
  if (std::optional<std::string> previous = stored_bytes(document);
      previous && !reads_as_engagement(*previous) && !program_kit::engagement_text_damaged(*previous)) {
    return fail(engagement_write_failed());
  }
  if (auto replaced = replace_stored_document(document, engagement_to_value(engagement), Unreadable::Keep); !replaced) {
    return fail(program_kit::engagement_write_failed(replaced.error()));
  }
  return ok();
}

}  // namespace ledvik::records_review

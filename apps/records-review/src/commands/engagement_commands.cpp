/*
 * Creates, saves and opens engagement records under a papers root. Create and save follow one
 * order: derive the folder from client and year end, take its locks, read what is stored, decide,
 * then write; the locks stay in scope until the return, so no other holder of them can write
 * between the read and the write. The revision number is how a save detects that its copy is
 * stale. Opening by path takes no lock but must first prove that the path resolves to a place
 * inside the root.
 */
#include "commands/engagement_commands.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "storage/engagement_store.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `folder` or lies below it, compared component by component.
bool lies_inside(const fs::path& path, const fs::path& folder) {
  // The folder being used up means that each of its parts matched. For /p/papers and /p/papers2/x
  // the walk stops at papers against papers2, so the path is outside, where a comparison of plain
  // text would accept it. Both paths must be resolved beforehand, or a link could hide the real
  // place.
  auto [in_folder, in_path] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return in_folder == folder.end();
}

std::optional<fs::path> canonical_form(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool has_parent_part(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

bool exists_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error) && !error;
}

// The nearest existing path at or above `path`, resolved.
std::optional<fs::path> nearest_existing(fs::path path) {
  // Climbs one parent at a time. An absolute path ends at the file system's root, which is its own
  // parent; a relative one ends at the empty path. An empty path gives nothing.
  while (!path.empty()) {
    if (exists_at(path)) return canonical_form(path);
    fs::path parent = path.parent_path();
    if (parent == path) break;
    path = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace

CommandError engagement_already_exists() {
  return {"ENGAGEMENT_REVISION_CONFLICT",
          "A paper for this client and year end already exists on this machine. Open it instead of starting a new "
          "one."};
}

CommandError no_engagement_at_location() {
  return {"ENGAGEMENT_DECODE_FAILED", "No engagement was found at that location. Please check you picked the right folder."};
}

CommandError file_folder_mismatch(std::string_view stored_client, std::string_view stored_year_end) {
  std::string message = "The saved file names ";
  message.append(stored_client).append(", ").append(stored_year_end);
  message += ", but its folder does not match that engagement. Nothing was changed. Open it from its matching client "
             "and year-end folder.";
  return {"ENGAGEMENT_IDENTITY_CONFLICT", std::move(message)};
}

Result<Engagement, CommandError> create_engagement(const fs::path& root, Engagement engagement) {
  // Comes before the locks, so a name that cannot form a folder is refused without any lock file
  // being made.
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, engagement.client_name, engagement.year_end));
  LEDVIK_TRY(papers::HeldLocks locks, take_engagement_locks(folder));
  LEDVIK_TRY(std::optional<Engagement> stored,
             load_client_engagement(root, engagement.client_name, engagement.year_end));
  if (stored) return fail(engagement_already_exists());
  engagement.revision = 1;
  LEDVIK_TRY_VOID(write_records_engagement_json(root, engagement));
  return engagement;
}

Result<Engagement, CommandError> save_engagement(const fs::path& root, Engagement engagement) {
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, engagement.client_name, engagement.year_end));
  // Only an engagement already stored is saved: a missing one gets no lock file.
  LEDVIK_TRY(papers::HeldLocks locks, take_engagement_locks(folder, FolderNeed::MustExist));
  LEDVIK_TRY(std::optional<Engagement> stored,
             load_client_engagement(root, engagement.client_name, engagement.year_end));
  // With revision 4 stored, a save sent with 4 writes 5; sending the same request again still says
  // 4 and is refused.
  if (!stored || stored->revision != engagement.revision) return fail(revision_conflict());
  // The last revision a 32-bit count holds cannot be followed; nothing is written.
  if (stored->revision == std::numeric_limits<std::uint32_t>::max()) return fail(engagement_write_failed());
  // The stored value wins both ways: a confirmation in the argument is dropped when none is
  // stored, and a stored one survives an argument without it.
  engagement.year_end_confirmation = stored->year_end_confirmation;
  engagement.revision = stored->revision + 1;
  LEDVIK_TRY_VOID(write_records_engagement_json(root, engagement));
  return engagement;
}

Result<Engagement, CommandError> open_engagement_by_client(const fs::path& root, std::string_view client_name,
                                                           std::string_view year_end) {
  LEDVIK_TRY(std::optional<Engagement> stored, load_client_engagement(root, client_name, year_end));
  if (!stored) return fail(no_saved_paper());
  return std::move(*stored);
}

Result<Engagement, CommandError> open_engagement(const fs::path& root, std::string_view path) {
  std::optional<fs::path> resolved_root = canonical_form(root);
  if (!resolved_root) return fail(path_not_permitted());
  const fs::path chosen{std::string(path)};
  if (has_parent_part(chosen)) return fail(path_not_permitted());
  std::error_code error;
  const fs::path file = fs::is_directory(chosen, error) ? chosen / papers::engagement_document_name : chosen;
  // Has to precede the read, because reading a damaged engagement file can rename it, and that
  // must not happen outside the root.
  std::optional<fs::path> existing = nearest_existing(file);
  if (!existing || !lies_inside(*existing, *resolved_root)) return fail(path_not_permitted());

  LEDVIK_TRY(std::optional<Engagement> stored, read_engagement_file(file));
  if (!stored) return fail(no_engagement_at_location());

  std::optional<fs::path> resolved_file = canonical_form(file);
  if (!resolved_file) return fail(path_not_permitted());
  const fs::path holder = resolved_file->parent_path();
  // Only a file exactly two levels below a folder of this name is checked; a copy at
  // copies/engagement.json opens whatever client it names.
  if (holder.parent_path().filename() == papers::engagements_folder_name) {
    auto own = engagement_folder_path(*resolved_root, stored->client_name, stored->year_end);
    // Both sides are resolved, so equal folders compare equal however the chosen path was spelled.
    // A folder that does not exist counts as a mismatch.
    std::optional<fs::path> own_folder = own ? canonical_form(*own) : std::nullopt;
    if (!own_folder || *own_folder != holder) return fail(file_folder_mismatch(stored->client_name, stored->year_end));
  }
  return std::move(*stored);
}

}  // namespace ledvik::records_review

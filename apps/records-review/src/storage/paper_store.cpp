/*
 * Reads and saves the paper of one engagement, and moves a file that does not decode out of the
 * way. A save takes the locks, checks the engagement, reads the stored paper, compares revisions,
 * keeps the old bytes as the backup and then replaces the file. The revision ties loading to
 * saving: a caller has to bring back the number that is stored, so a stale copy is refused.
 */
#include "storage/paper_store.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/engagement_store.hpp"
#include "storage/stored_document.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

std::string without(std::string_view text, char dropped) {
  std::string out;
  for (char c : text) {
    if (c != dropped) out += c;
  }
  return out;
}

}  // namespace

Clock real_clock() {
  // The time is read at each call of the returned function, not when the clock is made.
  return [] { return std::chrono::system_clock::now(); };
}

UtcDateAndTime utc_date_and_time(std::chrono::system_clock::time_point t) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  // "yyyy-mm-ddThh:mm:ssZ" for whole seconds.
  const std::string text = records::format_rfc3339(records::UtcInstant{std::max<std::int64_t>(seconds, 0), 0});
  // Characters 0 to 9 are the date and 11 to 18 the time; the `T` and `Z` are dropped, and callers
  // put them back where needed.
  return {text.substr(0, 10), text.substr(11, 8)};
}

// For `paper.json.corrupt` at 09:05:07 on 2025-02-28 the name is
// `paper.json.corrupt-20250228T090507Z`. If that is taken, `-2` is added, then `-3`, until a name
// is free. The file itself is not moved here.
fs::path set_aside_with_timestamp(const fs::path& file, std::string_view base, const Clock& clock) {
  const UtcDateAndTime now = utc_date_and_time(clock());
  const std::string stamped = std::string(base) + "-" + without(now.date, '-') + "T" + without(now.time, ':') + "Z";
  const fs::path folder = file.parent_path();
  fs::path candidate = folder / stamped;
  for (std::uint64_t n = 2; entry_exists(candidate); ++n) candidate = folder / (stamped + "-" + std::to_string(n));
  return candidate;
}

void set_aside_corrupt_paper_file(const fs::path& paper, const Clock& clock) {
  const fs::path corrupt = paper.parent_path() / paper_corrupt_name;
  // The first damaged copy gets the plain name that later reads look for. Another one gets a
  // stamped name, since a rename would replace the earlier copy.
  const fs::path target = entry_exists(corrupt) ? set_aside_with_timestamp(paper, paper_corrupt_name, clock) : corrupt;
  std::error_code ignored;
  // If the move fails the file stays where it is, and the next read fails to decode it and tries
  // again.
  fs::rename(paper, target, ignored);
}

Result<std::optional<StoredPaper>, CommandError> read_paper_file(const fs::path& paper, const Clock& clock) {
  auto bytes = platform::read_regular_file(paper, paper_file_limit);
  if (!bytes) {
    // Only a missing file may count as no paper. Treating any other failure that way would let a
    // save with revision 0 replace a paper it could not read.
    if (bytes.error().kind != platform::ReadFailure::NotFound) return fail(paper_read_failed());
    // A damaged paper is still awaiting recovery.
    if (entry_exists(paper.parent_path() / paper_corrupt_name)) return fail(paper_unreadable());
    return std::optional<StoredPaper>();
  }
  auto read = parse_records_paper_json(*bytes);
  if (!read) {
    set_aside_corrupt_paper_file(paper, clock);
    return fail(paper_unreadable());
  }
  // The raw bytes travel with the decoded paper so that a save can back up exactly what was on
  // disk.
  return std::optional<StoredPaper>(StoredPaper{std::move(read).value(), std::move(bytes).value()});
}

Result<fs::path, CommandError> paper_file_path(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, client_name, year_end));
  return folder / paper_file_name;
}

Result<papers::HeldLocks, CommandError> hold_engagement_for_paper(const fs::path& root, const fs::path& engagement_folder,
                                                                  std::string_view client_name,
                                                                  std::string_view year_end) {
  // The locks come before the identity check, so other writers that take them cannot change the
  // engagement between the check and the caller's work. A refusal releases them on return.
  LEDVIK_TRY(papers::HeldLocks locks, take_engagement_locks(engagement_folder));
  if (!papers::check_engagement_identity(root, client_name, year_end)) return fail(no_saved_paper());
  return locks;
}

Result<std::optional<Paper>, CommandError> load_paper(const fs::path& root, std::string_view client_name,
                                                     std::string_view year_end, const Clock& clock) {
  LEDVIK_TRY(fs::path file, paper_file_path(root, client_name, year_end));
  LEDVIK_TRY(std::optional<StoredPaper> stored, read_paper_file(file, clock));
  if (!stored) return std::optional<Paper>();
  return std::optional<Paper>(std::move(stored->paper));
}

Result<Paper, CommandError> save_paper(const fs::path& root, std::string_view client_name, std::string_view year_end,
                                       Paper paper, const Clock& clock) {
  LEDVIK_TRY(fs::path file, paper_file_path(root, client_name, year_end));
  // Held until the function returns, whichever way it leaves.
  LEDVIK_TRY(papers::HeldLocks locks, hold_engagement_for_paper(root, file.parent_path(), client_name, year_end));
  LEDVIK_TRY(std::optional<StoredPaper> stored, read_paper_file(file, clock));
  const std::uint32_t stored_revision = stored ? stored->paper.revision : 0;
  // With revision 4 stored, a paper carrying 4 is saved as 5 and one carrying 3 is refused. With
  // nothing stored, the paper has to carry 0.
  if (paper.revision != stored_revision) return fail(revision_conflict());
  // The last revision a 32-bit count holds cannot be followed; nothing is written.
  if (stored_revision == std::numeric_limits<std::uint32_t>::max()) return fail(engagement_write_failed());
  if (stored && stored_revision >= 1) {
    // The backup comes before the replacement, and a failure here leaves `paper.json` untouched.
    if (auto kept = files::write_file_atomic(file.parent_path() / paper_backup_name, stored->bytes); !kept) {
      return fail(program_kit::engagement_write_failed(kept.error()));
    }
  }
  // Raised only after the checks and the backup; the returned paper carries the new number, ready
  // for the caller's next save.
  paper.revision = stored_revision + 1;
  if (auto written = files::write_json_atomic(file, paper_to_value(paper)); !written) {
    return fail(program_kit::engagement_write_failed(written.error()));
  }
  return paper;
}

}  // namespace ledvik::records_review

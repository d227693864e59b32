/*
 * Reports what a damaged paper has left in its engagement folder, and ends that state by writing
 * the backup back or by moving the leftovers aside. Both changes find the path, take the locks
 * with the identity check, prove the damage, and only then touch the other files.
 * `paper.json.corrupt` links the steps: while it lies there without a `paper.json`, the paper
 * store reports damage. It is therefore renamed last, so that a failure in an earlier step leaves
 * the damage on record.
 */
#include "storage/paper_recovery.hpp"

#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/engagement_store.hpp"
#include "storage/stored_document.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

// The file's last-write time as yyyy-mm-ddThh:mm:ssZ; none when it is not known.
std::optional<std::string> last_write_text(const fs::path& file) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  // File times may count from another epoch than the system clock, so the time is converted first
  // and then cast to the duration that `utc_date_and_time` takes.
  const UtcDateAndTime at = utc_date_and_time(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
  return at.date + "T" + at.time + "Z";
}

// A paper without journals counts as 0; buckets holding 2 and 3 journals give 5.
std::uint64_t journal_count(const Paper& paper) {
  std::uint64_t count = 0;
  if (paper.journals) {
    for (const JournalBucket& bucket : paper.journals->buckets) count += bucket.journals.size();
  }
  return count;
}

std::uint64_t answered_count(const Paper& paper) {
  std::uint64_t count = 0;
  for (const Procedure& procedure : paper.procedures) {
    // A response of white space alone counts as unanswered.
    if (!text::trim_white_space(procedure.response).empty()) ++count;
  }
  return count;
}

fs::path beside(const fs::path& paper, std::string_view name) { return paper.parent_path() / name; }

}  // namespace

std::optional<BackupRead> read_backup_summary(const fs::path& paper) {
  const fs::path backup = beside(paper, paper_backup_name);
  auto bytes = platform::read_regular_file(backup, paper_file_limit);
  if (!bytes) return std::nullopt;
  auto decoded = parse_records_paper_json(*bytes);
  if (!decoded) return std::nullopt;
  // The same bytes are parsed again as a plain tree, which a restore writes back so that members
  // without a field in `Paper` survive.
  auto tree = json::read_strict_json_value(*bytes);
  if (!tree) return std::nullopt;
  BackupRead read{std::move(decoded).value(), std::move(tree).value(), {}};
  // Taken from `read.paper`, because `decoded` has been moved from by now.
  read.summary.revision = read.paper.revision;
  read.summary.saved_at = last_write_text(backup);
  read.summary.journals = journal_count(read.paper);
  read.summary.answered_procedures = answered_count(read.paper);
  return read;
}

Result<void, CommandError> require_damaged_paper(const fs::path& paper, const Clock& clock) {
  auto bytes = platform::read_regular_file(paper, paper_file_limit);
  // A missing file may already have been set aside, so the check goes on to the corrupt copy.
  // Other read failures say nothing about the content and stop here.
  if (!bytes && bytes.error().kind != platform::ReadFailure::NotFound) return fail(paper_read_failed());
  if (bytes) {
    // A paper that decodes is not damaged, even when an old corrupt copy lies beside it.
    if (parse_records_paper_json(*bytes)) return fail(paper_not_damaged());
    set_aside_corrupt_paper_file(paper, clock);
  }
  // Both callers rename this file afterwards, so it has to exist before they go on, whether it was
  // set aside just now or by an earlier read.
  if (!entry_exists(beside(paper, paper_corrupt_name))) return fail(paper_not_damaged());
  return ok();
}

// `fs::rename` replaces an existing file at the target, so the callers here pass a name found to
// be free.
Result<void> rename_path(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error) return fail(error.message());
  return ok();
}

Result<PaperRecoveryStatus, CommandError> paper_recovery_status(const fs::path& root, std::string_view client_name,
                                                                std::string_view year_end) {
  LEDVIK_TRY(fs::path paper, paper_file_path(root, client_name, year_end));
  PaperRecoveryStatus status;
  status.folder = papers::path_text(paper.parent_path());
  auto bytes = platform::read_regular_file(paper, paper_file_limit);
  if (!bytes) {
    if (entry_exists(beside(paper, paper_corrupt_name))) status.damaged_file = std::string(paper_corrupt_name);
  } else if (!parse_records_paper_json(*bytes)) {
    // The file is reported under its present name and stays there; moving it is left to reads and
    // to the two changes.
    status.damaged_file = std::string(paper_file_name);
  }
  if (std::optional<BackupRead> backup = read_backup_summary(paper)) status.backup = std::move(backup->summary);
  return status;
}

Result<Paper, CommandError> restore_paper_from_backup(const fs::path& root, std::string_view client_name,
                                                      std::string_view year_end, const Clock& clock) {
  LEDVIK_TRY(fs::path paper, paper_file_path(root, client_name, year_end));
  LEDVIK_TRY(papers::HeldLocks locks, hold_engagement_for_paper(root, paper.parent_path(), client_name, year_end));
  LEDVIK_TRY_VOID(require_damaged_paper(paper, clock));
  std::optional<BackupRead> backup = read_backup_summary(paper);
  if (!backup) return fail(paper_backup_unavailable());
  // Written while the corrupt copy is still in place, so a failed write leaves the paper marked as
  // damaged.
  if (!files::write_json_atomic(paper, backup->tree)) return fail(engagement_write_failed());
  const fs::path corrupt = beside(paper, paper_corrupt_name);
  if (!rename_path(corrupt, set_aside_with_timestamp(paper, paper_corrupt_name, clock))) {
    return fail(engagement_write_failed());
  }
  return std::move(backup->paper);
}

Result<void, CommandError> start_new_paper_after_damage(const fs::path& root, std::string_view client_name,
                                                        std::string_view year_end, const Clock& clock) {
  LEDVIK_TRY(fs::path paper, paper_file_path(root, client_name, year_end));
  LEDVIK_TRY(papers::HeldLocks locks, hold_engagement_for_paper(root, paper.parent_path(), client_name, year_end));
  LEDVIK_TRY_VOID(require_damaged_paper(paper, clock));
  const fs::path backup = beside(paper, paper_backup_name);
  // Having no backup is fine. One that exists moves first, and if that fails the corrupt copy
  // still marks the damage.
  if (entry_exists(backup) && !rename_path(backup, set_aside_with_timestamp(paper, paper_backup_name, clock))) {
    return fail(engagement_write_failed());
  }
  const fs::path corrupt = beside(paper, paper_corrupt_name);
  if (!rename_path(corrupt, set_aside_with_timestamp(paper, paper_corrupt_name, clock))) {
    return fail(engagement_write_failed());
  }
  // With neither `paper.json` nor the corrupt copy left, a load finds no paper, and the next save
  // must bring revision 0, which it stores as 1.
  return ok();
}

std::string paper_recovery_status_json(const PaperRecoveryStatus& status) {
  auto text = records::to_compact_text(status);
  // The folder is made well-formed text before it gets here; the record always writes.
  return text ? std::move(text).value() : std::string("null");
}

}  // namespace ledvik::records_review

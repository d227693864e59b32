/*
 * Stores trial-balance evidence as files that are written once and never replaced, and decides
 * whether an accepted reading or a retained reconciliation still stands. The folders are checked
 * first, then the bytes go to a temporary file that is flushed and linked in under its final name;
 * bytes already stored there are compared instead. Pending publications are turned to and from
 * text here, for a caller to store. The remaining functions write nothing: they compare scopes,
 * gather the reading ids a project still refers to, and refuse an acceptance or reconciliation
 * whose origin has changed.
 */
#include "ledvik/sample_planning/storage/trial_balance_evidence.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;

namespace {

// File-system failures and differing evidence share this one code, so only the message tells them
// apart.
Result<void, ErrorRecord> staged_failure(std::string_view message) {
  return fail(error_record(stage_failed_code, message));
}

std::string system_text(int error_number) { return std::strerror(error_number); }

// Owns one open descriptor. It cannot be copied, since two owners would close the same number
// twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Gives the result of the close, which the destructor has to drop. The descriptor is forgotten
  // even when closing fails, so the destructor does not close a number that may since have been
  // given to another file.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Flushes a file or folder already on disk.
int flush_path(const fs::path& path, int flags) {
  // Gives 0 or the error number. The return value is taken before the descriptor's destructor
  // runs, so its close cannot change the number reported.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  Descriptor held(fd);
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// The existing evidence file against the new bytes.
Result<void, ErrorRecord> compare_existing(const fs::path& path, std::string_view bytes) {
  // Links are not followed, so evidence reached through a link is not accepted as the stored file.
  auto existing = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!existing) return staged_failure(existing.error().message);
  if (*existing != bytes) return staged_failure(evidence_differs_message);
  // Equal bytes may have been read from memory before reaching the disk, so they are flushed
  // before they count as stored.
  if (const int flushed = flush_path(path, O_RDONLY); flushed != 0) return staged_failure(system_text(flushed));
  return ok();
}

}  // namespace

// Makes one level only; the parent must exist. lstat looks at the name itself, so a link to a
// folder is refused like a plain file.
Result<void, ErrorRecord> ensure_ordinary_directory(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return staged_failure(system_text(errno));
    // Another process may make the folder between the two calls. EEXIST is therefore passed over,
    // and the second lstat judges whatever now stands there.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return staged_failure(system_text(errno));
    if (::lstat(folder.c_str(), &info) != 0) return staged_failure(system_text(errno));
  }
  if (!S_ISDIR(info.st_mode)) return staged_failure(not_ordinary_folder_message);
  return ok();
}

Result<fs::path, ErrorRecord> evidence_folder(const fs::path& engagement_folder, std::string_view name) {
  const fs::path root = engagement_folder / evidence_root_name;
  // The root comes first, because mkdir does not create missing parents and a linked root must be
  // refused before anything is made inside it.
  LEDVIK_TRY_VOID(ensure_ordinary_directory(root));
  const fs::path folder = root / name;
  LEDVIK_TRY_VOID(ensure_ordinary_directory(folder));
  return folder;
}

// Succeeds when the path holds exactly these bytes, whether written now or earlier. Other content
// there is left as it is and refused.
Result<void, ErrorRecord> write_immutable_evidence(const fs::path& path, std::string_view bytes) {
  LEDVIK_TRY_VOID(project::path_error(path.native(), "AUDIT_TRIAL_BALANCE_EVIDENCE"));
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return compare_existing(path, bytes);

  files::remove_stale_temporaries(path);
  fs::path temp;
  int fd = -1;
  // Names taken by others are passed over, up to a bound: a folder that
  // refuses every name ends the write rather than looping for good.
  const std::uint64_t first = files::next_temporary_counter();
  // With a first counter of 7, the names for 7 to 10006 are tried and the write is refused at
  // 10007. O_EXCL makes open fail on a name already taken, so another writer's temporary file is
  // never opened.
  for (std::uint64_t counter = first; fd < 0; ++counter) {
    if (counter - first >= 10000) return staged_failure("too many temporary files exist");
    temp = files::temporary_path(path, counter);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return staged_failure(system_text(errno));
  }
  Descriptor file(fd);
  // Ends a failed write without leaving the temporary file. Callers pass the error text ready
  // made, as the close and unlink here may change errno.
  const auto abandon = [&](const std::string& message) {
    file.close();
    ::unlink(temp.c_str());
    return staged_failure(message);
  };
  // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round offers
  // the other 6. An interrupted call is repeated from the same place. Empty bytes skip the loop
  // and leave an empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(system_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (auto injected = injected_fault("evidence-flush")) return abandon(*injected);
  // Flushed before the link, so the final name never stands for content that has not reached the
  // disk.
  if (::fsync(fd) != 0) return abandon(system_text(errno));
  if (file.close() != 0) return abandon(system_text(errno));
  if (auto injected = injected_fault("evidence-link")) return abandon(*injected);
  // Linked in under the final name, never over a file that appeared meanwhile.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // Kept before unlink can overwrite it. EEXIST means another writer linked first, and its file
    // is accepted if the bytes are equal.
    const int error_number = errno;
    ::unlink(temp.c_str());
    if (error_number == EEXIST) return compare_existing(path, bytes);
    return staged_failure(system_text(error_number));
  }
  ::unlink(temp.c_str());
  // The new name is an entry of the folder, which needs its own flush. A failure here is reported
  // although the file already stands under its final name.
  if (const int flushed = flush_path(path.parent_path(), O_RDONLY | O_DIRECTORY); flushed != 0) {
    return staged_failure(system_text(flushed));
  }
  return ok();
}

Result<PendingPublication> read_pending_publication_from_text(std::string_view text) {
  return records::read_record_from_text<PendingPublication>(text);
}

Result<std::string> write_pending_publication_json(const PendingPublication& pending) {
  return records::to_compact_text(pending);
}

Result<std::string, ErrorRecord> serialize_pending_publication(const PendingPublication& token) {
  auto text = write_pending_publication_json(token);
  if (!text) return fail(error_record(stage_failed_code, text.error()));
  return std::move(text).value();
}

// Compares the written forms, so order and blanks count. A scope that cannot be written counts as
// different.
bool section_scope_differs(const std::optional<section_scope::SectionAccountScope>& previous,
                           const section_scope::SectionAccountScope& current) {
  if (!previous) return true;
  auto before = records::to_compact_text(*previous);
  auto now = records::to_compact_text(current);
  return !before || !now || *before != *now;
}

// The set drops repeats and sorts: a reference to r-2 and two snapshots of r-1 give r-1, r-2.
// Snapshots without a reconciliation or reference add nothing.
std::set<std::string> retained_reading_ids(const std::optional<import::ReadingReference>& reconciliation_reference,
                                           const std::vector<project::FinalisedSelectionSnapshot>& snapshots) {
  std::set<std::string> ids;
  if (reconciliation_reference) ids.insert(reconciliation_reference->reading_id);
  for (const project::FinalisedSelectionSnapshot& snapshot : snapshots) {
    if (snapshot.trial_balance_reconciliation && snapshot.trial_balance_reconciliation->reading_reference) {
      ids.insert(snapshot.trial_balance_reconciliation->reading_reference->reading_id);
    }
  }
  return ids;
}

Result<void, ProjectError> check_native_acceptance(const std::string& reading_id,
                                                   const std::optional<project::AuditProject>& originating,
                                                   native_trial_balance::AcceptanceRegistry& registry) {
  auto held = registry.take();
  if (!held) return fail(trialbalance::recon_stale(native_trial_balance::kAcceptanceUnavailable));
  const auto entry = (*held)->find(reading_id);
  if (entry == (*held)->end()) return fail(trialbalance::recon_stale("This acceptance is obsolete."));
  // Refers into the registry's map, so it is used only while held is alive.
  const json::Value& remembered = entry->second.originating_snapshot;
  if (originating) {
    LEDVIK_TRY(json::Value now, native_trial_balance::originating_identity(*originating));
    if (now != remembered) {
      return fail(trialbalance::recon_stale(
          "The saved originating section changed after this native preview. Reopen and reconcile again."));
    }
    return ok();
  }
  // With no originating project, the acceptance stands only if its snapshot expected no saved
  // reconciliation: a missing or null member passes, and so does a snapshot that is not an object.
  if (const json::Object* object = remembered.as_object()) {
    const auto reconciliation = object->find("reconciliation");
    if (reconciliation != object->end() && !reconciliation->second.is_null()) {
      return fail(trialbalance::recon_stale("The expected saved originating reconciliation is missing."));
    }
  }
  return ok();
}

Result<void, ProjectError> check_retained_reconciliation(const project::AuditProject& project,
                                                        const core::TrialBalanceV2Packet& reading) {
  // Validation runs first and only its first issue is returned; the figures are checked against
  // the reading last.
  std::vector<ValidationIssue> issues = project::validate_project_document(project);
  if (!issues.empty()) return fail(std::move(issues.front()));
  if (!project.trial_balance_reconciliation) {
    return fail(trialbalance::recon_stale("The retained reconciliation is missing."));
  }
  if (!project.accepted_import) return fail(trialbalance::recon_stale("The originating ledger is missing."));
  return trialbalance::verify_saved_reconciliation(project, *project.trial_balance_reconciliation, reading);
}

std::vector<PublicationOutcome> collect_saved_unpublished(const engagement::Engagement& engagement,
                                                          std::string_view message) {
  std::vector<PublicationOutcome> outcomes;
  for (const engagement::EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    const project::AuditProject& project = *account.project;
    std::optional<import::ReadingReference> reference;
    if (project.trial_balance_reconciliation) reference = project.trial_balance_reconciliation->reading_reference;
    // Ids are distinct and sorted within one account, but not across accounts: a reading kept by
    // two accounts gives two outcomes.
    for (const std::string& id : retained_reading_ids(reference, project.finalised_snapshots)) {
      outcomes.push_back(publication_outcome(id, "savedUnpublished", message));
    }
  }
  return outcomes;
}

}  // namespace ledvik::sample_planning::storage

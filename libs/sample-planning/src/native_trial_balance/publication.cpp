/*
 * Shares a retained trial-balance reading by writing its exact bytes into the engagement folder's
 * shared slot. The pending record, the engagement and the evidence file must first agree with each
 * other, and the reading's origin must still stand. The slot is then compared with the state noted
 * at staging and replaced while the engagement's locks are held. Helpers return errors, and the
 * public entry point turns them into a saved-but-unpublished outcome, so a caller gets a status
 * and a message for each refusal.
 */
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::native_trial_balance {

namespace {

// 2^30 is 1,073,741,824 bytes (1 GiB), passed as the read limit for both evidence files and the
// shared slot.
constexpr std::uint64_t kEvidenceLimit = std::uint64_t{1} << 30;
constexpr std::string_view kOtherEngagement = "This retry belongs to another engagement.";
constexpr std::string_view kCandidateDisagrees = "The immutable candidate no longer agrees with its reference.";

// One code covers the failures of this stage. The message has to tell them apart, since the final
// outcome carries the message and drops the code.
Failure<ProjectError> publication_stage_failure(std::string_view message) {
  return fail(field_error("AUDIT_TRIAL_BALANCE_STAGE_FAILED", message));
}

Failure<ProjectError> from_record(const ErrorRecord& record) { return fail(field_error(record.code, record.message)); }

// Uses lstat so that a symbolic link is seen as a link. With stat, a link to a directory would
// pass as a directory and the evidence could lie outside the engagement folder. A missing folder
// is reported with the system's own error text.
Result<void, ProjectError> ordinary_directory(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return publication_stage_failure(std::strerror(errno));
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
    return publication_stage_failure("Evidence folders must be ordinary directories.");
  }
  return ok();
}

// Compares path components without touching the disk, so "/a//b" equals "/a/b", but a trailing
// slash adds an empty component and makes the paths differ. Links are not resolved here; a caller
// that needs that must pass canonical paths.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

using Outcome = trialbalance::TrialBalanceHandoffOutcome;
using Status = trialbalance::HandoffStatus;

// An empty message is replaced by the standard text for the status, so callers pass one only when
// they have a more specific reason.
Outcome outcome(const PendingPublication& pending, Status status, std::string message = {}) {
  if (message.empty()) message = std::string(trialbalance::handoff_status_message(status));
  return Outcome{pending.reference.reading_id, status, std::move(message)};
}

Result<Outcome, ProjectError> publish(const std::filesystem::path& document_path, const std::filesystem::path& folder,
                                      const PendingPublication& pending, const PublicationContext& context) {
  // Only the file label of the document is compared here. Two engagements can share that label, so
  // the id and folder checks below are needed as well.
  if (pending.version != 1 || pending.document_name != project::file_label_or_default(document_path.string())) {
    return publication_stage_failure("This retry belongs to another saved document.");
  }
  // An empty loader is refused with the same message as a wrong engagement, because without it
  // nothing can confirm whose retry this is.
  if (!context.load_engagement) return publication_stage_failure(kOtherEngagement);
  auto engagement = context.load_engagement(document_path);
  if (!engagement) return publication_stage_failure(engagement.error());
  if (pending.engagement_id != engagement->engagement_id) return publication_stage_failure(kOtherEngagement);
  LEDVIK_TRY(std::optional<std::filesystem::path> managed,
             verify_reading_managed_root(document_path, engagement->details.entity_name,
                                         engagement->details.financial_year_end.to_iso()));
  // An empty result means the document does not sit in the managed layout, which is refused like a
  // wrong folder. The comparison also ties the caller's folder, from which evidence is read and to
  // which the slot is written, to the document's own folder.
  if (!managed || !same_components(*managed, folder)) return publication_stage_failure(kOtherEngagement);

  const std::string& reading_id = pending.reference.reading_id;
  LEDVIK_TRY(std::string retained, trial_balance_evidence_folder(folder, "readings", reading_id + ".json"));
  auto packet = import::load_trial_balance_reading(retained);
  if (!packet) return publication_stage_failure(import::fault_message(packet.error()));
  // The reference is derived again from the loaded packet and compared whole, so a file under the
  // right name with another reading inside does not pass.
  auto reference = import::read_trial_balance_packet(*packet);
  if (!reference) return publication_stage_failure(import::fault_message(reference.error()));
  if (!(*reference == pending.reference)) return publication_stage_failure(kCandidateDisagrees);
  LEDVIK_TRY(std::string canonical, load_retained_reading(*packet));
  // Content alone is not enough: the bytes on disk must equal the canonical encoding. A retained
  // file with one extra space after its opening brace is refused even though it parses to the same
  // reading, because these bytes are what gets shared.
  if (canonical != retained) return publication_stage_failure(kCandidateDisagrees);

  // A refusal here ends the attempt, whereas an origin that stands but does not allow sampling is
  // kept and reported as blocked further down.
  LEDVIK_TRY(OriginOutcome origin,
             check_trial_balance_origin(document_path, *engagement, *packet, context.validate, context.state));
  LEDVIK_TRY_VOID(check_reading_against_native_acceptance(*packet, folder, context.state.acceptances));

  // The slot is read, compared and replaced under the engagement's locks.
  std::optional<papers::HeldLocks> own_locks;
  // When the caller already holds the locks none are taken, since a second attempt to open them
  // would fail. Otherwise own_locks keeps them until the function returns, which covers the read,
  // the comparison and the write of the slot.
  if (context.held_locks == nullptr) {
    auto locks = papers::open_engagement_locks(folder);
    if (!locks) return publication_stage_failure(locks.error());
    own_locks = std::move(locks).value();
  }
  LEDVIK_TRY(std::optional<std::string> slot, trial_balance_slot_path(folder));
  // Must come before the comparison with expected_slot. After a first success the slot no longer
  // matches what was staged, so a repeated retry would otherwise be called obsolete instead of
  // already published.
  if (slot && *slot == retained) return outcome(pending, Status::AlreadyPublished);
  std::optional<std::string> slot_state;
  if (slot) {
    auto digest = core::source_sha256_hex(*slot);
    if (!digest) return publication_stage_failure(digest.error());
    slot_state = std::move(digest).value();
  }
  // Both sides are optional, so "no file then, no file now" matches, while a file that appeared,
  // vanished or changed its digest since staging stops the retry and keeps the later content.
  if (slot_state != pending.expected_slot) {
    return publication_stage_failure("A later shared-file change makes this retry obsolete.");
  }
  // Checked after the slot comparison, so a retry that is both obsolete and not authorised is
  // reported as obsolete.
  if (!origin.sampling_allowed) return outcome(pending, Status::Blocked);
  // The storage fault hook's "share" step stands for a failed write of the shared file.
  if (auto injected = storage::injected_fault("share")) return publication_stage_failure(*injected);
  // Writes the bytes read from the evidence file, which were shown above to equal the canonical
  // form, so a later retry can recognise them by plain comparison.
  if (auto written = files::write_file_atomic(folder / kSharedSlotName, retained); !written) {
    return publication_stage_failure(written.error());
  }
  return outcome(pending, Status::Published);
}

}  // namespace

Result<std::optional<std::filesystem::path>, ProjectError> verify_reading_managed_root(
    const std::filesystem::path& document_path, std::string_view client_name, std::string_view year_end) {
  // The expected layout is root/engagements/folder/document. A path of another shape gives an
  // empty result and not an error, leaving the caller to decide what an unmanaged document means.
  const std::filesystem::path document_folder = document_path.parent_path();
  const std::filesystem::path engagements = document_folder.parent_path();
  if (document_path.filename() != kEngagementDocumentName || engagements.filename() != "engagements") {
    return std::optional<std::filesystem::path>();
  }
  const std::filesystem::path root = engagements.parent_path();
  if (root.empty()) return publication_stage_failure("No managed audit root.");
  // The folder is derived again from client name and year end, so a document left in its old
  // folder after either changed no longer matches.
  auto expected = papers::engagement_folder(root, client_name, year_end);
  if (!expected) return publication_stage_failure(expected.error());
  std::error_code error;
  // Resolving needs the folder to exist, and a missing one is an error. The document's own folder
  // is compared as given, so a document path that runs through a link does not match the resolved
  // folder.
  const std::filesystem::path canonical = std::filesystem::canonical(*expected, error);
  if (error) return publication_stage_failure(error.message());
  if (!same_components(document_folder, canonical)) {
    return publication_stage_failure("The accepted reading belongs to a different managed engagement.");
  }
  return std::optional<std::filesystem::path>(document_folder);
}

Result<std::string, ProjectError> trial_balance_evidence_folder(const std::filesystem::path& folder,
                                                                std::string_view subfolder,
                                                                std::string_view file_name) {
  // Both folder levels are checked before the file is touched, because refusing to follow links on
  // the file itself says nothing about links higher up. The file is then read with a size limit
  // and without following a link.
  const std::filesystem::path evidence = folder / kEvidenceFolderName;
  LEDVIK_TRY_VOID(ordinary_directory(evidence));
  LEDVIK_TRY_VOID(ordinary_directory(evidence / subfolder));
  const std::filesystem::path file = evidence / subfolder / file_name;
  if (auto checked = project::path_error(file.string(), "AUDIT_TRIAL_BALANCE_EVIDENCE"); !checked) {
    return from_record(checked.error());
  }
  auto bytes = platform::read_regular_file(file, kEvidenceLimit, platform::FollowLinks::No);
  if (!bytes) return publication_stage_failure(bytes.error().message);
  return std::move(bytes).value();
}

Result<std::string, ProjectError> load_retained_reading(const core::TrialBalanceV2Packet& packet) {
  if (auto checked = import::verify_trial_balance_packet(packet); !checked) {
    return publication_stage_failure(import::fault_message(checked.error()));
  }
  // The packet is built again from its reading and then written, so the result depends on the
  // content and not on how the file was laid out. Callers compare it with the stored bytes.
  auto rebuilt = import::build_trial_balance_packet(packet.reading);
  if (!rebuilt) return publication_stage_failure(import::fault_message(rebuilt.error()));
  std::string bytes;
  if (auto written = core::write_trial_balance_packet_json(*rebuilt, bytes); !written) {
    return publication_stage_failure(written.error());
  }
  return bytes;
}

Result<std::optional<std::string>, ProjectError> trial_balance_slot_path(const std::filesystem::path& folder) {
  const std::filesystem::path slot = folder / kSharedSlotName;
  if (auto checked = project::path_error(slot.string(), "AUDIT_TRIAL_BALANCE_SLOT"); !checked) {
    return from_record(checked.error());
  }
  auto bytes = platform::read_regular_file(slot, kEvidenceLimit, platform::FollowLinks::No);
  if (!bytes) {
    // Only a missing file counts as an empty slot. A directory in its place or a failed read is an
    // error; treating those as empty would let them match a publication staged over no file.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<std::string>();
    return publication_stage_failure(bytes.error().message);
  }
  return std::optional<std::string>(std::move(bytes).value());
}

trialbalance::TrialBalanceHandoffOutcome publish_trial_balance_reading(const std::filesystem::path& document_path,
                                                                       const std::filesystem::path& folder,
                                                                       const PendingPublication& pending,
                                                                       const PublicationContext& context) {
  auto published = publish(document_path, folder, pending, context);
  // The reading stays in the evidence store whatever went wrong, so each error becomes the same
  // retryable status, with the error's message as the explanation.
  if (!published) return outcome(pending, Status::SavedUnpublished, published.error().message);
  return std::move(published).value();
}

}  // namespace ledvik::sample_planning::native_trial_balance

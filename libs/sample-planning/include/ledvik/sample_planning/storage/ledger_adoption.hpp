#pragma once
// Adopting a general ledger as the engagement ledger: the ledger tidy's
// `cleaned-gl.xlsx` and `cleaned-gl.interchange.json` beside the engagement,
// or a chosen interchange or workbook, sealed as the immutable sidecar
// `<engagement stem>.<full-import fingerprint>.ledger.json` and attached to
// the engagement by reference.
//
//   The automatic road (opening the client from the papers folder):
//   LEDVIK_TRY(LedgerAdoption adoption, prepare_ledger_adoption(path, opened, folder / "cleaned-gl.xlsx", validate));
//   LEDVIK_TRY(std::string bytes, read_tidy_interchange(adoption, folder / "cleaned-gl.interchange.json"));
//   ... only when the engagement has no ledger yet:
//   auto packet = read_checked_interchange(bytes);
//   LEDVIK_TRY(ImportResult import, ledger_rows_from_interchange(*packet, name, sha256_hex(bytes)));
//   LEDVIK_TRY(SealedEngagementLedger ledger, build_engagement_ledger(id, import, interchange_read_disclosure(*packet),
//                                                                     actor, now));
//   LEDVIK_TRY(SealedLedger sealed, seal_and_attach_ledger(adoption, ledger, validate));
//   With a ledger already attached nothing is read into it: the launch only
//   compares the digest with the reference's workbook fingerprint.
//
//   The explicit road (the ledger import command): prepare without a Tidy
//   workbook, then build and seal the import the command produced.
//
// Locks, in the order taken: the process-wide document-storage lock, the
// engagement folder's locks, the Tidy workbook's publication lock (the very
// lock the ledger tidy holds while it publishes that pair, so an adoption and
// a publication exclude each other), the engagement document's lock and,
// while sealing, the sidecar's lock. None waits. Dropping the adoption
// releases the storage lock first, then the others in the order taken.
//
// Nothing is written before every check of the preparation has passed (it
// only clears a stale temporary file). A sidecar is never overwritten: one
// that holds another sealed ledger is AUDIT_LEDGER_SIDECAR_CONFLICT, one that
// does not verify AUDIT_LEDGER_SIDECAR_INVALID, and one holding the same
// ledger is reused. A failure after the sidecar was written leaves it, and
// the engagement file unchanged; a later adoption of the same import reuses
// it. Messages name files by name only; those carrying a system's text end
// with it after ": ".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/publication_lock.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::string_view tidy_workbook_name = "cleaned-gl.xlsx";
inline constexpr std::string_view tidy_interchange_name = "cleaned-gl.interchange.json";
inline constexpr std::string_view adoption_busy_message = "Sample Planner engagement storage is busy or unavailable.";
inline constexpr std::string_view adoption_conflict_message =
    "This engagement changed after it was opened. Reopen it before importing the ledger; saved evidence was not "
    "replaced.";
inline constexpr std::string_view no_postings_message = "The interchange file has no postings to import.";
inline constexpr std::string_view none_importable_message =
    "The interchange file has postings, but none could be imported as ledger rows.";
inline constexpr std::string_view unmatched_posting_message =
    "The Tidy posting could not be matched to its source evidence.";
inline constexpr std::string_view sidecar_conflict_message =
    "A different sealed ledger already uses this immutable sidecar name. Existing evidence was preserved.";

// A refusal: code and message, and a field only where one is named.
using AdoptionError = ValidationIssue;

// What the preparation holds for the rest of one adoption.
class LedgerAdoption {
 public:
  LedgerAdoption(LedgerAdoption&&) noexcept = default;
  LedgerAdoption& operator=(LedgerAdoption&&) = delete;
  LedgerAdoption(const LedgerAdoption&) = delete;
  LedgerAdoption& operator=(const LedgerAdoption&) = delete;
  ~LedgerAdoption() { release(); }

  std::filesystem::path engagement_path;  // as validated: canonical folder and file name
  engagement::Engagement engagement;       // as read from disk; the saved one after sealing
  // The engagement file as last read or written: its digest, and its bytes
  // where they were read (none where this process knew the file at that
  // digest without reading it again, as it does once it has opened or saved
  // it; the save then reads them only for a backup it cannot link).
  std::string engagement_digest;
  std::optional<std::string> engagement_bytes;
  std::optional<std::filesystem::path> tidy_workbook;  // canonical, when given and locked

  [[nodiscard]] OpenDocumentRegistry& registry() const { return **storage_; }
  // The storage lock first, then the engagement folder's locks, the Tidy
  // workbook's lock and the engagement document's lock. A second call does nothing.
  void release() noexcept;

 private:
  friend Result<LedgerAdoption, AdoptionError> prepare_ledger_adoption(const std::filesystem::path&,
                                                                       const engagement::Engagement&,
                                                                       const std::optional<std::filesystem::path>&,
                                                                       const engagement::ProjectValidator&);
  explicit LedgerAdoption(StorageHold storage) : storage_(std::move(storage)) {}

  std::optional<StorageHold> storage_;
  std::optional<papers::HeldLocks> folder_locks_;
  papers::PublicationLock tidy_lock_;
  platform::FileLock engagement_lock_;
};

// The preparation: storage lock (AUDIT_ENGAGEMENT_STORAGE_LOCK_UNAVAILABLE),
// the engagement path, the folder's identity and locks, then with a Tidy
// workbook the managed-folder rule (AUDIT_ENGAGEMENT_NOT_MANAGED), its path
// (AUDIT_TIDY_PATH_INVALID, _PARENT_UNAVAILABLE, _PATH_MISMATCH,
// AUDIT_TIDY_WORKBOOK_*) and its publication lock (AUDIT_TIDY_LOCK_UNAVAILABLE),
// under which an interrupted publication of the pair is finished first
// (AUDIT_TIDY_PACKET_READ_FAILED when it cannot be);
// the engagement's lock, a stale temporary file cleared, the engagement read
// (AUDIT_ENGAGEMENT_READ_FAILED) and compared with `opened` and with the
// digest this process recorded (AUDIT_ENGAGEMENT_SAVE_CONFLICT).
[[nodiscard]] Result<LedgerAdoption, AdoptionError> prepare_ledger_adoption(
    const std::filesystem::path& engagement_path, const engagement::Engagement& opened,
    const std::optional<std::filesystem::path>& tidy_workbook, const engagement::ProjectValidator& validate);

// The Tidy interchange beside the engagement and its workbook, read as a
// regular file of at most 512 MiB with a link refused by the open:
// AUDIT_TIDY_LOCK_MISSING, AUDIT_TIDY_PATH_INVALID, _PARENT_UNAVAILABLE,
// _PATH_MISMATCH, AUDIT_TIDY_PACKET_* and AUDIT_TIDY_PACKET_MISSING for a
// missing file (which the launch reports to no one).
[[nodiscard]] Result<std::string, AdoptionError> read_tidy_interchange(const LedgerAdoption& adoption,
                                                                       const std::filesystem::path& interchange_path);

// The SHA-256 (lower-case hex) of that interchange: the digest this process
// kept for the file while it keeps its identity (it hashed or wrote those very
// bytes), else the file read as read_tidy_interchange reads it (with its
// refusals) and hashed, the digest kept where the file held still meanwhile.
[[nodiscard]] Result<std::string, AdoptionError> tidy_interchange_digest(const LedgerAdoption& adoption,
                                                                         const std::filesystem::path& given);

// Whether an interchange posting is a total or balance row rather than a
// posting; `single_nonzero_side`: exactly one of its amounts as shown reads
// as a nonzero number.
[[nodiscard]] bool is_total_or_balance_posting(const core::interchange::GeneralLedgerRecord& posting,
                                               bool single_nonzero_side);

// The packet's postings imported as ledger rows through the seven-column
// "GL" sheet, each row then bound to its posting and completed from it (the
// evidence, the amount basis, the signed occurrence, zero amounts proved by
// an unchanged running balance, and total rows tested again), or the
// refusal's text.
[[nodiscard]] Result<ImportResult, std::string> ledger_rows_from_interchange(
    const core::interchange::InterchangeFile& packet, std::string_view source_file_name, std::string_view digest);
// The same for a packet the reader checked: its typed amount evidence and
// provenance are not checked again.
[[nodiscard]] Result<ImportResult, std::string> ledger_rows_from_interchange(
    const interchange_import::CheckedInterchange& packet, std::string_view source_file_name, std::string_view digest);

// The import of the packet's sheet completed from its postings: refused
// without rows, and when a row names no posting; the packet's populations
// copied in, then every row bound to the posting it was laid out from.
[[nodiscard]] Result<ImportResult, std::string> complete_rows_from_postings(
    ImportResult import, const core::interchange::InterchangeFile& packet);

// How the packet was read, for the ledger's disclosure. Never fails.
[[nodiscard]] std::vector<std::string> interchange_read_disclosure(const core::interchange::InterchangeFile& packet);

// The import accepted by `actor` at `now` and sealed as a ledger with the id
// "ledger-" and the first 16 digits of its workbook fingerprint
// (AUDIT_LEDGER_REQUIRED_VALUE_MISSING on `ledgerId`, or the acceptance's error).
// Sealed here, it is written by `seal_and_attach_ledger` without computing
// its fingerprints again.
[[nodiscard]] Result<engagement::SealedEngagementLedger, AdoptionError> build_engagement_ledger(
    std::string_view engagement_id, const ImportResult& import, std::vector<std::string> read_disclosure,
    std::string_view actor, records::UtcInstant now);

// "<engagement stem>.<full-import fingerprint>.ledger.json".
[[nodiscard]] std::string ledger_sidecar_name(const std::filesystem::path& engagement_path,
                                              const engagement::EngagementLedger& ledger);

[[nodiscard]] engagement::EngagementLedgerRef engagement_ledger_ref(const engagement::EngagementLedger& ledger,
                                                                    std::string_view sidecar_file_name);

struct SealedLedger {
  engagement::EngagementLedger ledger;  // the new one, or the identical one already sealed
  engagement::EngagementLedgerRef reference;
  bool reused = false;  // the sidecar was there already
};

// Writes or reuses the sidecar, attaches its reference and saves the
// engagement; the adoption then holds the saved engagement. The ledger is
// the one `build_engagement_ledger` sealed, written without computing its
// fingerprints again.
[[nodiscard]] Result<SealedLedger, AdoptionError> seal_and_attach_ledger(
    LedgerAdoption& adoption, const engagement::SealedEngagementLedger& ledger,
    const engagement::ProjectValidator& validate);

// Releases held lock sets in list order, each its last lock first.
void release_lock_sets(std::vector<papers::HeldLocks>& sets) noexcept;

// The launch's notice with one more text: the present notice trimmed, a
// blank and the new text; the new text alone when the notice is blank.
[[nodiscard]] std::string append_notice(std::string_view notice, std::string_view text);

}  // namespace ledvik::sample_planning::storage

#pragma once
// Saving the planner's stored documents: the engagement document
// (`audit-engagement.json`) and the engagement-ledger sidecar beside it, by one
// routine applied to a document kind (codes are the kind's prefix and a fixed
// suffix: AUDIT_ENGAGEMENT_SAVE_CONFLICT, AUDIT_LEDGER_READ_FAILED, ...).
//
//   LEDVIK_TRY(StorageHold storage, lock_document_storage(ledger_document, storage_busy_message));
//   LEDVIK_TRY(auto lock, take_document_lock(ledger_document, path));
//   LEDVIK_TRY(SaveResult saved, save_engagement_ledger(*storage, path, ledger));
//
// The storage lock is one process-wide mutex: it serialises every open and
// save of this process and guards the open-document registry (path to the
// SHA-256 of the bytes this process last opened, restored or saved there). A
// holder that fails by an exception poisons it: every later take is refused
// at once with <prefix>_STORAGE_LOCK_UNAVAILABLE and the caller's message.
// Callers take the storage lock, then the engagement folder's locks, then the
// document lock; the save routines take none themselves.
//
// A save, stopping at the first failure:
//   1. an expected prior whose digest the registry holds for the path gives
//      the prior valid bytes and skips 2;
//   2. the JSON preflight (storage/document_opening.hpp), for its errors;
//   3. a stale "<name without extension>.tmp" is removed (a link or a folder
//      there stops the save);
//   4. the new JSON is prepared by the document's writer (a stream is
//      checked here and written out in 7);
//   5. the save-conflict check: a file this process did not open, or that
//      changed since, or a vanished file whose backup remains, is refused;
//   6. an existing file: without prior valid bytes it is read and decoded;
//      a damaged one is copied to the first free ".corrupt", ".corrupt.N"
//      (1 to 10000), ".corrupt.overflow" and no backup is written; the prior
//      valid bytes go to ".bak" through the atomic writer;
//   7. the new document is written: compact JSON, keys in byte order, rows and
//      units in a top-level `evidenceStore`, replaced atomically (a stream's
//      failure while it is written is its writer's, the document as it was);
//   8. its digest enters the registry (of the bytes as they were written).
// What survives a failure: before 6 nothing has changed but the removal of a
// stale temporary file; a failure in 6 or 7 leaves the document as it was
// (with the new backup or set-aside copy); a failure in 8 leaves the new
// document without its registry entry, so the next save reports a conflict
// until the document is opened again. Messages name files by name only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/locking/poisonable_lock.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"

namespace ledvik::sample_planning::storage {

using project::DocumentKind;
using project::engagement_document;
inline constexpr DocumentKind ledger_document{"AUDIT_LEDGER", "engagement ledger"};

inline constexpr std::string_view storage_busy_message = "Sample Planner project storage is busy or unavailable.";
inline constexpr std::string_view save_conflict_message =
    "This document changed in another window or has not been opened here. Reopen it before saving; your "
    "changes have not replaced the saved evidence.";
// The name that stands in for a document path without a usable file name.
inline constexpr std::string_view fallback_document_name = "sample-planner-project.json";

// ---- The storage lock and the registry ----------------------------------------

// Path as the caller passed it (compared component by component, case
// sensitively) to the 64 hex digits of the bytes last opened, restored or
// saved there by this process. Entries are added or replaced, never removed.
using OpenDocumentRegistry = std::map<std::filesystem::path, std::string>;
using StorageHold = locking::PoisonableLock<OpenDocumentRegistry>::Held;

// Waits for the present holder; <prefix>_STORAGE_LOCK_UNAVAILABLE with
// `message` once poisoned.
[[nodiscard]] Result<StorageHold, ErrorRecord> lock_document_storage(const DocumentKind& kind,
                                                                     std::string_view message);

// ---- Companion files ------------------------------------------------------------

// The document's folder with its file name, a dot and `extension`
// ("bak", "corrupt", "corrupt.3").
[[nodiscard]] std::filesystem::path project_file_path(const std::filesystem::path& document,
                                                      std::string_view extension);
// The file name with its last extension replaced by "tmp" (".tmp" appended to
// a name without one; a leading dot alone is no extension).
[[nodiscard]] std::filesystem::path stale_temp_path(const std::filesystem::path& document);

// ---- Steps ------------------------------------------------------------------------

// The document's cross-process lock ("<path>.lock"), exclusive and never
// waiting; <prefix>_STORAGE_LOCK_UNAVAILABLE with the lock's own message.
[[nodiscard]] Result<platform::FileLock, ErrorRecord> take_document_lock(const DocumentKind& kind,
                                                                         const std::filesystem::path& path);

// SHA-256 of the regular file (at most 1 GiB), read in large blocks;
// <prefix>_READ_FAILED with the system's text, or for a larger file. A file
// hashed here or written by a save is not read again while it is the same
// file (device and inode) with the same size and the same change and
// modification times: within a KeptFileDigestScope, and for the latest file
// at each of the last few paths in this process (project/kept_file_digests).
[[nodiscard]] Result<std::string, ErrorRecord> file_digest(const DocumentKind& kind,
                                                           const std::filesystem::path& path);
// The number of times file_digest has read a file through in this process (for tests).
[[nodiscard]] std::uint64_t files_hashed_whole();

// Keeps file_digest's digests, and those of the files the saves here write,
// while it lives (project/kept_file_digests).
using project::KeptFileDigestScope;
// The same, or nothing for a missing path, a link, a folder, anything but a
// regular file, or a file that cannot be read.
[[nodiscard]] std::optional<std::string> digest_if_regular_file(const std::filesystem::path& path);

[[nodiscard]] Result<void, ErrorRecord> remove_stale_temp(const DocumentKind& kind, const std::filesystem::path& path);
// Copies the damaged file to the first free set-aside name and gives that path.
[[nodiscard]] Result<std::filesystem::path, ErrorRecord> preserve_damaged_file(const DocumentKind& kind,
                                                                               const std::filesystem::path& path);
[[nodiscard]] Result<void, ErrorRecord> check_save_conflict(const DocumentKind& kind,
                                                            const OpenDocumentRegistry& registry,
                                                            const std::filesystem::path& path);

}  // namespace ledvik::sample_planning::storage
namespace ledvik::sample_planning::engagement {
class StoredTextSink;
}  // namespace ledvik::sample_planning::engagement
namespace ledvik::sample_planning::storage {

// A long document's stored text, written when the save comes to write it:
// `write` hands the text to the sink a piece at a time (the sidecar's and
// the engagement's writers), and the save streams it into the file it
// replaces.
struct StreamedJson {
  std::function<Result<void, ErrorRecord>(engagement::StoredTextSink&)> write;
};

// A document's writer gives a value whose evidence store is in place, the
// stored bytes themselves, or the stored text as a stream (the sidecar's
// writer makes both in one pass, after its checks).
using PreparedJson = std::variant<json::Value, std::string, StreamedJson>;

[[nodiscard]] Result<void, ErrorRecord> write_prepared_document(const DocumentKind& kind,
                                                                const std::filesystem::path& path,
                                                                PreparedJson prepared);
[[nodiscard]] Result<void, ErrorRecord> write_document_value(const DocumentKind& kind,
                                                             const std::filesystem::path& path,
                                                             const json::Value& value);

// ---- Saving -------------------------------------------------------------------------

// The file as the caller last read it: its digest and the bytes it came from.
// Without bytes, the caller knew the file at that digest without reading it
// (find_known_engagement): its bytes are read only for a backup that cannot
// be the file itself, linked.
struct ExpectedPrior {
  std::string digest;
  std::optional<std::string> bytes;
};

struct SaveResult {
  std::vector<PublicationOutcome> trial_balance_handoff;     // filled by the trial-balance freeze
  std::optional<std::string> corrupt_active_preserved_as;   // file name of the damaged copy set aside
  bool prior_valid_backup_written = false;
};

// What the save needs of one kind of document.
struct DocumentSave {
  DocumentKind kind;
  // The new JSON (step 4).
  std::function<Result<PreparedJson, ErrorRecord>()> prepare;
  // Reads and decodes the file at the path with the kind's reader: the bytes
  // it read, or why it is damaged (step 6).
  std::function<Result<std::string, std::string>(const std::filesystem::path&)> read_valid;
};

[[nodiscard]] Result<SaveResult, ErrorRecord> save_document(OpenDocumentRegistry& registry,
                                                            const std::filesystem::path& path,
                                                            const DocumentSave& document,
                                                            std::optional<ExpectedPrior> expected_prior);

// The sidecar's writer (AUDIT_LEDGER_VALIDATION_FAILED) and the same writing step.
[[nodiscard]] Result<void, ErrorRecord> store_engagement_ledger(const std::filesystem::path& path,
                                                                const engagement::EngagementLedger& ledger);
// Always preflighted and read afresh: no expected prior. A saved ledger is
// left in the sidecar loader's slot under the digest of the bytes written, so
// the next open of the unchanged file decodes nothing.
[[nodiscard]] Result<SaveResult, ErrorRecord> save_engagement_ledger(OpenDocumentRegistry& registry,
                                                                     const std::filesystem::path& path,
                                                                     const engagement::EngagementLedger& ledger);
// The same for a ledger sealed in this process: its fingerprints are not
// computed again.
[[nodiscard]] Result<SaveResult, ErrorRecord> save_engagement_ledger(OpenDocumentRegistry& registry,
                                                                     const std::filesystem::path& path,
                                                                     const engagement::SealedEngagementLedger& ledger);

// ---- Injected failures (tests) --------------------------------------------------------

namespace testing {
// Called at each step that touches the disk: "temp", "preserve", "backup",
// "write", "digest". A text makes that step fail with it as the system's
// text; a hook may also throw, which poisons the storage lock if it is held.
using FaultHook = std::function<std::optional<std::string>(std::string_view step)>;
void set_fault_hook(FaultHook hook);
}  // namespace testing

// The hook's verdict for a step (nothing without a hook).
[[nodiscard]] std::optional<std::string> injected_fault(std::string_view step);

}  // namespace ledvik::sample_planning::storage

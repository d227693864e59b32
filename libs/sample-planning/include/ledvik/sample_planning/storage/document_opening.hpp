#pragma once
// Opening the planner's stored documents with recovery from their backups.
//
//   LEDVIK_TRY(OpenOutcome<EngagementLedger> opened, load_active_ledger(engagement_path, engagement.ledger));
//   if (opened.recovery_notice) show(*opened.recovery_notice);
//
// Under the storage lock, the engagement folder's locks (a folder directly
// inside one named "engagements", whose engagement.json must be readable
// JSON) and the document's own lock, an opening:
//   - answers from the reader's decode cache when the file's digest is the
//     one it decoded (and records that digest as opened);
//   - runs the JSON preflight and removes a stale temporary file;
//   - restores a missing document from its ".bak" ("The active project was
//     missing. Ledvik restored the last valid backup."), or copies a damaged
//     one aside and restores the backup over it ("The active project was
//     damaged. Ledvik restored the last valid backup and preserved the
//     damaged file as '<copy>'."); the backup itself is never changed;
//   - records the digest of the document now on disk in the registry.
// <prefix>_FILE_NOT_FOUND, _BACKUP_INVALID, _ACTIVE_INVALID_NO_BACKUP and
// _ACTIVE_AND_BACKUP_INVALID say why nothing could be opened.
//
// The preflight reads the file once through its digest and the strict
// reader. A file that does not parse is read again: different bytes are
// AUDIT_JSON_PREFLIGHT_CHANGED (another program was writing it); the same
// unparsable bytes are AUDIT_JSON_INVALID, never recovered over, when they or
// the backup show a signed-source boundary or the fault is a repeated key;
// otherwise the opening's own decoding finds the damage and recovers. A file
// over 1 GiB is <prefix>_READ_FAILED and never recovered over.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::string_view engagement_unreadable_message =
    "This engagement is missing or unreadable. Reopen the client from Ledvik Audit.";
inline constexpr std::string_view different_engagement_message =
    "The document belongs to a different client or year end. Reopen the correct engagement.";
inline constexpr std::string_view preflight_changed_message =
    "The file changed while its JSON was being checked. Reopen it before continuing.";
inline constexpr std::string_view missing_restored_notice =
    "The active project was missing. Ledvik restored the last valid backup.";

template <class Document>
struct OpenOutcome {
  Document document;
  std::optional<std::string> recovery_notice;
  std::optional<std::string> corrupt_evidence_file_name;  // the damaged copy set aside by this open
  bool recovered_from_backup = false;
};

// The file's digest with its strictly read value.
struct Preflighted {
  std::string digest;
  json::Value value;
};

// Nothing (the caller's own reading reports what is wrong), or the digest
// and value when `want_value` and the value is an object holding an
// `evidenceStore` object, or the refusal (see above).
[[nodiscard]] Result<std::optional<Preflighted>, ErrorRecord> json_preflight(const DocumentKind& kind,
                                                                             const std::filesystem::path& path,
                                                                             bool want_value);
[[nodiscard]] Result<void, ErrorRecord> json_preflight_errors(const DocumentKind& kind,
                                                              const std::filesystem::path& path);

// The client name and year end ("YYYY-MM-DD") an engagement.json must name.
struct EngagementIdentity {
  std::string client_name;
  std::string year_end;
};

// Nothing for a document outside a managed engagement folder; else the
// folder's locks, held, once its engagement.json reads as JSON (and names
// exactly `expected`, when given). <prefix>_ENGAGEMENT_CHANGED otherwise,
// with nothing left locked.
[[nodiscard]] Result<std::optional<papers::HeldLocks>, ErrorRecord> check_engagement_folder_identity(
    const DocumentKind& kind, const std::filesystem::path& document_path,
    const std::optional<EngagementIdentity>& expected);

// Everything a save or an open of one document holds, taken in this order
// and released in the reverse one: the storage lock, the engagement folder's
// locks (when the document is in a managed folder), the document's lock.
struct DocumentHold {
  StorageHold storage;
  std::optional<papers::HeldLocks> folder;
  platform::FileLock document;
  [[nodiscard]] OpenDocumentRegistry& registry() const { return *storage; }
};

// The locks for a document at an already checked path: the storage lock
// (refused with `busy_message`), the folder's identity check against
// `expected` and the document lock, each failing at once with its code.
[[nodiscard]] Result<DocumentHold, ErrorRecord> hold_document(const DocumentKind& kind,
                                                              const std::filesystem::path& path,
                                                              std::string_view busy_message,
                                                              const std::optional<EngagementIdentity>& expected);

// The sidecar named by the engagement's ledger reference, beside the
// engagement document, opened with recovery; then it must be the ledger the
// reference recorded (AUDIT_LEDGER_SIDECAR_MISMATCH).
[[nodiscard]] Result<OpenOutcome<engagement::EngagementLedger>, ErrorRecord> load_active_ledger(
    const std::filesystem::path& engagement_path, const engagement::EngagementLedgerRef& reference);

}  // namespace ledvik::sample_planning::storage

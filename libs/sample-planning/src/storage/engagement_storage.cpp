// GCC 12 warns, wrongly, that a JSON value moved into the prepared document's
// variant may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"
#include "storage/recovery.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;
using engagement::Engagement;
using engagement::ProjectValidator;

Result<PreparedJson, ErrorRecord> write_engagement_document(const Engagement& engagement,
                                                            const ProjectValidator& validate) {
  if (auto verified = engagement::verify_engagement_fingerprint(engagement, validate); !verified) {
    const ValidationIssue issue = std::move(verified).error();
    return fail(error_record(std::string_view("AUDIT_ENGAGEMENT_VALIDATION_FAILED"),
                             *joined_issue_message(std::span<const ValidationIssue>(&issue, 1))));
  }
  json::Value value = engagement::engagement_to_value(engagement);
  if (core::refuse_signed_source_artifacts(value)) {
    EvidenceStore store;
    move_evidence_to_store(value, store);
    write_evidence_store_field(value, std::move(store));
  }
  return PreparedJson(std::move(value));
}

Result<void, ErrorRecord> store_engagement_document(const fs::path& path, const Engagement& engagement,
                                                    const ProjectValidator& validate) {
  LEDVIK_TRY(PreparedJson prepared, write_engagement_document(engagement, validate));
  return write_prepared_document(engagement_document, path, std::move(prepared));
}

Result<SaveResult, ErrorRecord> save_engagement_document(OpenDocumentRegistry& registry, const fs::path& path,
                                                         const Engagement& engagement, const ProjectValidator& validate,
                                                         std::optional<ExpectedPrior> expected_prior) {
  const DocumentSave save{
      engagement_document, [&]() { return write_engagement_document(engagement, validate); },
      [&](const fs::path& at) -> Result<std::string, std::string> {
        LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(at, validate));
        return std::move(loaded.bytes);
      }};
  return save_document(registry, path, save, std::move(expected_prior));
}

EngagementIdentity engagement_identity(const Engagement& engagement) {
  return {engagement.details.entity_name, engagement.details.financial_year_end.to_iso()};
}

Result<Engagement, std::string> decode_engagement_from_value(json::Value value, const fs::path& path,
                                                             const ProjectValidator& validate) {
  const auto from_file = [&]() -> Result<Engagement, std::string> {
    LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(path, validate));
    return std::move(loaded.engagement);
  };
  if (auto kept = import::check_stored_import_retention(value); !kept) return fail(std::move(kept).error());
  auto store = read_evidence_store_ref(value);
  if (!store) return from_file();
  if (auto restored = restore_stored_evidence(value, *store); !restored) return fail(std::move(restored).error());
  auto decoded = engagement::decode_engagement_value(std::move(value), validate);
  if (!decoded) return fail(*joined_issue_message(decoded.error()));
  return std::move(decoded).value();
}

Result<OpenOutcome<Engagement>, ErrorRecord> open_project_with_recovery(const fs::path& given,
                                                                        const ProjectValidator& validate) {
  const detail::OpenCodec<Engagement> codec{
      engagement_document,
      [&](const fs::path& at) -> Result<Engagement, std::string> {
        LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(at, validate));
        return std::move(loaded.engagement);
      },
      [&](json::Value value, const fs::path& at) { return decode_engagement_from_value(std::move(value), at, validate); },
      [](const fs::path& at, std::string_view digest) { return engagement::engagement_load_cache().find(at, digest); },
      [](const fs::path& at, std::string_view digest, const Engagement& engagement) {
        engagement::engagement_load_cache().replace(at, std::string(digest), engagement);
      },
      [&](const fs::path& at, const Engagement& engagement) { return store_engagement_document(at, engagement, validate); }};
  const auto checked_path = [&]() -> Result<fs::path, ErrorRecord> {
    auto checked = project::validate_local_document_path(given.native(), engagement_document);
    if (!checked) return fail(ErrorRecord{checked.error().code, checked.error().message});
    return fs::path(std::move(checked).value());
  };

  Result<OpenOutcome<Engagement>, ErrorRecord> opened = fail(ErrorRecord{});
  {
    LEDVIK_TRY(StorageHold storage, lock_document_storage(engagement_document, storage_busy_message));
    LEDVIK_TRY(fs::path path, checked_path());
    LEDVIK_TRY(std::optional<papers::HeldLocks> folder_locks,
               check_engagement_folder_identity(engagement_document, path, std::nullopt));
    LEDVIK_TRY(platform::FileLock document_lock, take_document_lock(engagement_document, path));
    DocumentHold held{std::move(storage), std::move(folder_locks), std::move(document_lock)};
    opened = detail::open_with_recovery(held.registry(), path, codec);
  }
  if (!opened) return opened;
  LEDVIK_TRY(fs::path path, checked_path());
  LEDVIK_TRY(std::optional<papers::HeldLocks> again,
             check_engagement_folder_identity(engagement_document, path, engagement_identity(opened->document)));
  // Under the folder's locks again: the trial-balance evidence the engagement
  // retains still proves out, and its readings are known to this process as
  // retained acceptances (after a restart, for the first time).
  if (auto retained = verify_retained_trial_balance_evidence(path, opened->document, validate); !retained) {
    return fail(ErrorRecord{retained.error().code, retained.error().message});
  }
  (void)again;
  return opened;
}

}  // namespace ledvik::sample_planning::storage

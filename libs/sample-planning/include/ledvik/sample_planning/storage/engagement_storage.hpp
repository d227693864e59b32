#pragma once
// Saving and opening the engagement document, `audit-engagement.json`, through
// the stored-document routines (storage/document_storage.hpp,
// storage/document_opening.hpp) with the engagement's writer and reader.
//
//   LEDVIK_TRY(auto opened, open_project_with_recovery(path, validate));
//   ... change opened.document ...
//   LEDVIK_TRY(DocumentHold held, hold_document(engagement_document, path, storage_busy_message, identity));
//   LEDVIK_TRY(SaveResult saved, save_engagement_document(held.registry(), path, engagement, validate));
//
// The writer verifies the engagement's fingerprint (a failure is
// AUDIT_ENGAGEMENT_VALIDATION_FAILED, "<code>: <message>"), then stores every
// row and unit list once in the top-level `evidenceStore`, the embedded
// projects keeping only their fingerprints and counts; a document with
// signed-source artifacts keeps everything in place.
//
// `validate` is the check every embedded project must pass when an
// engagement is verified.

#include <filesystem>
#include <optional>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::storage {

// The engagement verified and prepared for storing: where its lists can all
// go to the evidence store, a stream that writes each list's elements into
// the text as it goes (it reads `engagement`, which must outlive it); else
// the whole value.
[[nodiscard]] Result<PreparedJson, ErrorRecord> write_engagement_document(const engagement::Engagement& engagement,
                                                                          const engagement::ProjectValidator& validate);

[[nodiscard]] Result<void, ErrorRecord> store_engagement_document(const std::filesystem::path& path,
                                                                  const engagement::Engagement& engagement,
                                                                  const engagement::ProjectValidator& validate);

// With an expected prior (the file's digest and bytes as the caller last read
// them) that the registry still holds, those bytes become the backup without
// reading the file again.
[[nodiscard]] Result<SaveResult, ErrorRecord> save_engagement_document(
    OpenDocumentRegistry& registry, const std::filesystem::path& path, const engagement::Engagement& engagement,
    const engagement::ProjectValidator& validate, std::optional<ExpectedPrior> expected_prior = std::nullopt);

// The engagement's identity as its folder's engagement.json names it.
[[nodiscard]] EngagementIdentity engagement_identity(const engagement::Engagement& engagement);

// A preflighted value with its evidence store, decoded; without a store the
// file at `path` is loaded afresh.
[[nodiscard]] Result<engagement::Engagement, std::string> decode_engagement_from_value(
    json::Value value, const std::filesystem::path& path, const engagement::ProjectValidator& validate);

// Under the storage lock (AUDIT_ENGAGEMENT_STORAGE_LOCK_UNAVAILABLE, "Sample
// Planner project storage is busy or unavailable."), the path check, the
// folder's locks and the document lock: the opening with recovery. Then,
// with the locks released, the path and the folder's identity against the
// opened engagement are checked again; a restoration already written stays.
[[nodiscard]] Result<OpenOutcome<engagement::Engagement>, ErrorRecord> open_project_with_recovery(
    const std::filesystem::path& path, const engagement::ProjectValidator& validate);

}  // namespace ledvik::sample_planning::storage

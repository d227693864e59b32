#pragma once
// The engagement a bound sample is shared from: the engagement document of a
// managed engagement folder (".../engagements/<folder>/audit-engagement.json",
// the folder the papers root keeps for the client and year end the document
// itself names).
//
//   LEDVIK_TRY(SharedEngagement held, load_shared_engagement(path, validate));   // any sample
//   LEDVIK_TRY(auto folder, require_managed_engagement(held.document, held.engagement));
//   LEDVIK_TRY(SharedEngagement other, load_bound_engagement(path, validate));   // both at once
//
// A path refused by the local document path check keeps that check's error;
// a document that does not load gives AUDIT_SHARED_READING_CONTEXT_INVALID
// with the loader's text.

#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

struct SharedEngagement {
  std::filesystem::path document;  // the checked path: the folder's real path and the file name
  engagement::Engagement engagement;
};

inline constexpr std::string_view unmanaged_engagement = "Bound sharing requires the canonical managed Planner engagement.";

// The engagement document at `document_path`, once the path passes the local
// document path check.
[[nodiscard]] Result<SharedEngagement, CommandError> load_shared_engagement(std::string_view document_path,
                                                                            const engagement::ProjectValidator& validate);

// The managed engagement folder that holds the document. A path not of the
// managed form gives AUDIT_SHARED_READING_CONTEXT_INVALID unmanaged_engagement;
// a managed-form path in the wrong folder keeps the managed-root check's error.
[[nodiscard]] Result<std::filesystem::path, CommandError> require_managed_engagement(
    const std::filesystem::path& document, const engagement::Engagement& engagement);

// load_shared_engagement, then require_managed_engagement.
[[nodiscard]] Result<SharedEngagement, CommandError> load_bound_engagement(std::string_view document_path,
                                                                           const engagement::ProjectValidator& validate);

}  // namespace ledvik::sample_planning::shared_reading_verification

#pragma once
// Preparing a section from the engagement ledger: the sealed ledger beside
// the engagement is opened and cut to the section's account codes, and the
// cut becomes the section project's accepted import.
//
//   SectionRequest request{engagement, engagement_path, codes, actor, review, now};
//   LEDVIK_TRY_VOID(slice_engagement_ledger_to_section(project, request));
//
// A project whose purpose is exactly "ppe" takes the PPE road: the codes are
// the section's whole reconciliation scope, compared by canonical form with
// the account's saved codes, checked against its PPE plan, with any TB-only
// accounts proved absent from the GL by a new or retained review; the scope
// is recorded (version 2) and registered as natively verified. Every other
// purpose cuts the ledger to exactly the codes given, each of which must be
// posted. Refusals are AUDIT_SECTION_SCOPE_STALE on `sectionScope` unless a
// called check gives its own; nothing is written to disk, and the project is
// changed only on success.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"

namespace ledvik::sample_planning::section_scope {

inline constexpr std::string_view ledger_not_imported_code = "AUDIT_LEDGER_NOT_IMPORTED";

struct SectionRequest {
  const engagement::Engagement& engagement;
  const std::filesystem::path& engagement_path;
  const std::vector<std::string>& codes;
  std::string_view actor;
  const TbOnlyScopeReview* tb_only_review = nullptr;  // a new review, PPE road only
  records::UtcInstant now;                             // every time stamp of the call
};

[[nodiscard]] Result<void, CommandError> slice_engagement_ledger_to_section(project::AuditProject& project,
                                                                            const SectionRequest& request);

}  // namespace ledvik::sample_planning::section_scope

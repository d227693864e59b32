#pragma once
// Recording a reviewed list of trial-balance-only accounts for a PPE section,
// and carrying a stored review over when the section is prepared again.
//
// The slicing command reads the trial balance and lists its TB-only
// candidates, runs the import check and knows the saved readings; these
// functions take those as given and apply the rules in their order. Every
// refusal is AUDIT_SECTION_SCOPE_STALE on `sectionScope`; nothing is changed.
// Codes are compared in the literal form (trimmed, ASCII letters small).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"

namespace ledvik::sample_planning::section_scope {

// A new review as sent, checked against the candidates' codes (as the source
// states them, in its order), with the trimmed actor and `now` in UTC.
[[nodiscard]] Result<ReviewedTbOnlyScope, ProjectError> record_tb_only_review(
    bool on_ppe_route, const TbOnlyScopeReview& review, std::span<const std::string> candidate_codes,
    std::string_view actor, const records::UtcInstant& now);

// What carrying a stored review over needs to know of the present.
struct CarryOverContext {
  std::span<const std::string> requested_codes;  // the codes the section now asks for
  const engagement::EngagementLedgerRef* current_ledger = nullptr;  // the engagement's now
  // Whether the stored scope still reproduces the accepted import from the
  // engagement's full ledger; run only when the earlier rules pass.
  std::function<Result<void, ProjectError>()> reproduces;
  std::span<const core::Selection> saved_reading_selections;
};

// The stored scope's review narrowed to the requested codes, keeping its actor
// and time; none when there is no review or no code remains.
[[nodiscard]] Result<std::optional<ReviewedTbOnlyScope>, ProjectError> carry_over_tb_only_review(
    const std::optional<SectionAccountScope>& stored, const CarryOverContext& now);

}  // namespace ledvik::sample_planning::section_scope

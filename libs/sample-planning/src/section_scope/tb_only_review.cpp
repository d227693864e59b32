/*
 * Admits a reviewer's choice of TB-only accounts and later decides whether a stored choice still
 * holds for a new scope. Recording tests the route, the source scope and the chosen codes in turn,
 * then stamps the review with actor and time. Carrying over first narrows the stored review to the
 * codes still requested and only then tests version, ledger and saved reading. Refusals from both
 * paths share one error code and field, except an error passed on from the reproduce callback.
 */
#include "ledvik/sample_planning/section_scope/tb_only_review.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::section_scope {

namespace {

ProjectError stale_review(std::string_view message) {
  return field_error("AUDIT_SECTION_SCOPE_STALE", message, "sectionScope");
}

// Membership tests compare codes in this folded form. The raw spelling counts only in the
// as_stated comparison.
std::string literal(std::string_view code) { return text::fold_match_text(code, true); }

template <class Codes>
std::set<std::string> literal_forms(const Codes& codes) {
  std::set<std::string> forms;
  for (const auto& code : codes) forms.insert(literal(code));
  return forms;
}

}  // namespace

Result<ReviewedTbOnlyScope, ProjectError> record_tb_only_review(
    bool on_ppe_route, const TbOnlyScopeReview& review, std::span<const std::string> candidate_codes,
    std::string_view actor, const records::UtcInstant& now) {
  if (!on_ppe_route) return fail(stale_review("The explicit TB-only route is for PPE section scope."));
  if (review.source_scope == SourceScope::AccountOrFilteredExtract) {
    return fail(stale_review(
        "A filtered GL extract cannot establish no postings for TB-only accounts. Confirm that the "
        "imported GL covers these accounts and this year."));
  }
  const std::set<std::string> candidates = literal_forms(candidate_codes);
  // The explicit empty test is needed because all_of is true for an empty list.
  const bool all_known =
      !review.account_codes.empty() &&
      std::all_of(review.account_codes.begin(), review.account_codes.end(),
                  [&](const std::string& code) { return candidates.contains(literal(code)); });
  if (!all_known) {
    return fail(stale_review(
        "Choose TB-only accounts from the confirmed source; an unknown code is not accepted."));
  }
  // Rebuilds the choice from the candidates, in their order and spelling, and demands equality.
  // For candidates A, B a review listing B, A passes the membership test but fails here, as does
  // one listing A twice.
  const std::set<std::string> chosen = literal_forms(review.account_codes);
  std::vector<std::string> as_stated;
  for (const std::string& code : candidate_codes) {
    if (chosen.contains(literal(code))) as_stated.push_back(code);
  }
  if (as_stated != review.account_codes) {
    return fail(stale_review("Keep the TB-only account identities exactly as the selected source states them."));
  }
  return ReviewedTbOnlyScope{review, std::string(text::trim_white_space(actor)),
                             records::format_rfc3339_with_offset(now, 0)};
}

// Success with an empty optional means there is nothing to carry; an error means a review exists
// but must be redone.
Result<std::optional<ReviewedTbOnlyScope>, ProjectError> carry_over_tb_only_review(
    const std::optional<SectionAccountScope>& stored, const CarryOverContext& now) {
  if (!stored || !stored->tb_only_review) return std::optional<ReviewedTbOnlyScope>();
  ReviewedTbOnlyScope kept = *stored->tb_only_review;
  const std::set<std::string> requested = literal_forms(now.requested_codes);
  std::erase_if(kept.review.account_codes,
                [&](const std::string& code) { return !requested.contains(literal(code)); });
  // Tested before the version and ledger, so a stale review whose accounts are no longer requested
  // does not block the new scope.
  if (kept.review.account_codes.empty()) return std::optional<ReviewedTbOnlyScope>();
  if (stored->version != 2) {
    return fail(stale_review("Review the TB-only source again before preparing a new literal-identity scope."));
  }
  // The callback is optional, and its own error is returned unchanged.
  if (now.reproduces) {
    if (auto reproduced = now.reproduces(); !reproduced) return fail(std::move(reproduced).error());
  }
  // A missing current ledger is refused just like a changed one.
  if (now.current_ledger == nullptr || !(*now.current_ledger == stored->ledger)) {
    return fail(stale_review("The GL changed. Review the TB-only account source coverage again."));
  }
  const bool matching_reading =
      std::any_of(now.saved_reading_selections.begin(), now.saved_reading_selections.end(),
                  [&](const core::Selection& s) { return core::selection_equals(s, kept.review.selection); });
  if (!matching_reading) {
    return fail(stale_review("The retained TB-only review needs a saved matching native reading."));
  }
  return std::optional<ReviewedTbOnlyScope>(std::move(kept));
}

}  // namespace ledvik::sample_planning::section_scope

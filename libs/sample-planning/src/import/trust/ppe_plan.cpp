/*
 * Checks a property, plant and equipment sampling plan against the selected account codes and
 * returns the codes that may be sampled. Treatment, then scope, then each account's role are
 * checked in that order, and the first failure is returned as a stale section scope. Both the
 * scope check and the account lookup compare folded codes, so literal_identity decides which
 * spellings count as one account.
 */
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"

namespace ledvik::sample_planning {

namespace {
Result<std::vector<std::string>, ProjectError> stale(std::string_view message) {
  return fail(field_error("AUDIT_SECTION_SCOPE_STALE", message, "sectionScope"));
}
}  // namespace

bool ppe_code_matches(bool literal_identity, std::string_view a, std::string_view b) {
  return text::fold_match_text(a, literal_identity) == text::fold_match_text(b, literal_identity);
}

Result<std::vector<std::string>, ProjectError> validate_ppe_sampling_plan(const PpeSamplingPlan& plan,
                                                                          const std::vector<std::string>& selected,
                                                                          bool literal_identity) {
  const bool include = plan.treatment == "include-accumulated-depreciation";
  if (!include && plan.treatment != "exclude-accumulated-depreciation") {
    return stale("Choose the PPE sampling treatment before continuing.");
  }
  const auto fold = literal_identity ? text::MatchFold::Plain : text::MatchFold::Compact;
  // Two codes that fold alike leave fewer canonical codes than were selected. With the compact
  // fold \"1000\" and \"10-00\" become one, so that scope is refused; with the plain fold they
  // stay apart.
  bool ambiguous = selected.empty() || core::canonical_account_codes(selected, fold).size() != selected.size();
  for (const std::string& code : selected) ambiguous = ambiguous || text::fold_match_text(code, fold).empty();
  if (ambiguous) return stale("Confirm a nonempty, unambiguous PPE section scope.");
  std::vector<std::string> eligible;
  for (const std::string& code : selected) {
    const PpeAccountClassification* match = nullptr;
    std::size_t matches = 0;
    for (const PpeAccountClassification& account : plan.accounts) {
      if (ppe_code_matches(literal_identity, account.account_code, code)) {
        match = &account;
        ++matches;
      }
    }
    // Zero matches means an unlisted account and two or more a contradictory listing. Past this
    // line match is not null.
    if (matches != 1) return stale("Confirm each selected PPE account's role exactly once.");
    if (!match->confirmed || (match->role != "cost" && match->role != "accumulated-depreciation")) {
      return stale("Confirm cost and accumulated depreciation before continuing.");
    }
    // Keeps the selection's own spelling and order, not the plan's.
    if (include || match->role == "cost") eligible.push_back(code);
  }
  if (eligible.empty()) return stale("The PPE sample needs at least one eligible cost account.");
  return eligible;
}

}  // namespace ledvik::sample_planning

/*
 * Folds each account code with the given match mode and gathers the results, so codes that fold
 * alike merge into one.
 */
#include "ledvik/core/account_codes/canonical_account_codes.hpp"

namespace ledvik::core {

std::set<std::string> canonical_account_codes(std::span<const std::string> codes,
                                              text::MatchFold mode) {
  std::set<std::string> folded;
  for (const std::string& code : codes) folded.insert(text::fold_match_text(code, mode));
  return folded;
}

}  // namespace ledvik::core

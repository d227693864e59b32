#pragma once
// The set form of a list of account codes, as two account scopes are compared.
//
//   auto scope = canonical_account_codes(codes, text::MatchFold::Plain);
//   bool ambiguous = scope.size() != codes.size();   // two codes fold alike
//
// Each code is folded with `fold_match_text` in the given mode; equal folded
// forms collapse into one, and the set iterates in ascending byte order.

#include <set>
#include <span>
#include <string>

#include "ledvik/core/text/match_text.hpp"

namespace ledvik::core {

[[nodiscard]] std::set<std::string> canonical_account_codes(std::span<const std::string> codes,
                                                            text::MatchFold mode);

}  // namespace ledvik::core

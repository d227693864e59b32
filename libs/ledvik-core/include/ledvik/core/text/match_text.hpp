#pragma once
// The form in which account codes (and other short identifiers) are compared.
//
// Plain: trimmed of Unicode white space, ASCII capitals made small; every
// other character kept ("  4000-A " -> "4000-a", "ÉCOLE" -> "École").
// Compact: white space, "-" and "/" dropped anywhere, every other character
// given its full Unicode lower-case mapping one at a time ("40-100 / A" ->
// "40100a", "ÉCOLE" -> "école"); when nothing is left the trimmed text is
// the result, unchanged ("--//" -> "--//", " - " -> "-").

#include <string>
#include <string_view>

namespace ledvik::text {

enum class MatchFold : bool { Compact = false, Plain = true };

[[nodiscard]] std::string fold_match_text(std::string_view text, MatchFold mode);
// `plain` true for the plain mode, false for the compact mode.
[[nodiscard]] inline std::string fold_match_text(std::string_view text, bool plain) {
  return fold_match_text(text, plain ? MatchFold::Plain : MatchFold::Compact);
}

}  // namespace ledvik::text

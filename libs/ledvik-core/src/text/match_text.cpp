/*
 * Folds text for matching: Plain trims and lowers ASCII, while the other mode lowers by Unicode
 * and drops white space, hyphens and slashes.
 */
#include "ledvik/core/text/match_text.hpp"

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::text {

std::string fold_match_text(std::string_view text, MatchFold mode) {
  if (mode == MatchFold::Plain) return ascii_lower(trim_white_space(text));

  std::string folded;
  folded.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (!d.code_point) {
      folded.push_back(text[pos]);  // not UTF-8: kept as it stands
    } else if (const char32_t c = *d.code_point; !is_white_space(c) && c != U'-' && c != U'/') {
      append_lower_case(folded, c);
    }
    pos += d.length;
  }
  // Text of dropped characters only, such as " - ", keeps its trimmed form "-".
  if (!folded.empty()) return folded;
  return std::string(trim_white_space(text));
}

}  // namespace ledvik::text

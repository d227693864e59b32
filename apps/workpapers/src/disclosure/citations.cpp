/*
 * Turns stored section names and citations into the short forms shown on the checklist screen.
 * Section names go through a small table of exact matches. Citations are sorted by their opening
 * words: IFRS for SMEs texts are changed by plain replacement, IAS and IFRS texts are taken apart
 * and rebuilt piece by piece, and anything else is returned as it came. The functions share no
 * state and depend only on their arguments.
 */
#include "disclosure/citations.hpp"

#include <array>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers::disclosure {

namespace {

// Every occurrence of `from` in `text`, left to right without overlap, by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // `from` must not be empty, because the scan moves forward by its length. Replaced text is not
  // searched again, so `to` may contain `from`.
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(from, at);
    if (found == std::string_view::npos) break;
    out.append(text.substr(at, found - at));
    out.append(to);
    at = found + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string_view strip_repeated_prefix(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A piece such as "3.17" or "8.4-8.6A" that names a paragraph by its number.
bool is_paragraph_number(std::string_view piece) {
  // The dot is required, so "B87" is refused while "B4.1" is accepted. This matters for pieces
  // that begin with a letter, since those that begin with a digit get their "p" anyway.
  if (piece.find('.') == std::string_view::npos) return false;
  for (char c : piece) {
    if (!is_digit(c) && c != ' ' && c != '-' && c != '.' && c != 'A' && c != 'B' && c != 'C') return false;
  }
  return true;
}

// "<prefix> <number>" and the paragraphs the rest of the citation names.
std::string standard_citation(std::string_view prefix, std::string_view rest) {
  rest = text::trim_white_space(rest);
  std::size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) ++digits;
  const std::string number(rest.substr(0, digits));
  // Drops the one character after the number, whatever it is. That is how "8.5" splits into
  // standard 8 and paragraph 5.
  std::string_view remainder = digits < rest.size() ? rest.substr(digits + 1) : std::string_view{};
  while (remainder.starts_with(',')) remainder.remove_prefix(1);
  remainder = text::trim_white_space(remainder);
  if (remainder.size() >= 4 && remainder.starts_with("and ")) remainder.remove_prefix(4);

  std::string head = std::string(prefix) + " " + number;
  if (remainder.empty()) return head;
  remainder = strip_repeated_prefix(remainder, "paragraphs ");
  remainder = strip_repeated_prefix(remainder, "paragraph ");
  // Turns "54, 55 and 79" into "54, 55, 79", so the split at commas below gives p54, p55 and p79.
  const std::string listed = replace_all(remainder, " and ", ", ");

  constexpr std::string_view around = "around paragraph ";
  if (listed.size() > 16 && listed.starts_with(around)) {
    return head + " p" + std::string(strip_repeated_prefix(listed, around));
  }
  std::vector<std::string> pieces;
  std::string_view left = listed;
  while (true) {
    const std::size_t comma = left.find(',');
    // Without a further comma the length is npos, which takes all the text that is left. The loop
    // then ends after this last piece.
    const std::string_view piece = text::trim_white_space(left.substr(0, comma));
    if (!piece.empty()) {
      // A piece that already starts with "p" gets no second one. "47 to 68" becomes "p47 to 68"
      // because it starts with a digit, while "including 52" stays as it is. The empty check above
      // must come first, as `front()` needs a character.
      const bool numbered = !piece.starts_with('p') && (is_paragraph_number(piece) || is_digit(piece.front()));
      pieces.push_back(numbered ? "p" + std::string(piece) : std::string(piece));
    }
    if (comma == std::string_view::npos) break;
    left.remove_prefix(comma + 1);
  }
  // Only commas and white space were left, so the head stands alone without a trailing space.
  if (pieces.empty()) return head;
  head += ' ';
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) head += ", ";
    head += pieces[i];
  }
  return head;
}

}  // namespace

std::string section_label(std::string_view label, ReportingFramework framework) {
  if (framework == ReportingFramework::Ifrs) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> merged = {{
        {"Employee benefits", "Employee benefits (IAS 19)"},
        {"Employee benefits beyond wages", "Employee benefits (IAS 19)"},
        {"Financial instruments \u2014 basics", "Financial instruments (IFRS 9/IFRS 7)"},
        {"Financial instruments \u2014 more than the basics", "Financial instruments (IFRS 9/IFRS 7)"},
    }};
    // The whole label must match, including case and the long dash, or it is shown as stored.
    for (const auto& [from, to] : merged) {
      if (label == from) return std::string(to);
    }
  }
  return std::string(label);
}

std::string short_citation(std::string_view citation, std::optional<SmeEdition> edition) {
  // Must come before the IFRS test below, because these citations also start with "IFRS ".
  if (citation.size() > 12 && citation.starts_with("IFRS for SMEs")) {
    // No edition chosen compares unequal to 2025 and so gives 2015.
    const std::string_view year = edition == SmeEdition::Edition2025 ? "2025" : "2015";
    // Matches only citations without a year, so one that names its own edition keeps it whatever
    // the paper uses. "IFRS for SMEs (2015), Section 8" on a 2025 paper becomes "IFRS for SMEs
    // (2015) s8".
    std::string out = replace_all(citation, "IFRS for SMEs, Section ", "IFRS for SMEs (" + std::string(year) + ") s");
    out = replace_all(out, "IFRS for SMEs (2015), Section ", "IFRS for SMEs (2015) s");
    out = replace_all(out, "IFRS for SMEs (2025), Section ", "IFRS for SMEs (2025) s");
    out = replace_all(out, "IFRS for SMEs (2015), paragraphs ", "IFRS for SMEs (2015) ");
    return replace_all(out, "IFRS for SMEs (2025), paragraphs ", "IFRS for SMEs (2025) ");
  }
  if (citation.size() < 4) return std::string(citation);
  if (citation.starts_with("IAS ")) return standard_citation("IAS", citation.substr(4));
  if (citation.size() > 4 && citation.starts_with("IFRS ")) return standard_citation("IFRS", citation.substr(5));
  return std::string(citation);
}

}  // namespace ledvik::workpapers::disclosure

/*
 * Turns suggested text into a file name in two ways. One puts hyphens in place of forbidden
 * characters and trims the ends; the other turns forbidden characters and white space into single
 * spaces, limits the length and ends the name in `.xlsx`. Both use the caller's default when
 * nothing is left.
 */
#include "ledvik/program_kit/file_names/suggested_name.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::program_kit {

namespace {

bool is_replaced(char c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_edge(char c) { return c == '-' || c == ' '; }

}  // namespace

std::string sanitize_suggested_name(std::string_view suggested, std::string_view default_name) {
  std::string name = core::trim_unicode_whitespace(suggested);
  for (char& c : name) {
    if (is_replaced(c)) c = '-';
  }
  // Replaced characters are trimmed as well: "Acme?" became "Acme-" above and ends as "Acme".
  std::size_t first = 0;
  while (first < name.size() && is_edge(name[first])) ++first;
  std::size_t last = name.size();
  while (last > first && is_edge(name[last - 1])) --last;
  if (first == last) return std::string(default_name);
  return name.substr(first, last - first);
}

namespace {

bool is_export_replaced(char32_t c) {
  return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' ||
         c == '|' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

constexpr std::size_t export_name_limit = 150;

}  // namespace

std::string clean_export_file_name(std::string_view suggested, std::string_view fallback) {
  // Forbidden and control characters count as white space; runs of it
  // become one space between pieces, none at the ends.
  std::string name;
  bool pending_space = false;
  for (std::size_t at = 0; at < suggested.size();) {
    const text::Decoded d = text::decode_utf8_at(suggested, at);
    const bool space = d.code_point && (is_export_replaced(*d.code_point) || text::is_white_space(*d.code_point));
    if (space) {
      // A space is only owed until the next kept character, so leading and trailing runs write
      // none.
      pending_space = !name.empty();
    } else {
      if (pending_space) name.push_back(' ');
      pending_space = false;
      // Bytes that do not decode have no code point and are copied as they are.
      name.append(suggested.substr(at, d.length));
    }
    at += d.length;
  }
  // Only these two spellings come off; "report.Xlsx" keeps its ending and gains another.
  if (name.size() > 4 && (name.ends_with(".xlsx") || name.ends_with(".XLSX"))) name.resize(name.size() - 5);
  name = std::string(text::trim_white_space(name));
  // The fallback is not cleaned, but the limit below still cuts it.
  if (name.empty()) name = std::string(fallback);
  std::size_t at = 0;
  for (std::size_t points = 0; at < name.size() && points < export_name_limit; ++points)
    at += text::decode_utf8_at(name, at).length;
  // The limit leaves out the ending, so a full name has 155 code points.
  if (at < name.size()) name = std::string(text::trim_white_space_end(std::string_view(name).substr(0, at)));
  return name + ".xlsx";
}

}  // namespace ledvik::program_kit

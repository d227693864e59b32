#include "ledvik/program_kit/file_names/suggested_name.hpp"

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
  std::size_t first = 0;
  while (first < name.size() && is_edge(name[first])) ++first;
  std::size_t last = name.size();
  while (last > first && is_edge(name[last - 1])) --last;
  if (first == last) return std::string(default_name);
  return name.substr(first, last - first);
}

}  // namespace ledvik::program_kit

#include "sniff/common_cell.hpp"

#include <cstring>

namespace ledvik::import::sniff {

namespace {

constexpr bool is_ascii_name_start(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
constexpr bool is_ascii_name_char(char c) noexcept {
  return is_ascii_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Reads the attributes of a start tag from `at` (just past its name) to its
// close; `empty` tells whether it closed with "/>". False for anything but
// plain ASCII attributes in double quotes.
bool take_attributes(std::string_view bytes, std::size_t& at, xml::Attribute* out, std::size_t capacity,
                     std::size_t& count, bool& empty) noexcept {
  count = 0;
  const std::size_t size = bytes.size();
  for (;;) {
    bool spaced = false;
    while (at < size && bytes[at] == ' ') {
      ++at;
      spaced = true;
    }
    if (at >= size) return false;
    char c = bytes[at];
    if (c == '>') {
      ++at;
      empty = false;
      return true;
    }
    if (c == '/') {
      if (at + 1 >= size || bytes[at + 1] != '>') return false;
      at += 2;
      empty = true;
      return true;
    }
    if (!spaced || count == capacity || !is_ascii_name_start(c)) return false;
    std::size_t name_start = at++;
    while (at < size && is_ascii_name_char(bytes[at])) ++at;
    std::string_view name = bytes.substr(name_start, at - name_start);
    if (at + 1 >= size || bytes[at] != '=' || bytes[at + 1] != '"') return false;
    at += 2;
    std::size_t value_start = at;
    while (at < size) {
      char v = bytes[at];
      if (v == '"') break;
      if (v < 0x20 || v > 0x7E || v == '<' || v == '&') return false;
      ++at;
    }
    if (at >= size) return false;
    for (std::size_t k = 0; k < count; ++k) {
      if (out[k].name == name) return false;
    }
    out[count++] = xml::Attribute{name, bytes.substr(value_start, at - value_start), false};
    ++at;
  }
}

bool take_literal(std::string_view bytes, std::size_t& at, std::string_view literal) noexcept {
  if (bytes.size() - at < literal.size() || std::memcmp(bytes.data() + at, literal.data(), literal.size()) != 0) {
    return false;
  }
  at += literal.size();
  return true;
}

// Character data from `at` to the next '<', when it is well-formed and
// holds no carriage return (whose line-end handling the general scan owns).
bool take_text(std::string_view bytes, std::size_t& at, CommonCell& cell) noexcept {
  const void* found = std::memchr(bytes.data() + at, '<', bytes.size() - at);
  if (found == nullptr) return false;
  std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
  std::string_view text = bytes.substr(at, end - at);
  if (!xml::is_xml_text(text)) return false;
  if (text.find('\r') != std::string_view::npos || text.find("]]>") != std::string_view::npos) return false;
  bool reference = text.find('&') != std::string_view::npos;
  if (reference && !xml::has_valid_references(text)) return false;
  cell.text = text;
  cell.text_has_reference = reference;
  at = end;
  return true;
}

}  // namespace

bool take_common_cell(std::string_view bytes, CommonCell& cell) noexcept {
  std::size_t at = 0;
  if (!take_literal(bytes, at, "<c")) return false;
  if (at >= bytes.size() || (bytes[at] != ' ' && bytes[at] != '>' && bytes[at] != '/')) return false;
  cell.has_value = false;
  cell.inline_string = false;
  cell.text = {};
  cell.text_has_reference = false;
  if (!take_attributes(bytes, at, cell.attributes, CommonCell::kMaxAttributes, cell.attribute_count, cell.empty)) {
    return false;
  }
  if (!cell.empty) {
    if (take_literal(bytes, at, "<v>")) {
      if (!take_text(bytes, at, cell) || !take_literal(bytes, at, "</v>")) return false;
      cell.has_value = true;
    } else if (take_literal(bytes, at, "<v/>")) {
      cell.has_value = true;
    } else if (take_literal(bytes, at, "<is><t")) {
      xml::Attribute ignored[2];
      std::size_t count = 0;
      bool empty_text = false;
      if (!take_attributes(bytes, at, ignored, 2, count, empty_text) || empty_text) return false;
      if (!take_text(bytes, at, cell) || !take_literal(bytes, at, "</t></is>")) return false;
      cell.inline_string = true;
    }
    if (!take_literal(bytes, at, "</c>")) return false;
  }
  cell.length = at;
  return true;
}

}  // namespace ledvik::import::sniff

#include "sniff/common_cell.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace ledvik::import::sniff {

namespace {

constexpr bool is_ascii_name_start(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
constexpr std::array<bool, 256> make_name_chars() {
  std::array<bool, 256> chars{};
  for (int b = 0; b < 0x80; ++b) {
    const char c = static_cast<char>(b);
    chars[static_cast<std::size_t>(b)] = is_ascii_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  return chars;
}
constexpr auto kNameChars = make_name_chars();

// The bytes of a plain attribute value: printable ASCII but for the quote,
// '<' and '&'.
constexpr std::array<bool, 256> make_value_chars() {
  std::array<bool, 256> chars{};
  for (int b = 0x20; b < 0x7F; ++b) chars[static_cast<std::size_t>(b)] = b != '"' && b != '<' && b != '&';
  return chars;
}
constexpr auto kValueChars = make_value_chars();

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
    while (at < size && kNameChars[static_cast<unsigned char>(bytes[at])]) ++at;
    std::string_view name = bytes.substr(name_start, at - name_start);
    if (at + 1 >= size || bytes[at] != '=' || bytes[at + 1] != '"') return false;
    at += 2;
    std::size_t value_start = at;
    while (at < size && kValueChars[static_cast<unsigned char>(bytes[at])]) ++at;
    if (at >= size || bytes[at] != '"') return false;
    for (std::size_t k = 0; k < count; ++k) {
      if (xml::same_name(out[k].name, name)) return false;
    }
    out[count++] = xml::Attribute{name, bytes.substr(value_start, at - value_start), false};
    ++at;
  }
}

template <std::size_t N>
bool take_literal(std::string_view bytes, std::size_t& at, const char (&literal)[N]) noexcept {
  constexpr std::size_t size = N - 1;
  if (bytes.size() - at < size || std::memcmp(bytes.data() + at, literal, size) != 0) return false;
  at += size;
  return true;
}

// Byte classes of the common text: plain, the end of the text, and bytes
// that need a closer look (references, bytes beyond ASCII) or that the
// general scan must judge (control characters, carriage returns, ']').
enum : std::uint8_t { kPlain = 0, kEnd, kReference, kHigh, kGeneral };

constexpr std::array<std::uint8_t, 256> make_text_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (int b = 0; b < 0x20; ++b) classes[static_cast<std::size_t>(b)] = kGeneral;
  classes['\t'] = kPlain;
  classes['\n'] = kPlain;
  classes['<'] = kEnd;
  classes['&'] = kReference;
  classes[']'] = kGeneral;
  for (int b = 0x80; b < 0x100; ++b) classes[static_cast<std::size_t>(b)] = kHigh;
  return classes;
}
constexpr auto kTextClasses = make_text_classes();

// Character data from `at` to the next '<', when it is well-formed and holds
// no carriage return (whose line-end handling the general scan owns) and no
// ']' (which might close a CDATA section that never opened).
bool take_text(std::string_view bytes, std::size_t& at, CommonCell& cell) noexcept {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  bool reference = false;
  bool high = false;
  std::size_t end = at;
  for (;; ++end) {
    if (end >= size) return false;
    const std::uint8_t cls = kTextClasses[data[end]];
    if (cls == kPlain) continue;
    if (cls == kEnd) break;
    if (cls == kReference) {
      reference = true;
    } else if (cls == kHigh) {
      high = true;
    } else {
      return false;
    }
  }
  std::string_view text = bytes.substr(at, end - at);
  if (high && !xml::is_xml_text(text)) return false;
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

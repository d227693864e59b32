#pragma once
// The common shapes of a worksheet cell, taken apart straight from the bytes:
//
//   <c .../>   <c ...></c>   <c ...><v>text</v></c>   <c ...><v/></c>
//   <c ...><is><t ...>text</t></is></c>
//
// with plain ASCII attribute values. Anything else (formulas, rich text,
// CDATA, comments, prefixed names, white space between the children, a
// carriage return or a ']' in text, text that would be malformed, an element
// cut short by the end of the bytes) is left to the general scan, which stays
// the reference:
// what is taken here is exactly what the general scan would see.

#include <cstddef>
#include <string_view>

#include "xml/pull_scanner.hpp"

namespace ledvik::import::sniff {

struct CommonCell {
  static constexpr std::size_t kMaxAttributes = 8;
  xml::Attribute attributes[kMaxAttributes];
  std::size_t attribute_count = 0;
  bool empty = false;          // <c .../>
  bool has_value = false;      // a v element
  bool inline_string = false;  // an is element holding one t
  std::string_view text;       // the raw text of the v or t element
  bool text_has_reference = false;
  std::size_t length = 0;      // bytes of the whole element
};

// True when `bytes` begins with a c element of a common shape; `cell` then
// describes it. False when the general scan must read it.
[[nodiscard]] bool take_common_cell(std::string_view bytes, CommonCell& cell) noexcept;

}  // namespace ledvik::import::sniff

#pragma once
// The pretty text of a JSON text, made from the text itself.
//
// A large text that was checked strictly (scan.hpp) need not be read into a
// value only to be written out again in the form every document is saved in:
// this gives, byte for byte, what `to_pretty_text` gives for the value
// `read_strict_json_value` reads from the text (members in name order, two
// spaces a level, every text escaped and every number spelt as the writer
// spells it), in one pass over the text and without building the value.
//
//   LEDVIK_TRY_VOID(json::scan_strict_json(text));
//   const std::string pretty = json::checked_pretty_text(text);
//
// Only for a text `scan_strict_json` (or `read_strict_json_value`) accepted
// under the default options: any other text gives an unspecified result.

#include <string>
#include <string_view>

namespace ledvik::json {

[[nodiscard]] std::string checked_pretty_text(std::string_view text);

}  // namespace ledvik::json

#pragma once
// Checking JSON text strictly without building its value.
//
// A large text that only has to be judged, or only has to be taken apart at
// its top level, need not cost a value tree: the scan reads it with the strict
// reader's own grammar (reader.hpp) in a mode that keeps nothing but the
// member names the repeated-name check needs, so it accepts exactly what
// `read_strict_json_value` accepts under the same options and refuses the
// rest with the same message at the same position.
//
//   if (auto checked = json::scan_strict_json(answer, json::ReadOptions{512});
//   !checked) ... for (const json::MemberText& m :
//   json::object_members(request)) ...  // after a scan
//
// `object_members` gives an accepted object's members as their own text, and
// `lexer_at` a lexer standing anywhere in a text with lines counted as from
// its start, so a member can then be read on its own with the positions a
// reading of the whole text would give.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::json {

// Whether the whole text is one JSON value as the strict reader reads it
// under `options`; its refusal, word for word, otherwise.
[[nodiscard]] Result<void> scan_strict_json(std::string_view text, const ReadOptions& options = {});

// Told by a scan what it reads, in the order it stands: each member's name
// once the name is read, then each value as it starts (a text with its
// decoded text; a number, a word, an array or an object as "another value").
// A watch only notes: it neither stops nor steers the scan, so a watched scan
// gives the same verdict as an unwatched one. What the watch was told before
// a refusal is of no use.
class ScanWatch {
 public:
  virtual ~ScanWatch() = default;
  virtual void member_name(std::string_view name) = 0;
  virtual void text_value(std::string_view text) = 0;
  virtual void other_value() = 0;
};

// `scan_strict_json`, telling `watch` what it reads on the way.
[[nodiscard]] Result<void> scan_strict_json(std::string_view text, const ReadOptions& options, ScanWatch& watch);

// Scans one value at the lexer's cursor as `read_value_at` reads it (the same
// arguments, the same failures in the lexer), building nothing.
bool scan_value_at(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under = {});
// The same, telling `watch` what it reads on the way.
bool scan_value_at(Lexer& lexer, std::uint32_t open, const ReadOptions& options, std::string_view under,
                   ScanWatch& watch);

// One member of an object, as it stands in the text.
struct MemberText {
  std::string name;         // the name, its escapes decoded
  std::size_t name_offset;  // where its opening quote stands in the text
  std::string_view value;   // the value's own text, from its first byte to its last
};

// The members of `text`, in the order they stand, when its value is an object;
// none for any other value. Only for a text `scan_strict_json` accepted under
// the same options.
[[nodiscard]] std::vector<MemberText> object_members(std::string_view text, const ReadOptions& options = {});

// A text checked and taken apart in one pass: what `object_members` gives,
// and for the member named `inner` (when one is asked for and its value is an
// object) that object's members too. Offsets count from the start of the
// whole text.
struct ObjectParts {
  bool is_object = false;              // whether the text's value is an object
  std::vector<MemberText> members;     // its members, as object_members gives them
  bool inner_is_object = false;        // whether a member named `inner` holds an object
  std::vector<MemberText> inner_members;  // that object's members
};

// Whether the whole text is one JSON value as the strict reader reads it
// under `options` (the same refusal, word for word, as `scan_strict_json`),
// and its parts when it is: one pass, where a scan followed by
// `object_members` reads the text twice.
[[nodiscard]] Result<ObjectParts> scan_object_parts(std::string_view text, const ReadOptions& options = {},
                                                    std::string_view inner = {});

// A list of plain integers, `[` then one to three digits each (no sign, no
// leading zero) joined by `,` with no white space, then `]`, known to stand
// at these offsets of a text: the scan below passes over its elements but
// the last without reading them (their text need not be there). The verdict
// and every position are those of the text as it stood.
struct KnownList {
  std::size_t begin;         // its `[`
  std::size_t last_element;  // its last element's first byte
};

// `scan_object_parts` over a text in which the `known` lists (in the order
// they stand) are where they are said to be.
[[nodiscard]] Result<ObjectParts> scan_object_parts(std::string_view text, const ReadOptions& options,
                                                    std::string_view inner, std::span<const KnownList> known);

// A lexer over `text` whose cursor stands at `offset`, the first byte of a
// token (never white space), counting lines and columns as a lexer that read
// the text from its start.
[[nodiscard]] Lexer lexer_at(std::string_view text, std::size_t offset);

}  // namespace ledvik::json

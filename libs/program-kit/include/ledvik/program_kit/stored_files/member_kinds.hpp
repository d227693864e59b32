#pragma once
// Reading a program's own document to its leaves: each member the program
// knows is of the kind it reads (a year a whole number, a date text, a list
// a list), and one that is not is named in the user's words, with where it
// stands:
//
//   static constexpr program_kit::MemberRule client_rules[] = {
//       {"clientName", program_kit::Leaf::Text}, {"financialYear", program_kit::Leaf::WholeNumber}};
//   if (auto fault = program_kit::member_kind_fault(client, client_rules, "client 1")) return fault;
//   // "the financialYear of client 1 is a record, not a whole number"
//
// A member that is absent is not judged (the program takes its default);
// members the rules do not name are kept as they are and not judged.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::program_kit {

enum class Leaf : unsigned char {
  Text,
  TextOrNull,
  Number,
  NumberOrNull,
  WholeNumber,
  Boolean,
  Record,
  RecordOrNull,
  List,           // a list of anything
  ListOfRecords,  // a list whose every entry is a record
  ListOfText,     // a list whose every entry is text
  Amount,         // a number, or text the program reads as one
  AmountOrNull,
};

struct MemberRule {
  std::string_view name;
  Leaf kind;
};

// What a value is, in words: "a record", "a list", "text", "a number",
// "true or false", "null".
[[nodiscard]] std::string_view value_kind_in_words(const json::Value& value);
// What a leaf kind asks for, in words: "text", "a whole number", "a list of records"...
[[nodiscard]] std::string_view leaf_in_words(Leaf kind);
// Whether a value is of the kind.
[[nodiscard]] bool is_of_kind(const json::Value& value, Leaf kind);

// The first member of `holder` (a record) named in `rules` that is present
// and not of its kind, in words ("the financialYear of client 1 is a record,
// not a whole number"; for a list entry "entry 2 of the periods of client 1
// is text, not a record"); none when every one is.
[[nodiscard]] std::optional<std::string> member_kind_fault(const json::Value& holder, std::span<const MemberRule> rules,
                                                           std::string_view whose);

// The same for a large record judged from its text, building no value
// tree: `members` as json::scan_object_parts gives them from a text the
// strict scan accepted. Lists are walked entry by entry; only the small
// members are read as values.
[[nodiscard]] std::optional<std::string> member_text_kind_fault(std::span<const json::MemberText> members,
                                                                std::span<const MemberRule> rules,
                                                                std::string_view whose);

}  // namespace ledvik::program_kit

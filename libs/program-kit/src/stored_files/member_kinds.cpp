/*
 * Judges whether the members of a JSON object hold the kinds that a list of rules asks for, and
 * words the first mismatch as a sentence for the user. The same judgement is offered twice: over a
 * parsed value, and over the raw text of each member so that large lists need not be built. Both
 * paths go through is_of_kind and the two functions that put kinds into words, which keeps their
 * sentences alike. Rules are taken in the order given, and a member that is absent is not a fault.
 */
#include "ledvik/program_kit/stored_files/member_kinds.hpp"

#include <cmath>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::program_kit {

// Names what a value actually holds, the first half of a fault sentence. The three number kinds
// share one wording, so a reader is not told how a number is stored.
std::string_view value_kind_in_words(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::Bool:
      return "true or false";
    case json::Kind::Unsigned:
    case json::Kind::Signed:
    case json::Kind::Float:
      return "a number";
    case json::Kind::Text:
      return "text";
    case json::Kind::Array:
      return "a list";
    case json::Kind::Object:
      return "a record";
  }
  // Reached for a kind that the switch does not list, so the sentence still reads.
  return "a value";
}

// Names what a rule asks for, the second half of a fault sentence. The kinds that accept null say
// "or empty", since users do not think in nulls.
std::string_view leaf_in_words(Leaf kind) {
  switch (kind) {
    case Leaf::Text:
      return "text";
    case Leaf::TextOrNull:
      return "text or empty";
    case Leaf::Number:
      return "a number";
    case Leaf::NumberOrNull:
      return "a number or empty";
    case Leaf::WholeNumber:
      return "a whole number";
    case Leaf::Boolean:
      return "yes or no (true or false)";
    case Leaf::Record:
      return "a record";
    case Leaf::RecordOrNull:
      return "a record or empty";
    case Leaf::List:
      return "a list";
    case Leaf::ListOfRecords:
      return "a list of records";
    case Leaf::ListOfText:
      return "a list of texts";
    case Leaf::Amount:
      return "an amount";
    case Leaf::AmountOrNull:
      return "an amount or empty";
  }
  return "a value";
}

namespace {

// Integers are whole by their type; a float counts when cutting off its fraction changes nothing.
// 2026.0 passes, while 2026.5 is cut to 2026 and differs. The finite test is needed because an
// infinity equals its own truncation.
bool is_whole(const json::Value& value) {
  if (value.as_unsigned() != nullptr || value.as_signed() != nullptr) return true;
  const double* d = value.as_float();
  return d != nullptr && std::isfinite(*d) && std::trunc(*d) == *d;
}

}  // namespace

bool is_of_kind(const json::Value& value, Leaf kind) {
  switch (kind) {
    case Leaf::Text:
      return value.is_text();
    case Leaf::TextOrNull:
      return value.is_text() || value.is_null();
    case Leaf::Number:
      return value.is_number();
    case Leaf::NumberOrNull:
      return value.is_number() || value.is_null();
    case Leaf::WholeNumber:
      return is_whole(value);
    case Leaf::Boolean:
      return value.is_bool();
    case Leaf::Record:
      return value.is_object();
    case Leaf::RecordOrNull:
      return value.is_object() || value.is_null();
    // The list kinds are alike here: only the outer shape is tested, and the callers go through
    // the entries themselves.
    case Leaf::List:
    case Leaf::ListOfRecords:
    case Leaf::ListOfText:
      return value.is_array();
    // An amount may be a number or a text such as "R 10"; the text is not parsed here.
    case Leaf::Amount:
      return value.is_number() || value.is_text();
    case Leaf::AmountOrNull:
      return value.is_number() || value.is_text() || value.is_null();
  }
  return false;
}

// Returns the first fault in rule order, or none. Members without a rule are not looked at, so
// unknown ones pass.
std::optional<std::string> member_kind_fault(const json::Value& holder, std::span<const MemberRule> rules,
                                             std::string_view whose) {
  for (const MemberRule& rule : rules) {
    const json::Value* member = holder.find(rule.name);
    if (member == nullptr) continue;
    const std::string where = "the " + std::string(rule.name) + " of " + std::string(whose);
    if (!is_of_kind(*member, rule.kind)) {
      return where + " is " + std::string(value_kind_in_words(*member)) + ", not " + std::string(leaf_in_words(rule.kind));
    }
    // Only the lists with a stated entry kind need the walk over their entries below.
    if (rule.kind != Leaf::ListOfRecords && rule.kind != Leaf::ListOfText) continue;
    const Leaf entry_kind = rule.kind == Leaf::ListOfRecords ? Leaf::Record : Leaf::Text;
    const json::Array* entries = member->as_array();
    if (entries == nullptr) continue;
    std::size_t index = 0;
    for (const json::Value& entry : *entries) {
      // Raised before the test, so entries are counted from 1 in the sentence: [{},null] faults at
      // entry 2.
      ++index;
      if (!is_of_kind(entry, entry_kind)) {
        return "entry " + std::to_string(index) + " of " + where + " is " + std::string(value_kind_in_words(entry)) +
               ", not " + std::string(leaf_in_words(entry_kind));
      }
    }
  }
  return std::nullopt;
}

namespace {

// A value of the kind its text begins with, standing in for words.
json::Value kind_of_text(std::string_view text) {
  // Only the first character is looked at, so the text must begin with the value itself: a leading
  // blank would fall to the default and count as a number.
  if (text.empty()) return json::Value();
  switch (text.front()) {
    case '{':
      return json::Value(json::Object{});
    case '[':
      return json::Value(json::Array{});
    case '"':
      return json::Value(std::string());
    case 't':
    case 'f':
      return json::Value(true);
    case 'n':
      return json::Value();
    default:
      return json::Value(0);
  }
}

}  // namespace

// Gives the sentences of member_kind_fault from member texts, walking a list with the lexer
// instead of building its entries.
std::optional<std::string> member_text_kind_fault(std::span<const json::MemberText> members,
                                                  std::span<const MemberRule> rules, std::string_view whose) {
  for (const MemberRule& rule : rules) {
    const json::MemberText* member = nullptr;
    // The loop runs to the end, so of two members with one name the last is judged.
    for (const json::MemberText& m : members) {
      if (m.name == rule.name) member = &m;
    }
    if (member == nullptr) continue;
    const std::string where = "the " + std::string(rule.name) + " of " + std::string(whose);
    const json::Value shape = kind_of_text(member->value);
    const bool large = shape.is_array() || shape.is_object();
    // A small member is read whole; a record or list is judged by its kind.
    json::Value small;
    if (!large) {
      auto read = json::read_strict_json_value(member->value);
      if (read) small = std::move(*read);
    }
    const json::Value& judged = large ? shape : small;
    if (!is_of_kind(judged, rule.kind)) {
      return where + " is " + std::string(value_kind_in_words(judged)) + ", not " + std::string(leaf_in_words(rule.kind));
    }
    if (rule.kind != Leaf::ListOfRecords && rule.kind != Leaf::ListOfText) continue;
    const char wanted = rule.kind == Leaf::ListOfRecords ? '{' : '"';
    const Leaf entry_kind = rule.kind == Leaf::ListOfRecords ? Leaf::Record : Leaf::Text;
    // The kind test has passed for a list rule, so the text begins with the bracket that is
    // stepped over next.
    json::Lexer lexer(member->value);
    lexer.advance();  // the opening bracket
    std::size_t index = 0;
    for (;;) {
      lexer.skip_white_space();
      // Covers the empty list, which ends with no entry counted.
      if (lexer.at_end() || lexer.peek() == ']') break;
      ++index;
      const char* start = lexer.cursor();
      if (lexer.peek() != wanted) {
        // One character is enough, as kind_of_text reads no further.
        const json::Value found = kind_of_text(std::string_view(start, 1));
        return "entry " + std::to_string(index) + " of " + where + " is " + std::string(value_kind_in_words(found)) +
               ", not " + std::string(leaf_in_words(entry_kind));
      }
      // Takes the cursor past the whole entry, so commas nested within it are not counted:
      // {"a":[1,{"b":2}]} is one entry.
      if (!json::scan_value_at(lexer, 1, json::ReadOptions{})) break;
      lexer.skip_white_space();
      if (lexer.at_end() || lexer.peek() != ',') break;
      lexer.advance();
    }
  }
  return std::nullopt;
}

}  // namespace ledvik::program_kit

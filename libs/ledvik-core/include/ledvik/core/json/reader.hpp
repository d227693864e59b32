#pragma once
// Strict reading of JSON text into a `json::Value`.
//
// Every document, packet and stored record of the suite is read through this
// reader. It accepts standard JSON text and nothing more, and it refuses an
// object in which a member name occurs twice, so that a document can never
// carry two readings of one field.
//
//   auto value = ledvik::json::read_strict_json_value(R"({"a": [1, 2.5]})");
//   if (!value) return ledvik::fail(value.error());  // "... at line 1 column 7"
//
// What is accepted:
// - White space between tokens is space, tab, line feed and carriage return
//   only (a byte order mark or a form feed is refused like any other byte).
// - `null`, `true`, `false` spelled exactly.
// - Numbers in the JSON grammar. A non-negative integer literal that fits
//   becomes unsigned 64-bit, a negative one that fits signed 64-bit; any
//   literal with a fraction or exponent, `-0`, and integer literals outside
//   both ranges become the nearest 64-bit float. A magnitude above the
//   largest finite float is refused.
// - Texts with the standard escapes, as well-formed UTF-8 with no raw control
//   character; surrogate escapes must come in pairs.
// - At most 127 arrays and objects open at once (by default).
// - Exactly one value, followed by white space only.
//
// A failure is one text: the message, then " at line {line} column {column}".
// Lines count from 1. The column is the position in bytes, from 1, of the
// last byte read on that line when reading stopped (the offending byte where
// there is one), and 0 when nothing on that line was read: an empty text gives
// "EOF while parsing a value at line 1 column 0". No partial value is given.
//
// The messages:
//   "expected value", "expected `:`", "expected `,` or `]`",
//   "expected `,` or `}`", "key must be a string", "trailing comma",
//   "trailing characters", "invalid number", "number out of range",
//   "recursion limit exceeded", "EOF while parsing a value",
//   "EOF while parsing a list", "EOF while parsing an object",
//   "EOF while parsing a string", "invalid escape",
//   "invalid unicode code point", "unexpected end of hex escape",
//   "lone leading surrogate",
//   "control character (\u0000-\u001F) found while parsing a string",
//   "Duplicate JSON object key is not supported".
// A misspelt `null`, `true` or `false` is "expected value" at the first wrong
// byte. Bytes that are not well-formed UTF-8 inside a text, and a trailing
// surrogate escape with no leading one before it, are "invalid unicode code
// point". A leading surrogate escape not followed by an escape is "lone
// leading surrogate"; followed by an escape other than `\u`, "unexpected end
// of hex escape"; followed by `\u` with no trailing surrogate, "lone leading
// surrogate". A duplicate member name is reported at its closing quote
// (unless `ReadOptions::later_value_wins_under` lets the later value stand).
//
// The tokens are read by `json::Lexer` (lexer.hpp), which the record
// toolkit's text reader shares.
//
// Every value read carries `end` (its last byte) and every member value
// `key_end` (the closing quote of its name), so record readers can place their
// own errors with `describe_position`.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::json {

// The most arrays and objects that may be open at once: 127 for every stored
// document, 128 for the population documents' own text reader.
inline constexpr std::uint32_t kNestingLimit = 127;
inline constexpr std::uint32_t kPopulationNestingLimit = 128;

// How a repeated member name is refused: with the document reader's words
// ("Duplicate JSON object key is not supported"), or as a record's text reader
// words it ("duplicate field `x`"). Either way it is refused at its closing quote.
enum class DuplicateKeys : std::uint8_t { DocumentMessage, FieldMessage };

struct ReadOptions {
  // The most arrays and objects that may be open at once. Reading never
  // recurses, but copying, writing and destroying a value do, so keep this in
  // the hundreds.
  std::uint32_t max_depth = kNestingLimit;
  DuplicateKeys duplicate_keys = DuplicateKeys::DocumentMessage;
  // A member name whose object value keeps the later of a repeated name
  // instead of refusing it (a map where the later entry replaces the earlier
  // one); empty for none. Only an object standing directly as the value of a
  // member so named, at any depth, is so read: a repeat in an object nested
  // inside it, or anywhere else, is still refused.
  std::string_view later_value_wins_under{};
};

// Reads the whole text as one JSON value under the default options.
[[nodiscard]] Result<Value> read_strict_json_value(std::string_view text);

// The same reading under other options (for example a different nesting limit).
[[nodiscard]] Result<Value> read_strict_json_value(std::string_view text,
                                                   const ReadOptions& options);

class Lexer;
// Fails `lexer` with the refusal of a repeated member name `key`, its closing
// quote just read, in the chosen words.
bool fail_duplicate_key(Lexer& lexer, std::string_view key, DuplicateKeys words);

// " at line {line} column {column}": the tail every reading error carries.
[[nodiscard]] std::string describe_position(SourcePos pos);

}  // namespace ledvik::json

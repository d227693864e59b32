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
//
// `write_checked_pretty_text` hands the same bytes to `put` a piece at a
// time (pieces of about `pretty_piece_bytes`) as they are made, so a long
// text's pretty form is never held whole: it goes straight to its file.
//
//   LEDVIK_TRY_VOID(file.write_from([&](const auto& put) {
//     return json::write_checked_pretty_text(text, put);
//   }));
//
// It stops as soon as `put` refuses a piece (nothing more is made or handed
// over) and then gives false; true once every byte was taken.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ledvik::json {

[[nodiscard]] std::string checked_pretty_text(std::string_view text);

[[nodiscard]] bool write_checked_pretty_text(std::string_view text, const std::function<bool(std::string_view)>& put);

namespace detail {

inline constexpr std::size_t pretty_piece_bytes = std::size_t{1} << 20U;
// An object whose text is at least this long is written member by member in
// name order as it is made; a shorter one is written as it stands and its
// member lines put in order at its close, which holds its pretty text until
// then.
inline constexpr std::size_t pretty_large_container_bytes = std::size_t{64} << 10U;

// `write_checked_pretty_text` with the sizes given (tests lower them so that
// short texts take both ways of writing an object and are handed over in
// many pieces).
[[nodiscard]] bool write_checked_pretty_text(std::string_view text, const std::function<bool(std::string_view)>& put,
                                             std::size_t large_from, std::size_t piece_bytes);

}  // namespace detail

}  // namespace ledvik::json

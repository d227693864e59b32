#pragma once
// Answers too long for the page to read as one text.
//
// A browser's page cannot hold a text of more than about 512 million
// characters, so an answer of that size could never be read as one JSON text
// however the body reached it. An answer longer than the window's limit is
// therefore sent as its own text with a plan in front of it, one line of JSON,
// and the page builds the value from the plan, reading no piece of the text
// longer than the limit:
//
//   <plan>\n<the answer's text, unchanged>
//
// A plan is a node; offsets count bytes from the first byte after the line
// feed, a span running from its start up to, not including, its end:
//   [0, start, end]    the value written in that span
//   [1, [item, ...]]   an object, its members in order; an item is
//                      [0, start, end], a run of whole members as they stand
//                      in the text ("name":value,...), or [1, name, node], one
//                      member whose value is too long to read whole (the name
//                      as the text writes it, quotes and escapes kept)
//   [2, [item, ...]]   a list, its elements in order; an item is
//                      [0, start, end], a run of whole elements, or [1, node]
// A run or a value is never longer than the limit, except a single text or
// number that is longer on its own: it is read whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {

// The longest answer a window sends as one JSON text.
inline constexpr std::size_t whole_answer_limit = std::size_t{64} << 20;

// The content type of a body in pieces.
inline constexpr std::string_view pieced_answer_type = "application/x-ledvik-pieces";

// The plan of a JSON text the strict scan accepted (or its writer vouched for:
// as well formed), for pieces no longer than `piece_limit` bytes (at least 2).
[[nodiscard]] std::string answer_piece_plan(std::string_view json, std::size_t piece_limit);

// The body of the page's reply to an answer and its content type: the
// envelope of `answer_envelope` (application.hpp), or, for a successful answer
// longer than `whole_limit`, its text in pieces. The body is `lead` followed
// by `body`: the plan and its line feed go in `lead`, so that the answer's own
// text is sent from its own buffer, never moved or copied to make room.
struct AnswerBody {
  std::string content_type;
  std::string lead;
  std::string body;
};
[[nodiscard]] AnswerBody answer_body(BridgeAnswer answer, std::size_t whole_limit = whole_answer_limit);

}  // namespace ledvik::platform

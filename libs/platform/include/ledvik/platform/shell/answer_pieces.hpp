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
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {

// The longest answer a window sends as one JSON text.
inline constexpr std::size_t whole_answer_limit = std::size_t{64} << 20;

// The longest piece the page reads of an answer in pieces (or the window's
// limit, when that is shorter). The page decodes and parses each piece as one
// text once all of it is in: short pieces leave it less to hold at once, and
// less garbage behind, than pieces as long as the window's limit.
inline constexpr std::size_t answer_plan_piece_limit = std::size_t{4} << 20;

// About how much of an answer written as it is sent is written at a time.
inline constexpr std::size_t answer_piece_bytes = std::size_t{4} << 20;

// The content type of a body in pieces.
inline constexpr std::string_view pieced_answer_type = "application/x-ledvik-pieces";

namespace detail {
// An open object or list as a plan is being made: where it and its current
// item stand, and the run of whole items it is gathering.
struct PlanContainer {
  PlanContainer(std::uint64_t at, bool is_object) : start(at), object(is_object) {}
  std::uint64_t start;  // its opening bracket
  bool object;
  std::uint64_t item_start = 0;  // the current item's first byte (a member's, its name's quote)
  std::uint64_t name_end = 0;    // a member's name's end, where the text is at hand
  std::uint64_t value_start = 0;
  std::uint64_t run_start = 0;  // the run of whole items being gathered
  std::uint64_t run_end = 0;
  bool in_run = false;
  bool any = false;   // an item written to `items`
  std::string name;   // the current member's name as the text writes it, where the text is not kept
  std::string items;  // the plan's items so far
};
}  // namespace detail

// The plan of a JSON text the strict scan accepted (or its writer vouched for:
// as well formed), for pieces no longer than `piece_limit` bytes (at least 2).
[[nodiscard]] std::string answer_piece_plan(std::string_view json, std::size_t piece_limit);

// The same plan made as the text is written, from its bytes in order in
// pieces cut anywhere, so that the text need never be held whole. Where a
// value may start, a writer that knows a value's length may give that in
// place of its bytes (`whole`), for a text, number or word, or for any value
// no longer than the limit: the plan only ever reads such a value as one
// span. The plan is answer_piece_plan's of the whole text, byte for byte.
class PiecePlanFeed {
 public:
  explicit PiecePlanFeed(std::size_t piece_limit);
  // The text's next bytes.
  void text(std::string_view bytes);
  // A whole value of `length` bytes stands next.
  void whole(std::uint64_t length);
  // The plan, once the text's last byte is in.
  [[nodiscard]] std::string plan();
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  enum class Step { Value, AfterOpen, MemberName, Colon, InText, InWord, AfterValue, Done };
  void value_starts(std::uint64_t at);
  void value_ends(std::uint64_t end, std::string long_node);

  std::size_t limit_;
  Step step_ = Step::Value;
  std::uint64_t at_ = 0;  // the offset of the next byte
  std::uint64_t first_ = 0;
  bool started_ = false;
  std::uint64_t last_end_ = 0;  // just past the last byte that is not white space
  std::uint64_t container_start_ = 0;
  bool container_object_ = false;
  bool in_name_ = false;
  bool escaped_ = false;
  std::vector<detail::PlanContainer> open_;
  std::string plan_;
};

// A successful answer's text written as it is sent rather than held whole:
// its length is known before its first byte, and it is written again, in
// order, as the page takes it. Its writer vouches that the text is well
// formed JSON (at most 127 levels, no repeated name).
class AnswerWriting {
 public:
  virtual ~AnswerWriting() = default;
  [[nodiscard]] virtual std::uint64_t size() const noexcept = 0;
  // Gives `plan` the text, or the lengths of its whole values (PiecePlanFeed).
  virtual void outline(PiecePlanFeed& plan) const = 0;
  // Appends the text's next bytes to `out`, about `about` of them and at
  // least one while any remain; false when they could not be written as the
  // length promised (the answer is then cut, and must not reach the page as
  // a success).
  virtual bool next(std::string& out, std::size_t about) = 0;
};

// A successful answer whose text is these pieces one after another, which
// the caller vouches is well formed JSON: each piece is let go once it is
// sent, so the text is never held whole.
[[nodiscard]] std::shared_ptr<AnswerWriting> answer_from_pieces(std::vector<std::string> pieces);

// An answer written as it is sent, written whole into its `json` (an answer
// held as a text is left as it is); one the writer cut is answered as a
// stopped step.
void write_answer_whole(BridgeAnswer& answer);

// The body of the page's reply to an answer and its content type: the
// envelope of `answer_envelope` (application.hpp), or, for a successful answer
// longer than `whole_limit`, its text in pieces, none longer than
// `whole_limit` or answer_plan_piece_limit. The body is `lead` followed
// by `body`: the plan and its line feed go in `lead`, so that the answer's own
// text is sent from its own buffer, never moved or copied to make room.
// An answer written as it is sent (BridgeAnswer::writing) leaves `body`
// empty and is written after it by `rest`, of `rest->size()` bytes.
struct AnswerBody {
  std::string content_type;
  std::string lead;
  std::string body;
  std::shared_ptr<AnswerWriting> rest;
};
[[nodiscard]] AnswerBody answer_body(BridgeAnswer answer, std::size_t whole_limit = whole_answer_limit);

}  // namespace ledvik::platform

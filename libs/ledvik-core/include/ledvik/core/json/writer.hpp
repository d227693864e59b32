#pragma once
// Writing JSON text: a streaming writer, and whole-value helpers on top of it.
//
// Records write their members in their own declared order with `TextWriter`;
// a whole `json::Value` is written with its object members in name order.
//
//   ledvik::json::TextWriter out(ledvik::json::TextStyle::Pretty);
//   out.begin_object();
//   out.key("schemaVersion");
//   out.unsigned_integer(2);
//   out.key("root");
//   out.text("/home/ana/Papers");
//   out.end_object();
//   ledvik::Result<std::string> text = std::move(out).finish();
//
// Pretty style: two spaces of indentation per level, one member or element per
// line, `": "` between a name and its value, `[]` and `{}` for empty
// containers, no line break after the last line. Compact style: no white space
// at all.
//
// Texts: `\"`, `\\`, `\b`, `\f`, `\n`, `\r`, `\t`, `\u00xx` (lower-case hex)
// for the other control characters; everything else, non-ASCII included, is
// written as its UTF-8 bytes. A text that is not well-formed UTF-8 is refused.
// With `TextEscape::Ascii` every character outside ASCII is written as
// `\uxxxx` (lower-case hex), one above U+FFFF as its surrogate pair, so the
// whole text is ASCII.
//
// Numbers: integers in decimal. A float in the shortest form that reads back
// to the same float, always recognisable as a float: integral values keep a
// fraction (`1.0`, `-0.0`); when the decimal exponent is below -5 or 16 and
// above, exponent form without `+` or leading zeros (`1e21`, `1.5e-7`,
// `1.2345678901234568e20`). A non-finite float is refused.
//
// Member order: as the caller writes them, or (`KeyOrder::Ascending`) each
// object's names strictly rising in byte order, the order a whole `Value` is
// written in: a name not above the one before it in its object is refused
// with "member names out of order".
//
// The writer never throws. The first failure (a refused text or number, or
// calls out of order such as a value in an object without its `key`) is kept,
// later calls are ignored, and `finish` returns the failure's message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::json {

namespace detail {
// Whether a byte of a text can be copied as it is (plain printable ASCII).
constexpr std::array<bool, 256> make_plain_table() {
  std::array<bool, 256> table{};
  for (std::size_t b = 0x20; b < 0x80; ++b) table[b] = true;
  table['"'] = false;
  table['\\'] = false;
  return table;
}
inline constexpr std::array<bool, 256> kPlainByte = make_plain_table();

// Whether none of the eight bytes in `w` needs attention: each is plain
// printable ASCII, neither '"' nor '\\'.
constexpr bool plain_word(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t control = (w - kOnes * 0x20) & ~w;  // a byte below 0x20 (or 0x80 and up)
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t slash = w ^ (kOnes * '\\');
  const std::uint64_t has_quote = (quote - kOnes) & ~quote;
  const std::uint64_t has_slash = (slash - kOnes) & ~slash;
  return ((control | has_quote | has_slash | w) & kHigh) == 0;
}

// The length of the leading run of plain bytes of `t` from `i`, eight bytes
// at a time while it can.
inline std::size_t plain_run_end(std::string_view t, std::size_t i) {
  const char* s = t.data();
  const std::size_t n = t.size();
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (!plain_word(w)) break;
    i += 8;
  }
  while (i < n && kPlainByte[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}
}  // namespace detail

// Whether every byte of `t` is written as it is, so that its JSON string is
// `t` between two quotes.
inline bool is_plain_text(std::string_view t) { return detail::plain_run_end(t, 0) == t.size(); }

// Appends `t` to `out` as a JSON string, quoted and escaped by the rules
// above, copying runs between escapes in one append. `out` is anything with
// `append(const char*, std::size_t)` (a std::string, a byte sink). False, with
// part of the text appended, when `t` is not well-formed UTF-8.
// A finite float in the shortest form above, appended to `out`.
void append_shortest_float(std::string& out, double d);

// How characters outside ASCII are written.
enum class TextEscape : std::uint8_t { Utf8, Ascii };

template <class Out>
bool append_quoted_text(Out& out, std::string_view t, TextEscape non_ascii = TextEscape::Utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto append_unit = [&out](std::uint32_t unit) {
    const char code[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                          kHex[unit & 0xF]};
    out.append(code, sizeof code);
  };
  out.append("\"", 1);
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  const std::size_t n = t.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    i = detail::plain_run_end(t, i);
    if (i == n) break;
    const unsigned char b = s[i];
    if (b >= 0x80) {
      const std::size_t length = text::utf8_sequence_length(t, i);
      if (length == 0) return false;
      if (non_ascii == TextEscape::Ascii) {
        if (i > run) out.append(t.data() + run, i - run);
        std::uint32_t cp = b & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (s[i + k] & 0x3Fu);
        if (cp > 0xFFFF) {
          cp -= 0x10000;
          append_unit(0xD800 + (cp >> 10));
          append_unit(0xDC00 + (cp & 0x3FF));
        } else {
          append_unit(cp);
        }
        run = i + length;
      }
      i += length;
      continue;
    }
    if (i > run) out.append(t.data() + run, i - run);
    switch (b) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\b': out.append("\\b", 2); break;
      case '\f': out.append("\\f", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        out.append(escape, sizeof escape);
        break;
      }
    }
    ++i;
    run = i;
  }
  if (n > run) out.append(t.data() + run, n - run);
  out.append("\"", 1);
  return true;
}

enum class TextStyle : std::uint8_t { Compact, Pretty };

// Whether an object's member names must come in byte order.
enum class KeyOrder : std::uint8_t { AsWritten, Ascending };

class TextWriter {
 public:
  explicit TextWriter(TextStyle style = TextStyle::Pretty, TextEscape escape = TextEscape::Utf8,
                      KeyOrder order = KeyOrder::AsWritten);

  // Containers.
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member; only directly inside an object.
  void key(std::string_view name);

  // Values.
  void null();
  void boolean(bool b);
  void unsigned_integer(std::uint64_t u);
  void signed_integer(std::int64_t i);
  void floating(double d);
  void text(std::string_view t);
  // A whole value, objects in their name order.
  void value(const Value& v);

  // True once a call has failed.
  [[nodiscard]] bool failed() const noexcept { return !error_.empty(); }

  // The text written, or the first failure. The text must hold exactly one
  // complete value.
  [[nodiscard]] Result<std::string> finish() &&;

 private:
  enum class Frame : std::uint8_t { InObject, InArray };
  bool before_value();
  void after_open(Frame frame);
  void close(Frame frame);
  void after_scalar();
  void newline_indent(std::size_t depth);
  bool emit(const Value& v, std::size_t depth);
  void set_error(std::string message);

  TextStyle style_;
  TextEscape escape_;
  KeyOrder order_;
  std::string out_;
  std::string error_;
  std::vector<Frame> frames_;
  std::vector<std::string> last_names_;  // Ascending: the last name at each depth
  bool first_in_frame_ = true;   // no element yet in the innermost container
  bool key_pending_ = false;     // a key was written and waits for its value
  bool done_ = false;            // a complete top-level value was written
};

// The whole value as compact text (no white space).
[[nodiscard]] Result<std::string> to_compact_text(const Value& value, TextEscape escape = TextEscape::Utf8);

// The whole value as pretty text (the form every document is saved in).
[[nodiscard]] Result<std::string> to_pretty_text(const Value& value);

}  // namespace ledvik::json

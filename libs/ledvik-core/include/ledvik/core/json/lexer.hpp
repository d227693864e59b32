#pragma once
// The tokens of strict JSON text, read one at a time.
//
// `Lexer` is the one place where JSON text is taken apart: the strict reader
// (reader.hpp) builds a `json::Value` from its tokens, and the record toolkit's
// text reader reads them straight into a record. Both therefore accept the
// same texts and refuse with the same words at the same positions (see
// reader.hpp for the grammar, the messages and how positions are counted).
//
//   json::Lexer lexer(text);
//   lexer.skip_white_space();
//   if (lexer.peek() == '"') { std::string s; if (!lexer.read_text(s)) ... }
//
// Every reading call returns false after a failure and leaves the message,
// with its position, in `error()`.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::json {

struct ReadOptions;

namespace lexer_messages {
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kInvalidCodePoint = "invalid unicode code point";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kDuplicateDocumentKey = "Duplicate JSON object key is not supported";
}  // namespace lexer_messages

// Positions: the lexer points at the next unread byte; a failure "at" a
// pointer q means every byte before q was read. Line feeds occur only in white
// space (a raw one inside a text is refused), so the line is tracked there.
class Lexer {
 public:
  explicit Lexer(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()), line_start_(text.data()) {}

  [[nodiscard]] bool at_end() const noexcept { return p_ == end_; }
  // The next byte; only when not at_end().
  [[nodiscard]] char peek() const noexcept { return *p_; }
  // Passes over one byte already looked at with peek() (never a line feed).
  void advance() noexcept { ++p_; }
  [[nodiscard]] const char* cursor() const noexcept { return p_; }
  // Passes over the bytes up to `to`, known to hold no line feed.
  void pass_to(const char* to) noexcept { p_ = to; }

  void skip_white_space() noexcept {
    // Most tokens have none before them: that is told without a call.
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
    skip_white_run();
  }

 private:
  void skip_white_run() noexcept {
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p_;
      } else if (c == '\n') {
        ++p_;
        ++line_;
        line_start_ = p_;
      } else {
        return;
      }
    }
  }

 public:
  // The end position of a token whose last byte is just before the cursor.
  [[nodiscard]] SourcePos here() const noexcept {
    return {line_, static_cast<std::uint32_t>(p_ - line_start_)};
  }
  // The position of the next byte as a token's last byte (the byte counted as read).
  [[nodiscard]] SourcePos next_byte() const noexcept {
    return {line_, static_cast<std::uint32_t>(p_ - line_start_ + (p_ < end_ ? 1 : 0))};
  }

  // ---- failures ----------------------------------------------------------------

  // Fails with every byte before `upto` read.
  bool fail_at(std::string_view message, const char* upto) {
    error_.assign(message);
    append_position(upto);
    return false;
  }
  // Fails on the byte at the cursor (counted as read), or at the end of the text.
  bool fail_here(std::string_view message) { return fail_at(message, p_ < end_ ? p_ + 1 : p_); }
  // Fails with the bytes before the cursor read.
  bool fail_before(std::string_view message) { return fail_at(message, p_); }

  [[nodiscard]] const std::string& error() const noexcept { return error_; }
  [[nodiscard]] std::string take_error() && { return std::move(error_); }
  std::string& error_text() noexcept { return error_; }

  // ---- scalars ---------------------------------------------------------------

  // A scalar at the cursor (not `[` or `{`) into `target`, with its end.
  bool read_scalar(Value& target) {
    using namespace lexer_messages;
    switch (*p_) {
      case '"': {
        std::string& text = target.data().emplace<std::string>();
        if (!read_text(text)) return false;
        break;
      }
      case 'n':
        if (!read_word("null")) return false;
        target.data().emplace<std::nullptr_t>();
        break;
      case 't':
        if (!read_word("true")) return false;
        target.data().emplace<bool>(true);
        break;
      case 'f':
        if (!read_word("false")) return false;
        target.data().emplace<bool>(false);
        break;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        if (!read_number(target)) return false;
        break;
      default:
        return fail_here(kExpectedValue);
    }
    target.end = here();
    return true;
  }

  // One of the words null, true, false spelled exactly.
  bool read_word(std::string_view word) {
    using namespace lexer_messages;
    for (char expected : word) {
      if (p_ == end_) return fail_at(kEofValue, p_);
      if (*p_ != expected) return fail_here(kExpectedValue);
      ++p_;
    }
    return true;
  }

  // A number at the cursor checked as read_number reads it, building no
  // value: it fails exactly where and as read_number would.
  bool pass_number() {
    const char* start = p_;
    NumberText number;
    if (!pass_number_text(number)) return false;
    // An integer of at most 20 digits always reads (as an integer or, past
    // 64 bits, as a float well within range); only a longer one or a float
    // can be out of range.
    if (number.is_integer && number.int_end - number.int_start <= 20) return true;
    Value scratch;
    return read_float(scratch, start, number.int_start, number.int_end);
  }

  // A number at the cursor: unsigned, signed or float as reader.hpp says.
  bool read_number(Value& target) {
    const char* start = p_;
    NumberText number;
    if (!pass_number_text(number)) return false;
    const bool negative = number.negative;
    const bool is_integer = number.is_integer;
    const char* int_start = number.int_start;
    const char* int_end = number.int_end;
    if (is_integer && !(negative && int_end - int_start == 1 && *int_start == '0')) {
      // At most 20 digits can fit 64 bits; accumulate with an overflow check.
      if (int_end - int_start <= 20) {
        std::uint64_t magnitude = 0;
        bool fits = true;
        for (const char* q = int_start; q < int_end; ++q) {
          const auto digit = static_cast<std::uint64_t>(*q - '0');
          if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            fits = false;
            break;
          }
          magnitude = magnitude * 10 + digit;
        }
        if (fits && !negative) {
          target.data().emplace<std::uint64_t>(magnitude);
          return true;
        }
        constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
        if (fits && magnitude <= kMostNegative) {
          // Two's complement: -magnitude as a signed value, kMostNegative included.
          target.data().emplace<std::int64_t>(
              magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude));
          return true;
        }
      }
    }
    return read_float(target, start, int_start, int_end);
  }

  // A text starting at the opening quote at the cursor, appended to `out`; the
  // cursor ends after the closing quote. Runs of plain bytes and well-formed
  // UTF-8 are copied in one step; plain bytes are passed over eight at a time
  // where the next eight hold no quote, backslash, control or non-ASCII byte.
  bool read_text(std::string& out) {
    using namespace lexer_messages;
    ++p_;
    const char* run = p_;
    for (;;) {
      while (p_ < end_) {
#if defined(__SSE2__)
        // Sixteen bytes at a time, straight to the first that is not plain.
        while (end_ - p_ >= 16) {
          const unsigned odd = odd_bytes(p_);
          if (odd != 0) {
            p_ += __builtin_ctz(odd);
            break;
          }
          p_ += 16;
        }
#endif
        while (end_ - p_ >= 8 && plain_word(p_)) p_ += 8;
        if (p_ == end_) break;
        const auto b = static_cast<unsigned char>(*p_);
        if (b >= 0x20 && b != '"' && b != '\\' && b < 0x80) {
          ++p_;
        } else if (b >= 0x80) {
          const std::size_t length = text::utf8_sequence_length(
              std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
          if (length == 0) break;
          p_ += length;
        } else {
          break;
        }
      }
      if (p_ == end_) return fail_at(kEofString, p_);
      const auto b = static_cast<unsigned char>(*p_);
      if (b >= 0x80) return fail_invalid_utf8();
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (b == '"') {
        ++p_;
        return true;
      }
      if (b < 0x20) {
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (!read_escape(out)) return false;
      run = p_;
    }
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Where a number's parts stand, its text passed over.
  struct NumberText {
    bool negative = false;
    bool is_integer = true;
    const char* int_start = nullptr;  // its integer digits
    const char* int_end = nullptr;
  };

  // Passes over the number at the cursor, checking its grammar.
  bool pass_number_text(NumberText& number) {
    using namespace lexer_messages;
    number.negative = *p_ == '-';
    if (number.negative) {
      ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
    }
    number.int_start = p_;
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && is_digit(*p_)) return fail_here(kInvalidNumber);
    } else {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    number.int_end = p_;
    if (p_ < end_ && *p_ == '.') {
      number.is_integer = false;
      ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      number.is_integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    return true;
  }


  // Whether the eight bytes at `at` are all plain text bytes (0x20 to 0x7f,
  // neither `"` nor `\`). has_zero_byte tells whether any byte of a word is
  // zero (not which), whatever the byte order; the test below 0x20 holds for
  // a word with no byte from 0x80, which the test before it has made sure of.
  static bool plain_word(const char* at) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const auto has_zero_byte = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    if ((word & highs) != 0) return false;                        // a byte from 0x80
    if (((word - ones * 0x20U) & ~word & highs) != 0) return false;  // a byte below 0x20
    return !has_zero_byte(word ^ (ones * 0x22U)) && !has_zero_byte(word ^ (ones * 0x5cU));
  }

#if defined(__SSE2__)
  // Which of the sixteen bytes at `at` are not plain text bytes (bit i for
  // byte i), by plain_word's rule: compared as signed bytes, one below 0x20
  // and one from 0x80 (negative) are both less than 0x20.
  static unsigned odd_bytes(const char* at) noexcept {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(odd));
  }
#endif

  void append_position(const char* upto) {
    std::uint32_t line = line_;
    const char* start = line_start_;
    for (const char* q = line_start_; q < upto; ++q) {
      if (*q == '\n') {
        ++line;
        start = q + 1;
      }
    }
    error_ += " at line ";
    error_ += std::to_string(line);
    error_ += " column ";
    error_ += std::to_string(static_cast<std::uint32_t>(upto - start));
  }

  // The literal [start, cursor) as the nearest float; its integer digits are
  // [int_start, int_end).
  bool read_float(Value& target, const char* start, const char* int_start, const char* int_end) {
    using namespace lexer_messages;
    double d = 0;
    const auto [ptr, ec] = std::from_chars(start, p_, d);
    if (ec == std::errc::result_out_of_range) {
      if (decimal_order(int_start, int_end) >= 0) return fail_at("number out of range", p_);
      d = *start == '-' ? -0.0 : 0.0;  // too small: rounds to zero
    } else if (ec != std::errc() || ptr != p_) {
      return fail_at(kInvalidNumber, p_);
    }
    target.data().emplace<double>(d);
    return true;
  }

  // The power of ten of the literal's leading non-zero digit (negative for a
  // magnitude below 1), saturating; the literal ends at the cursor.
  [[nodiscard]] long long decimal_order(const char* int_start, const char* int_end) const {
    long long order = 0;
    const char* q = int_start;
    while (q < int_end && *q == '0') ++q;
    if (q < int_end) {
      order = (int_end - q) - 1;
    } else {
      order = -1;
      q = int_end;
      if (q < p_ && *q == '.') {
        ++q;
        while (q < p_ && *q == '0') {
          --order;
          ++q;
        }
      }
    }
    const char* e = int_end;
    while (e < p_ && *e != 'e' && *e != 'E') ++e;
    if (e < p_) {
      ++e;
      bool negative_exponent = false;
      if (*e == '+' || *e == '-') negative_exponent = *e++ == '-';
      long long exponent = 0;
      for (; e < p_; ++e) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (*e - '0');
      }
      order += negative_exponent ? -exponent : exponent;
    }
    return order;
  }

  // A malformed UTF-8 sequence at the cursor: reported at its first bad byte.
  bool fail_invalid_utf8() {
    using namespace lexer_messages;
    const std::size_t available = static_cast<std::size_t>(end_ - p_);
    const std::size_t good = text::utf8_well_formed_prefix(std::string_view(p_, available), 0);
    if (good == available) return fail_at(kEofString, end_);
    return fail_at(kInvalidCodePoint, p_ + good + 1);
  }

  // Reads one escape; the cursor is at the backslash.
  bool read_escape(std::string& out) {
    using namespace lexer_messages;
    ++p_;
    if (p_ == end_) return fail_at(kEofString, p_);
    const char c = *p_;
    ++p_;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return fail_at("invalid escape", p_);
    }
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(kInvalidCodePoint, p_);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (p_ == end_) return fail_at(kEofString, p_);
      if (*p_ != '\\') return fail_here("lone leading surrogate");
      ++p_;
      if (p_ == end_) return fail_at(kEofString, p_);
      if (*p_ != 'u') return fail_here("unexpected end of hex escape");
      ++p_;
      std::uint32_t trail = 0;
      if (!read_hex4(trail)) return false;
      if (trail < 0xDC00 || trail > 0xDFFF) return fail_at("lone leading surrogate", p_);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
    }
    text::append_utf8(out, static_cast<char32_t>(unit));
    return true;
  }

  bool read_hex4(std::uint32_t& unit) {
    using namespace lexer_messages;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return fail_at(kEofString, p_);
      const char h = *p_;
      std::uint32_t digit = 0;
      if (h >= '0' && h <= '9') {
        digit = static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        digit = static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        digit = static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        return fail_here("invalid escape");
      }
      unit = unit * 16 + digit;
      ++p_;
    }
    return true;
  }

  const char* p_;
  const char* end_;
  std::uint32_t line_ = 1;
  const char* line_start_;
  std::string error_;
};

// Reads one value at the lexer's cursor (white space before it is skipped)
// into `out`, with `open` arrays and objects already open around it (counted
// against the nesting limit); `under` names the member the value stands under,
// if any (see ReadOptions::later_value_wins_under). False after a failure, the
// message in the lexer.
bool read_value_at(Lexer& lexer, Value& out, std::uint32_t open, const ReadOptions& options,
                   std::string_view under = {});

}  // namespace ledvik::json

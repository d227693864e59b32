#include "ledvik/core/json/reader.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::json {

namespace {

constexpr const char* kExpectedValue = "expected value";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";

// One reading of one text. The reader keeps a stack of the containers being
// filled instead of recursing, so nesting depth costs heap, not stack.
//
// Positions: `p_` points at the next unread byte; a failure "at" a pointer q
// means every byte before q was read. Line feeds occur only in white space
// (a raw one inside a text is refused), so the current line is tracked there.
class Reader {
 public:
  Reader(std::string_view text, const ReadOptions& options)
      : p_(text.data()),
        end_(text.data() + text.size()),
        line_start_(text.data()),
        max_depth_(options.max_depth),
        duplicate_keys_(options.duplicate_keys),
        later_value_wins_under_(options.later_value_wins_under) {}

  Result<Value> run() {
    Value root;
    if (!read_document(root)) return fail(std::move(error_));
    return root;
  }

 private:
  // ---- positions and failures --------------------------------------------

  // The position after reading every byte before `upto`.
  [[nodiscard]] SourcePos position_at(const char* upto) const {
    std::uint32_t line = line_;
    const char* start = line_start_;
    for (const char* q = line_start_; q < upto; ++q) {
      if (*q == '\n') {
        ++line;
        start = q + 1;
      }
    }
    return {line, static_cast<std::uint32_t>(upto - start)};
  }

  // Fails with every byte before `upto` read.
  bool fail_at(const char* message, const char* upto) {
    error_ = message;
    error_ += describe_position(position_at(upto));
    return false;
  }
  // Fails on the byte at p_ (counted as read), or at the end of the text.
  bool fail_here(const char* message) { return fail_at(message, p_ < end_ ? p_ + 1 : p_); }

  // The end position of a value whose last byte is just before p_.
  [[nodiscard]] SourcePos here() const {
    return {line_, static_cast<std::uint32_t>(p_ - line_start_)};
  }

  void skip_white_space() {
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

  // ---- structure ------------------------------------------------------------

  bool read_document(Value& root) {
    Value* target = &root;
    for (;;) {
      // A value is wanted in *target.
      skip_white_space();
      if (p_ == end_) return fail_at(kEofValue, p_);
      const char c = *p_;
      const bool later_wins = under_later_wins_name_;
      under_later_wins_name_ = false;
      if (c == '[' || c == '{') {
        if (stack_.size() >= max_depth_) return fail_here("recursion limit exceeded");
        ++p_;
        skip_white_space();
        if (c == '[') {
          Array& items = target->data().emplace<Array>();
          if (p_ == end_) return fail_at(kEofList, p_);
          if (*p_ == ']') {
            ++p_;
            target->end = here();
          } else {
            stack_.push_back(target);
            later_wins_.push_back(false);
            target = &items.emplace_back();
            continue;
          }
        } else {
          Object& members = target->data().emplace<Object>();
          if (p_ == end_) return fail_at(kEofObject, p_);
          if (*p_ == '}') {
            ++p_;
            target->end = here();
          } else if (*p_ == '"') {
            stack_.push_back(target);
            later_wins_.push_back(later_wins);
            target = read_member(members);
            if (target == nullptr) return false;
            continue;
          } else {
            return fail_here("key must be a string");
          }
        }
      } else if (!read_scalar(*target)) {
        return false;
      }

      // A value is complete; close containers and find the next slot.
      for (;;) {
        if (stack_.empty()) {
          skip_white_space();
          if (p_ != end_) return fail_here("trailing characters");
          return true;
        }
        Value& container = *stack_.back();
        skip_white_space();
        if (Array* items = container.as_array()) {
          if (p_ == end_) return fail_at(kEofList, p_);
          if (*p_ == ',') {
            ++p_;
            skip_white_space();
            if (p_ == end_) return fail_at(kEofValue, p_);
            if (*p_ == ']') return fail_here("trailing comma");
            target = &items->emplace_back();
            break;
          }
          if (*p_ != ']') return fail_here("expected `,` or `]`");
        } else if (Object* members = container.as_object()) {
          if (p_ == end_) return fail_at(kEofObject, p_);
          if (*p_ == ',') {
            ++p_;
            skip_white_space();
            if (p_ == end_) return fail_at(kEofValue, p_);
            if (*p_ == '}') return fail_here("trailing comma");
            if (*p_ != '"') return fail_here("key must be a string");
            target = read_member(*members);
            if (target == nullptr) return false;
            break;
          }
          if (*p_ != '}') return fail_here("expected `,` or `}`");
        } else {
          std::abort();  // only containers are stacked
        }
        ++p_;
        container.end = here();
        stack_.pop_back();
        later_wins_.pop_back();
      }
    }
  }

  // Reads `"name" :` at p_ into `members` and gives the new member's slot, or
  // nullptr after a failure.
  Value* read_member(Object& members) {
    key_.clear();
    if (!read_text(key_)) return nullptr;
    const SourcePos key_end = here();
    under_later_wins_name_ = !later_value_wins_under_.empty() && key_ == later_value_wins_under_;
    auto [it, inserted] = members.try_emplace(std::move(key_));
    if (!inserted && later_wins_.back()) {
      it->second = Value();  // the later value replaces the earlier one
      inserted = true;
    }
    if (!inserted) {
      if (duplicate_keys_ == DuplicateKeys::FieldMessage) {
        std::string message = "duplicate field `";
        message += it->first;
        message += '`';
        fail_at(message.c_str(), p_);
      } else {
        fail_at("Duplicate JSON object key is not supported", p_);
      }
      return nullptr;
    }
    skip_white_space();
    if (p_ == end_) {
      fail_at(kEofObject, p_);
      return nullptr;
    }
    if (*p_ != ':') {
      fail_here("expected `:`");
      return nullptr;
    }
    ++p_;
    it->second.key_end = key_end;
    return &it->second;
  }

  bool read_scalar(Value& target) {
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

  bool read_word(std::string_view word) {
    for (char expected : word) {
      if (p_ == end_) return fail_at(kEofValue, p_);
      if (*p_ != expected) return fail_here(kExpectedValue);
      ++p_;
    }
    return true;
  }

  // ---- numbers ---------------------------------------------------------------

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool read_number(Value& target) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) {
      ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
    }
    const char* int_start = p_;
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && is_digit(*p_)) return fail_here(kInvalidNumber);
    } else {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    const char* int_end = p_;
    bool is_integer = true;
    if (p_ < end_ && *p_ == '.') {
      is_integer = false;
      ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      is_integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_) return fail_at(kInvalidNumber, p_);
      if (!is_digit(*p_)) return fail_here(kInvalidNumber);
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }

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

  // The literal [start, p_) as the nearest float; its integer digits are
  // [int_start, int_end).
  bool read_float(Value& target, const char* start, const char* int_start, const char* int_end) {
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
  // magnitude below 1), saturating; the literal ends at p_.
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

  // ---- texts -----------------------------------------------------------------

  // Reads a text starting at the opening quote at p_ into `out`; p_ ends after
  // the closing quote. Runs of plain bytes and well-formed UTF-8 are copied in
  // one step.
  bool read_text(std::string& out) {
    ++p_;
    const char* run = p_;
    for (;;) {
      while (p_ < end_) {
        const auto b = static_cast<unsigned char>(*p_);
        if (b >= 0x20 && b != '"' && b != '\\' && b < 0x80) {
          ++p_;
        } else if (b >= 0x80) {
          const std::size_t length =
              text::utf8_sequence_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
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

  // A malformed UTF-8 sequence at p_: reported at its first bad byte.
  bool fail_invalid_utf8() {
    const std::size_t available = static_cast<std::size_t>(end_ - p_);
    const std::size_t good = text::utf8_well_formed_prefix(std::string_view(p_, available), 0);
    if (good == available) return fail_at(kEofString, end_);
    return fail_at(kInvalidCodePoint, p_ + good + 1);
  }

  // Reads one escape; p_ is at the backslash.
  bool read_escape(std::string& out) {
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
  std::uint32_t max_depth_;
  DuplicateKeys duplicate_keys_;
  std::string_view later_value_wins_under_;
  std::vector<Value*> stack_;
  // Beside each open container: whether a repeated name in it keeps the later value.
  std::vector<bool> later_wins_;
  // Whether the value about to be read stands under `later_value_wins_under_`.
  bool under_later_wins_name_ = false;
  std::string key_;
  std::string error_;
};

}  // namespace

std::string describe_position(SourcePos pos) {
  std::string out = " at line ";
  out += std::to_string(pos.line);
  out += " column ";
  out += std::to_string(pos.column);
  return out;
}

Result<Value> read_strict_json_value(std::string_view text) {
  return read_strict_json_value(text, ReadOptions{});
}

Result<Value> read_strict_json_value(std::string_view text, const ReadOptions& options) {
  return Reader(text, options).run();
}

}  // namespace ledvik::json

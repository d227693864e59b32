/*
 * Turns parsed JSON values into characters, instants, dates and decimals, and words the messages
 * for values that do not fit. A codec probes the value's kind, converts it, and on failure returns
 * a message built by the helpers here, usually ending in a source position. Two per-thread
 * settings, changed through scope objects, decide whether positions are shown and which wording
 * some messages get, so the same bad value can be reported differently under another reading.
 * Member ordering and value comparison for JSON complete the set.
 */
#include "ledvik/core/records/record.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A text as the reader's messages quote it: in double quotes, with quotes,
// backslashes and control characters escaped.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u{";
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0x0f];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// A float written out in full without an exponent, always with a point:
// 1.5, 5.0, 100000000000000000000.0.
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Large enough for any finite double: the biggest has 309 digits before the point, and the
  // smallest need fewer than 330 characters in all.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  std::string out(buffer, end);
  // The shortest fixed form of 5.0 is "5", which would read like an integer in a message.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string at(std::string message, json::SourcePos pos) {
  message += position_suffix(pos);
  return message;
}

}  // namespace

namespace {
// Both settings are per thread, so a scope opened on one thread does not change the messages built
// on another.
thread_local Reading g_reading = Reading::Positioned;
thread_local bool g_set_aside = false;
}  // namespace

namespace detail {
Reading current_reading() noexcept { return g_reading; }
// The old value is saved before the new one is set, and the destructor puts it back. Scopes may
// nest, but must end in reverse order on the thread that opened them.
ReadingScope::ReadingScope(Reading reading) noexcept : previous_(g_reading) { g_reading = reading; }
ReadingScope::~ReadingScope() { g_reading = previous_; }
bool reading_set_aside() noexcept { return g_set_aside; }
SetAsideScope::SetAsideScope() noexcept : previous_(g_set_aside) { g_set_aside = true; }
SetAsideScope::~SetAsideScope() { g_set_aside = previous_; }
}  // namespace detail

std::string position_suffix(json::SourcePos pos) {
  if (pos.line == 0 && pos.column == 0) return {};
  if (g_reading == Reading::Plain) return {};
  return json::describe_position(pos);
}

// Tries each kind in turn and falls through to "null" when none matches. The result is only the
// middle of a message; invalid_type and invalid_value put the rest around it.
std::string describe_found(const json::Value& value) {
  if (const bool* b = value.as_bool()) return *b ? "boolean `true`" : "boolean `false`";
  if (const std::uint64_t* u = value.as_unsigned()) return "integer `" + std::to_string(*u) + "`";
  if (const std::int64_t* i = value.as_signed()) return "integer `" + std::to_string(*i) + "`";
  if (const double* d = value.as_float()) return "floating point `" + float_text(*d) + "`";
  if (const std::string* t = value.as_text()) {
    std::string out = "string ";
    append_quoted(out, *t);
    return out;
  }
  if (value.is_array()) return "sequence";
  if (value.is_object()) return "map";
  return "null";
}

// One name gives `a`, two give `a` or `b`, and three or more give one of `a`, `b`, `c`. An empty
// list gives an empty string, which is why unknown_field handles that case itself.
std::string expected_names(std::span<const std::string_view> names) {
  std::string out;
  auto quoted = [&](std::string_view n) {
    out += '`';
    out += n;
    out += '`';
  };
  if (names.size() == 1) {
    quoted(names[0]);
  } else if (names.size() == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else if (!names.empty()) {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      quoted(names[i]);
    }
  }
  return out;
}

// Used when the value has the wrong kind; invalid_value is for the right kind with unacceptable
// content. Both point at the end of the value, not its start.
std::string invalid_type(const json::Value& value, std::string_view expected) {
  std::string m = "invalid type: " + describe_found(value) + ", expected ";
  m += expected;
  return at(std::move(m), value.end);
}

std::string invalid_value(const json::Value& value, std::string_view expected) {
  std::string m = "invalid value: " + describe_found(value) + ", expected ";
  m += expected;
  return at(std::move(m), value.end);
}

std::string invalid_length(const json::Value& value, std::size_t length,
                           std::string_view expected) {
  std::string m = "invalid length " + std::to_string(length) + ", expected ";
  m += expected;
  return at(std::move(m), value.end);
}

// An absent key has no position of its own, so the end of the object that lacks it is reported.
std::string missing_field(std::string_view key, const json::Value& object) {
  std::string m = "missing field `";
  m += key;
  m += '`';
  return at(std::move(m), object.end);
}

std::string duplicate_field(std::string_view key, json::SourcePos key_end) {
  std::string m = "duplicate field `";
  m += key;
  m += '`';
  return at(std::move(m), key_end);
}

// Points at the end of the key, since the key rather than its value is at fault.
std::string unknown_field(std::string_view key, json::SourcePos key_end,
                          std::span<const std::string_view> expected) {
  std::string m = "unknown field `";
  m += key;
  m += '`';
  if (expected.empty()) {
    m += ", there are no fields";
  } else {
    m += ", expected ";
    m += expected_names(expected);
  }
  return at(std::move(m), key_end);
}

std::string unknown_variant(std::string_view name, json::SourcePos pos,
                            std::span<const std::string_view> expected) {
  std::string m = "unknown variant `";
  m += name;
  m += "`, expected ";
  m += expected_names(expected);
  return at(std::move(m), pos);
}

namespace detail {

std::string with_elements(std::string_view name, std::size_t count) {
  std::string out(name);
  out += " with ";
  out += std::to_string(count);
  out += count == 1 ? " element" : " elements";
  return out;
}

std::string in_sequence_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// The Text reading reports the first element too many as trailing characters at that element's
// end. The other readings report the length of the whole array at the array's end.
std::string surplus_elements(const json::Value& array, const json::Value& surplus) {
  if (g_reading == Reading::Text) return at("trailing characters", surplus.end);
  const json::Array* elements = array.as_array();
  return invalid_length(array, elements == nullptr ? 0 : elements->size(),
                        "fewer elements in array");
}

// Has three outcomes: an index below `count`, a failure for an integer out of range, or nothing
// when the value is not an integer, which leaves the caller free to try another form. With a count
// of 3, the value 2 is accepted and 3 is refused.
std::optional<Result<std::size_t>> variant_index(const json::Value& v, std::size_t count) {
  std::string expected = "variant index 0 <= i < " + std::to_string(count);
  if (const std::uint64_t* u = v.as_unsigned()) {
    if (*u < count) return Result<std::size_t>(static_cast<std::size_t>(*u));
    return Result<std::size_t>(fail(invalid_value(v, expected)));
  }
  // A value held as signed is refused without looking at its number.
  if (v.as_signed() != nullptr) return Result<std::size_t>(fail(invalid_value(v, expected)));
  return std::nullopt;
}

std::string word_wrong_shape(const json::Value& v, bool is_map) {
  // The set-aside flag switches off the Text wording, so inside a SetAsideScope the more detailed
  // messages below are used even in that reading.
  if (g_reading == Reading::Text && !g_set_aside) return at("expected value", v.end);
  if (is_map) return invalid_value(v, "map with a single key");
  return invalid_type(v, "string or map");
}

}  // namespace detail

Result<char32_t> CharacterCodec::read(const json::Value& v) const {
  const std::string* t = v.as_text();
  if (t == nullptr) return fail(invalid_type(v, expected()));
  const std::size_t length = text::utf8_sequence_length(*t, 0);
  // The first UTF-8 sequence must span the whole string. "ab" is refused because its first
  // sequence is 1 byte long and the text is 2.
  if (t->empty() || length != t->size()) return fail(invalid_value(v, expected()));
  return *text::decode_utf8_at(*t, 0).code_point;
}

std::string CharacterCodec::encode(char32_t c) {
  std::string out;
  text::append_utf8(out, c);
  return out;
}

// Text that is not a timestamp is an invalid value, while anything other than text is an invalid
// type.
Result<UtcInstant> InstantCodec::read(const json::Value& v) const {
  const std::string* t = v.as_text();
  if (t == nullptr) return fail(invalid_type(v, expected()));
  auto read = parse_rfc3339(*t);
  if (!read) return fail(invalid_value(v, expected()));
  return *read;
}

namespace {
// Reads `width` digits at `at` into `out`; the reason when they are not there.
std::optional<std::string_view> date_digits(std::string_view t, std::size_t& at, std::size_t width,
                                            unsigned& out) {
  out = 0;
  // The cursor moves with each digit, so running out of text can be told apart from a wrong
  // character: "2024-1" ends early, "2024-1x" is invalid.
  for (std::size_t i = 0; i < width; ++i, ++at) {
    if (at >= t.size()) return "premature end of input";
    const char c = t[at];
    if (c < '0' || c > '9') return "input contains invalid characters";
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return std::nullopt;
}
std::optional<std::string_view> date_dash(std::string_view t, std::size_t& at) {
  if (at >= t.size()) return "premature end of input";
  if (t[at] != '-') return "input contains invalid characters";
  ++at;
  return std::nullopt;
}
}  // namespace

Result<Date> CalendarDateCodec::read(const json::Value& v) const {
  const std::string* t = v.as_text();
  if (t == nullptr) return fail(invalid_type(v, expected()));
  // These reasons stand alone, without the "invalid value" wording, but still carry the position.
  const auto refuse = [&](std::string_view reason) {
    return fail(std::string(reason) + position_suffix(v.end));
  };
  std::size_t at = 0;
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (auto why = date_digits(*t, at, 4, year)) return refuse(*why);
  if (auto why = date_dash(*t, at)) return refuse(*why);
  if (auto why = date_digits(*t, at, 2, month)) return refuse(*why);
  if (auto why = date_dash(*t, at)) return refuse(*why);
  if (auto why = date_digits(*t, at, 2, day)) return refuse(*why);
  // Checked before the ranges, so "2024-13-01x" is reported as trailing input, not as out of
  // range.
  if (at != t->size()) return refuse("trailing input");
  // A coarse check that ignores month lengths. February 30 passes it and is left to
  // Date::from_ymd, whose refusal gets a different message.
  if (month < 1 || month > 12 || day < 1 || day > 31) return refuse("input is out of range");
  auto date = Date::from_ymd(static_cast<int>(year), month, day);
  if (!date) return refuse("no possible date and time matching input");
  return *date;
}

Result<Decimal> DecimalCodec::read(const json::Value& v) const {
  if (const std::string* t = v.as_text()) {
    auto d = Decimal::parse_with_exponent(*t);
    if (!d) return fail(invalid_value(v, expected()));
    return *d;
  }
  if (const std::uint64_t* u = v.as_unsigned()) return Decimal(*u);
  if (const std::int64_t* i = v.as_signed()) return Decimal(*i);
  if (const double* f = v.as_float()) {
    char buffer[64];
    // The shortest text that reads back as the same double is parsed, so 0.1 becomes exactly 0.1
    // and not its long binary expansion. That text may carry an exponent, such as 1e+30, hence
    // parse_with_exponent.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *f);
    if (ec == std::errc()) {
      auto d = Decimal::parse_with_exponent(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
      if (d) return *d;
    }
    return fail(invalid_value(v, expected()));
  }
  return fail(invalid_type(v, expected()));
}

Result<Decimal> DecimalNumberCodec::read(const json::Value& v) const {
  auto d = DecimalCodec::read(v);
  if (d) return d;
  // The nearest double of the largest magnitude is 2^96, one past it.
  constexpr double kJustPastLargest = 79228162514264337593543950336.0;
  // The comparison is exact on purpose: only this magnitude is brought back to the largest or
  // smallest decimal. Any other refused value, including the same number given as text, keeps the
  // failure from DecimalCodec.
  if (const double* f = v.as_float(); f != nullptr && std::fabs(*f) == kJustPastLargest) {
    return *f < 0 ? Decimal::min() : Decimal::max();
  }
  return d;
}

Result<Decimal> DecimalTextCodec::read(const json::Value& v) const {
  // Numbers are turned away first, because DecimalCodec would accept them.
  if (v.as_text() == nullptr) return fail(invalid_type(v, expected()));
  return DecimalCodec::read(v);
}

// The pointers refer into `object`, so it must outlive the result and stay unchanged while they
// are used.
std::vector<const json::Object::value_type*> members_in_document_order(const json::Object& object) {
  std::vector<const json::Object::value_type*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
  // The Plain reading keeps the container's own order. Otherwise members are sorted by where their
  // keys end, and those with equal positions keep their relative order.
  if (g_reading == Reading::Plain) return members;
  std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
    const json::SourcePos& x = a->second.key_end;
    const json::SourcePos& y = b->second.key_end;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  return members;
}

namespace {

// Integers compared by value across the unsigned and signed kinds; nothing
// when either is not an integer.
std::optional<bool> same_integer(const json::Value& a, const json::Value& b) {
  const std::uint64_t* au = a.as_unsigned();
  const std::int64_t* as = a.as_signed();
  // Nothing is returned when `a` is no integer, and same_json then compares the other kinds.
  if (au == nullptr && as == nullptr) return std::nullopt;
  const std::uint64_t* bu = b.as_unsigned();
  const std::int64_t* bs = b.as_signed();
  // An integer never equals a value of another kind, so 1 and 1.0 differ.
  if (bu == nullptr && bs == nullptr) return false;
  auto wide = [](const std::uint64_t* u, const std::int64_t* s) {
    // Every value a JSON integer can hold, as sign and magnitude.
    if (u != nullptr) return std::pair<bool, std::uint64_t>(false, *u);
    const std::int64_t v = s != nullptr ? *s : 0;
    if (v >= 0) return std::pair<bool, std::uint64_t>(false, static_cast<std::uint64_t>(v));
    // Negating after the cast avoids signed overflow: the lowest 64-bit value gets magnitude 2^63,
    // and -1 gets 1.
    return std::pair<bool, std::uint64_t>(true, 0 - static_cast<std::uint64_t>(v));
  };
  return wide(au, as) == wide(bu, bs);
}

}  // namespace

// Compares content recursively and ignores source positions. Integers go first because equal ones
// may be held as different kinds, which the kind check would reject.
bool same_json(const json::Value& a, const json::Value& b) {
  if (auto integer = same_integer(a, b)) return *integer;
  if (a.kind() != b.kind()) return false;
  if (a.is_null()) return true;
  if (const bool* x = a.as_bool()) {
    const bool* y = b.as_bool();
    return y != nullptr && *x == *y;
  }
  if (const double* x = a.as_float()) {
    const double* y = b.as_float();
    // Ordinary floating-point equality applies: 0.0 equals -0.0, and NaN does not equal itself.
    return y != nullptr && *x == *y;
  }
  if (const std::string* x = a.as_text()) {
    const std::string* y = b.as_text();
    return y != nullptr && *x == *y;
  }
  if (const json::Array* x = a.as_array()) {
    const json::Array* y = b.as_array();
    if (y == nullptr || x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      if (!same_json((*x)[i], (*y)[i])) return false;
    }
    return true;
  }
  const json::Object* x = a.as_object();
  const json::Object* y = b.as_object();
  if (x == nullptr || y == nullptr || x->size() != y->size()) return false;
  // Both objects are walked in step, and the size check above keeps `j` in range. Keys must match
  // at each step, so the result depends on the containers' iteration order.
  for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
    if (i->first != j->first || !same_json(i->second, j->second)) return false;
  }
  return true;
}

}  // namespace ledvik::records

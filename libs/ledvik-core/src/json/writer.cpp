/*
 * Builds JSON text, either from single begin, key, scalar and end calls or from a whole Value.
 * Each value passes before_value(), which checks that a value may stand there and writes the
 * separator; the text is then appended to out_, and after_open(), after_scalar() or close()
 * records the new position. The first misuse or unwritable value is kept in error_ and turns later
 * calls into no-ops, so callers may write a whole sequence unchecked and look at finish() alone,
 * which yields the text or that error.
 */
#include "ledvik/core/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::json {

namespace {

// Appends `t` quoted and escaped; false when it is not well-formed UTF-8.
bool append_quoted(std::string& out, std::string_view t, TextEscape escape) {
  return append_quoted_text(out, t, escape);
}

// The buffer covers the longest 64-bit results, 20 characters for both 18446744073709551615 and
// -9223372036854775808, so the to_chars() status is not looked at.
template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

// A finite float in the shortest form that reads back to it, always with a
// fraction or an exponent so that it reads back as a float.
void append_shortest_float(std::string& out, double d) {
  // Shortest round-trip digits in scientific form: "-d.ddde+XX".
  char sci[32];
  // Precondition: d is finite, because "inf" or "nan" has no 'e' for the search below to find. A
  // double needs at most 17 significant digits, so the longest text, with sign, point and an
  // exponent such as e-308, is 24 characters.
  const auto result = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  const std::string_view text(sci, static_cast<std::size_t>(result.ptr - sci));
  std::size_t i = 0;
  if (text[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  const std::size_t e_at = text.find('e');
  char digits[20];
  std::size_t count = 0;
  // Collects the significant digits without the point: 123.456 arrives as "1.23456e+02" and leaves
  // digits "123456", count 6 and exponent 2.
  for (std::size_t k = i; k < e_at; ++k) {
    if (text[k] != '.') digits[count++] = text[k];
  }
  int exponent = 0;
  // from_chars() accepts a leading minus but not a plus, so the plus is stepped over.
  std::from_chars(text.data() + e_at + (text[e_at + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  const std::string_view all(digits, count);
  // Plain notation covers exponents -5 to 15: 1e15 is written out with its zeros, 1e16 stays
  // "1e16", 0.00001 is plain and 1e-6 is not. The 'e' alone marks the number as a float, so a
  // single digit needs no ".0" here.
  if (exponent < -5 || exponent >= 16) {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(all.substr(1));
    }
    out.push_back('e');
    append_integer(out, exponent);
  } else if (exponent >= 0) {
    // Number of digits before the point. For 100.0 the digits are "1" and whole is 3, giving "1",
    // "00" and ".0"; for 123.456 whole is also 3, which splits the digits into "123" and "456".
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (count <= whole) {
      out.append(all);
      out.append(whole - count, '0');
      out += ".0";
    } else {
      out.append(all.substr(0, whole));
      out.push_back('.');
      out.append(all.substr(whole));
    }
  } else {
    // For 0.000015 the digits are "15" and the exponent is -5, so four zeros go between "0." and
    // "15".
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(all);
  }
}

TextWriter::TextWriter(TextStyle style, TextEscape escape, KeyOrder order)
    : style_(style), escape_(escape), order_(order) {
  out_.reserve(128);
}

void TextWriter::set_error(std::string message) {
  // Keeps the first error, since a later one is usually a consequence of it.
  if (error_.empty()) error_ = std::move(message);
}

void TextWriter::newline_indent(std::size_t depth) {
  if (style_ != TextStyle::Pretty) return;
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

// Places a value: the separator and indentation inside an array, nothing after
// a key. False (with the error set) when a value is not allowed here.
bool TextWriter::before_value() {
  if (failed()) return false;
  if (frames_.empty()) {
    // At the top level a finished value closes the document; a second one would make the text
    // invalid JSON.
    if (done_) {
      set_error("more than one JSON value written");
      return false;
    }
    return true;
  }
  if (frames_.back() == Frame::InObject) {
    // In an object, key() has already written the comma, indentation and colon, so the value just
    // uses up the pending key.
    if (!key_pending_) {
      set_error("object member written without a key");
      return false;
    }
    key_pending_ = false;
    return true;
  }
  if (!first_in_frame_) out_.push_back(',');
  newline_indent(frames_.size());
  return true;
}

// first_in_frame_ is one flag for the innermost container, not one per frame. close() can set it
// to false for the parent without having saved it, because the container just closed is itself an
// element there.
void TextWriter::after_open(Frame frame) {
  frames_.push_back(frame);
  first_in_frame_ = true;
}

// Refuses to close the wrong kind of container, one that was never opened, or an object whose last
// key still waits for its value.
void TextWriter::close(Frame frame) {
  if (failed()) return;
  if (frames_.empty() || frames_.back() != frame || key_pending_) {
    set_error(frame == Frame::InObject ? "end of object out of order" : "end of array out of order");
    return;
  }
  // Must be read before the flag is overwritten for the parent. An empty container closes on the
  // same line as "{}" or "[]"; otherwise the bracket is indented to the parent's depth, hence the
  // pop first.
  const bool empty = first_in_frame_;
  frames_.pop_back();
  if (!empty) newline_indent(frames_.size());
  out_.push_back(frame == Frame::InObject ? '}' : ']');
  first_in_frame_ = false;
  if (frames_.empty()) done_ = true;
}

void TextWriter::begin_object() {
  if (!before_value()) return;
  out_.push_back('{');
  after_open(Frame::InObject);
}

void TextWriter::end_object() { close(Frame::InObject); }

void TextWriter::begin_array() {
  if (!before_value()) return;
  out_.push_back('[');
  after_open(Frame::InArray);
}

void TextWriter::end_array() { close(Frame::InArray); }

void TextWriter::key(std::string_view name) {
  if (failed()) return;
  if (frames_.empty() || frames_.back() != Frame::InObject || key_pending_) {
    set_error("member name written outside an object");
    return;
  }
  if (order_ == KeyOrder::Ascending) {
    // The names of the objects open around this one keep their places.
    if (last_names_.size() < frames_.size()) last_names_.resize(frames_.size());
    std::string& last = last_names_[frames_.size() - 1];
    // The slot can still hold a name from an earlier object at this depth, so an object's first
    // name is not compared. Requiring a strict rise refuses duplicates as well; the comparison is
    // by unsigned bytes.
    if (!first_in_frame_ && !(last < name)) {
      set_error("member names out of order");
      return;
    }
    last.assign(name);
  }
  if (!first_in_frame_) out_.push_back(',');
  newline_indent(frames_.size());
  if (!append_quoted(out_, name, escape_)) {
    set_error("member name is not valid UTF-8");
    return;
  }
  out_ += style_ == TextStyle::Pretty ? ": " : ":";
  key_pending_ = true;
  first_in_frame_ = false;
}

void TextWriter::after_scalar() {
  first_in_frame_ = false;
  if (frames_.empty()) done_ = true;
}

void TextWriter::null() {
  if (!before_value()) return;
  out_ += "null";
  after_scalar();
}

void TextWriter::boolean(bool b) {
  if (!before_value()) return;
  out_ += b ? "true" : "false";
  after_scalar();
}

void TextWriter::unsigned_integer(std::uint64_t u) {
  if (!before_value()) return;
  append_integer(out_, u);
  after_scalar();
}

void TextWriter::signed_integer(std::int64_t i) {
  if (!before_value()) return;
  append_integer(out_, i);
  after_scalar();
}

void TextWriter::floating(double d) {
  // Finiteness is tested before placement, so a NaN in the wrong place is reported as not finite.
  if (failed()) return;
  if (!std::isfinite(d)) {
    set_error("JSON number is not finite");
    return;
  }
  if (!before_value()) return;
  append_shortest_float(out_, d);
  after_scalar();
}

void TextWriter::text(std::string_view t) {
  if (!before_value()) return;
  if (!append_quoted(out_, t, escape_)) {
    set_error("text is not valid UTF-8");
    return;
  }
  after_scalar();
}

void TextWriter::value(const Value& v) {
  if (!before_value()) return;
  if (!emit(v, frames_.size())) return;
  after_scalar();
}

// Writes a whole value whose place is already settled, `depth` containers in.
bool TextWriter::emit(const Value& v, std::size_t depth) {
  // Recurses through nested containers without touching frames_ or the flags, which is why the
  // depth travels as a parameter. Members come out in the order Object iterates them; order_ is
  // not consulted.
  switch (v.kind()) {
    case Kind::Null:
      out_ += "null";
      return true;
    case Kind::Bool:
      out_ += std::get<bool>(v.data()) ? "true" : "false";
      return true;
    case Kind::Unsigned:
      append_integer(out_, std::get<std::uint64_t>(v.data()));
      return true;
    case Kind::Signed:
      append_integer(out_, std::get<std::int64_t>(v.data()));
      return true;
    case Kind::Float: {
      const double d = std::get<double>(v.data());
      if (!std::isfinite(d)) {
        set_error("JSON number is not finite");
        return false;
      }
      append_shortest_float(out_, d);
      return true;
    }
    case Kind::Text:
      if (!append_quoted(out_, std::get<std::string>(v.data()), escape_)) {
        set_error("text is not valid UTF-8");
        return false;
      }
      return true;
    case Kind::Array: {
      const Array& items = std::get<Array>(v.data());
      out_.push_back('[');
      bool first = true;
      for (const Value& item : items) {
        if (!first) out_.push_back(',');
        first = false;
        newline_indent(depth + 1);
        if (!emit(item, depth + 1)) return false;
      }
      if (!items.empty()) newline_indent(depth);
      out_.push_back(']');
      return true;
    }
    case Kind::Object: {
      const Object& members = std::get<Object>(v.data());
      out_.push_back('{');
      bool first = true;
      for (const auto& [name, member] : members) {
        if (!first) out_.push_back(',');
        first = false;
        newline_indent(depth + 1);
        if (!append_quoted(out_, name, escape_)) {
          set_error("member name is not valid UTF-8");
          return false;
        }
        out_ += style_ == TextStyle::Pretty ? ": " : ":";
        if (!emit(member, depth + 1)) return false;
      }
      if (!members.empty()) newline_indent(depth);
      out_.push_back('}');
      return true;
    }
  }
  return true;
}

// Consumes the writer, as the text or error is moved out. An error outranks incompleteness, so a
// failed sequence reports its cause and its partial text is never returned.
Result<std::string> TextWriter::finish() && {
  if (failed()) return fail(std::move(error_));
  if (!done_) return fail("incomplete JSON value");
  return std::move(out_);
}

// The result of value() needs no check here: a failure inside it is held in the writer and comes
// back from finish().
Result<std::string> to_compact_text(const Value& value, TextEscape escape) {
  TextWriter out(TextStyle::Compact, escape);
  out.value(value);
  return std::move(out).finish();
}

Result<std::string> to_pretty_text(const Value& value) {
  TextWriter out(TextStyle::Pretty);
  out.value(value);
  return std::move(out).finish();
}

}  // namespace ledvik::json

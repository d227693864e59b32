#include "ledvik/core/records/record.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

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
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  std::string out(buffer, end);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string at(std::string message, json::SourcePos pos) {
  message += position_suffix(pos);
  return message;
}

}  // namespace

std::string position_suffix(json::SourcePos pos) {
  if (pos.line == 0 && pos.column == 0) return {};
  return json::describe_position(pos);
}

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

std::string missing_field(std::string_view key, const json::Value& object) {
  std::string m = "missing field `";
  m += key;
  m += '`';
  return at(std::move(m), object.end);
}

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

std::vector<const json::Object::value_type*> members_in_document_order(const json::Object& object) {
  std::vector<const json::Object::value_type*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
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
  if (au == nullptr && as == nullptr) return std::nullopt;
  const std::uint64_t* bu = b.as_unsigned();
  const std::int64_t* bs = b.as_signed();
  if (bu == nullptr && bs == nullptr) return false;
  auto wide = [](const std::uint64_t* u, const std::int64_t* s) {
    // Every value a JSON integer can hold, as sign and magnitude.
    if (u != nullptr) return std::pair<bool, std::uint64_t>(false, *u);
    const std::int64_t v = s != nullptr ? *s : 0;
    if (v >= 0) return std::pair<bool, std::uint64_t>(false, static_cast<std::uint64_t>(v));
    return std::pair<bool, std::uint64_t>(true, 0 - static_cast<std::uint64_t>(v));
  };
  return wide(au, as) == wide(bu, bs);
}

}  // namespace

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
  for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
    if (i->first != j->first || !same_json(i->second, j->second)) return false;
  }
  return true;
}

}  // namespace ledvik::records

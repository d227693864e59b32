#pragma once
// Records: plain structs read from and written to JSON by one declared table.
//
// Every evidence record, packet and stored document of the suite is a JSON
// object with a fixed list of members. A record states that list once, next to
// its struct, as a schema found by argument-dependent lookup:
//
//   struct AmountCell {
//     std::uint32_t column = 0;
//     std::string header;
//     std::string text;
//   };
//
//   constexpr auto record_schema(ledvik::records::For<AmountCell>) {
//     namespace r = ledvik::records;
//     return r::schema<AmountCell>("struct AmountCell", r::Unknown::Refuse,
//                                  r::required("column", &AmountCell::column, r::u32),
//                                  r::required("header", &AmountCell::header, r::text),
//                                  r::required("text", &AmountCell::text, r::text));
//   }
//
// Qualify the vocabulary (records:: or an alias) rather than `using namespace
// ledvik::records`: inside namespace ledvik the codec `text` would be
// ambiguous with the namespace ledvik::text.
//
//   auto cell = ledvik::records::read_record<AmountCell>(value);   // Result<AmountCell>
//   auto text = ledvik::records::to_compact_text(*cell);           // members in table order
//
// Reading (`read_record`) takes a `json::Value` and refuses, at the first
// problem met in document order:
//   - a value that is not an object: "invalid type: {found}, expected struct X";
//   - an unknown member, unless the schema says Unknown::Ignore (then it is
//     dropped): "unknown field `x`, expected {list}" at the name's closing quote,
//     where {list} is "`a`" for one member, "`a` or `b`" for two and
//     "one of `a`, `b`, `c`" otherwise, in table order;
//   - a member of the wrong type: "invalid type: {found}, expected {what}";
//   - an integer outside its width or below zero: "invalid value: integer `-1`,
//     expected u32" (a number with a fraction or exponent is a float, refused
//     as a wrong type even when whole);
//   - a missing required member, checked in table order after the members:
//     "missing field `x`" at the object's closing brace;
//   - an unknown variant of an enumeration or tagged union:
//     "unknown variant `x`, expected {list}".
// {found} is `string "abc"`, `integer `5``, `floating point `1.5``,
// `boolean `true``, `null`, `sequence` or `map`. A value read from text adds
// " at line L column C" (the value's last byte unless said otherwise); a value
// built in code has no position and its messages have no tail. A repeated
// member never reaches a record: the strict JSON reader refuses it.
//
// Writing emits the members in table order through `json::TextWriter`, so a
// record read from text and written back in the same style gives the same
// bytes. `record_to_value` builds the in-memory value instead (whose object
// keeps its members in name order). Building a value cannot fail; writing text
// fails only for a text that is not well-formed UTF-8.
//
// Member kinds:
//   required(key, &T::m, codec)            present and not null
//   optional(key, &T::m, codec, Absent::X) std::optional member; a missing
//                                          member and null both read as absent;
//                                          written as null (Absent::WriteNull)
//                                          or left out (Absent::Omit)
//   defaulted(key, &T::m, codec, value)    missing reads as `value`; null is
//                                          refused; left out when equal to `value`
// Codecs: text, boolean, u8, u32, u64, i8, list(c), fixed_list<N>(c),
// record<T>, hex_text<W> (a struct holding one text `hex`), text_enum<E>(...)
// (unit variants written as strings), externally_tagged<V>(...) (a string for a
// unit variant, {"name": {...}} for a struct variant) and internally_tagged<V>(...)
// (the tag member beside the variant's own members, the tag written first).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::records {

// ---- Messages ---------------------------------------------------------------

// " at line L column C", or nothing for a value built in code ({0, 0}).
[[nodiscard]] std::string position_suffix(json::SourcePos pos);
// What a value is, in the reader's words: `string "abc"`, `integer `5``, `map`...
[[nodiscard]] std::string describe_found(const json::Value& value);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`" (nothing for no names).
[[nodiscard]] std::string expected_names(std::span<const std::string_view> names);

[[nodiscard]] std::string invalid_type(const json::Value& value, std::string_view expected);
[[nodiscard]] std::string invalid_value(const json::Value& value, std::string_view expected);
[[nodiscard]] std::string invalid_length(const json::Value& value, std::size_t length,
                                         std::string_view expected);
[[nodiscard]] std::string missing_field(std::string_view key, const json::Value& object);
[[nodiscard]] std::string unknown_field(std::string_view key, json::SourcePos key_end,
                                        std::span<const std::string_view> expected);
[[nodiscard]] std::string unknown_variant(std::string_view name, json::SourcePos pos,
                                          std::span<const std::string_view> expected);

// The members of an object in the order they stood in the text (by the end of
// their names); members of a value built in code keep name order.
[[nodiscard]] std::vector<const json::Object::value_type*> members_in_document_order(
    const json::Object& object);

// Equality of two values as stored evidence compares them: same kind at every
// level (an integer equals an integer of the same value whatever its sign
// kind), floats by numeric value, texts byte for byte, arrays element by
// element, objects by their member names and values.
[[nodiscard]] bool same_json(const json::Value& a, const json::Value& b);

// ---- Scalar codecs ------------------------------------------------------------

struct TextCodec {
  using type = std::string;
  [[nodiscard]] constexpr std::string_view expected() const { return "a string"; }
  [[nodiscard]] Result<std::string> read(const json::Value& v) const {
    if (const std::string* t = v.as_text()) return *t;
    return fail(invalid_type(v, expected()));
  }
  void write(json::TextWriter& out, const std::string& t) const { out.text(t); }
  [[nodiscard]] json::Value to_value(const std::string& t) const { return json::Value(t); }
};
inline constexpr TextCodec text{};

struct BooleanCodec {
  using type = bool;
  [[nodiscard]] constexpr std::string_view expected() const { return "a boolean"; }
  [[nodiscard]] Result<bool> read(const json::Value& v) const {
    if (const bool* b = v.as_bool()) return *b;
    return fail(invalid_type(v, expected()));
  }
  void write(json::TextWriter& out, bool b) const { out.boolean(b); }
  [[nodiscard]] json::Value to_value(bool b) const { return json::Value(b); }
};
inline constexpr BooleanCodec boolean{};

// An integer of a stated width: unsigned (u8, u32, u64) or signed (i8).
template <class I>
struct IntegerCodec {
  using type = I;
  std::string_view name;
  [[nodiscard]] constexpr std::string_view expected() const { return name; }
  [[nodiscard]] Result<I> read(const json::Value& v) const {
    if (const std::uint64_t* u = v.as_unsigned()) {
      if (*u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return static_cast<I>(*u);
      return fail(invalid_value(v, name));
    }
    if (const std::int64_t* s = v.as_signed()) {
      if constexpr (std::is_signed_v<I>) {
        if (*s >= std::numeric_limits<I>::min() && *s <= std::numeric_limits<I>::max()) {
          return static_cast<I>(*s);
        }
      } else {
        if (*s >= 0 && static_cast<std::uint64_t>(*s) <=
                           static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
          return static_cast<I>(*s);
        }
      }
      return fail(invalid_value(v, name));
    }
    return fail(invalid_type(v, name));
  }
  void write(json::TextWriter& out, I i) const {
    if constexpr (std::is_signed_v<I>) {
      out.signed_integer(i);
    } else {
      out.unsigned_integer(i);
    }
  }
  [[nodiscard]] json::Value to_value(I i) const {
    if constexpr (std::is_signed_v<I>) {
      // Written as the reader gives it back: negative signed, otherwise unsigned.
      if (i < 0) return json::Value(static_cast<std::int64_t>(i));
      return json::Value(static_cast<std::uint64_t>(i));
    } else {
      return json::Value(static_cast<std::uint64_t>(i));
    }
  }
};
inline constexpr IntegerCodec<std::uint8_t> u8{"u8"};
inline constexpr IntegerCodec<std::uint32_t> u32{"u32"};
inline constexpr IntegerCodec<std::uint64_t> u64{"u64"};
inline constexpr IntegerCodec<std::int8_t> i8{"i8"};

// A text kept in its own type, so that texts of different meaning do not mix:
// W is a struct whose one member is `std::string hex`.
template <class W>
struct HexTextCodec {
  using type = W;
  [[nodiscard]] constexpr std::string_view expected() const { return "a string"; }
  [[nodiscard]] Result<W> read(const json::Value& v) const {
    if (const std::string* t = v.as_text()) return W{*t};
    return fail(invalid_type(v, expected()));
  }
  void write(json::TextWriter& out, const W& w) const { out.text(w.hex); }
  [[nodiscard]] json::Value to_value(const W& w) const { return json::Value(w.hex); }
};
template <class W>
inline constexpr HexTextCodec<W> hex_text{};

// An enumeration whose variants are written as their names. E's values are
// 0 to N-1, named in that order.
template <class E, std::size_t N>
struct TextEnumCodec {
  using type = E;
  std::string_view type_name;  // "enum DigestAlgorithm"
  std::array<std::string_view, N> names;
  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  [[nodiscard]] Result<E> read(const json::Value& v) const {
    const std::string* t = v.as_text();
    if (t == nullptr) return fail(invalid_type(v, type_name));
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == *t) return static_cast<E>(i);
    }
    return fail(unknown_variant(*t, v.end, names));
  }
  void write(json::TextWriter& out, E e) const { out.text(names[static_cast<std::size_t>(e)]); }
  [[nodiscard]] json::Value to_value(E e) const {
    return json::Value(names[static_cast<std::size_t>(e)]);
  }
};
template <class E, class... Names>
constexpr TextEnumCodec<E, sizeof...(Names)> text_enum(std::string_view type_name, Names... names) {
  return {type_name, {std::string_view(names)...}};
}

// ---- Lists ------------------------------------------------------------------

template <class C>
struct ListCodec {
  using type = std::vector<typename C::type>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Array* a = v.as_array();
    if (a == nullptr) return fail(invalid_type(v, expected()));
    type out;
    out.reserve(a->size());
    for (const json::Value& e : *a) {
      auto r = element.read(e);
      if (!r) return fail(std::move(r).error());
      out.push_back(std::move(r).value());
    }
    return out;
  }
  void write(json::TextWriter& out, const type& list) const {
    out.begin_array();
    for (const auto& e : list) element.write(out, e);
    out.end_array();
  }
  [[nodiscard]] json::Value to_value(const type& list) const {
    json::Array a;
    a.reserve(list.size());
    for (const auto& e : list) a.push_back(element.to_value(e));
    return json::Value(std::move(a));
  }
};
template <class C>
constexpr ListCodec<C> list(C element) {
  return {element};
}

// Exactly N elements: "invalid length 2, expected an array of length 3".
template <class C, std::size_t N>
struct FixedListCodec {
  using type = std::array<typename C::type, N>;
  C element;
  std::string_view length_text;  // "an array of length N"
  [[nodiscard]] constexpr std::string_view expected() const { return length_text; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Array* a = v.as_array();
    if (a == nullptr) return fail(invalid_type(v, length_text));
    if (a->size() != N) return fail(invalid_length(v, a->size(), length_text));
    type out{};
    for (std::size_t i = 0; i < N; ++i) {
      auto r = element.read((*a)[i]);
      if (!r) return fail(std::move(r).error());
      out[i] = std::move(r).value();
    }
    return out;
  }
  void write(json::TextWriter& out, const type& list) const {
    out.begin_array();
    for (const auto& e : list) element.write(out, e);
    out.end_array();
  }
  [[nodiscard]] json::Value to_value(const type& list) const {
    json::Array a;
    for (const auto& e : list) a.push_back(element.to_value(e));
    return json::Value(std::move(a));
  }
};
namespace detail {
template <std::size_t N>
struct LengthText;
template <>
struct LengthText<2> {
  static constexpr std::string_view text = "an array of length 2";
};
template <>
struct LengthText<3> {
  static constexpr std::string_view text = "an array of length 3";
};
}  // namespace detail
template <std::size_t N, class C>
constexpr FixedListCodec<C, N> fixed_list(C element) {
  return {element, detail::LengthText<N>::text};
}

// ---- Schemas ------------------------------------------------------------------

// The tag through which a record's schema is found: `record_schema(For<T>{})`.
template <class T>
struct For {};

enum class Unknown : std::uint8_t { Refuse, Ignore };
enum class Absent : std::uint8_t { Omit, WriteNull };

template <class T, class M, class C>
struct RequiredMember {
  std::string_view key;
  M T::*member;
  C codec;
  static constexpr bool is_required = true;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void write(json::TextWriter& out, const T& from) const {
    out.key(key);
    codec.write(out, from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    out.insert_or_assign(std::string(key), codec.to_value(from.*member));
  }
};

template <class T, class M, class C>
struct OptionalMember {
  std::string_view key;
  std::optional<M> T::*member;
  C codec;
  Absent absent;
  static constexpr bool is_required = false;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    if (v.is_null()) {
      (into.*member).reset();
      return ok();
    }
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void write(json::TextWriter& out, const T& from) const {
    const std::optional<M>& m = from.*member;
    if (m.has_value()) {
      out.key(key);
      codec.write(out, *m);
    } else if (absent == Absent::WriteNull) {
      out.key(key);
      out.null();
    }
  }
  void to_value(json::Object& out, const T& from) const {
    const std::optional<M>& m = from.*member;
    if (m.has_value()) {
      out.insert_or_assign(std::string(key), codec.to_value(*m));
    } else if (absent == Absent::WriteNull) {
      out.insert_or_assign(std::string(key), json::Value(nullptr));
    }
  }
};

template <class T, class M, class C>
struct DefaultedMember {
  std::string_view key;
  M T::*member;
  C codec;
  M fallback;
  static constexpr bool is_required = false;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void write(json::TextWriter& out, const T& from) const {
    if (from.*member == fallback) return;
    out.key(key);
    codec.write(out, from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    if (from.*member == fallback) return;
    out.insert_or_assign(std::string(key), codec.to_value(from.*member));
  }
};

template <class T, class M, class C>
constexpr RequiredMember<T, M, C> required(std::string_view key, M T::*member, C codec) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec};
}
template <class T, class M, class C>
constexpr OptionalMember<T, M, C> optional(std::string_view key, std::optional<M> T::*member,
                                           C codec, Absent absent) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec, absent};
}
template <class T, class M, class C>
constexpr DefaultedMember<T, M, C> defaulted(std::string_view key, M T::*member, C codec,
                                             M fallback) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec, fallback};
}

template <class T, class... Members>
struct Schema {
  using record_type = T;
  static constexpr std::size_t size = sizeof...(Members);
  std::string_view name;  // "struct X": what a wrong value is told it should be
  Unknown unknown;
  std::tuple<Members...> members;

  [[nodiscard]] constexpr std::array<std::string_view, size> keys() const {
    return std::apply([](const auto&... m) { return std::array<std::string_view, size>{m.key...}; },
                      members);
  }
};

template <class T, class... Members>
constexpr Schema<T, Members...> schema(std::string_view name, Unknown unknown, Members... members) {
  return {name, unknown, std::tuple<Members...>(members...)};
}

namespace detail {
template <class Tuple, class F>
constexpr void for_each_indexed(const Tuple& t, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}, std::get<I>(t)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class T>
constexpr auto schema_of() {
  return record_schema(For<T>{});
}
}  // namespace detail

// ---- Reading and writing records --------------------------------------------

// The position of `key` in the record's table, nothing for an unknown key
// that the record drops, or the unknown-field refusal (without a position).
template <class T>
[[nodiscard]] Result<std::optional<std::size_t>> match_member_key(std::string_view key) {
  static constexpr auto s = detail::schema_of<T>();
  static constexpr auto keys = s.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return std::optional<std::size_t>(i);
  }
  if (s.unknown == Unknown::Ignore) return std::optional<std::size_t>();
  return fail(unknown_field(key, {}, keys));
}

// Reads the record from an object. `tag_key`, when not empty, names one more
// member that belongs to an enclosing tagged union and is passed over.
template <class T>
[[nodiscard]] Result<T> read_record(const json::Value& value, std::string_view tag_key = {}) {
  static constexpr auto s = detail::schema_of<T>();
  static constexpr auto keys = s.keys();
  const json::Object* object = value.as_object();
  if (object == nullptr) return fail(invalid_type(value, s.name));
  T out{};
  std::array<bool, s.size> seen{};
  for (const json::Object::value_type* member : members_in_document_order(*object)) {
    const std::string& key = member->first;
    bool matched = false;
    std::string error;
    detail::for_each_indexed(s.members, [&](auto index, const auto& m) {
      if (matched || m.key != key) return;
      matched = true;
      seen[index] = true;
      auto r = m.read(member->second, out);
      if (!r) error = std::move(r).error();
    });
    if (!error.empty()) return fail(std::move(error));
    if (!matched && key != tag_key && s.unknown == Unknown::Refuse) {
      return fail(unknown_field(key, member->second.key_end, keys));
    }
  }
  std::string missing;
  detail::for_each_indexed(s.members, [&](auto index, const auto& m) {
    if (missing.empty() && m.is_required && !seen[index]) missing = missing_field(m.key, value);
  });
  if (!missing.empty()) return fail(std::move(missing));
  return out;
}

// Parses the text strictly, then reads the record.
template <class T>
[[nodiscard]] Result<T> read_record_text(std::string_view json_text) {
  auto value = json::read_strict_json_value(json_text);
  if (!value) return fail(std::move(value).error());
  return read_record<T>(*value);
}

// The members only, in table order (inside an object the caller opened).
template <class T>
void write_members(json::TextWriter& out, const T& record) {
  static constexpr auto s = detail::schema_of<T>();
  detail::for_each_indexed(s.members, [&](auto, const auto& m) { m.write(out, record); });
}

template <class T>
void write_record(json::TextWriter& out, const T& record) {
  out.begin_object();
  write_members(out, record);
  out.end_object();
}

template <class T>
[[nodiscard]] json::Value record_to_value(const T& record) {
  static constexpr auto s = detail::schema_of<T>();
  json::Object object;
  detail::for_each_indexed(s.members, [&](auto, const auto& m) { m.to_value(object, record); });
  return json::Value(std::move(object));
}

template <class T>
[[nodiscard]] Result<std::string> to_text(const T& record, json::TextStyle style) {
  json::TextWriter out(style);
  write_record(out, record);
  return std::move(out).finish();
}
template <class T>
[[nodiscard]] Result<std::string> to_compact_text(const T& record) {
  return to_text(record, json::TextStyle::Compact);
}
template <class T>
[[nodiscard]] Result<std::string> to_pretty_text(const T& record) {
  return to_text(record, json::TextStyle::Pretty);
}

// A record nested in another record or list.
template <class T>
struct RecordCodec {
  using type = T;
  [[nodiscard]] constexpr std::string_view expected() const { return detail::schema_of<T>().name; }
  [[nodiscard]] Result<T> read(const json::Value& v) const { return read_record<T>(v); }
  void write(json::TextWriter& out, const T& r) const { write_record(out, r); }
  [[nodiscard]] json::Value to_value(const T& r) const { return record_to_value(r); }
};
template <class T>
inline constexpr RecordCodec<T> record{};

// ---- Tagged unions ----------------------------------------------------------

// A variant without data (a unit variant) and one with members of its own.
template <class A>
struct UnitVariant {
  using type = A;
  static constexpr bool has_members = false;
  std::string_view name;
};
template <class A>
struct StructVariant {
  using type = A;
  static constexpr bool has_members = true;
  std::string_view name;
};
template <class A>
constexpr UnitVariant<A> unit_variant(std::string_view name) {
  return {name};
}
template <class A>
constexpr StructVariant<A> struct_variant(std::string_view name) {
  return {name};
}

// A unit variant is the string of its name; a struct variant is an object with
// one member named after the variant whose value holds the variant's members.
// The alternatives are listed in the order of the std::variant V.
template <class V, class... Alts>
struct ExternallyTaggedCodec {
  using type = V;
  static constexpr std::size_t size = sizeof...(Alts);
  std::string_view type_name;  // "enum SignedConvention"
  std::tuple<Alts...> alternatives;

  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  [[nodiscard]] constexpr std::array<std::string_view, size> names() const {
    return std::apply(
        [](const auto&... a) { return std::array<std::string_view, size>{a.name...}; },
        alternatives);
  }

  [[nodiscard]] Result<V> read(const json::Value& v) const {
    if (const std::string* name = v.as_text()) {
      const std::size_t index = index_of(*name);
      if (index == size) return fail(unknown_variant(*name, v.end, names()));
      return read_alternative(index, v, nullptr);
    }
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(invalid_type(v, type_name));
    if (object->size() != 1) return fail(invalid_value(v, "map with a single key"));
    const std::string& name = object->begin()->first;
    const json::Value& inner = object->begin()->second;
    const std::size_t index = index_of(name);
    if (index == size) return fail(unknown_variant(name, inner.key_end, names()));
    return read_alternative(index, v, &inner);
  }

  void write(json::TextWriter& out, const V& value) const {
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      if constexpr (std::decay_t<decltype(alt)>::has_members) {
        out.begin_object();
        out.key(alt.name);
        write_record(out, std::get<index>(value));
        out.end_object();
      } else {
        out.text(alt.name);
      }
    });
  }

  [[nodiscard]] json::Value to_value(const V& value) const {
    json::Value result;
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      if constexpr (std::decay_t<decltype(alt)>::has_members) {
        json::Object object;
        object.emplace(std::string(alt.name), record_to_value(std::get<index>(value)));
        result = json::Value(std::move(object));
      } else {
        result = json::Value(alt.name);
      }
    });
    return result;
  }

 private:
  [[nodiscard]] std::size_t index_of(std::string_view name) const {
    const auto all = names();
    for (std::size_t i = 0; i < size; ++i) {
      if (all[i] == name) return i;
    }
    return size;
  }

  // The alternative at `index`, from the bare name (`inner` null) or from the
  // value of the object's one member.
  template <std::size_t I = 0>
  [[nodiscard]] Result<V> read_alternative(std::size_t index, const json::Value& whole,
                                           const json::Value* inner) const {
    if constexpr (I == size) {
      return fail(unknown_variant("", whole.end, names()));  // not reached: index < size
    } else {
      if (index != I) return read_alternative<I + 1>(index, whole, inner);
      using Alt = std::tuple_element_t<I, std::tuple<Alts...>>;
      using A = typename Alt::type;
      if constexpr (Alt::has_members) {
        if (inner == nullptr) {
          return fail(invalid_type_unit_variant(whole, detail::schema_of<A>().name));
        }
        auto r = read_record<A>(*inner);
        if (!r) return fail(std::move(r).error());
        return Result<V>(V(std::in_place_index<I>, std::move(r).value()));
      } else {
        if (inner != nullptr && !inner->is_null()) {
          return fail(invalid_type(*inner, "unit variant"));
        }
        return Result<V>(V(std::in_place_index<I>));
      }
    }
  }

  // "invalid type: unit variant, expected struct variant X::Y"
  [[nodiscard]] static std::string invalid_type_unit_variant(const json::Value& v,
                                                             std::string_view expected) {
    std::string m = "invalid type: unit variant, expected ";
    m += expected;
    m += position_suffix(v.end);
    return m;
  }
};
template <class V, class... Alts>
constexpr ExternallyTaggedCodec<V, Alts...> externally_tagged(std::string_view type_name,
                                                              Alts... alternatives) {
  return {type_name, std::tuple<Alts...>(alternatives...)};
}

// One object: the tag member names the variant, the variant's own members
// stand beside it. Every alternative is a StructVariant (a unit variant is a
// record with no members). Written with the tag first.
template <class V, class... Alts>
struct InternallyTaggedCodec {
  using type = V;
  static constexpr std::size_t size = sizeof...(Alts);
  std::string_view type_name;  // "internally tagged enum X"
  std::string_view tag;
  std::tuple<Alts...> alternatives;

  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  [[nodiscard]] constexpr std::array<std::string_view, size> names() const {
    return std::apply(
        [](const auto&... a) { return std::array<std::string_view, size>{a.name...}; },
        alternatives);
  }

  [[nodiscard]] Result<V> read(const json::Value& v) const {
    if (!v.is_object()) return fail(invalid_type(v, type_name));
    const json::Value* tag_value = v.find(tag);
    if (tag_value == nullptr) return fail(missing_field(tag, v));
    const std::string* name = tag_value->as_text();
    if (name == nullptr) return fail(invalid_type(*tag_value, "variant identifier"));
    const auto all = names();
    for (std::size_t i = 0; i < size; ++i) {
      if (all[i] == *name) return read_alternative(i, v);
    }
    return fail(unknown_variant(*name, tag_value->end, names()));
  }

  template <std::size_t I = 0>
  [[nodiscard]] Result<V> read_alternative(std::size_t index, const json::Value& v) const {
    if constexpr (I + 1 == size) {
      using A = typename std::tuple_element_t<I, std::tuple<Alts...>>::type;
      auto r = read_record<A>(v, tag);
      if (!r) return fail(std::move(r).error());
      return Result<V>(V(std::in_place_index<I>, std::move(r).value()));
    } else {
      if (index != I) return read_alternative<I + 1>(index, v);
      using A = typename std::tuple_element_t<I, std::tuple<Alts...>>::type;
      auto r = read_record<A>(v, tag);
      if (!r) return fail(std::move(r).error());
      return Result<V>(V(std::in_place_index<I>, std::move(r).value()));
    }
  }

  void write(json::TextWriter& out, const V& value) const {
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      out.begin_object();
      out.key(tag);
      out.text(alt.name);
      write_members(out, std::get<index>(value));
      out.end_object();
    });
  }

  [[nodiscard]] json::Value to_value(const V& value) const {
    json::Value result;
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      result = record_to_value(std::get<index>(value));
      result.as_object()->insert_or_assign(std::string(tag), json::Value(alt.name));
    });
    return result;
  }
};
template <class V, class... Alts>
constexpr InternallyTaggedCodec<V, Alts...> internally_tagged(std::string_view type_name,
                                                              std::string_view tag,
                                                              Alts... alternatives) {
  return {type_name, tag, std::tuple<Alts...>(alternatives...)};
}

}  // namespace ledvik::records

#pragma once
// Member kinds of the import records that the record toolkit does not offer
// (yet): enumerations that also read from {"name": null}, sets and maps of
// texts, one character, an instant in UTC, and defaulted members that are
// always written. Each follows the toolkit's codec shape (`type`,
// `expected`, `read`, `write`, `to_value`) and its message wording, so a
// schema uses them exactly like the toolkit's own codecs.
//
// Maps are written with their keys in ascending byte order. A key repeated in
// JSON text never reaches a map: the strict reader refuses the document.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

// ---- Enumerations -------------------------------------------------------------

// A value without data: its name as a string, or an object whose one member
// is the name and holds null. E's values are 0 to N-1, named in that order.
template <class E, std::size_t N>
struct UnitEnumCodec {
  using type = E;
  std::string_view type_name;
  std::array<std::string_view, N> names;
  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  [[nodiscard]] Result<E> read(const json::Value& v) const {
    if (const std::string* t = v.as_text()) return by_name(*t, v.end);
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(records::invalid_type(v, type_name));
    if (object->size() != 1) return fail(records::invalid_value(v, "map with a single key"));
    const auto& [name, inner] = *object->begin();
    auto e = by_name(name, inner.key_end);
    if (!e) return e;
    if (!inner.is_null()) return fail(records::invalid_type(inner, "unit variant"));
    return e;
  }
  void write(json::TextWriter& out, E e) const { out.text(names[static_cast<std::size_t>(e)]); }
  [[nodiscard]] json::Value to_value(E e) const {
    return json::Value(names[static_cast<std::size_t>(e)]);
  }

 private:
  [[nodiscard]] Result<E> by_name(std::string_view name, json::SourcePos pos) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == name) return static_cast<E>(i);
    }
    return fail(records::unknown_variant(name, pos, names));
  }
};
template <class E, class... Names>
constexpr UnitEnumCodec<E, sizeof...(Names)> unit_enum(std::string_view type_name, Names... names) {
  return {type_name, {std::string_view(names)...}};
}

// ---- Sets and maps --------------------------------------------------------------

// An array of texts held as a set: repeats collapse, written in byte order.
struct TextSetCodec {
  using type = std::set<std::string, std::less<>>;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const;
  void write(json::TextWriter& out, const type& set) const;
  [[nodiscard]] json::Value to_value(const type& set) const;
};
inline constexpr TextSetCodec text_set{};

// An object keyed by free text, each value read by C.
template <class C>
struct TextMapCodec {
  using type = std::map<std::string, typename C::type, std::less<>>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a map"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(records::invalid_type(v, expected()));
    type out;
    for (const auto* member : records::members_in_document_order(*object)) {
      auto r = element.read(member->second);
      if (!r) return fail(std::move(r).error());
      out.insert_or_assign(member->first, std::move(r).value());
    }
    return out;
  }
  void write(json::TextWriter& out, const type& map) const {
    out.begin_object();
    for (const auto& [key, value] : map) {
      out.key(key);
      element.write(out, value);
    }
    out.end_object();
  }
  [[nodiscard]] json::Value to_value(const type& map) const {
    json::Object object;
    for (const auto& [key, value] : map) object.emplace(key, element.to_value(value));
    return json::Value(std::move(object));
  }
};
template <class C>
constexpr TextMapCodec<C> text_map(C element) {
  return {element};
}

// An object keyed by the names of an enumeration E (values 0 to N-1), each
// value read by C; written in the enumeration's order.
template <class E, std::size_t N, class C>
struct EnumMapCodec {
  using type = std::map<E, typename C::type>;
  UnitEnumCodec<E, N> keys;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a map"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(records::invalid_type(v, expected()));
    type out;
    for (const auto* member : records::members_in_document_order(*object)) {
      json::Value name(member->first);
      name.end = member->second.key_end;
      auto key = keys.read(name);
      if (!key) return fail(std::move(key).error());
      auto r = element.read(member->second);
      if (!r) return fail(std::move(r).error());
      out.insert_or_assign(*key, std::move(r).value());
    }
    return out;
  }
  void write(json::TextWriter& out, const type& map) const {
    out.begin_object();
    for (const auto& [key, value] : map) {
      out.key(keys.names[static_cast<std::size_t>(key)]);
      element.write(out, value);
    }
    out.end_object();
  }
  [[nodiscard]] json::Value to_value(const type& map) const {
    json::Object object;
    for (const auto& [key, value] : map) {
      object.emplace(std::string(keys.names[static_cast<std::size_t>(key)]),
                     element.to_value(value));
    }
    return json::Value(std::move(object));
  }
};
template <class E, std::size_t N, class C>
constexpr EnumMapCodec<E, N, C> enum_map(UnitEnumCodec<E, N> keys, C element) {
  return {keys, element};
}

// ---- One character -----------------------------------------------------------------

// A string of exactly one Unicode character, kept as its UTF-8 bytes.
struct CharacterCodec {
  using type = std::string;
  [[nodiscard]] constexpr std::string_view expected() const { return "a character"; }
  [[nodiscard]] Result<std::string> read(const json::Value& v) const;
  void write(json::TextWriter& out, const std::string& c) const { out.text(c); }
  [[nodiscard]] json::Value to_value(const std::string& c) const { return json::Value(c); }
};
inline constexpr CharacterCodec character{};

// ---- Instants ---------------------------------------------------------------------

// A point in time in UTC: seconds since 1970-01-01T00:00:00Z and nanoseconds.
struct Instant {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
  friend bool operator==(const Instant&, const Instant&) = default;
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

// Reads an RFC 3339 date and time: "T", "t" or one space before the time,
// seconds required, an optional fraction, then "Z", "z", "UTC" in any case
// or an offset below 24 hours; white space may follow. The offset is applied
// and not kept. Nothing for any other text.
[[nodiscard]] std::optional<Instant> parse_rfc3339(std::string_view text) noexcept;
// "YYYY-MM-DDTHH:MM:SS", a fraction of 3, 6 or 9 digits only when needed, "Z".
[[nodiscard]] std::string format_rfc3339(const Instant& at);

struct InstantCodec {
  using type = Instant;
  [[nodiscard]] constexpr std::string_view expected() const {
    return "an RFC 3339 formatted date and time string";
  }
  [[nodiscard]] Result<Instant> read(const json::Value& v) const;
  void write(json::TextWriter& out, const Instant& i) const { out.text(format_rfc3339(i)); }
  [[nodiscard]] json::Value to_value(const Instant& i) const {
    return json::Value(format_rfc3339(i));
  }
};
inline constexpr InstantCodec instant{};

// ---- Defaulted members, always written ------------------------------------------

// A member that reads as its default when missing (null is refused) and is
// written whatever its value.
template <class T, class M, class C>
struct DefaultedWrittenMember {
  std::string_view key;
  M T::*member;
  C codec;
  static constexpr bool is_required = false;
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
// The default is the member's value in a default-constructed T.
template <class T, class M, class C>
constexpr DefaultedWrittenMember<T, M, C> defaulted_written(std::string_view key, M T::*member,
                                                            C codec) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec};
}

}  // namespace ledvik::sample_planning

#pragma once
// Records: plain structs read from and written to JSON by one declared table.
//
// ---- Usage: declaring a table -------------------------------------------------
//
//   namespace r = ledvik::records;
//   constexpr auto record_schema(r::For<Plan>) {
//     return r::positional_schema<Plan>(          // also read from [v1, v2, ...]
//         "struct Plan", r::Unknown::Ignore,
//         r::required("seed", &Plan::seed, r::text),
//         r::required("algorithm", &Plan::algorithm,         // a word: "v3" or {"v3": null}
//                     r::enumeration<Algorithm>("enum Algorithm", "v1", "v2", "v3")),
//         r::required("method", &Plan::method, kMethod),     // a union, below
//         r::optional("threshold", &Plan::threshold, r::u64, r::Absent::WriteNull),
//         r::defaulted_written("dayFirst", &Plan::day_first, r::boolean, false),
//         r::defaulted_list("tags", &Plan::tags, r::text, r::Absent::Omit),
//         r::required("codes", &Plan::codes, r::set(r::text)),          // std::set
//         r::required("byMonth", &Plan::by_month, r::text_map(r::u64)), // std::map
//         r::required("dates", &Plan::dates, r::word_map(kRole, r::text)),
//         r::required("separator", &Plan::separator, r::character),     // char32_t
//         r::required("amount", &Plan::amount, r::decimal),             // Decimal
//         r::required("createdAt", &Plan::created_at, r::instant),      // UtcInstant
//         r::required("yearEnd", &Plan::year_end, r::calendar_date));   // Date
//   }
//
// Positional form: a `positional_schema` record is also read from an array of
// its values in table order. A member may be left off the end when it is
// optional with Absent::Omit, defaulted or a defaulted list (say otherwise with
// `.may_be_left_off(bool)` on an optional member or a list); a short array is "invalid
// length N, expected struct Plan with M elements" (N the first position that
// must be present), a long one "invalid length N, expected fewer elements in
// array" (from text: "trailing characters").
// Second spellings: `r::also_read_as("shortTerm", r::required("shortTermExemption", ...))`
// also reads the member under an older or shorter key; only its own key is
// written, and both keys in one object are "duplicate field `shortTermExemption`".
// Defaults: `defaulted` reads a missing key as its value and leaves it out
// when equal; `defaulted_written` always writes it; `defaulted_list` reads a
// missing list as empty, refuses null, and is written always or (Omit) only
// when not empty.
// Enumerations: `enumeration<E>(name, words...)`; `.accepting_index()` where a
// Part allows an unsigned variant index. `text_enum` is the older form that
// takes a string only.
// Unions: `externally_tagged<V>(name, unit_variant<A>("w"), struct_variant<B>("x"),
// value_variant<C>("custom_risk", r::text))`, read from "w", {"w": null},
// {"x": {...}} and {"custom_risk": "name"}; `internally_tagged<V>(name, "tag",
// struct_variant<A>("a"), ...)` read from {"tag": "a", ...} or ["a", v1, ...]
// (the variant's schema name, "struct variant X::A", names a short array).
// Both take `.accepting_index()`.
// Sets are written ascending, maps in byte order of their keys (of the words
// for `word_map`). Decimals are written as their text at their scale and read
// from plain or exponent text or a JSON number (`decimal_text`: from text
// only; `decimal_number`: written as a JSON number, the nearest double).
// Instants are written in UTC with 0, 3, 6 or 9 fraction digits (instant.hpp).
//
// Writing: `to_compact_text`, `to_pretty_text`, `record_to_value`,
// `to_text_in_name_order` (the value's text, made without the value), and
// `write_compact(sink, record)` into a TextBuffer, LengthCounter or
// DigestStream (compact_sink.hpp), with `compact_length` and `compact_digest`.
// A value of a codec standing alone (a list of records): `codec_to_text`,
// `codec.to_value`, `write_compact(sink, codec, value)`, `read_from_text` and
// `read_from_value`; `to_text_with` and `write_compact_with` are the same
// for a codec's value. `shared_list(codec)` holds a long list once for every
// copy.
// `read_as_value(codec)` reads a codec's value that way wherever it stands (a
// command argument read from the call's value).
// Reading: `read_record_from_text` (straight from the strict reader's tokens,
// no value built: document order, positions, "duplicate field `x`";
// `TextReading{json::kPopulationNestingLimit}` for 128 levels;
// `TextReading{.later_value_wins_under = "evidence"}` for maps where a repeated
// key keeps its later value),
// `read_record_from_parsed_text` (the same by way of the text's value),
// `read_record_from_value` (a parsed value or a command's arguments: key byte
// order, no positions), and `read_record` / `read_record_text` as stored
// documents have always been read.
//
// ---- The toolkit in full ------------------------------------------------------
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
//   optional(key, &T::m, codec, Absent::X) std::optional (or SharedOptional)
//                                          member; a missing
//                                          member and null both read as absent;
//                                          written as null (Absent::WriteNull)
//                                          or left out (Absent::Omit)
//   defaulted(key, &T::m, codec, value)    missing reads as `value`; null is
//                                          refused; left out when equal to `value`
//   empty_when_missing(key, &T::m, codec)  missing reads as M{} (an empty
//                                          text); null is refused; always written
// Codecs: text, boolean, u8, u32, u64, i8, f64 (a binary float), list(c), fixed_list<N>(c) (with
// `.refusing_surplus_as_elements()` where a long one is a surplus),
// record<T>, shared_value(c) (a SharedValue read and written as c), hex_text<W>
// (a struct holding one text `hex`), text_enum<E>(...)
// (unit variants written as strings), externally_tagged<V>(...) (a string for a
// unit variant, {"name": {...}} for a struct variant) and internally_tagged<V>(...)
// (the tag member beside the variant's own members, the tag written first).

#include <cmath>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/records/shared_optional.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::records {

// ---- Reading flavours ---------------------------------------------------------

// How the value being read is to be met:
//   Positioned  a value as it stands: members in document order when it was
//               read from text, messages with its positions (read_record);
//   Plain       a parsed value or a command's arguments: members in key byte
//               order, no positions (read_record_from_value);
//   Text        a record read from JSON text: document order, positions, and
//               the text reader's own words for a surplus positional element
//               ("trailing characters") and a word of the wrong shape
//               ("expected value") (read_record_from_text).
enum class Reading : std::uint8_t { Positioned, Plain, Text };

namespace detail {
[[nodiscard]] Reading current_reading() noexcept;
// Sets the flavour for the reads made on this thread while it lives.
class ReadingScope {
 public:
  explicit ReadingScope(Reading reading) noexcept;
  ~ReadingScope();
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  Reading previous_;
};

// Whether the value being read stands among the members an internally tagged
// union set aside beside its tag. There, whatever the flavour, a positional
// form with too many elements is "invalid length N, expected M elements in
// sequence" and a word of the wrong shape gets the value reader's words.
[[nodiscard]] bool reading_set_aside() noexcept;
// Marks the reads made on this thread while it lives as reads of set-aside
// members.
class SetAsideScope {
 public:
  SetAsideScope() noexcept;
  ~SetAsideScope();
  SetAsideScope(const SetAsideScope&) = delete;
  SetAsideScope& operator=(const SetAsideScope&) = delete;

 private:
  bool previous_;
};
}  // namespace detail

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
// "duplicate field `x`" at the end of the repeated name.
[[nodiscard]] std::string duplicate_field(std::string_view key, json::SourcePos key_end);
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
  template <class Out>
  void write(Out& out, const std::string& t) const { out.text(t); }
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
  template <class Out>
  void write(Out& out, bool b) const { out.boolean(b); }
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
  template <class Out>
  void write(Out& out, I i) const {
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

// A binary float (f64) where a record's format fixes binary arithmetic:
// read from any JSON number (never a text or a boolean), written in the
// shortest form that reads back to the same float ("10.5", "12.0"); a
// non-finite float is written as null, which the codec itself does not read.
struct FloatCodec {
  using type = double;
  [[nodiscard]] constexpr std::string_view expected() const { return "f64"; }
  [[nodiscard]] Result<double> read(const json::Value& v) const {
    if (const double* d = v.as_float()) return *d;
    if (const std::uint64_t* u = v.as_unsigned()) return static_cast<double>(*u);
    if (const std::int64_t* s = v.as_signed()) return static_cast<double>(*s);
    return fail(invalid_type(v, expected()));
  }
  template <class Out>
  void write(Out& out, double d) const {
    if (std::isfinite(d)) out.floating(d);
    else out.null();
  }
  [[nodiscard]] json::Value to_value(double d) const {
    if (std::isfinite(d)) return json::Value(d);
    return json::Value(nullptr);
  }
};
inline constexpr FloatCodec f64{};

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
  template <class Out>
  void write(Out& out, const W& w) const { out.text(w.hex); }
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
  template <class Out>
  void write(Out& out, E e) const { out.text(names[static_cast<std::size_t>(e)]); }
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
  template <class Out>
  void write(Out& out, const type& list) const {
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

// Writes a shared list through `write(out)`: a compact writer whose sink
// replays shared values is given it as one value keyed by the list's address
// and the codec type `Codec` (a null address is written in place, as is a
// codec that carries settings, `Stateless` false, whose bytes its type alone
// does not fix);
// every other writer just writes.
template <class Codec, bool Stateless = std::is_empty_v<Codec>, class Out, class Write>
void write_shared_list(Out& out, const void* list, const Write& write) {
  if constexpr (Stateless && requires { out.shared_value(SharedKey{}, write); }) {
    if (list != nullptr) {
      out.shared_value(SharedKey{list, &shared_codec_tag<Codec>}, write);
      return;
    }
  }
  write(out);
}

// One immutable list held through a shared handle: copying the record that
// holds it copies no element, and the list lives as long as its last holder.
// Read and written as a plain list (a fresh list per read); equal when the
// elements are.
template <class E>
class SharedList {
 public:
  SharedList() = default;
  explicit SharedList(std::vector<E> elements)
      : elements_(std::make_shared<const std::vector<E>>(std::move(elements))) {}
  [[nodiscard]] const std::vector<E>& get() const noexcept {
    return elements_ ? *elements_ : empty();
  }
  [[nodiscard]] const std::vector<E>* operator->() const noexcept { return &get(); }
  [[nodiscard]] bool shares_with(const SharedList& other) const noexcept {
    return elements_ == other.elements_;
  }
  // The list's identity while it is held (null for a default, empty list).
  [[nodiscard]] const void* handle() const noexcept { return elements_.get(); }
  // How many copies hold the list now (0 for a default, empty list); another
  // thread may change it at any time, so it only tells a holder whether it
  // was, a moment ago, the last.
  [[nodiscard]] long holders() const noexcept { return elements_.use_count(); }
  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.elements_ == b.elements_ || a.get() == b.get();
  }

 private:
  static const std::vector<E>& empty() noexcept {
    static const std::vector<E> none;
    return none;
  }
  std::shared_ptr<const std::vector<E>> elements_;
};

template <class C>
struct SharedListCodec {
  using type = SharedList<typename C::type>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    auto elements = ListCodec<C>{element}.read(v);
    if (!elements) return fail(std::move(elements).error());
    return type(std::move(elements).value());
  }
  template <class Out>
  void write(Out& out, const type& list) const {
    write_shared_list<SharedListCodec, std::is_empty_v<C>>(out, list.handle(),
                                       [&](auto& w) { ListCodec<C>{element}.write(w, list.get()); });
  }
  [[nodiscard]] json::Value to_value(const type& list) const {
    return ListCodec<C>{element}.to_value(list.get());
  }
};
template <class C>
constexpr SharedListCodec<C> shared_list(C element) {
  return {element};
}

namespace detail {
[[nodiscard]] std::string surplus_elements(const json::Value& array, const json::Value& surplus);
}  // namespace detail

// Exactly N elements: "invalid length 2, expected an array of length 3".
// `.refusing_surplus_as_elements()`: too many are refused as a positional
// form's surplus is ("trailing characters" from text, otherwise "invalid
// length 4, expected fewer elements in array").
template <class C, std::size_t N>
struct FixedListCodec {
  using type = std::array<typename C::type, N>;
  C element;
  std::string_view length_text;  // "an array of length N"
  bool surplus_as_elements = false;
  [[nodiscard]] constexpr std::string_view expected() const { return length_text; }
  [[nodiscard]] constexpr FixedListCodec refusing_surplus_as_elements() const {
    FixedListCodec copy = *this;
    copy.surplus_as_elements = true;
    return copy;
  }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Array* a = v.as_array();
    if (a == nullptr) return fail(invalid_type(v, length_text));
    if (a->size() > N && surplus_as_elements) return fail(detail::surplus_elements(v, (*a)[N]));
    if (a->size() != N) return fail(invalid_length(v, a->size(), length_text));
    type out{};
    for (std::size_t i = 0; i < N; ++i) {
      auto r = element.read((*a)[i]);
      if (!r) return fail(std::move(r).error());
      out[i] = std::move(r).value();
    }
    return out;
  }
  template <class Out>
  void write(Out& out, const type& list) const {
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
  bool may_end_array = false;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  template <class Out>
  void write(Out& out, const T& from) const {
    out.key(key);
    codec.write(out, from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    out.insert_or_assign(std::string(key), codec.to_value(from.*member));
  }
};

// `H` holds the value: a std::optional<M> or a SharedOptional<M>.
template <class T, class M, class C, class H = std::optional<M>>
struct OptionalMember {
  std::string_view key;
  H T::*member;
  C codec;
  Absent absent;
  static constexpr bool is_required = false;
  // Whether the positional form may end before this member (then absent).
  bool may_end_array = absent == Absent::Omit;
  void settle_missing(T& into) const { (into.*member).reset(); }
  // The same member with the positional rule said outright.
  [[nodiscard]] constexpr OptionalMember may_be_left_off(bool may) const {
    OptionalMember copy = *this;
    copy.may_end_array = may;
    return copy;
  }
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
  template <class Out>
  void write(Out& out, const T& from) const {
    const H& m = from.*member;
    if (m.has_value()) {
      out.key(key);
      codec.write(out, *m);
    } else if (absent == Absent::WriteNull) {
      out.key(key);
      out.null();
    }
  }
  void to_value(json::Object& out, const T& from) const {
    const H& m = from.*member;
    if (m.has_value()) {
      out.insert_or_assign(std::string(key), codec.to_value(*m));
    } else if (absent == Absent::WriteNull) {
      out.insert_or_assign(std::string(key), json::Value(nullptr));
    }
  }
};

// Whether a member with a default is left out when it holds the default.
enum class WriteDefault : std::uint8_t { Omit, Always };

template <class T, class M, class C>
struct DefaultedMember {
  std::string_view key;
  M T::*member;
  C codec;
  M fallback;
  WriteDefault write_default = WriteDefault::Omit;
  static constexpr bool is_required = false;
  bool may_end_array = true;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void settle_missing(T& into) const { into.*member = fallback; }
  template <class Out>
  void write(Out& out, const T& from) const {
    if (write_default == WriteDefault::Omit && from.*member == fallback) return;
    out.key(key);
    codec.write(out, from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    if (write_default == WriteDefault::Omit && from.*member == fallback) return;
    out.insert_or_assign(std::string(key), codec.to_value(from.*member));
  }
};

// A member that reads as its type's empty value (an empty text, say) when its
// key is missing and refuses null; written always, or (WriteDefault::Omit)
// only when not empty. Unlike `defaulted`, it holds no fallback of its own,
// so it serves members whose type cannot stand in a constant table.
template <class T, class M, class C>
struct EmptyDefaultMember {
  std::string_view key;
  M T::*member;
  C codec;
  WriteDefault write_default = WriteDefault::Always;
  static constexpr bool is_required = false;
  bool may_end_array = true;
  // The same member with the positional rule said outright.
  [[nodiscard]] constexpr EmptyDefaultMember may_be_left_off(bool may) const {
    EmptyDefaultMember copy = *this;
    copy.may_end_array = may;
    return copy;
  }
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = codec.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void settle_missing(T& into) const { into.*member = M{}; }
  template <class Out>
  void write(Out& out, const T& from) const {
    if (write_default == WriteDefault::Omit && from.*member == M{}) return;
    out.key(key);
    codec.write(out, from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    if (write_default == WriteDefault::Omit && from.*member == M{}) return;
    out.insert_or_assign(std::string(key), codec.to_value(from.*member));
  }
};

// A list that reads as empty when its key is missing and refuses null; written
// always ([] when empty) or, with Absent::Omit, only when it has elements.
template <class T, class C>
struct DefaultedListMember {
  std::string_view key;
  std::vector<typename C::type> T::*member;
  C codec;
  Absent when_empty = Absent::WriteNull;  // WriteNull: written as [] when empty
  static constexpr bool is_required = false;
  bool may_end_array = true;
  // The same member with the positional rule said outright.
  [[nodiscard]] constexpr DefaultedListMember may_be_left_off(bool may) const {
    DefaultedListMember copy = *this;
    copy.may_end_array = may;
    return copy;
  }
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const;
  void settle_missing(T& into) const { (into.*member).clear(); }
  template <class Out>
  void write(Out& out, const T& from) const;
  void to_value(json::Object& out, const T& from) const;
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
// The same for a member held once and shared by the record's copies.
template <class T, class M, class C>
constexpr OptionalMember<T, M, C, SharedOptional<M>> optional(std::string_view key,
                                                              SharedOptional<M> T::*member,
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
// A member that reads as `fallback` when missing and is always written.
template <class T, class M, class C>
constexpr DefaultedMember<T, M, C> defaulted_written(std::string_view key, M T::*member, C codec,
                                                     M fallback) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec, fallback, WriteDefault::Always};
}
// A member that is its type's empty value when missing and is always written
// (or, with WriteDefault::Omit, only when not empty).
template <class T, class M, class C>
constexpr EmptyDefaultMember<T, M, C> empty_when_missing(
    std::string_view key, M T::*member, C codec, WriteDefault write = WriteDefault::Always) {
  static_assert(std::is_same_v<M, typename C::type>, "member and codec types differ");
  return {key, member, codec, write};
}
// A list that is empty when missing: written always, or only when it has
// elements (Absent::Omit).
template <class T, class E, class C>
constexpr DefaultedListMember<T, C> defaulted_list(std::string_view key, std::vector<E> T::*member,
                                                   C codec, Absent when_empty) {
  static_assert(std::is_same_v<E, typename C::type>, "member and codec types differ");
  return {key, member, codec, when_empty};
}

// A member also read under a second key (an older or shorter spelling of
// the same member); only its own key is written. The two keys in one object
// are the member given twice: "duplicate field `{key}`", naming its own key.
template <class M>
struct SecondSpelling : M {
  std::string_view second_key;
};
template <class M>
constexpr SecondSpelling<M> also_read_as(std::string_view second_key, M member) {
  return {member, second_key};
}

namespace detail {
template <class M>
constexpr std::string_view second_key_of(const M& m) {
  if constexpr (requires { m.second_key; }) {
    return m.second_key;
  } else {
    return {};
  }
}
// Whether the member is read under `key`: its own key or its second spelling.
template <class M>
constexpr bool answers_to(const M& m, std::string_view key) {
  const std::string_view second = second_key_of(m);
  return m.key == key || (!second.empty() && second == key);
}
}  // namespace detail

template <class T, class... Members>
struct Schema {
  using record_type = T;
  static constexpr std::size_t size = sizeof...(Members);
  std::string_view name;  // "struct X": what a wrong value is told it should be
  Unknown unknown;
  std::tuple<Members...> members;
  bool positional = false;  // also read from an array of the member values

  [[nodiscard]] constexpr std::array<std::string_view, size> keys() const {
    return std::apply([](const auto&... m) { return std::array<std::string_view, size>{m.key...}; },
                      members);
  }
  // Each member's second spelling, empty for a member that has none.
  [[nodiscard]] constexpr std::array<std::string_view, size> second_keys() const {
    return std::apply(
        [](const auto&... m) { return std::array<std::string_view, size>{detail::second_key_of(m)...}; },
        members);
  }
};

template <class T, class... Members>
constexpr Schema<T, Members...> schema(std::string_view name, Unknown unknown, Members... members) {
  return {name, unknown, std::tuple<Members...>(members...)};
}
// A record that is also read from the positional form: an array of its member
// values in table order (never written so).
template <class T, class... Members>
constexpr Schema<T, Members...> positional_schema(std::string_view name, Unknown unknown,
                                                  Members... members) {
  return {name, unknown, std::tuple<Members...>(members...), true};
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
  static constexpr auto second_keys = s.second_keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key || (!second_keys[i].empty() && second_keys[i] == key)) {
      return std::optional<std::size_t>(i);
    }
  }
  if (s.unknown == Unknown::Ignore) return std::optional<std::size_t>();
  return fail(unknown_field(key, {}, keys));
}

namespace detail {

template <class M>
constexpr bool member_may_end_array(const M& m) {
  if constexpr (requires { m.may_end_array; }) {
    return m.may_end_array;
  } else {
    return !M::is_required;
  }
}

template <class M, class T>
void settle_missing(const M& m, T& out) {
  if constexpr (requires { m.settle_missing(out); }) m.settle_missing(out);
}

// "struct X with N elements" (" element" for one).
[[nodiscard]] std::string with_elements(std::string_view name, std::size_t count);
// The refusal of a positional form with too many elements: "trailing
// characters" at the first surplus element when reading text, otherwise
// "invalid length N, expected fewer elements in array".
[[nodiscard]] std::string surplus_elements(const json::Value& array, const json::Value& surplus);
// "N elements in sequence" (" element" for one).
[[nodiscard]] std::string in_sequence_text(std::size_t count);

// Reads the members of T from `elements` in table order; `whole` is the value
// the elements stand in, `length_name` what a short form is told it should be.
// With `in_sequence` (the fields after a union's tag), and for any record
// among a union's set-aside members, surplus elements are "invalid length N,
// expected M elements in sequence" in every flavour.
template <class T>
[[nodiscard]] Result<T> read_positional(std::span<const json::Value> elements,
                                        const json::Value& whole, std::string_view length_name,
                                        bool in_sequence = false) {
  static constexpr auto s = schema_of<T>();
  T out{};
  std::string error;
  for_each_indexed(s.members, [&](auto index, const auto& m) {
    if (!error.empty()) return;
    if (index < elements.size()) {
      auto r = m.read(elements[index], out);
      if (!r) error = std::move(r).error();
      return;
    }
    if (member_may_end_array(m)) {
      settle_missing(m, out);
      return;
    }
    error = invalid_length(whole, index, with_elements(length_name, s.size));
  });
  if (!error.empty()) return fail(std::move(error));
  if (elements.size() > s.size) {
    if (in_sequence || reading_set_aside()) {
      return fail(invalid_length(whole, elements.size(), in_sequence_text(s.size)));
    }
    return fail(surplus_elements(whole, elements[s.size]));
  }
  return out;
}

}  // namespace detail

// Reads the record from an object (or, for a positional schema, an array).
// `tag_key`, when not empty, names one more member that belongs to an
// enclosing tagged union and is passed over.
template <class T>
[[nodiscard]] Result<T> read_record(const json::Value& value, std::string_view tag_key = {}) {
  static constexpr auto s = detail::schema_of<T>();
  static constexpr auto keys = s.keys();
  const json::Object* object = value.as_object();
  if (object == nullptr) {
    if (const json::Array* array = value.as_array(); array != nullptr && s.positional) {
      return detail::read_positional<T>(*array, value, s.name);
    }
    return fail(invalid_type(value, s.name));
  }
  T out{};
  std::array<bool, s.size> seen{};
  for (const json::Object::value_type* member : members_in_document_order(*object)) {
    const std::string& key = member->first;
    bool matched = false;
    std::string error;
    detail::for_each_indexed(s.members, [&](auto index, const auto& m) {
      if (matched || !detail::answers_to(m, key)) return;
      matched = true;
      if (seen[index]) {  // its own key and its second spelling
        error = duplicate_field(m.key, member->second.key_end);
        return;
      }
      seen[index] = true;
      auto r = m.read(member->second, out);
      if (!r) error = std::move(r).error();
    });
    if (!error.empty()) return fail(std::move(error));
    // An empty `tag_key` names no member: a member named "" is unknown.
    if (!matched && (tag_key.empty() || key != tag_key) && s.unknown == Unknown::Refuse) {
      return fail(unknown_field(key, member->second.key_end, keys));
    }
  }
  std::string missing;
  detail::for_each_indexed(s.members, [&](auto index, const auto& m) {
    if (seen[index]) return;
    if (m.is_required) {
      if (missing.empty()) missing = missing_field(m.key, value);
    } else {
      detail::settle_missing(m, out);
    }
  });
  if (!missing.empty()) return fail(std::move(missing));
  return out;
}


// What reading a record from text allows.
struct TextReading {
  std::uint32_t max_depth = json::kNestingLimit;
  // A member name whose object value keeps the later value of a repeated key
  // (see json::ReadOptions); empty: every repeat is "duplicate field `x`".
  std::string_view later_value_wins_under{};

  [[nodiscard]] json::ReadOptions options() const {
    json::ReadOptions options;
    options.max_depth = max_depth;
    options.duplicate_keys = json::DuplicateKeys::FieldMessage;
    options.later_value_wins_under = later_value_wins_under;
    return options;
  }
};

namespace detail {
// Reads the text strictly (a repeated member or map key is "duplicate field
// `x`" at its closing quote), then hands the value to `read` in the text
// flavour.
template <class F>
[[nodiscard]] auto read_text_with(std::string_view json_text, TextReading reading, F&& read)
    -> decltype(read(std::declval<const json::Value&>())) {
  auto value = json::read_strict_json_value(json_text, reading.options());
  if (!value) return fail(std::move(value).error());
  ReadingScope scope(Reading::Text);
  return read(*value);
}
}  // namespace detail

// Reads the record from JSON text straight from its tokens, never building the
// text's value (defined below, with the reading itself).
template <class T>
[[nodiscard]] Result<T> read_record_from_text(std::string_view json_text, TextReading reading = {});

// Reads the record from JSON text by way of its value: the text is read
// strictly into a value (a repeated member or map key is "duplicate field
// `x`" at its closing quote), then the record, members in document order,
// every message with its position. It accepts what `read_record_from_text`
// accepts, with an equal record, and refuses what it refuses (a surplus
// positional element is "trailing characters" at that element's last byte).
template <class T>
[[nodiscard]] Result<T> read_record_from_parsed_text(std::string_view json_text,
                                                     TextReading reading = {}) {
  return detail::read_text_with(json_text, reading,
                                [](const json::Value& v) { return read_record<T>(v); });
}

// A stored document's record: the text is read by the document reader (a
// repeated member name is "Duplicate JSON object key is not supported"), then
// the record as `read_record` reads a value.
template <class T>
[[nodiscard]] Result<T> read_record_text(std::string_view json_text) {
  auto value = json::read_strict_json_value(json_text);
  if (!value) return fail(std::move(value).error());
  return read_record<T>(*value);
}

// A value of any codec standing alone (a list of records, say), read as
// read_record_from_text reads a record.
template <class C>
[[nodiscard]] Result<typename C::type> read_from_text(const C& codec, std::string_view json_text,
                                                      TextReading reading = {}) {
  return detail::read_text_with(json_text, reading,
                                [&](const json::Value& v) { return codec.read(v); });
}

// A value of any codec from a parsed value or a command's arguments, as
// read_record_from_value reads a record.
template <class C>
[[nodiscard]] Result<typename C::type> read_from_value(const C& codec, const json::Value& value) {
  detail::ReadingScope scope(Reading::Plain);
  return codec.read(value);
}

// A codec whose value is read as `read_from_value` reads it (members in key
// byte order, messages without positions) wherever it stands: for a program
// whose command arguments are read from the call's parsed value, so that
// their refusals carry no line and column. Written as the codec writes.
template <class C>
struct PlainReadingCodec {
  using type = typename C::type;
  C codec;
  [[nodiscard]] constexpr std::string_view expected() const { return codec.expected(); }
  [[nodiscard]] Result<type> read(const json::Value& v) const { return read_from_value(codec, v); }
  template <class Out>
  void write(Out& out, const type& value) const {
    codec.write(out, value);
  }
  [[nodiscard]] json::Value to_value(const type& value) const { return codec.to_value(value); }
};
template <class C>
constexpr PlainReadingCodec<C> read_as_value(C codec) {
  return {codec};
}

// A writer whose objects hold their members in name byte order, the order a
// record's value is written in: records write their members into it sorted
// by key, so that what it gives is what `json::to_pretty_text` (or compact)
// gives for the record's value, made without building the value. A codec
// writing an object in an order of its own, or a name written twice where
// the value keeps one, is refused ("member names out of order").
class NameOrderWriter : public json::TextWriter {
 public:
  static constexpr bool writes_names_in_order = true;
  explicit NameOrderWriter(json::TextStyle style)
      : json::TextWriter(style, json::TextEscape::Utf8, json::KeyOrder::Ascending) {}
};
template <class Out>
concept NameOrdered = Out::writes_names_in_order;

namespace detail {
// The table positions of T's members, sorted by their keys' bytes.
template <class T>
constexpr auto members_by_name() {
  constexpr auto keys = schema_of<T>().keys();
  std::array<std::size_t, keys.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

// The members, in table order or (a NameOrdered writer) by name, with a
// union's tag `tag`: `word` first, or in its place by name; no tag when
// `tag` is empty.
template <class T, class Out>
void write_members_with_tag(Out& out, const T& record, std::string_view tag, std::string_view word) {
  static constexpr auto s = schema_of<T>();
  const bool tagged = !tag.empty();
  if constexpr (NameOrdered<Out>) {
    static constexpr auto order = members_by_name<T>();
    static constexpr auto keys = s.keys();
    bool tag_written = !tagged;
    const auto tag_before = [&](std::string_view key) {
      if (tag_written || key < tag) return;
      out.key(tag);
      out.text(word);
      tag_written = true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((tag_before(keys[order[I]]), std::get<order[I]>(s.members).write(out, record)), ...);
    }(std::make_index_sequence<s.size>{});
    if (!tag_written) {
      out.key(tag);
      out.text(word);
    }
  } else {
    if (tagged) {
      out.key(tag);
      out.text(word);
    }
    for_each_indexed(s.members, [&](auto, const auto& m) { m.write(out, record); });
  }
}
}  // namespace detail

// The members only, in table order, or by name for a NameOrdered writer
// (inside an object the caller opened).
template <class T, class Out>
void write_members(Out& out, const T& record) {
  detail::write_members_with_tag(out, record, {}, {});
}

template <class T, class Out>
void write_record(Out& out, const T& record) {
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

// The record as its value is written (`json::to_pretty_text(record_to_value(record))`
// for Pretty), byte for byte: straight from the record where every object
// of it takes its members in name order, else by way of the value.
template <class T>
[[nodiscard]] Result<std::string> to_text_in_name_order(const T& record, json::TextStyle style) {
  NameOrderWriter out(style);
  write_record(out, record);
  if (auto written = std::move(out).finish()) return written;
  json::TextWriter whole(style);
  whole.value(record_to_value(record));
  return std::move(whole).finish();
}

// A value of any codec standing alone, as text.
template <class C>
[[nodiscard]] Result<std::string> codec_to_text(const C& codec, const typename C::type& value,
                                                json::TextStyle style) {
  json::TextWriter out(style);
  codec.write(out, value);
  return std::move(out).finish();
}

// ---- Compact writing into a sink ----------------------------------------------

// Writes the record's compact text into a TextBuffer, LengthCounter or
// DigestStream; every sink receives the same bytes as `to_compact_text` gives.
template <class T, class Sink>
[[nodiscard]] Result<void> write_compact(Sink& sink, const T& record) {
  CompactWriter<Sink> out(sink);
  write_record(out, record);
  return out.finish();
}

// A value of any codec standing alone, written compact into a sink.
template <class C, class Sink>
[[nodiscard]] Result<void> write_compact(Sink& sink, const C& codec,
                                         const typename C::type& value) {
  CompactWriter<Sink> out(sink);
  codec.write(out, value);
  return out.finish();
}

// The byte length of the compact text, without the text.
template <class T>
[[nodiscard]] Result<std::uint64_t> compact_length(const T& record) {
  LengthCounter counter;
  LEDVIK_TRY_VOID(write_compact(counter, record));
  return counter.count();
}

// SHA-256 of the compact text as 64 lower-case hex digits, streamed.
template <class T>
[[nodiscard]] Result<std::string> compact_digest(const T& record) {
  DigestStream digest;
  LEDVIK_TRY_VOID(write_compact(digest, record));
  return digest.finish();
}

// The compact text written through a TextBuffer.
template <class T>
[[nodiscard]] Result<std::string> compact_text_buffer(const T& record) {
  TextBuffer buffer;
  LEDVIK_TRY_VOID(write_compact(buffer, record));
  return std::move(buffer).take();
}

// A record nested in another record or list.
template <class T>
struct RecordCodec {
  using type = T;
  [[nodiscard]] constexpr std::string_view expected() const { return detail::schema_of<T>().name; }
  [[nodiscard]] Result<T> read(const json::Value& v) const { return read_record<T>(v); }
  template <class Out>
  void write(Out& out, const T& r) const { write_record(out, r); }
  [[nodiscard]] json::Value to_value(const T& r) const { return record_to_value(r); }
};
template <class T>
inline constexpr RecordCodec<T> record{};

// Reads the record from a parsed value or a command's arguments: members met
// in key byte order, messages without positions.
template <class T>
[[nodiscard]] Result<T> read_record_from_value(const json::Value& value) {
  return read_from_value(record<T>, value);
}

// The text of one value of any codec, compact or pretty.
template <class C>
[[nodiscard]] Result<std::string> to_text_with(const C& codec, const typename C::type& value,
                                               json::TextStyle style) {
  return codec_to_text(codec, value, style);
}
template <class C>
[[nodiscard]] Result<std::string> to_compact_text_with(const C& codec,
                                                       const typename C::type& value) {
  return to_text_with(codec, value, json::TextStyle::Compact);
}

// Writes one value of any codec as compact text into a TextBuffer,
// LengthCounter or DigestStream.
template <class C, class Sink>
[[nodiscard]] Result<void> write_compact_with(Sink& sink, const C& codec,
                                              const typename C::type& value) {
  return write_compact(sink, codec, value);
}

// ---- Lists with a default, sets and maps --------------------------------------

template <class T, class C>
Result<void> DefaultedListMember<T, C>::read(const json::Value& v, T& into) const {
  auto r = list(codec).read(v);
  if (!r) return fail(std::move(r).error());
  into.*member = std::move(r).value();
  return ok();
}
template <class T, class C>
template <class Out>
void DefaultedListMember<T, C>::write(Out& out, const T& from) const {
  if (when_empty == Absent::Omit && (from.*member).empty()) return;
  out.key(key);
  list(codec).write(out, from.*member);
}
template <class T, class C>
void DefaultedListMember<T, C>::to_value(json::Object& out, const T& from) const {
  if (when_empty == Absent::Omit && (from.*member).empty()) return;
  out.insert_or_assign(std::string(key), list(codec).to_value(from.*member));
}

// An ordered set: read from an array in any order (a repeat is kept once),
// written in ascending order (texts in byte order, enumerations in declared
// order).
template <class C>
struct SetCodec {
  using type = std::set<typename C::type>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Array* a = v.as_array();
    if (a == nullptr) return fail(invalid_type(v, expected()));
    type out;
    for (const json::Value& e : *a) {
      auto r = element.read(e);
      if (!r) return fail(std::move(r).error());
      out.insert(std::move(r).value());
    }
    return out;
  }
  template <class Out>
  void write(Out& out, const type& items) const {
    out.begin_array();
    for (const auto& e : items) element.write(out, e);
    out.end_array();
  }
  [[nodiscard]] json::Value to_value(const type& items) const {
    json::Array a;
    a.reserve(items.size());
    for (const auto& e : items) a.push_back(element.to_value(e));
    return json::Value(std::move(a));
  }
};
template <class C>
constexpr SetCodec<C> set(C element) {
  return {element};
}

// An object from text keys to values, keys in byte order. A repeated key in
// text is refused by the text reader like a repeated member.
template <class C>
struct TextMapCodec {
  using type = std::map<std::string, typename C::type>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a map"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(invalid_type(v, expected()));
    type out;
    for (const json::Object::value_type* member : members_in_document_order(*object)) {
      auto r = element.read(member->second);
      if (!r) return fail(std::move(r).error());
      out.emplace(member->first, std::move(r).value());
    }
    return out;
  }
  template <class Out>
  void write(Out& out, const type& map) const {
    out.begin_object();
    for (const auto& [key, value] : map) {
      out.key(key);
      element.write(out, value);
    }
    out.end_object();
  }
  [[nodiscard]] json::Value to_value(const type& map) const {
    json::Object object;
    for (const auto& [key, value] : map) object.insert_or_assign(key, element.to_value(value));
    return json::Value(std::move(object));
  }
};
template <class C>
constexpr TextMapCodec<C> text_map(C element) {
  return {element};
}

// ---- Enumerations as words ------------------------------------------------------

namespace detail {
// An integer read as a variant index: nothing when `v` is not an integer, the
// index, or "invalid value: integer `5`, expected variant index 0 <= i < 3".
[[nodiscard]] std::optional<Result<std::size_t>> variant_index(const json::Value& v,
                                                               std::size_t count);
// A word of the wrong shape: "expected value" when reading text (outside a
// union's set-aside members); otherwise
// "invalid value: map, expected map with a single key" for an object and
// "invalid type: ..., expected string or map" for anything else.
[[nodiscard]] std::string word_wrong_shape(const json::Value& v, bool is_map);
}  // namespace detail

// One value of an enumeration E (values 0 to N-1, named in that order), written
// as its word. Read from the word as a string, or from an object whose one
// member is the word with the value null; with `by_index`, also from its
// unsigned index ("variant index 0 <= i < N").
// Refusals: an unknown word is "unknown variant `x`, expected ..."; a value
// under the word's key that is not null "invalid type: ..., expected unit"; an
// object of more or fewer than one member "invalid value: map, expected map
// with a single key"; any other value "invalid type: ..., expected string or
// map". Read from text, the wrong shapes are "expected value" instead.
template <class E, std::size_t N>
struct WordCodec {
  using type = E;
  std::string_view type_name;  // "enum SelectionBehavior"
  std::array<std::string_view, N> names;
  bool by_index = false;
  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  [[nodiscard]] constexpr WordCodec accepting_index() const {
    WordCodec copy = *this;
    copy.by_index = true;
    return copy;
  }
  [[nodiscard]] Result<E> match(std::string_view word, json::SourcePos pos) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == word) return static_cast<E>(i);
    }
    return fail(unknown_variant(word, pos, names));
  }
  [[nodiscard]] Result<E> read(const json::Value& v) const {
    if (const std::string* t = v.as_text()) return match(*t, v.end);
    if (const json::Object* object = v.as_object()) {
      if (object->size() != 1) return fail(detail::word_wrong_shape(v, true));
      const auto& [word, inner] = *object->begin();
      auto e = match(word, inner.key_end);
      if (!e) return e;
      if (!inner.is_null()) return fail(invalid_type(inner, "unit"));
      return e;
    }
    if (by_index) {
      if (auto index = detail::variant_index(v, N)) {
        if (!*index) return fail(std::move(*index).error());
        return static_cast<E>(**index);
      }
    }
    return fail(detail::word_wrong_shape(v, false));
  }
  template <class Out>
  void write(Out& out, E e) const {
    out.text(names[static_cast<std::size_t>(e)]);
  }
  [[nodiscard]] json::Value to_value(E e) const {
    return json::Value(names[static_cast<std::size_t>(e)]);
  }
  [[nodiscard]] std::string_view word(E e) const { return names[static_cast<std::size_t>(e)]; }
};
template <class E, class... Names>
constexpr WordCodec<E, sizeof...(Names)> enumeration(std::string_view type_name, Names... names) {
  return {type_name, {std::string_view(names)...}};
}


// An object whose keys are the words of an enumeration, written in byte order
// of the words.
template <class K, class C>
struct WordMapCodec {
  using type = std::map<typename K::type, typename C::type>;
  K key_codec;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return "a map"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(invalid_type(v, expected()));
    type out;
    for (const json::Object::value_type* member : members_in_document_order(*object)) {
      auto k = key_codec.match(member->first, member->second.key_end);
      if (!k) return fail(std::move(k).error());
      auto r = element.read(member->second);
      if (!r) return fail(std::move(r).error());
      out.emplace(*k, std::move(r).value());
    }
    return out;
  }
  template <class Out>
  void write(Out& out, const type& map) const {
    out.begin_object();
    for (const auto* entry : in_word_order(map)) {
      out.key(key_codec.word(entry->first));
      element.write(out, entry->second);
    }
    out.end_object();
  }
  [[nodiscard]] json::Value to_value(const type& map) const {
    json::Object object;
    for (const auto& [key, value] : map) {
      object.insert_or_assign(std::string(key_codec.word(key)), element.to_value(value));
    }
    return json::Value(std::move(object));
  }

 private:
  [[nodiscard]] std::vector<const typename type::value_type*> in_word_order(const type& map) const {
    std::vector<const typename type::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [&](const auto* a, const auto* b) {
      return key_codec.word(a->first) < key_codec.word(b->first);
    });
    return entries;
  }
};
template <class K, class C>
constexpr WordMapCodec<K, C> word_map(K key_codec, C element) {
  return {key_codec, element};
}

// ---- One character, instants, decimals ------------------------------------------

// A string of exactly one character (a decimal or thousands separator).
struct CharacterCodec {
  using type = char32_t;
  [[nodiscard]] constexpr std::string_view expected() const { return "a character"; }
  [[nodiscard]] Result<char32_t> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, char32_t c) const {
    out.text(encode(c));
  }
  [[nodiscard]] json::Value to_value(char32_t c) const { return json::Value(encode(c)); }
  [[nodiscard]] static std::string encode(char32_t c);
};
inline constexpr CharacterCodec character{};

// An RFC 3339 date and time kept in UTC (see instant.hpp for the forms read
// and written). Refused: any other type, "invalid type: ..., expected an RFC
// 3339 date and time"; a text that is not one, "invalid value: ...".
struct InstantCodec {
  using type = UtcInstant;
  std::string_view what = "an RFC 3339 date and time";
  [[nodiscard]] constexpr std::string_view expected() const { return what; }
  // The same codec, telling a wrong value it should be `expectation`.
  [[nodiscard]] constexpr InstantCodec expecting(std::string_view expectation) const {
    return InstantCodec{expectation};
  }
  [[nodiscard]] Result<UtcInstant> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const UtcInstant& t) const {
    out.text(format_rfc3339(t));
  }
  [[nodiscard]] json::Value to_value(const UtcInstant& t) const {
    return json::Value(format_rfc3339(t));
  }
};
inline constexpr InstantCodec instant{};

// A calendar day written "YYYY-MM-DD" (Date::to_iso). Read from a string of
// exactly that form; any other type is "invalid type: ..., expected a
// formatted date string", and a text that is no such day is refused with the
// reason alone: "input contains invalid characters" (a character where a
// digit or `-` belongs), "premature end of input", "trailing input", "input
// is out of range" (a month or day field outside 1 to 12 or 1 to 31) or "no
// possible date and time matching input" (a day the month does not have, as
// 31 April).
struct CalendarDateCodec {
  using type = Date;
  [[nodiscard]] constexpr std::string_view expected() const { return "a formatted date string"; }
  [[nodiscard]] Result<Date> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const Date& d) const {
    out.text(d.to_iso());
  }
  [[nodiscard]] json::Value to_value(const Date& d) const { return json::Value(d.to_iso()); }
};
inline constexpr CalendarDateCodec calendar_date{};

// An exact decimal, written as a string of its text at its scale ("1500.50").
// Read from a string of plain or exponent text ("1.5e3"), from a JSON integer
// directly, or from a JSON float through its shortest round-trip digits
// (1.25 reads as 1.25, scale 2). Anything else, and a text that is no
// decimal, is refused expecting "a Decimal type representing a fixed-point
// number".
struct DecimalCodec {
  using type = Decimal;
  [[nodiscard]] constexpr std::string_view expected() const {
    return "a Decimal type representing a fixed-point number";
  }
  [[nodiscard]] Result<Decimal> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const Decimal& d) const {
    out.text(d.to_text());
  }
  [[nodiscard]] json::Value to_value(const Decimal& d) const { return json::Value(d.to_text()); }
};
inline constexpr DecimalCodec decimal{};

// The same decimal taken from a string only: plain or exponent text, read
// exactly (scale 0 to 28, a 96-bit coefficient). A JSON number, like any
// other type, is refused as "invalid type: ..., expected a Decimal type
// representing a fixed-point number"; a text that is no decimal as "invalid
// value". For amounts whose stored form is text, so that a figure never
// passes through binary floating point.
struct DecimalTextCodec : DecimalCodec {
  [[nodiscard]] Result<Decimal> read(const json::Value& v) const;
};
inline constexpr DecimalTextCodec decimal_text{};

// The same decimal held as a JSON number, for formats that store amounts as
// numbers: written as the nearest double in its shortest form ("12.5",
// "250.0", "1e-7"), so the scale does not survive and at most 17 significant
// digits do; read as `decimal` reads (a JSON integer exactly, a float through
// its shortest digits, a string of plain or exponent text). Reading what was
// written and writing it again gives the same bytes: the one float beyond
// the range, the double nearest the largest magnitude (2^96), reads back as
// that magnitude.
struct DecimalNumberCodec : DecimalCodec {
  [[nodiscard]] Result<Decimal> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const Decimal& d) const {
    out.floating(d.to_double());
  }
  [[nodiscard]] json::Value to_value(const Decimal& d) const { return json::Value(d.to_double()); }
};
inline constexpr DecimalNumberCodec decimal_number{};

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
// A variant carrying one value of its own: {"name": value} (a custom risk
// column's name, for example).
template <class A, class C>
struct ValueVariant {
  using type = A;
  static constexpr bool has_members = true;
  static constexpr bool carries_value = true;
  std::string_view name;
  C codec;
};
template <class A, class C>
constexpr ValueVariant<A, C> value_variant(std::string_view name, C codec) {
  return {name, codec};
}
namespace detail {
template <class Alt>
constexpr bool carries_value() {
  if constexpr (requires { Alt::carries_value; }) {
    return Alt::carries_value;
  } else {
    return false;
  }
}
}  // namespace detail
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
  bool by_index = false;

  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  // The same union, also reading a unit variant from its unsigned index.
  [[nodiscard]] constexpr ExternallyTaggedCodec accepting_index() const {
    ExternallyTaggedCodec copy = *this;
    copy.by_index = true;
    return copy;
  }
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
    if (by_index) {
      if (auto index = detail::variant_index(v, size)) {
        if (!*index) return fail(std::move(*index).error());
        return read_alternative(**index, v, nullptr);
      }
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

  template <class Out>
  void write(Out& out, const V& value) const {
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      using Alt = std::decay_t<decltype(alt)>;
      if constexpr (detail::carries_value<Alt>()) {
        out.begin_object();
        out.key(alt.name);
        alt.codec.write(out, std::get<index>(value));
        out.end_object();
      } else if constexpr (Alt::has_members) {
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
      using Alt = std::decay_t<decltype(alt)>;
      if constexpr (detail::carries_value<Alt>()) {
        json::Object object;
        object.emplace(std::string(alt.name), alt.codec.to_value(std::get<index>(value)));
        result = json::Value(std::move(object));
      } else if constexpr (Alt::has_members) {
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
      if constexpr (detail::carries_value<Alt>()) {
        if (inner == nullptr) return fail(invalid_type_unit_variant(whole, "newtype variant"));
        auto r = std::get<I>(alternatives).codec.read(*inner);
        if (!r) return fail(std::move(r).error());
        return Result<V>(V(std::in_place_index<I>, std::move(r).value()));
      } else if constexpr (Alt::has_members) {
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
// record with no members; one whose schema ignores unknown members passes
// over members beside the tag in the object form, and over the values after
// the tag in the array form where the union says `.memberless_passing_over()`).
// Written with the tag first.
// The variant is read from the members beside the tag as set aside (see
// SetAsideScope), so records nested there are told their surplus elements
// "in sequence".
template <class V, class... Alts>
struct InternallyTaggedCodec {
  using type = V;
  static constexpr std::size_t size = sizeof...(Alts);
  std::string_view type_name;  // "internally tagged enum X"
  std::string_view tag;
  std::tuple<Alts...> alternatives;
  bool by_index = false;
  bool memberless_pass_over = false;
  bool array_form = true;

  [[nodiscard]] constexpr std::string_view expected() const { return type_name; }
  // The same union, also taking the tag as the variant's unsigned index.
  [[nodiscard]] constexpr InternallyTaggedCodec accepting_index() const {
    InternallyTaggedCodec copy = *this;
    copy.by_index = true;
    return copy;
  }
  // The same union, where a variant without members also passes over the
  // values after the tag in the array form, as the members set aside beside
  // the tag (a sampling method's "entire_population"). Without it such values
  // are refused as "invalid length N, expected 0 elements in sequence".
  [[nodiscard]] constexpr InternallyTaggedCodec memberless_passing_over() const {
    InternallyTaggedCodec copy = *this;
    copy.memberless_pass_over = true;
    return copy;
  }
  // The same union read from an object only: an array is refused as any
  // other value that is not an object.
  [[nodiscard]] constexpr InternallyTaggedCodec objects_only() const {
    InternallyTaggedCodec copy = *this;
    copy.array_form = false;
    return copy;
  }

  [[nodiscard]] constexpr std::array<std::string_view, size> names() const {
    return std::apply(
        [](const auto&... a) { return std::array<std::string_view, size>{a.name...}; },
        alternatives);
  }

  // Read from an object holding the tag member, or from an array whose first
  // element is the tag and whose others are the variant's members in order.
  [[nodiscard]] Result<V> read(const json::Value& v) const {
    if (const json::Array* array = v.as_array(); array != nullptr && array_form) {
      if (array->empty()) return fail(missing_field(tag, v));
      auto index = variant_of((*array)[0]);
      if (!index) return fail(std::move(index).error());
      return read_alternative(*index, v, std::span<const json::Value>(*array).subspan(1));
    }
    if (!v.is_object()) return fail(invalid_type(v, type_name));
    const json::Value* tag_value = v.find(tag);
    if (tag_value == nullptr) return fail(missing_field(tag, v));
    auto index = variant_of(*tag_value);
    if (!index) return fail(std::move(index).error());
    return read_alternative(*index, v, {});
  }

  [[nodiscard]] Result<std::size_t> variant_of(const json::Value& tag_value) const {
    if (by_index) {
      if (auto index = detail::variant_index(tag_value, size)) return std::move(*index);
    }
    const std::string* name = tag_value.as_text();
    if (name == nullptr) return fail(invalid_type(tag_value, "variant identifier"));
    const auto all = names();
    for (std::size_t i = 0; i < size; ++i) {
      if (all[i] == *name) return i;
    }
    return fail(unknown_variant(*name, tag_value.end, names()));
  }

  // The alternative at `index`, from the object `v` or, when `v` is an array,
  // from `fields` (the elements after the tag). GCC 12 takes the variant built
  // here for one whose text alternatives may be destroyed unset.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  template <std::size_t I = 0>
  [[nodiscard]] Result<V> read_alternative(std::size_t index, const json::Value& v,
                                           std::span<const json::Value> fields) const {
    if constexpr (I + 1 < size) {
      if (index != I) return read_alternative<I + 1>(index, v, fields);
    }
    using A = typename std::tuple_element_t<I, std::tuple<Alts...>>::type;
    detail::SetAsideScope set_aside;
    if constexpr (decltype(detail::schema_of<A>())::size == 0) {
      if (v.is_array() && memberless_pass_over) return Result<V>(V(std::in_place_index<I>));
    }
    auto r = v.is_array()
                 ? detail::read_positional<A>(fields, v, detail::schema_of<A>().name, true)
                 : read_record<A>(v, tag);
    if (!r) return fail(std::move(r).error());
    return Result<V>(V(std::in_place_index<I>, std::move(r).value()));
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  template <class Out>
  void write(Out& out, const V& value) const {
    detail::for_each_indexed(alternatives, [&](auto index, const auto& alt) {
      if (value.index() != index) return;
      out.begin_object();
      detail::write_members_with_tag(out, std::get<index>(value), tag, alt.name);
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


// ---- Reading a record straight from text ----------------------------------------

namespace detail {

// One reading of one text into a record: the lexer, how many arrays and
// objects stand open, and, once reading has stopped, whether the text was at
// fault (the strict reader's own refusal, in the lexer) or the record (the
// refusal kept here).
class TextSource {
 public:
  TextSource(std::string_view text, const TextReading& reading)
      : lexer(text), options(reading.options()) {}

  json::Lexer lexer;
  json::ReadOptions options;
  std::uint32_t open = 0;
  bool record_refused = false;
  std::string record_error;

  bool refuse(std::string message) {
    record_refused = true;
    record_error = std::move(message);
    return false;
  }
  // Skips white space before a value; false at the end of the text.
  bool before_value() {
    lexer.skip_white_space();
    if (lexer.at_end()) return lexer.fail_before(json::lexer_messages::kEofValue);
    return true;
  }
  // The whole value at the cursor as a tree, for forms read from a value;
  // `under` names the member it stands under, if any.
  bool read_tree(json::Value& out, std::string_view under = {}) {
    if (!before_value()) return false;
    const char c = lexer.peek();
    if (c != '[' && c != '{') return lexer.read_scalar(out);
    return json::read_value_at(lexer, out, open, options, under);
  }
  // Whether the value of a member named `name` keeps the later value of a
  // repeated key: such a value is read as a tree, as the strict reader reads
  // it, and met from there.
  [[nodiscard]] bool keeps_later_under(std::string_view name) const {
    return !options.later_value_wins_under.empty() && name == options.later_value_wins_under;
  }
  // Opens the array or object at the cursor, counting it against the limit.
  bool open_container() {
    if (open >= options.max_depth) return lexer.fail_here(json::lexer_messages::kRecursionLimit);
    lexer.advance();
    ++open;
    return true;
  }
  // After an element: true with `more` when a `,` and another element follow,
  // true without when `close` (`]` or `}`) ends the container.
  bool after_element(char close, bool& more) {
    using namespace json::lexer_messages;
    lexer.skip_white_space();
    if (lexer.at_end()) return lexer.fail_before(close == ']' ? kEofList : kEofObject);
    const char c = lexer.peek();
    if (c == ',') {
      lexer.advance();
      lexer.skip_white_space();
      if (lexer.at_end()) return lexer.fail_before(kEofValue);
      if (lexer.peek() == close) return lexer.fail_here(kTrailingComma);
      if (close == '}' && lexer.peek() != '"') return lexer.fail_here(kKeyMustBeString);
      more = true;
      return true;
    }
    if (c != close) {
      return lexer.fail_here(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    lexer.advance();
    --open;
    more = false;
    return true;
  }
  // Just inside an opened container: true with `empty` when `close` follows.
  bool first_element(char close, bool& empty) {
    using namespace json::lexer_messages;
    lexer.skip_white_space();
    if (lexer.at_end()) return lexer.fail_before(close == ']' ? kEofList : kEofObject);
    empty = lexer.peek() == close;
    if (empty) {
      lexer.advance();
      --open;
      return true;
    }
    if (close == '}' && lexer.peek() != '"') return lexer.fail_here(kKeyMustBeString);
    return true;
  }
  // After a member name: the `:`.
  bool colon() {
    lexer.skip_white_space();
    if (lexer.at_end()) return lexer.fail_before(json::lexer_messages::kEofObject);
    if (lexer.peek() != ':') return lexer.fail_here("expected `:`");
    lexer.advance();
    return true;
  }
  // A value standing for a position only (messages placed at `pos`).
  [[nodiscard]] static json::Value placed_at(json::SourcePos pos) {
    json::Value v;
    v.end = pos;
    return v;
  }
};

template <class C>
struct IsList : std::false_type {};
template <class C>
struct IsList<ListCodec<C>> : std::true_type {};
template <class C>
struct IsSet : std::false_type {};
template <class C>
struct IsSet<SetCodec<C>> : std::true_type {};
template <class C>
struct IsTextMap : std::false_type {};
template <class C>
struct IsTextMap<TextMapCodec<C>> : std::true_type {};
template <class C>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<RecordCodec<T>> : std::true_type {};

template <class C>
bool read_text_value(TextSource& in, const C& codec, typename C::type& out);
template <class T>
bool read_text_record(TextSource& in, T& out);

// A form read from its value: the value is read as a tree at the cursor and
// handed to the codec, so it is met exactly as `read` meets it.
template <class C>
bool read_through_tree(TextSource& in, const C& codec, typename C::type& out) {
  json::Value v;
  if (!in.read_tree(v)) return false;
  auto r = codec.read(v);
  if (!r) return in.refuse(std::move(r).error());
  out = std::move(r).value();
  return true;
}

template <class C>
bool read_text_value(TextSource& in, const C& codec, typename C::type& out) {
  if constexpr (requires { codec.read_text(in, out); }) {
    return codec.read_text(in, out);
  } else if constexpr (std::is_same_v<C, TextCodec>) {
    if (!in.before_value()) return false;
    if (in.lexer.peek() != '"') return read_through_tree(in, codec, out);
    out.clear();
    return in.lexer.read_text(out);
  } else if constexpr (IsRecord<C>::value) {
    return read_text_record(in, out);
  } else if constexpr (IsList<C>::value || IsSet<C>::value) {
    if (!in.before_value()) return false;
    if (in.lexer.peek() != '[') return read_through_tree(in, codec, out);
    if (!in.open_container()) return false;
    out.clear();
    bool empty = false;
    if (!in.first_element(']', empty)) return false;
    if (empty) return true;
    for (bool more = true; more;) {
      typename C::type::value_type element{};
      if (!read_text_value(in, codec.element, element)) return false;
      if constexpr (IsList<C>::value) {
        out.push_back(std::move(element));
      } else {
        out.insert(std::move(element));
      }
      if (!in.after_element(']', more)) return false;
    }
    return true;
  } else if constexpr (IsTextMap<C>::value) {
    if (!in.before_value()) return false;
    if (in.lexer.peek() != '{') return read_through_tree(in, codec, out);
    if (!in.open_container()) return false;
    out.clear();
    bool empty = false;
    if (!in.first_element('}', empty)) return false;
    if (empty) return true;
    for (bool more = true; more;) {
      std::string key;
      if (!in.lexer.read_text(key)) return false;
      if (out.find(key) != out.end()) {
        return json::fail_duplicate_key(in.lexer, key, in.options.duplicate_keys);
      }
      if (!in.colon()) return false;
      typename C::type::mapped_type element{};
      if (in.keeps_later_under(key)) {
        json::Value v;
        if (!in.read_tree(v, key)) return false;
        auto r = codec.element.read(v);
        if (!r) return in.refuse(std::move(r).error());
        element = std::move(r).value();
      } else if (!read_text_value(in, codec.element, element)) {
        return false;
      }
      out.emplace_hint(out.end(), std::move(key), std::move(element));
      if (!in.after_element('}', more)) return false;
    }
    return true;
  } else {
    return read_through_tree(in, codec, out);
  }
}

template <class M>
struct MemberKind {
  static constexpr int value = 0;  // read from its value
};
template <class T, class M, class C>
struct MemberKind<RequiredMember<T, M, C>> {
  static constexpr int value = 1;
};
template <class T, class M, class C, class H>
struct MemberKind<OptionalMember<T, M, C, H>> {
  static constexpr int value = 2;
};
template <class T, class M, class C>
struct MemberKind<DefaultedMember<T, M, C>> {
  static constexpr int value = 3;
};
template <class T, class M, class C>
struct MemberKind<EmptyDefaultMember<T, M, C>> {
  static constexpr int value = 3;
};
template <class T, class C>
struct MemberKind<DefaultedListMember<T, C>> {
  static constexpr int value = 4;
};
template <class M>
struct MemberKind<SecondSpelling<M>> : MemberKind<M> {};

// One member's value at the cursor into the record.
template <class M, class T>
bool read_text_member(TextSource& in, const M& m, T& into) {
  constexpr int kind = MemberKind<M>::value;
  if constexpr (kind == 1 || kind == 3) {
    return read_text_value(in, m.codec, into.*(m.member));
  } else if constexpr (kind == 2) {
    if (!in.before_value()) return false;
    if (in.lexer.peek() == 'n') {
      if (!in.lexer.read_word("null")) return false;
      (into.*(m.member)).reset();
      return true;
    }
    using Held = std::remove_cvref_t<decltype(into.*(m.member))>;
    if constexpr (std::is_same_v<Held, std::optional<typename Held::value_type>>) {
      return read_text_value(in, m.codec, (into.*(m.member)).emplace());
    } else {
      typename Held::value_type value{};
      if (!read_text_value(in, m.codec, value)) return false;
      into.*(m.member) = std::move(value);
      return true;
    }
  } else if constexpr (kind == 4) {
    return read_text_value(in, list(m.codec), into.*(m.member));
  } else {
    json::Value v;
    if (!in.read_tree(v)) return false;
    auto r = m.read(v, into);
    if (!r) return in.refuse(std::move(r).error());
    return true;
  }
}

// The member at `index` of the table.
template <class T, class S>
bool read_text_member_at(TextSource& in, const S& s, std::size_t index, T& into) {
  bool done = false;
  bool good = false;
  for_each_indexed(s.members, [&](auto i, const auto& m) {
    if (done || i != index) return;
    done = true;
    good = read_text_member(in, m, into);
  });
  return good;
}

// The member at `index` of the table, named `key`, read from its value as a tree.
template <class T, class S>
bool read_member_from_tree_at(TextSource& in, const S& s, std::size_t index, std::string_view key,
                              T& into) {
  json::Value v;
  if (!in.read_tree(v, key)) return false;
  std::string error;
  for_each_indexed(s.members, [&](auto i, const auto& m) {
    if (i != index) return;
    if (auto r = m.read(v, into); !r) error = std::move(r).error();
  });
  if (!error.empty()) return in.refuse(std::move(error));
  return true;
}

// The members a short positional form or an object leaves out: settled to
// their defaults, or the refusal of the first one that must be there.
template <class T, class S, class Missing>
bool settle_unseen(TextSource& in, const S& s, T& out, Missing&& missing) {
  std::string error;
  for_each_indexed(s.members, [&](auto index, const auto& m) {
    if (!error.empty()) return;
    if (auto refusal = missing(index, m)) {
      error = std::move(*refusal);
    }
  });
  (void)out;
  if (!error.empty()) return in.refuse(std::move(error));
  return true;
}

// A record at the cursor: an object, an array for a positional table, or any
// other value refused as `read_record` refuses it.
template <class T>
bool read_text_record(TextSource& in, T& out) {
  static constexpr auto s = schema_of<T>();
  static constexpr auto keys = s.keys();
  static constexpr auto second_keys = s.second_keys();
  if (!in.before_value()) return false;
  const char c = in.lexer.peek();
  if (c == '[' && s.positional) {
    if (!in.open_container()) return false;
    bool empty = false;
    if (!in.first_element(']', empty)) return false;
    std::size_t count = 0;
    for (bool more = !empty; more;) {
      if (count == s.size) {
        return in.refuse(json::lexer_messages::kTrailingCharacters +
                         position_suffix(in.lexer.next_byte()));
      }
      if (!read_text_member_at(in, s, count, out)) return false;
      ++count;
      if (!in.after_element(']', more)) return false;
    }
    const json::Value whole = TextSource::placed_at(in.lexer.here());
    return settle_unseen(in, s, out, [&](auto index, const auto& m) -> std::optional<std::string> {
      if (index < count) return std::nullopt;
      if (member_may_end_array(m)) {
        settle_missing(m, out);
        return std::nullopt;
      }
      return invalid_length(whole, index, with_elements(s.name, s.size));
    });
  }
  if (c != '{') {
    json::Value v;
    if (!in.read_tree(v)) return false;
    auto r = read_record<T>(v);
    if (!r) return in.refuse(std::move(r).error());
    out = std::move(r).value();
    return true;
  }

  if (!in.open_container()) return false;
  bool empty = false;
  if (!in.first_element('}', empty)) return false;
  std::array<bool, s.size> seen{};
  std::vector<std::string> dropped;  // unknown members passed over, for repeats
  std::size_t next = 0;              // members mostly come in table order
  std::string key;
  for (bool more = !empty; more;) {
    key.clear();
    if (!in.lexer.read_text(key)) return false;
    const json::SourcePos key_end = in.lexer.here();
    std::size_t index = s.size;
    if (next < s.size && keys[next] == key) {
      index = next;
    } else {
      for (std::size_t i = 0; i < s.size; ++i) {
        if (keys[i] == key || (!second_keys[i].empty() && second_keys[i] == key)) {
          index = i;
          break;
        }
      }
    }
    if (index < s.size) {
      // A repeat under either spelling names the member's own key.
      if (seen[index]) return json::fail_duplicate_key(in.lexer, keys[index], in.options.duplicate_keys);
      seen[index] = true;
      next = index + 1;
      if (!in.colon()) return false;
      if (in.keeps_later_under(key)) {
        if (!read_member_from_tree_at(in, s, index, key, out)) return false;
      } else if (!read_text_member_at(in, s, index, out)) {
        return false;
      }
    } else {
      if (std::find(dropped.begin(), dropped.end(), key) != dropped.end()) {
        return json::fail_duplicate_key(in.lexer, key, in.options.duplicate_keys);
      }
      if (!in.colon()) return false;
      if (s.unknown == Unknown::Refuse) return in.refuse(unknown_field(key, key_end, keys));
      dropped.push_back(key);
      json::Value passed_over;
      if (!in.read_tree(passed_over, key)) return false;
    }
    if (!in.after_element('}', more)) return false;
  }
  const json::Value whole = TextSource::placed_at(in.lexer.here());
  return settle_unseen(in, s, out, [&](auto index, const auto& m) -> std::optional<std::string> {
    if (seen[index]) return std::nullopt;
    if (m.is_required) return missing_field(m.key, whole);
    settle_missing(m, out);
    return std::nullopt;
  });
}

}  // namespace detail

// A codec of a form declared outside the toolkit is read from text through its
// value. To read straight from the tokens instead, it offers
//   bool read_text(records::TextSource& in, type& out) const;
// built from `records::read_from_text` over the toolkit's codecs (false after a
// refusal, which `in` then holds).
using TextSource = detail::TextSource;
template <class C>
bool read_from_text(TextSource& in, const C& codec, typename C::type& out) {
  return detail::read_text_value(in, codec, out);
}

// A value held in a SharedValue, read and written as `element` reads and
// writes it (a fresh value per read).
template <class C>
struct SharedValueCodec {
  using type = SharedValue<typename C::type>;
  C element;
  [[nodiscard]] constexpr std::string_view expected() const { return element.expected(); }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    auto value = element.read(v);
    if (!value) return fail(std::move(value).error());
    return type(std::move(value).value());
  }
  bool read_text(TextSource& in, type& out) const {
    typename C::type value{};
    if (!read_from_text(in, element, value)) return false;
    out = type(std::move(value));
    return true;
  }
  template <class Out>
  void write(Out& out, const type& held) const {
    element.write(out, held.get());
  }
  [[nodiscard]] json::Value to_value(const type& held) const { return element.to_value(held.get()); }
};
template <class C>
constexpr SharedValueCodec<C> shared_value(C element) {
  return {element};
}

// Reads the record from JSON text, straight from its tokens: members in
// document order, every message with its position, a repeated member or map
// key "duplicate field `x`" at its closing quote, a surplus positional element
// "trailing characters" at its first byte and a word of the wrong shape
// "expected value". A fault of the text itself, anywhere in it, is refused
// before any fault of the record, as the strict reader gives it.
template <class T>
[[nodiscard]] Result<T> read_record_from_text(std::string_view json_text, TextReading reading) {
  detail::ReadingScope scope(Reading::Text);
  detail::TextSource in(json_text, reading);
  T out{};
  if (detail::read_text_record(in, out)) {
    in.lexer.skip_white_space();
    if (in.lexer.at_end()) return out;
    in.lexer.fail_here(json::lexer_messages::kTrailingCharacters);
  }
  if (!in.record_refused) return fail(std::move(in.lexer).take_error());
  // The record was refused; the rest of the text is read for a fault of its own.
  auto whole = json::read_strict_json_value(json_text, in.options);
  if (!whole) return fail(std::move(whole).error());
  return fail(std::move(in.record_error));
}

}  // namespace ledvik::records

// ---- Records compiled once ------------------------------------------------------
//
// A large record nested deep in others (a project holding imports, populations
// and runs) would otherwise have its readers and writers compiled again in
// every file that reaches it, and the compiler's memory grows with the depth.
// `LEDVIK_RECORD_COMPILED_APART(T)`, written at global scope after T's table
// in its header, tells every includer to call the one compiled copy;
// `LEDVIK_RECORD_COMPILE_HERE(T)`, in exactly one source file of the library,
// compiles it. Sinks other than the usual four are compiled where used, as
// before.
#define LEDVIK_RECORD_FORMS_(prefix, T)                                                              \
  prefix template ::ledvik::Result<T> ledvik::records::read_record<T>(const ::ledvik::json::Value&,   \
                                                                      std::string_view);             \
  prefix template ::ledvik::Result<T> ledvik::records::detail::read_positional<T>(                   \
      std::span<const ::ledvik::json::Value>, const ::ledvik::json::Value&, std::string_view, bool); \
  prefix template bool ledvik::records::detail::read_text_record<T>(                                 \
      ::ledvik::records::detail::TextSource&, T&);                                                   \
  prefix template ::ledvik::json::Value ledvik::records::record_to_value<T>(const T&);               \
  prefix template void ledvik::records::write_record<T, ::ledvik::json::TextWriter>(                 \
      ::ledvik::json::TextWriter&, const T&);                                                        \
  prefix template void                                                                               \
  ledvik::records::write_record<T, ::ledvik::records::CompactWriter<::ledvik::records::TextBuffer>>( \
      ::ledvik::records::CompactWriter<::ledvik::records::TextBuffer>&, const T&);                   \
  prefix template void ledvik::records::write_record<                                                \
      T, ::ledvik::records::CompactWriter<::ledvik::records::LengthCounter>>(                        \
      ::ledvik::records::CompactWriter<::ledvik::records::LengthCounter>&, const T&);                \
  prefix template void ledvik::records::write_record<                                                \
      T, ::ledvik::records::CompactWriter<::ledvik::records::DigestStream>>(                         \
      ::ledvik::records::CompactWriter<::ledvik::records::DigestStream>&, const T&)

#define LEDVIK_RECORD_COMPILED_APART(T) LEDVIK_RECORD_FORMS_(extern, T)
#define LEDVIK_RECORD_COMPILE_HERE(T) LEDVIK_RECORD_FORMS_(, T)

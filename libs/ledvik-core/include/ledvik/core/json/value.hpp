#pragma once
// The in-memory JSON value every document of the suite is read into.
//
// Six kinds: null, boolean, number, text, array and object. A number keeps its
// kind: unsigned 64-bit, signed 64-bit (negative integers only when read) or
// a finite 64-bit float. An object keeps its members ordered by name in
// ascending byte order; a name occurs once.
//
// A value read from text remembers where it ended (`end`: line and column of
// its last byte, both from 1), and a member value also where its name ended
// (`key_end`: the closing quote). Record readers use these to place their
// errors; values built in code have both at {0, 0}.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ledvik::json {

struct SourcePos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

// GCC before 13 takes scoped enumerators for shadows of the aliases above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, Text, Array, Object };
#pragma GCC diagnostic pop

class Value {
 public:
  using Data = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string,
                            Array, Object>;

  Value() : data_(nullptr) {}
  Value(std::nullptr_t) : data_(nullptr) {}  // NOLINT: implicit by design
  Value(bool b) : data_(b) {}                // NOLINT
  Value(std::uint64_t u) : data_(u) {}       // NOLINT
  Value(std::int64_t i) : data_(i) {}        // NOLINT
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT
  Value(unsigned u) : data_(static_cast<std::uint64_t>(u)) {}  // NOLINT
  Value(double d) : data_(d) {}              // NOLINT
  Value(std::string s) : data_(std::move(s)) {}  // NOLINT
  Value(std::string_view s) : data_(std::string(s)) {}  // NOLINT
  Value(const char* s) : data_(std::string(s)) {}  // NOLINT
  Value(Array a) : data_(std::move(a)) {}    // NOLINT
  Value(Object o) : data_(std::move(o)) {}   // NOLINT

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  [[nodiscard]] bool is_null() const noexcept { return kind() == Kind::Null; }
  [[nodiscard]] bool is_bool() const noexcept { return kind() == Kind::Bool; }
  [[nodiscard]] bool is_number() const noexcept {
    return kind() == Kind::Unsigned || kind() == Kind::Signed || kind() == Kind::Float;
  }
  [[nodiscard]] bool is_text() const noexcept { return kind() == Kind::Text; }
  [[nodiscard]] bool is_array() const noexcept { return kind() == Kind::Array; }
  [[nodiscard]] bool is_object() const noexcept { return kind() == Kind::Object; }

  // Pointers to the held value, or nullptr when the kind differs.
  [[nodiscard]] const bool* as_bool() const noexcept { return std::get_if<bool>(&data_); }
  [[nodiscard]] const std::uint64_t* as_unsigned() const noexcept {
    return std::get_if<std::uint64_t>(&data_);
  }
  [[nodiscard]] const std::int64_t* as_signed() const noexcept {
    return std::get_if<std::int64_t>(&data_);
  }
  [[nodiscard]] const double* as_float() const noexcept { return std::get_if<double>(&data_); }
  [[nodiscard]] const std::string* as_text() const noexcept {
    return std::get_if<std::string>(&data_);
  }
  [[nodiscard]] const Array* as_array() const noexcept { return std::get_if<Array>(&data_); }
  [[nodiscard]] const Object* as_object() const noexcept { return std::get_if<Object>(&data_); }
  [[nodiscard]] Array* as_array() noexcept { return std::get_if<Array>(&data_); }
  [[nodiscard]] Object* as_object() noexcept { return std::get_if<Object>(&data_); }

  [[nodiscard]] const Data& data() const noexcept { return data_; }
  [[nodiscard]] Data& data() noexcept { return data_; }

  // Member lookup on an object; nullptr when not an object or absent.
  [[nodiscard]] const Value* find(std::string_view name) const {
    const Object* o = as_object();
    if (o == nullptr) return nullptr;
    auto it = o->find(name);
    return it == o->end() ? nullptr : &it->second;
  }

  SourcePos end{};
  SourcePos key_end{};

  // Equal kind and content; positions are not compared. An unsigned and a
  // signed integer of the same value are different values, as are 1 and 1.0.
  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  Data data_;
};

}  // namespace ledvik::json

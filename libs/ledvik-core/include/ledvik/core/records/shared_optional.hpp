#pragma once
// An optional value held once on the heap and shared, read-only, by every
// copy: a record member that is large, often absent, or the same for many
// records (a ledger's amount basis on each of its rows) costs one pointer
// where it is absent and one allocation however often it is copied.
//
//   SharedOptional<AmountBasis> basis = packet.amount_basis;  // std::optional or a value
//   row.basis = basis;                  // shares, copies nothing
//   if (row.basis) use(row.basis->currency);
//   row.basis = changed;                // replaced whole, never changed in place
//
// It reads like std::optional (has_value, *, ->, value_or, reset, emplace)
// and compares by value; a record member of this type is written and read
// as `records::optional` writes and reads a std::optional.

#include <memory>
#include <optional>
#include <utility>

namespace ledvik::records {

template <class T>
class SharedOptional {
 public:
  using value_type = T;

  SharedOptional() = default;
  SharedOptional(std::nullopt_t) noexcept {}  // NOLINT: converts as std::optional does
  SharedOptional(T value) : held_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
  SharedOptional(const std::optional<T>& value)  // NOLINT
      : held_(value ? std::make_shared<const T>(*value) : nullptr) {}
  SharedOptional(std::optional<T>&& value)  // NOLINT
      : held_(value ? std::make_shared<const T>(std::move(*value)) : nullptr) {}

  SharedOptional& operator=(std::nullopt_t) noexcept {
    held_.reset();
    return *this;
  }

  [[nodiscard]] bool has_value() const noexcept { return held_ != nullptr; }
  explicit operator bool() const noexcept { return held_ != nullptr; }
  const T& operator*() const noexcept { return *held_; }
  const T* operator->() const noexcept { return held_.get(); }
  [[nodiscard]] const T& value() const {
    if (!held_) throw std::bad_optional_access();
    return *held_;
  }
  template <class U>
  [[nodiscard]] T value_or(U&& fallback) const {
    return held_ ? *held_ : static_cast<T>(std::forward<U>(fallback));
  }
  void reset() noexcept { held_.reset(); }
  // A new value in place of the old; copies made before keep the old one.
  template <class... Args>
  const T& emplace(Args&&... args) {
    held_ = std::make_shared<const T>(T(std::forward<Args>(args)...));
    return *held_;
  }
  // The held value itself, for a holder of another kind to share (null when
  // absent).
  [[nodiscard]] std::shared_ptr<const T> shared() const noexcept { return held_; }
  // The value as a std::optional (a copy).
  [[nodiscard]] std::optional<T> to_optional() const {
    return held_ ? std::optional<T>(*held_) : std::nullopt;
  }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.held_ == b.held_) return true;
    if (!a.held_ || !b.held_) return false;
    return *a.held_ == *b.held_;
  }
  friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
    if (!a.held_ || !b) return !a.held_ && !b;
    return *a.held_ == *b;
  }
  friend bool operator==(const SharedOptional& a, const T& b) { return a.held_ && *a.held_ == b; }
  friend bool operator==(const SharedOptional& a, std::nullopt_t) noexcept { return !a.held_; }

 private:
  std::shared_ptr<const T> held_;
};

// A value held once on the heap and shared, read-only, by every copy: a
// large record member that many holders carry unchanged (a population line's
// normalised fields, the very ones of the imported row it was built from)
// costs one pointer per holder. It may share a part of a value another holder
// keeps alive (an element of a shared list), holding that holder's whole
// value alive with it.
//
//   SharedValue<Fields> fields = row_fields;       // a value, held once
//   SharedValue<Fields> line(list.share_part(row.fields));  // shares, copies nothing
//   use(line->amount);  const Fields& f = line;    // reads
//   line.edit().amount = changed;                  // this holder's own copy
//
// A change is made through `edit`, which first copies the value into this
// holder's own place, so no other holder ever sees it (the reference it gives
// is good until the holder is next copied or changed). Compares by value; a
// default holder holds a default T.
template <class T>
class SharedValue {
 public:
  using value_type = T;

  SharedValue() = default;
  SharedValue(T value) : held_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
  explicit SharedValue(std::shared_ptr<const T> held) noexcept : held_(std::move(held)) {}

  [[nodiscard]] const T& get() const noexcept { return held_ ? *held_ : fallback(); }
  operator const T&() const noexcept { return get(); }  // NOLINT: reads as the value
  const T& operator*() const noexcept { return get(); }
  const T* operator->() const noexcept { return &get(); }
  // The value to change, copied first into a place of this holder's own.
  T& edit() {
    auto own = std::make_shared<T>(get());
    T& changed = *own;
    held_ = std::move(own);
    return changed;
  }
  // Whether both hold the very same value (copies not changed since).
  [[nodiscard]] bool shares_with(const SharedValue& other) const noexcept {
    return held_ != nullptr && held_ == other.held_;
  }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    return a.held_ == b.held_ || a.get() == b.get();
  }
  friend bool operator==(const SharedValue& a, const T& b) { return a.get() == b; }

 private:
  static const T& fallback() noexcept {
    static const T none{};
    return none;
  }
  std::shared_ptr<const T> held_;
};

}  // namespace ledvik::records

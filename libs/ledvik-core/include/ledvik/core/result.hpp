#pragma once
// Result<T, E>: the value an operation produced, or the error that stopped it.
//
// Every fallible operation of the suite returns one of these instead of
// throwing. The default error is one message text, the sentence the user
// reads; commands use their own error records (code and message).
//
//   ledvik::Result<int> parse_count(std::string_view text) {
//     if (text.empty()) return ledvik::fail("Enter a count.");
//     return 42;
//   }
//
//   ledvik::Result<void> save() {
//     LEDVIK_TRY(auto count, parse_count("7"));
//     LEDVIK_TRY_VOID(write_it(count));
//     return ledvik::ok();
//   }
//
// A Result is never an empty success: it holds exactly one of the two.
// Reading the wrong side is a programming mistake and aborts.

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace ledvik {

template <class E>
struct Failure {
  E error;
};

// fail("text") makes a Failure<std::string>; fail(record) keeps the record type.
inline Failure<std::string> fail(const char* message) { return {std::string(message)}; }
inline Failure<std::string> fail(std::string message) { return {std::move(message)}; }
template <class E>
  requires(!std::is_convertible_v<E, std::string>)
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

struct Ok {};
inline constexpr Ok ok() { return {}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& value) : state_(std::in_place_index<0>, value) {}  // NOLINT: implicit by design
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Result> &&
             !std::is_same_v<std::decay_t<U>, Failure<E>>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Failure<F> failure)  // NOLINT
      : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  [[nodiscard]] bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  [[nodiscard]] T& value() & { return checked_value(); }
  [[nodiscard]] const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  [[nodiscard]] T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(checked_value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  [[nodiscard]] const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
  [[nodiscard]] E&& error() && { return std::move(checked_error()); }

  template <class U>
  [[nodiscard]] T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  T& checked_value() {
    if (state_.index() != 0) std::abort();
    return std::get<0>(state_);
  }
  E& checked_error() {
    if (state_.index() != 1) std::abort();
    return std::get<1>(state_);
  }
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result(Ok) : failed_(false) {}  // NOLINT
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Failure<F> failure) : failed_(true), error_(std::move(failure.error)) {}  // NOLINT

  [[nodiscard]] bool has_value() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return !failed_; }
  void value() const {
    if (failed_) std::abort();
  }
  [[nodiscard]] const E& error() const& {
    if (!failed_) std::abort();
    return error_;
  }
  [[nodiscard]] E&& error() && {
    if (!failed_) std::abort();
    return std::move(error_);
  }

 private:
  bool failed_;
  E error_{};
};

}  // namespace ledvik

#define LEDVIK_RESULT_CONCAT_INNER(a, b) a##b
#define LEDVIK_RESULT_CONCAT(a, b) LEDVIK_RESULT_CONCAT_INNER(a, b)

// LEDVIK_TRY(declaration, expression): evaluates a Result; on failure returns
// its error from the enclosing function, else binds the value.
#define LEDVIK_TRY(decl, expr)                                                  \
  auto LEDVIK_RESULT_CONCAT(ledvik_try_, __LINE__) = (expr);                    \
  if (!LEDVIK_RESULT_CONCAT(ledvik_try_, __LINE__).has_value())                 \
    return ::ledvik::fail(std::move(LEDVIK_RESULT_CONCAT(ledvik_try_, __LINE__)).error()); \
  decl = std::move(LEDVIK_RESULT_CONCAT(ledvik_try_, __LINE__)).value()

// LEDVIK_TRY_VOID(expression): passes a failure up, ignores a success.
#define LEDVIK_TRY_VOID(expr)                                                   \
  do {                                                                          \
    auto ledvik_try_void_ = (expr);                                             \
    if (!ledvik_try_void_.has_value())                                          \
      return ::ledvik::fail(std::move(ledvik_try_void_).error());               \
  } while (false)

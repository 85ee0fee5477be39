#pragma once

#include <cassert>
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <optional>
#include <variant>

#include "support/src/error_chain.h"
#include "support/src/io_error.h"

namespace support {

// A value or an error. Errors are values in the server: nothing below the protocol
// boundary throws.
template <class T, class E = ErrorChain>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  // An error of another type that E can be made from (an IoError for an ErrorChain).
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, E> && !std::same_as<std::remove_cvref_t<U>, T> &&
             std::constructible_from<E, U> && !std::constructible_from<T, U>)
  Result(U&& error) : state_(std::in_place_index<1>, E(std::forward<U>(error))) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, E> state_;
};

struct Unit {};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), failed_(true) {}  // NOLINT
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, E> && std::constructible_from<E, U>)
  Result(U&& error) : error_(E(std::forward<U>(error))), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }

  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
  bool failed_ = false;
};

template <class T>
using IoResult = Result<T, IoError>;

namespace detail {
template <class R>
decltype(auto) take_value(R&& result) {
  if constexpr (std::is_void_v<decltype(std::forward<R>(result).value())>) {
    return Unit{};
  } else {
    return std::forward<R>(result).value();
  }
}
}  // namespace detail

}  // namespace support

// Evaluates a Result; on error returns that error from the enclosing function (which
// must return a Result whose error type can be made from it), else yields the value.
#define TRY(...)                                                   \
  ({                                                               \
    auto try_result_ = (__VA_ARGS__);                              \
    if (!try_result_.ok()) return std::move(try_result_).error(); \
    ::support::detail::take_value(std::move(try_result_));         \
  })

// As TRY, adding a context text on the way out (the error becomes an ErrorChain).
#define TRY_CONTEXT(context_text, ...)                                                  \
  ({                                                                                    \
    auto try_result_ = (__VA_ARGS__);                                                   \
    if (!try_result_.ok())                                                              \
      return ::support::ErrorChain(std::move(try_result_).error()).context(context_text); \
    ::support::detail::take_value(std::move(try_result_));                              \
  })

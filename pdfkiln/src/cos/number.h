#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pdfkiln::cos {

// A PDF number. An integer is kept exactly as read, so that an object written back
// means what it meant: one that fits 64 bits as that integer, a larger one as its
// sign and digits. A real is a double.
class Number {
 public:
  Number(double real) : value_(real) {}  // NOLINT(google-explicit-constructor)
  static Number integer(std::int64_t value) { return Number(Value(value)); }
  static Number integer(std::uint64_t value);
  // The text of an integer token, an optional sign and at least one digit; nothing
  // for any other text.
  static std::optional<Number> from_integer_text(std::string_view text);

  bool is_integer() const { return !std::holds_alternative<double>(value_); }
  // The nearest double.
  double value() const;
  // The integer when it fits 64 bits.
  std::optional<std::int64_t> exact_integer() const;
  // The value as a count or offset: negatives and NaN give 0, a value beyond the
  // type gives its maximum, a real loses its fraction.
  std::uint64_t saturating_u64() const;
  std::uint32_t saturating_u32() const;

  // The written form: an integer's digits, a real in its shortest decimal.
  std::string text() const;

  // By value. Integers compare exactly with integers and reals; an integer beyond
  // 64 bits that has a real's nearest double comes after it (it equals no real).
  static std::partial_ordering compare(const Number& a, const Number& b);
  friend bool operator==(const Number& a, const Number& b) { return compare(a, b) == 0; }

  // What sets this number apart from others of the same nearest double, in byte
  // order as compare orders them; with value() it orders numbers as compare does.
  std::string tie_key() const;

 private:
  // The sign and digits of an integer beyond 64 bits, as read: "+0012345678901234567890123".
  // Shared and never changed, so that a number, and an object, stays as small as a
  // double and its kind.
  struct Digits {
    std::shared_ptr<const std::string> text;
  };
  using Value = std::variant<double, std::int64_t, Digits>;
  explicit Number(Value value) : value_(std::move(value)) {}

  Value value_;
};

}  // namespace pdfkiln::cos

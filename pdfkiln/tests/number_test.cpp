// Numbers read and written back keep their meaning: integers exactly, reals as the
// shortest decimal of their double.
#include "pdfkiln/src/cos/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::cos {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

Object parsed(const std::string& text) {
  const std::string input = text + " ";
  SliceReader reader(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
  ParseState state(reader, "");
  auto object = parse_object(state);
  EXPECT_TRUE(object.has_value()) << text;
  return object ? std::move(object->object) : Object();
}

std::string written(const Object& object) {
  const Bytes bytes = render_to_bytes(object);
  return {bytes.begin(), bytes.end()};
}

TEST(Number, WrittenBackAsRead) {
  const struct {
    std::string read;
    std::string written;
    std::optional<std::int64_t> exact;  // the 64-bit integer, if it is one
    std::uint64_t as_count;             // read as a count or offset
  } cases[] = {
      {"9007199254740993", "9007199254740993", 9007199254740993, 9007199254740993},
      {"-9007199254740993", "-9007199254740993", -9007199254740993, 0},
      {"-9223372036854775808", "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0},
      {"9223372036854775807", "9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807},
      {"9223372036854775808", "9223372036854775808", std::nullopt, kMaxU64},
      {"18446744073709551616", "18446744073709551616", std::nullopt, kMaxU64},
      {"-9223372036854775809", "-9223372036854775809", std::nullopt, 0},
      {"123456789012345678901234567890", "123456789012345678901234567890", std::nullopt, kMaxU64},
      {"-123456789012345678901234567890", "-123456789012345678901234567890", std::nullopt, 0},
      // Digits beyond what a double holds at all.
      {std::string(400, '9'), std::string(400, '9'), std::nullopt, kMaxU64},
      // Beyond 64 bits only the digits as read say the value.
      {"+000123456789012345678901234567890", "+000123456789012345678901234567890", std::nullopt, kMaxU64},
      {"-0", "0", 0, 0},
      {"007", "7", 7, 7},
      {"+5", "5", 5, 5},
      {"612", "612", 612, 612},
      // Reals are their shortest decimal.
      {"0.5", "0.5", std::nullopt, 0},
      {"-0.0", "-0", std::nullopt, 0},
      {"3.0", "3", std::nullopt, 3},
      {".25", "0.25", std::nullopt, 0},
      {"-12.75", "-12.75", std::nullopt, 0},
      {"1e3", "1000", std::nullopt, 1000},
      {"9007199254740993.0", "9007199254740992", std::nullopt, 9007199254740992},
      {"1e15", "1000000000000000", std::nullopt, 1000000000000000},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.read);
    const Object object = parsed(row.read);
    ASSERT_NE(object.number(), nullptr) << object.debug();
    EXPECT_EQ(written(object), row.written);
    EXPECT_EQ(object.number()->exact_integer(), row.exact);
    EXPECT_EQ(object.number()->saturating_u64(), row.as_count);
    EXPECT_EQ(object.number()->saturating_u32(), std::min<std::uint64_t>(row.as_count, 0xFFFFFFFF));
    // Read again, the written form is the same number.
    EXPECT_EQ(parsed(row.written), object);
  }
}

bool before(const Number& a, const Number& b) { return Number::compare(a, b) < 0; }

TEST(Number, IntegersAreNeitherRoundedNorEqualToTheirNeighbours) {
  const Number big = Number::integer(std::int64_t{9007199254740993});
  EXPECT_NE(big, Number(9007199254740992.0));
  EXPECT_TRUE(before(Number(9007199254740992.0), big));
  EXPECT_TRUE(before(big, Number::integer(std::int64_t{9007199254740994})));
  // An integer and a real of one value are one number, as they are written alike.
  EXPECT_EQ(Number::integer(std::int64_t{3}), Number(3.0));
  EXPECT_EQ(Number::integer(std::int64_t{0}), Number(-0.0));
  // Integers beyond 64 bits by value, whatever zeros or sign were written before them.
  const auto digits = [](const char* text) { return *Number::from_integer_text(text); };
  EXPECT_EQ(digits("+0018446744073709551616"), digits("18446744073709551616"));
  EXPECT_TRUE(before(digits("18446744073709551616"), digits("18446744073709551617")));
  EXPECT_TRUE(before(digits("-18446744073709551617"), digits("-18446744073709551616")));
  EXPECT_TRUE(before(Number::integer(std::int64_t{std::numeric_limits<std::int64_t>::max()}),
                            digits("9223372036854775808")));
  EXPECT_TRUE(before(digits("-9223372036854775809"),
                            Number::integer(std::int64_t{std::numeric_limits<std::int64_t>::min()})));
  EXPECT_FALSE(Number::from_integer_text("1.0").has_value());
  EXPECT_FALSE(Number::from_integer_text("+").has_value());
  EXPECT_FALSE(Number::from_integer_text("1e3").has_value());
}

}  // namespace
}  // namespace pdfkiln::cos

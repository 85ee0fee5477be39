/*
 * Tests that shortest_decimal writes doubles and floats as the shortest decimal that reads back to
 * the same value, always in positional form with every zero written out. A second overload,
 * shortest_decimal_into, writes into caller-supplied room of kMaxFloatDecimal characters and
 * returns the end of what it wrote. The integer cases are checked against std::to_chars in fixed
 * form, and the saturating conversions are checked for clamping at both ends of their range.
 */
#include "support/src/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace support {
namespace {

// The cases cover a sum that needs 17 digits to round-trip, values above 1e20 and below 1e-6 that
// stay positional rather than switching to an exponent, signed zero, and NaN and the infinities.
TEST(ShortestDecimal, WritesPositionalShortestRoundTrip) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {-0.0, "-0"},
      {0.0, "0"},
      {612, "612"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::sqrt(0.5), "0.7071067811865476"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  // Streaming c.text names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(shortest_decimal(c.value), c.text) << c.text;
}

TEST(ShortestDecimal, WritesTheExtremesWholeWithTheirZeros) {
  // The first digit of -1.5e-300 sits at the 300th place after the point, so the text is 299 zeros
  // followed by "15".
  EXPECT_EQ(shortest_decimal(-1.5e-300), "-0." + std::string(299, '0') + "15");
  // The shortest form of denorm_min is a single 5 at the 324th place after the point, hence 323
  // zeros.
  EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5");
  // The 17 significant digits of max are followed by 292 zeros, 309 digits in all.
  EXPECT_EQ(shortest_decimal(-std::numeric_limits<double>::max()), "-17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(shortest_decimal(123456789012345.67), "123456789012345.67");
}

// A float argument gets the shortest form for float, so 0.1f gives "0.1" and not the longer digits
// its value would need as a double.
TEST(ShortestDecimal, FloatPrecisionForContentOperands) {
  EXPECT_EQ(shortest_decimal(0.1f), "0.1");
  // The product is computed in double and then narrowed, so only the float's own digits,
  // "574.9091", come out.
  EXPECT_EQ(shortest_decimal(static_cast<float>(612.0 * 0.9393939393)), "574.9091");
}

// Operands are written into room on the stack: the longest floats must fit it whole.
TEST(ShortestDecimal, FloatExtremesFitTheRoomGivenForThem) {
  const struct {
    float value;
    std::string text;
  } cases[] = {
      {-std::numeric_limits<float>::denorm_min(), "-0." + std::string(44, '0') + "1"},
      {-std::numeric_limits<float>::max(), "-34028235" + std::string(31, '0')},
      {-1.17549435e-38f, "-0." + std::string(37, '0') + "11754944"},
  };
  for (const auto& c : cases) {
    // The room is exactly kMaxFloatDecimal characters, and the longest case here, the negative
    // denorm_min, needs 48 of them.
    std::string room(kMaxFloatDecimal, '\0');
    // The text is taken from the start of the room up to the end pointer that
    // shortest_decimal_into returns.
    const std::string written(room.data(), shortest_decimal_into(c.value, room.data()));
    EXPECT_EQ(written, c.text);
    EXPECT_EQ(shortest_decimal(c.value), c.text);
  }
}

// Integers take a short way; it must write what the general one writes, here the
// shortest fixed form, up to and beyond the last integers that the type holds exactly.
template <class Float>
std::string shortest_fixed(Float value) {
  // 400 characters exceed both longest fixed forms: a sign plus 309 digits for max, and 326
  // characters for denorm_min.
  char buffer[400];
  // With a format but no precision, to_chars writes the shortest round-trip digits in fixed
  // notation, which is the form shortest_decimal must match.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  return std::string(buffer, end);
}

TEST(ShortestDecimal, IntegersAreWrittenAsTheShortestFixedForm) {
  // 16777216 is 2^24; above it floats hold only even integers, so 16777218 is exact while the
  // values beside 8388608 (2^23) test the last odd ones.
  for (const float value : {1.0f, -36.0f, 280.0f, 1e7f, 8388607.0f, 8388609.0f, 16777215.0f, 16777216.0f,
                            16777218.0f, -16777215.0f, 3e9f})
    EXPECT_EQ(shortest_decimal(value), shortest_fixed(value)) << value;
  // 9007199254740992 is 2^53; the next double after it is 9007199254740994, and 1e17 lies where
  // consecutive doubles are 16 apart.
  for (const double value : {1.0, -36.0, 612.0, 16777217.0, 9007199254740991.0, 9007199254740992.0,
                             9007199254740994.0, -9007199254740991.0, 1e17})
    EXPECT_EQ(shortest_decimal(value), shortest_fixed(value)) << value;
}

TEST(SaturatingConversions, ClampInsteadOfUndefinedBehaviour) {
  // Fractions truncate toward zero; negatives, NaN and negative infinity give 0, and values beyond
  // the range give the type's maximum.
  EXPECT_EQ(saturating_to_u64(3.9), 3u);
  EXPECT_EQ(saturating_to_u64(-1), 0u);
  EXPECT_EQ(saturating_to_u64(1e30), 18446744073709551615ull);
  EXPECT_EQ(saturating_to_u64(std::nan("")), 0u);
  EXPECT_EQ(saturating_to_u32(5e9), 4294967295u);
  EXPECT_EQ(saturating_to_u32(std::nan("")), 0u);
  EXPECT_EQ(saturating_to_u32(-std::numeric_limits<double>::infinity()), 0u);
}

}  // namespace
}  // namespace support

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number fields of the pages and dialogs read their text the same way and refuse it
// with the same messages. The decimal mark is always a point, whatever the user's locale,
// so "0,2" is no number.
namespace deskmill {

inline constexpr std::wstring_view kEnterANumber = L"Enter a number.";
inline constexpr std::wstring_view kEnterAnInteger = L"Enter an integer.";

// Blanks around a decimal number with an optional sign, a point and an exponent. "inf",
// "nan" and hexadecimal forms are no numbers: a range check could not refuse them all.
std::optional<double> ParseDecimalField(std::wstring_view text);
// Blanks around decimal digits with an optional sign; digits beyond the 64-bit range
// give that range's end, which every range check refuses.
std::optional<std::int64_t> ParseIntegerField(std::wstring_view text);

// kEnterANumber, and for a number written with a decimal comma ("0,5") what to write
// instead: "Enter a number. The decimal mark is a point: 0.5, not 0,5."
std::wstring NotANumberMessage(std::wstring_view text);
// "Enter a number between 0 and 100."
std::wstring NumberRangeMessage(double min, double max);
// "Enter an integer between 1 and 2000000000."
std::wstring IntegerRangeMessage(std::int64_t min, std::int64_t max);

}  // namespace deskmill

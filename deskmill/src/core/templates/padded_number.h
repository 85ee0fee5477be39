#pragma once

#include <cstdint>
#include <string>

namespace deskmill {

// The value in decimal, padded on the left with "0" to `width` characters; a longer
// number is written in full. A minus sign stays in front of the padding ("-07"), where
// a stream's fill would have put the zeros before it.
std::string PaddedNumber(std::int64_t value, int width);

}  // namespace deskmill

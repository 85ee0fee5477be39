#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/src/result.h"

namespace pdfkiln::cos {

// The bytes in the zlib format (RFC 1950): what a FlateDecode stream holds.
support::IoResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes);

}  // namespace pdfkiln::cos

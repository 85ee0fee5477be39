#pragma once

#include <cstddef>
#include <string>

namespace support {

// n characters drawn uniformly from a-z and 0-9, from a per-thread generator seeded
// by the system.
std::string random_lowercase_alnum(std::size_t n);
// n hexadecimal digits, for names such as GUIDs.
std::string random_hex(std::size_t n);

}  // namespace support

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Every random name and id of the product comes from the system's cryptographic source,
// so that another user of a shared folder cannot guess one ahead.
namespace support {

// Fills `bytes`. Throws std::system_error when the system gives none.
void random_bytes(std::span<std::uint8_t> bytes);
// n characters drawn uniformly from `alphabet`, which holds 1 to 256 characters.
std::string random_text(std::size_t n, std::string_view alphabet);
// n characters drawn uniformly from a-z and 0-9.
std::string random_lowercase_alnum(std::size_t n);

}  // namespace support

#pragma once

#include <array>
#include <cstdint>

// Both programs frame their messages alike: a 4-byte big-endian length, then that many
// bytes.
namespace support {

// A frame may claim up to 4 GiB; a reader refuses anything above this before reading it.
inline constexpr std::uint32_t kMaxFrameLength = 64u << 20;

inline std::array<std::uint8_t, 4> frame_header(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

inline std::uint32_t frame_length(const std::array<std::uint8_t, 4>& header) {
  return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
         (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
}

}  // namespace support

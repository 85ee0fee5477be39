#pragma once

#include <cstdint>

namespace Cos {

// Where one object lies in a saved file.
struct XRefEntry {
  enum Status : std::int32_t { FREE = 0, IN_USE = 1, UNKNOWN = 255 };

  std::int32_t generation = 0;
  std::uint32_t offset = 0;
  std::int32_t status = UNKNOWN;

  bool operator==(const XRefEntry&) const = default;
};

}  // namespace Cos

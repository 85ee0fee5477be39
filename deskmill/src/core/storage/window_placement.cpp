#include "deskmill/src/core/storage/window_placement.h"

#include <cstdint>

namespace deskmill {

bool IsUsablePlacement(const Placement& saved, const Placement& desktop) {
  // 64-bit sums: stored values are whatever the settings file holds.
  const std::int64_t right = std::int64_t{desktop.x} + desktop.width;
  const std::int64_t bottom = std::int64_t{desktop.y} + desktop.height;
  return saved.x > 0 && saved.y > 0 && saved.width >= 0 && saved.height >= 0 && saved.x >= desktop.x &&
         saved.y >= desktop.y && saved.x <= right - saved.width && saved.y <= bottom - saved.height;
}

}  // namespace deskmill

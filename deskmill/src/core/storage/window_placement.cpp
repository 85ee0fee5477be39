#include "deskmill/src/core/storage/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace deskmill {
namespace {

// `length` at `start`, shortened to the span's length and moved into the span. 64-bit
// sums: stored values are whatever the settings file holds.
void FitSpan(int& start, int& length, int span_start, int span_length) {
  length = std::clamp(length, 0, std::max(span_length, 0));
  const std::int64_t last_start = std::int64_t{span_start} + span_length - length;
  start = static_cast<int>(std::clamp<std::int64_t>(start, span_start, last_start));
}

}  // namespace

std::optional<Placement> SavedPlacement(const Placement& stored) {
  if (stored.width <= 0 || stored.height <= 0) return std::nullopt;
  return stored;
}

Placement OpeningPlacement(const std::optional<Placement>& saved, const Placement& preferred, const Placement& area) {
  Placement placement = saved.value_or(preferred);
  if (!saved) {
    placement.width = std::min(placement.width, area.width);
    placement.height = std::min(placement.height, area.height);
    placement.x = area.x + (area.width - placement.width) / 2;
    placement.y = area.y + (area.height - placement.height) / 2;
  }
  FitSpan(placement.x, placement.width, area.x, area.width);
  FitSpan(placement.y, placement.height, area.y, area.height);
  return placement;
}

}  // namespace deskmill

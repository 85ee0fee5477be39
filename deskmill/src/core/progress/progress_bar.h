#pragma once

#include <algorithm>
#include <cstdint>

namespace deskmill {

// A progress bar as the workers set it, and what a gauge shows of it: the Run page's bar
// and a progress dialog's follow the same rules.
struct ProgressBarState {
  void SetRange(std::uint32_t new_low, std::int32_t new_high) { *this = {new_low, new_high, 0}; }
  void Step() { position = std::min<std::int64_t>(position + 1, high); }
  void SetToTop() { position = high; }

  // The gauge's range (at least 1) and its value within it.
  int GaugeRange() const {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{high} - low, 1, INT32_MAX));
  }
  int GaugeValue() const { return static_cast<int>(std::clamp<std::int64_t>(position - low, 0, GaugeRange())); }

  std::uint32_t low = 0;
  std::int32_t high = 100;
  std::int64_t position = 0;
};

}  // namespace deskmill

#pragma once

#include <optional>

namespace deskmill {

// A window's outer rectangle: left, top, width and height in pixels.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// A placement kept from an earlier run, or none when its size is not above 0 (a first
// start stores none).
std::optional<Placement> SavedPlacement(const Placement& stored);

// Where the main window opens within `area`, the client area of its display (the screen
// less the desktop's panels). A saved placement comes back where and as large as it was
// left, moved and shrunk only as far as needed to lie whole within the area (a screen
// that has since gone smaller, a window dragged half off it); without one, a window of
// `preferred` size, no larger than the area, centred in it.
Placement OpeningPlacement(const std::optional<Placement>& saved, const Placement& preferred, const Placement& area);

}  // namespace deskmill

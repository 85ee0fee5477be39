#pragma once

#include <string_view>

namespace deskmill {

// A window's outer rectangle: left, top, width and height in pixels.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// The settings-store names of the main window's left, top, width and height.
inline constexpr std::string_view kFrameX = "frame_x";
inline constexpr std::string_view kFrameY = "frame_y";
inline constexpr std::string_view kFrameWidth = "frame_cx";
inline constexpr std::string_view kFrameHeight = "frame_cy";

// Whether a placement kept from an earlier run may be used again: left and top above 0
// and the whole window inside the desktop. Anything else (a screen that has since gone,
// a window dragged half off it) falls back to the toolkit's default placement.
bool IsUsablePlacement(const Placement& saved, const Placement& desktop);

}  // namespace deskmill

#pragma once

#include "pagemillcore/src/server/bindings.h"

namespace deskmill {

// Where a stamp sits, as the Bates page stores it: 4 top or 8 bottom, plus 1 left or
// 2 right (0 centre). XOR with 3 exchanges left and right.
inline constexpr int kTopLeft = 5;
inline constexpr int kTopCenter = 4;
inline constexpr int kTopRight = 6;
inline constexpr int kBottomLeft = 9;
inline constexpr int kBottomCenter = 8;
inline constexpr int kBottomRight = 10;

// The protocol's location for a code; any other code is BottomCenter.
numbrell::Location LocationOfCode(int code);

}  // namespace deskmill

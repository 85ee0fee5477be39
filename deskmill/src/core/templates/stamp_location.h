#pragma once

#include "protocol/src/bindings.h"

namespace deskmill {

// Where a stamp sits, as the Bates page stores it: 4 top or 8 bottom, plus 1 left or
// 2 right (0 centre). XOR with 3 exchanges left and right.
inline constexpr int kLeftBit = 1;
inline constexpr int kRightBit = 2;
inline constexpr int kTopBit = 4;
inline constexpr int kBottomBit = 8;

inline constexpr int kTopLeft = kTopBit | kLeftBit;
inline constexpr int kTopCenter = kTopBit;
inline constexpr int kTopRight = kTopBit | kRightBit;
inline constexpr int kBottomLeft = kBottomBit | kLeftBit;
inline constexpr int kBottomCenter = kBottomBit;
inline constexpr int kBottomRight = kBottomBit | kRightBit;

// The protocol's location for a code; any other code is BottomCenter.
numbrell::Location LocationOfCode(int code);

}  // namespace deskmill

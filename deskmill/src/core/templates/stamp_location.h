#pragma once

namespace deskmill {

// Where a stamp sits, as the Bates page stores it: 4 top or 8 bottom, plus 1 left or
// 2 right (0 centre).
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

// Whether a stamp at `code` sits by the left or the right edge; a centred one has no
// side, and so nothing to alternate to.
constexpr bool HasSide(int code) { return (code & (kLeftBit | kRightBit)) != 0; }

// Where the stamps of one document (or the labels of one entry) sit: at the chosen
// place on its odd pages, and, when the job alternates, mirrored to the other side on
// its even pages, so that a two-sided print keeps them by the outer edge. Only a stamp
// with a side is mirrored.
class StampPlacement {
 public:
  StampPlacement(int code, bool alternate) : code_(code), mirrored_(alternate && HasSide(code)) {}

  bool mirrored() const { return mirrored_; }
  // The first page is odd.
  int CodeOnPage(bool even_page) const { return even_page && mirrored_ ? code_ ^ (kLeftBit | kRightBit) : code_; }

 private:
  int code_;
  bool mirrored_;
};

}  // namespace deskmill

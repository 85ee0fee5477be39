#pragma once

// Measures multi-line text in one standard font and writes it as a PDF text object
// with per-pair kerning and per-line alignment. The text is single-byte
// (WinAnsiEncoding); lines end at CR, LF or CR LF.

#include <iosfwd>
#include <string_view>

#include "deskmill/src/core/fonts/font_metrics.h"

namespace deskmill {

// The alignments Draw knows; any other value aligns left.
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignCentre = 3;

class FontSizer {
 public:
  struct Size {
    double width;   // of the widest line, in points
    double height;  // the number of lines times the leading, in points
  };
  using Cursor = std::string_view::const_iterator;

  // `metrics` is one of the static standard fonts; `leading` is the distance from one
  // baseline to the next and must be at least the point size.
  FontSizer(const FontMetrics* metrics, double point_size, double leading);

  Size Measure(std::string_view text) const;
  double pointSize() const { return point_size_; }
  double leading() const { return leading_; }
  // The same font at `point_size`, its leading in the same proportion.
  FontSizer AtSize(double point_size) const;

  // Writes BT, the font and leading, one TJ line per line of `text` and ET. The first
  // baseline lies at the current origin; `block_width` (points) is the width that
  // right and centre alignment place each line in.
  void Draw(std::string_view text, std::string_view font_resource_name, std::ostream& out, int alignment,
            double block_width) const;

  // The width in 1/1000 em of the line at `i`, which moves past the line and its line
  // break. `i` must not be at the end.
  static double MeasureLine(Cursor& i, Cursor end, const FontMetrics& metrics);

  // Writes the line at `i` as "[ ... ] TJ T*" (an empty line as "T*" alone) and moves
  // past it; `block_width` is in 1/1000 em. `i` must not be at the end.
  static void WriteLine(Cursor& i, Cursor end, const FontMetrics& metrics, std::ostream& out, int alignment,
                        double block_width);

 private:
  const FontMetrics* metrics_;
  double point_size_;
  double leading_;
};

}  // namespace deskmill

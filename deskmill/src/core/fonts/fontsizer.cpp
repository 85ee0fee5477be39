/*
 * Turns single-byte text into line widths and into a PDF text object. Measure and Draw both walk
 * the text one line at a time through MeasureLine or WriteLine. Each of these consumes its line
 * and the break after it, so a trailing break adds no extra line while two breaks in a row make an
 * empty one. Widths stay in 1/1000 em until Measure scales them by the point size.
 */
#include "deskmill/src/core/fonts/fontsizer.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "cosforge/src/cos_assert.h"
#include "cosforge/src/cosconv.h"

namespace deskmill {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

int CodeOf(char c) { return static_cast<unsigned char>(c); }

// Moves past a CR, an LF or a CR LF pair at `i`, if there is one.
void SkipLineBreak(FontSizer::Cursor& i, FontSizer::Cursor end) {
  if (i == end) return;
  if (*i == '\r') {
    ++i;
    // CR LF counts as one break; LF CR counts as two, and the second starts an empty line.
    if (i != end && *i == '\n') ++i;
  } else if (*i == '\n') {
    ++i;
  }
}

}  // namespace

FontSizer::FontSizer(const FontMetrics* metrics, double point_size, double leading)
    : metrics_(metrics), point_size_(point_size), leading_(leading) {
  COS_ASSERT(metrics);
  COS_ASSERT(leading >= point_size);
}

FontSizer::Size FontSizer::Measure(std::string_view text) const {
  double widest = 0;
  int lines = 0;
  for (Cursor i = text.begin(); i != text.end(); ++lines) {
    widest = std::max(widest, MeasureLine(i, text.end(), *metrics_));
  }
  // Empty text has no lines and measures 0 by 0. A widest line of 5000 units at 12 points is 12 /
  // 1000 × 5000 = 60 points wide.
  return {point_size_ / 1000 * widest, lines * leading_};
}

FontSizer FontSizer::AtSize(double point_size) const {
  // Leading 14 at 12 points becomes 7 at 6 points. From size 0 there is no ratio, so the leading
  // equals the new size, and the max keeps the constructor's rule that leading is at least the
  // size.
  const double leading = point_size_ > 0 ? leading_ * (point_size / point_size_) : point_size;
  return FontSizer(metrics_, point_size, std::max(leading, point_size));
}

void FontSizer::Draw(std::string_view text, std::string_view font_resource_name, std::ostream& out, int alignment,
                     double block_width) const {
  // At point size 0 every line is 0 wide and needs no shift; dividing would write
  // infinite or undefined offsets.
  const double block_width_in_glyph_units = point_size_ > 0 ? block_width / (point_size_ / 1000) : 0;
  out << "BT\n";
  Cos::WriteName(out, font_resource_name);
  out << ' ';
  Cos::WriteNumber(out, point_size_);
  out << " Tf\n";
  Cos::WriteNumber(out, leading_);
  out << " TL\n";
  for (Cursor i = text.begin(); i != text.end();) {
    WriteLine(i, text.end(), *metrics_, out, alignment, block_width_in_glyph_units);
  }
  out << "ET\n";
}

double FontSizer::MeasureLine(Cursor& i, Cursor end, const FontMetrics& metrics) {
  COS_ASSERT(i != end);
  double width = 0;
  if (!IsLineBreak(*i)) {
    // The first code has no predecessor, so kerning is added only between neighbours.
    int previous = CodeOf(*i++);
    width = metrics.Width(previous);
    for (; i != end && !IsLineBreak(*i); ++i) {
      const int code = CodeOf(*i);
      width += metrics.Kerning(previous, code) + metrics.Width(code);
      previous = code;
    }
  }
  SkipLineBreak(i, end);
  return width;
}

void FontSizer::WriteLine(Cursor& i, Cursor end, const FontMetrics& metrics, std::ostream& out, int alignment,
                          double block_width) {
  COS_ASSERT(i != end);
  if (IsLineBreak(*i)) {
    SkipLineBreak(i, end);
    out << "T*\n";
    return;
  }
  out << "[ ";
  if (alignment == kAlignRight || alignment == kAlignCentre) {
    // Measuring a copy leaves `i` at the line's start for the writing below. With a block of 5000
    // units and a line of 4000, right alignment writes -1000 and centre writes -500; a line at
    // least as wide as the block gets no shift.
    Cursor probe = i;
    const double width = MeasureLine(probe, end, metrics);
    if (block_width > width) {
      // In a TJ array a negative number moves the text that follows to the right.
      const double shift = block_width - width;
      Cos::WriteNumber(out, alignment == kAlignRight ? -shift : -shift * 0.5);
      out << ' ';
    }
  }
  // The codes between two kerning pairs go out as one string.
  std::string run(1, *i);
  int previous = CodeOf(*i++);
  for (; i != end && !IsLineBreak(*i); ++i) {
    const int code = CodeOf(*i);
    if (const int kerning = metrics.Kerning(previous, code); kerning != 0) {
      Cos::WriteLiteralString(out, run);
      out << ' ';
      // The sign flips because a TJ number is subtracted from the position: kerning -80 is written
      // as 80, which draws the next code 80 units closer.
      Cos::WriteInteger(out, -kerning);
      out << ' ';
      run.clear();
    }
    run += *i;
    previous = code;
  }
  SkipLineBreak(i, end);
  Cos::WriteLiteralString(out, run);
  out << " ] TJ T*\n";
}

}  // namespace deskmill

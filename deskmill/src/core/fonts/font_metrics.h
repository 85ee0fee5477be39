#pragma once

// Widths and kerning of the twelve Latin standard-14 fonts, so that text can be
// measured and named without loading a font file.

#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {

// The number of standard fonts that GetBaseFontMetrics knows.
inline constexpr unsigned kBaseFontCount = 12;

// Widths and kerning in 1/1000 em of one standard font, by the single-byte codes of
// WinAnsiEncoding. The objects are static, immutable and shared by all threads.
class FontMetrics {
 public:
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // Both codes are cut to their low byte; 0 when the pair does not kern.
  virtual int Kerning(int first, int second) const = 0;
  virtual const char* PostScriptName() const = 0;
  // The number of entries of Widths, for the codes from FirstCode on.
  virtual int CodeCount() const = 0;
  virtual const double* Widths() const = 0;
  virtual int FirstCode() const = 0;
  // 0 regular, 1 bold, 2 italic or oblique, 3 bold italic or bold oblique.
  virtual int Style() const = 0;

  // The width of the code's low byte; 0 for a code outside the table (the controls
  // below 32).
  int Width(int code) const;

 protected:
  constexpr FontMetrics() = default;
  // Never destroyed through this class: every object is static.
  ~FontMetrics() = default;
};

class NoSuchBaseFontException : public DesktopException {
 public:
  explicit NoSuchBaseFontException(unsigned index) : DesktopException(ErrorKind::kRefused, "No such base font."), index_(index) {}
  unsigned index() const { return index_; }

 private:
  unsigned index_;
};

// The font index is what the Bates page offers and a document list stores as its
// font: 0 to 3 Times, 4 to 7 Helvetica, 8 to 11 Courier, each regular, bold, italic
// (oblique), bold italic. Throws NoSuchBaseFontException for any other index.
const FontMetrics& GetBaseFontMetrics(unsigned index);

}  // namespace deskmill

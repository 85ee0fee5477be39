#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/src/result.h"
#include "support/standard_fonts/src/standard_font_tables.h"

namespace pdfkiln::pdf {

// A font name that is not one of the twelve (Symbol and ZapfDingbats included).
struct UnknownStandardFont {
  std::string name;
};

inline std::string describe_error(const UnknownStandardFont& error) {
  return error.name + " is not one of the 14 predefined PDF fonts.";
}

// Widths and kerning of one of the twelve standard fonts that stamps may use, in
// thousandths of the font size, by WinAnsiEncoding code. A handle to static tables:
// cheap to copy, nothing to free, no lookup allocates.
class StandardFontMetrics {
 public:
  std::int32_t width(std::uint8_t code) const;
  // Negative moves the right glyph closer; 0 when the pair has no entry.
  std::int32_t kerning(std::uint8_t left, std::uint8_t right) const;

 private:
  friend support::Result<StandardFontMetrics, UnknownStandardFont> standard_font_metrics(
      std::string_view name);
  explicit StandardFontMetrics(const support::standard_fonts::FontTables& tables);

  const support::standard_fonts::FontTables* tables_;
  // What a code without a glyph measures: the whole-number part of the mean width of
  // the codes with one (600 throughout Courier).
  std::int32_t default_width_;
};

// The name is compared exactly: letter case and blanks count.
support::Result<StandardFontMetrics, UnknownStandardFont> standard_font_metrics(std::string_view name);

}  // namespace pdfkiln::pdf

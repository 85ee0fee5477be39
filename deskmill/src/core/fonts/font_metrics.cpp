/*
 * Builds the twelve standard-font metric objects from width and kerning tables and hands them out
 * by index. Each TabledFontMetrics copies its font's widths for codes 32 to 255 into its own array
 * when it is constructed, while kerning is looked up in the tables on every call.
 * GetBaseFontMetrics creates all twelve together on its first call and returns references to them
 * that stay valid for the rest of the program.
 */
#include "deskmill/src/core/fonts/font_metrics.h"

#include <array>
#include <utility>

#include "support/standard_fonts/src/standard_fonts.h"

namespace deskmill {
namespace {

constexpr int kFirstCode = 32;
constexpr int kCodeCount = 256 - kFirstCode;
// A code that WinAnsiEncoding leaves undefined measures as bullet.
constexpr std::uint8_t kBullet = 0x95;

class TabledFontMetrics final : public FontMetrics {
 public:
  TabledFontMetrics(const support::standard_fonts::StandardFont& font, int style)
      : postscript_name_(font.postscript_name), style_(style), tables_(font.tables) {
    for (int code = kFirstCode; code < 256; ++code) {
      const auto glyph = static_cast<std::uint8_t>(tables_.has_glyph(static_cast<std::uint8_t>(code)) ? code : kBullet);
      widths_[code - kFirstCode] = tables_.widths[glyph];
    }
  }
  ~TabledFontMetrics() = default;

  int Kerning(int first, int second) const override {
    return tables_.kerning(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
  }
  const char* PostScriptName() const override { return postscript_name_; }
  int CodeCount() const override { return kCodeCount; }
  const double* Widths() const override { return widths_.data(); }
  int FirstCode() const override { return kFirstCode; }
  int Style() const override { return style_; }

 private:
  const char* postscript_name_;
  int style_;
  const support::standard_fonts::FontTables& tables_;
  std::array<double, kCodeCount> widths_{};
};

// Each family lists its faces in the order of the style codes: regular, bold, italic
// (oblique), bold italic.
template <std::size_t... Index>
std::array<TabledFontMetrics, sizeof...(Index)> MakeBaseFonts(std::index_sequence<Index...>) {
  // Index % 4 is the style within a family: index 6 is the third Helvetica face, style 2.
  return {{TabledFontMetrics(support::standard_fonts::kStandardFonts[Index], static_cast<int>(Index % 4))...}};
}

}  // namespace

int FontMetrics::Width(int code) const {
  // Only the low byte counts, and the table starts at code 32: code 0x141 reads index 33 (0x41),
  // while code 10 gives -22 and so a width of 0.
  const int index = (code & 0xFF) - FirstCode();
  if (index < 0 || index >= CodeCount()) return 0;
  return static_cast<int>(Widths()[index]);
}

const FontMetrics& GetBaseFontMetrics(unsigned index) {
  static const auto base_fonts = MakeBaseFonts(std::make_index_sequence<kBaseFontCount>());
  if (index >= base_fonts.size()) throw NoSuchBaseFontException(index);
  return base_fonts[index];
}

}  // namespace deskmill

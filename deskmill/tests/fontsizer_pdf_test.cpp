// FontSizer's text objects on a real page, read back with poppler: the text comes
// back, and right and centred lines are drawn where the measured widths put them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deskmill/src/core/fonts/fontsizer.h"
#include "test_support/stamp_fixture.h"

namespace deskmill {
namespace {

using pagemill::server::testing::PdfBuilder;
using pagemill::server::testing::quoted;
using pagemill::server::testing::read_file;
using pagemill::server::testing::run_command;
using pagemill::server::testing::ScratchFolder;
using pagemill::server::testing::write_file;

// Sizes are in PDF points. The page is rendered at 2 pixels per point (144 dpi), so a point
// position p lands near pixel column p × 2.
constexpr double kPageWidth = 400;
constexpr double kPageHeight = 300;
constexpr double kPointSize = 20;
constexpr double kLeading = 30;
constexpr double kBlockLeft = 50;
constexpr double kBlockWidth = 300;
constexpr int kRenderPixelsPerPoint = 2;
// Helvetica's H has 77 units of white on either side of its stems.
constexpr double kHSideBearing = 77 * kPointSize / 1000;

// Index 4 is Helvetica, the same standard font the page declares as F1, so measured widths and
// drawn glyphs come from one font.
const FontMetrics& Helvetica() { return GetBaseFontMetrics(4); }

// One text block for FontSizer: its text, a kAlign value, and the page height of its first
// baseline.
struct Block {
  std::string text;
  int alignment;
  double baseline;  // of the first line, from the bottom of the page
};

// Each block is translated by a cm matrix to (kBlockLeft, baseline) inside q/Q, so Draw starts at
// the block origin and the state is restored before the next block. Catalog and Pages are reserved
// first because their bodies need object numbers created later: Pages names the page, and the page
// names Pages.
std::string OnePagePdf(const std::vector<Block>& blocks) {
  const FontSizer sizer(&Helvetica(), kPointSize, kLeading);
  std::ostringstream content;
  for (const Block& block : blocks) {
    content << fmt::format("q 1 0 0 1 {} {} cm\n", kBlockLeft, block.baseline);
    sizer.Draw(block.text, "F1", content, block.alignment, kBlockWidth);
    content << "Q\n";
  }
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int stream = pdf.add_stream("", content.str());
  const int page = pdf.add(fmt::format(
      "<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {} {}] /Resources << /Font << /F1 {} 0 R >> >> /Contents {} 0 R >>",
      pages, kPageWidth, kPageHeight, font, stream));
  pdf.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return pdf.build(catalog);
}

// A greyscale rendering as pdftoppm writes it (binary PGM).
class Rendering {
 public:
  // Reads the P5 header and skips the single whitespace byte before the pixel data. Any other
  // magic, or a maximum other than 255, leaves pixels_ empty, which valid() reports.
  explicit Rendering(const std::string& pgm) {
    std::istringstream in(pgm);
    std::string magic;
    int max_value = 0;
    in >> magic >> width_ >> height_ >> max_value;
    in.get();
    if (magic != "P5" || max_value != 255) return;
    pixels_.resize(static_cast<std::size_t>(width_ * height_));
    in.read(reinterpret_cast<char*>(pixels_.data()), static_cast<std::streamsize>(pixels_.size()));
  }
  bool valid() const { return !pixels_.empty(); }

  // The first and last columns of dark pixels between the rows of two page heights
  // (points from the bottom).
  std::optional<std::pair<int, int>> DarkColumns(double bottom, double top) const {
    // Image rows count down from the top, so height h lies at row (kPageHeight − h) × 2, and the
    // top bound gives the first row. For example, baseline 260 scans from (300 − 272) × 2 = 56 to
    // (300 − 262) × 2 = 76. With no dark pixel the result stays nullopt.
    std::optional<std::pair<int, int>> found;
    const int first_row = static_cast<int>((kPageHeight - top) * kRenderPixelsPerPoint);
    const int last_row = static_cast<int>((kPageHeight - bottom) * kRenderPixelsPerPoint);
    for (int row = first_row; row <= last_row; ++row) {
      for (int column = 0; column < width_; ++column) {
        // Values of 128 and above are treated as paper.
        if (pixels_[static_cast<std::size_t>(row * width_ + column)] >= 128) continue;
        if (!found) found = std::pair{column, column};
        found->first = std::min(found->first, column);
        found->second = std::max(found->second, column);
      }
    }
    return found;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// MeasureLine returns thousandths of the point size and advances the cursor, so scaling by
// kPointSize / 1000 gives points.
double LineWidthInPoints(std::string_view line) {
  FontSizer::Cursor i = line.begin();
  return FontSizer::MeasureLine(i, line.end(), Helvetica()) * kPointSize / 1000;
}

TEST(FontSizerOnAPage, PopplerReadsTheTextAndPlacesAlignedLinesByTheMeasuredWidths) {
  // Text is written in the font's single-byte encoding, and pdftotext is expected to return the
  // 0xE9 byte as the two UTF-8 bytes in the check list.
  const std::vector<Block> blocks = {
      {"HAVATH left\r\nCaf\xE9 (x)", kAlignLeft, 260},
      {"HAVATH\nHH", kAlignRight, 180},
      {"HAVATH\nHH", kAlignCentre, 90},
  };
  const ScratchFolder scratch;
  const auto pdf_path = scratch / "labels.pdf";
  write_file(pdf_path, OnePagePdf(blocks));
  const auto check = run_command("qpdf --check " + quoted(pdf_path));
  EXPECT_EQ(check.exit_code, 0) << check.output;

  const auto text = run_command("pdftotext -layout -q " + quoted(pdf_path) + " -");
  ASSERT_EQ(text.exit_code, 0) << text.output;
  // Each expected line only has to appear somewhere in pdftotext's output.
  for (const char* line : {"HAVATH left", "Caf\xC3\xA9 (x)", "HAVATH", "HH"}) {
    EXPECT_NE(text.output.find(line), std::string::npos) << line << " in\n" << text.output;
  }

  const auto png_stem = scratch / "page";
  // With -singlefile, pdftoppm writes one image named from the stem plus .pgm, at 72 × 2 = 144
  // dpi.
  const auto render = run_command(fmt::format("pdftoppm -r {} -gray -singlefile {} {}", 72 * kRenderPixelsPerPoint,
                                              quoted(pdf_path), quoted(png_stem)));
  ASSERT_EQ(render.exit_code, 0) << render.output;
  const Rendering page(read_file(scratch / "page.pgm"));
  ASSERT_TRUE(page.valid());

  const struct {
    std::string_view line;
    int alignment;
    double baseline;
  } lines[] = {
      {"HAVATH left", kAlignLeft, 260},
      {"HAVATH", kAlignRight, 180},
      {"HH", kAlignRight, 180 - kLeading},
      {"HAVATH", kAlignCentre, 90},
      {"HH", kAlignCentre, 90 - kLeading},
  };
  // Left lines start at kBlockLeft, right lines after the whole gap kBlockWidth − width, and
  // centred lines after half of it. Each checked line begins with H, and each aligned one also
  // ends with H. The first dark column therefore sits one side bearing (77 × 20 / 1000 = 1.54
  // points) inside the start, and the last one side bearing before the end.
  for (const auto& line : lines) {
    const double width = LineWidthInPoints(line.line);
    const double gap = line.alignment == kAlignLeft ? 0 : kBlockWidth - width;
    const double start = kBlockLeft + (line.alignment == kAlignCentre ? gap / 2 : gap);
    // Cap height is 14.4 points: rows from 2 to 12 points above the baseline hold
    // only this line's letters.
    const auto columns = page.DarkColumns(line.baseline + 2, line.baseline + 12);
    ASSERT_TRUE(columns.has_value()) << line.line;
    // A tolerance of 1.5 points is 3 pixels either way.
    const double tolerance = 1.5 * kRenderPixelsPerPoint;
    EXPECT_NEAR(columns->first, (start + kHSideBearing) * kRenderPixelsPerPoint, tolerance) << line.line;
    if (line.alignment != kAlignLeft) {
      EXPECT_NEAR(columns->second, (start + width - kHSideBearing) * kRenderPixelsPerPoint, tolerance) << line.line;
    }
  }
}

}  // namespace
}  // namespace deskmill

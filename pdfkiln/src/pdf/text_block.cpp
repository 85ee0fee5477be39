/*
 * Lays out multi-line text as one PDF text object. Line breaks are normalised to LF, then each
 * line is mapped to WinAnsi codes and measured with widths plus pair kerning. The widest line sets
 * the block width, and each narrower line gets a leading TJ offset that aligns it. Kerned pairs
 * split a line into separate string runs with numbers between them.
 */
#include "pdfkiln/src/pdf/text_block.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "pdfkiln/src/pdf/content_number.h"
#include "support/src/text_encoding.h"
#include "support/src/winansi.h"

namespace pdfkiln::pdf {
namespace {

using Codes = std::vector<std::uint8_t>;

Codes line_codes(std::string_view line) {
  Codes codes;
  codes.reserve(line.size());  // a character takes at least one byte of UTF-8
  for (const char32_t character : support::utf8_to_code_points(line))
    codes.push_back(support::winansi_code(character).value_or(std::uint8_t{'?'}));
  return codes;
}

std::int64_t codes_width(const Codes& codes, const StandardFontMetrics& metrics) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    width += metrics.width(codes[i]);
    // Kerning is added between each adjacent pair. For example, a width of 600 + 600 with a
    // kerning of -40 gives 1160.
    if (i > 0) width += metrics.kerning(codes[i - 1], codes[i]);
  }
  return width;
}

// Lines end at LF; a final LF starts no further line.
std::vector<Codes> split_lines(std::string_view text) {
  std::vector<Codes> lines;
  // Empty text gives no lines. "a\n\nb" gives three lines, the middle one empty.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(line_codes(text.substr(0, end)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Kerned pairs split the line into runs; each adjustment follows the run before it.
IoResult<void> write_line(const Codes& codes, std::int64_t adjustment, const StandardFontMetrics& metrics,
                          ByteSink& sink) {
  TRY(sink.write("["));
  // TJ subtracts its numbers from the position, so a negative adjustment moves the line right.
  if (adjustment != 0) TRY(sink.write(fmt::format("{} ", adjustment)));
  // Each run is written as the part of the line it is, without a copy.
  const std::span<const std::uint8_t> line(codes);
  std::size_t run_start = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const std::int32_t kerning = metrics.kerning(line[i - 1], line[i]);
    if (kerning != 0) {
      TRY(render_literal_string(line.subspan(run_start, i - run_start), sink));
      // The kerning is negated because TJ subtracts, so a kerning of -40 is written as 40 and
      // draws the pair closer.
      TRY(sink.write(std::to_string(-static_cast<std::int64_t>(kerning))));
      run_start = i;
    }
  }
  if (!line.empty()) TRY(render_literal_string(line.subspan(run_start), sink));
  // T* steps down by the leading that was set with TL.
  return sink.write("] TJ T*\n");
}

std::int64_t alignment_adjustment(TextAlignment alignment, std::int64_t width, std::int64_t max_width) {
  if (alignment == TextAlignment::Left || width >= max_width) return 0;
  if (alignment == TextAlignment::Right) return width - max_width;
  // Centering shifts the line by half the spare width. For example, with a max of 1000 and a width
  // of 600, the result is -200. Integer halving drops an odd thousandth.
  return -((max_width - width) / 2);
}

// " <size> Tf\n<leading> TL\n", put together on the stack and written in one piece.
IoResult<void> write_font_lines(double font_size, double leading, ByteSink& sink) {
  // Holds the two numbers plus the 9 bytes of " ", " Tf\n" and " TL\n".
  std::array<char, 2 * kMaxContentNumber + 9> text;  // two numbers and " ", " Tf\n", " TL\n"
  const auto put = [](std::string_view part, char* out) { return std::copy(part.begin(), part.end(), out); };
  char* end = put(" ", text.data());
  end = write_content_number(font_size, end);
  end = put(" Tf\n", end);
  end = write_content_number(leading, end);
  end = put(" TL\n", end);
  return sink.write(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

}  // namespace

std::string normalize_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      // "a\r\nb\rc" becomes "a\nb\nc". A CR LF pair counts as one break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::int64_t text_line_width(std::string_view line, const StandardFontMetrics& metrics) {
  return codes_width(line_codes(line), metrics);
}

IoResult<BlockSize> write_text_block(std::string_view text, const cos::Name& font_resource,
                                     const StandardFontMetrics& metrics, double font_size, double leading,
                                     TextAlignment alignment, ByteSink& sink) {
  const std::vector<Codes> lines = split_lines(normalize_line_breaks(text));
  std::vector<std::int64_t> widths;
  widths.reserve(lines.size());
  std::int64_t max_width = 0;
  double height = 0;
  // The height is the leading times the number of lines, so three lines at a leading of 14 give
  // 42.
  for (const Codes& line : lines) {
    widths.push_back(codes_width(line, metrics));
    max_width = std::max(max_width, widths.back());
    height += leading;
  }

  TRY(sink.write("BT\n"));
  TRY(render_name(font_resource, sink));
  TRY(write_font_lines(font_size, leading, sink));
  for (std::size_t i = 0; i < lines.size(); ++i)
    TRY(write_line(lines[i], alignment_adjustment(alignment, widths[i], max_width), metrics, sink));
  TRY(sink.write("ET\n"));
  // Widths are in thousandths of the font size, so a max of 5000 at size 12 gives 60.
  return BlockSize{font_size / 1000 * static_cast<double>(max_width), height};
}

}  // namespace pdfkiln::pdf

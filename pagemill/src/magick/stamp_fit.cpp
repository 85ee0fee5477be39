/*
 * Estimates the pixel box that stamp text needs, using the standard fonts' character widths, and
 * refuses a request whose stamp would be unreadably small or would not fit its frame.
 * refuse_unfit_stamps pairs the i-th page frame with the i-th stamp spec, gets the pixel size and
 * the offset from imagescript's helpers, and compares stamp_text_extent, widened by the offset,
 * with the frame's size. Pages or specs beyond the shorter of the two lists are not checked, and
 * specs with empty text are skipped.
 */
#include "pagemill/src/magick/stamp_fit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "pagemill/src/magick/imagescript.h"
#include "pagemillcore/src/answers/failure.h"
#include "pagemillcore/src/answers/location.h"
#include "pdfkiln/src/pdf/standard_fonts.h"
#include "pdfkiln/src/pdf/text_block.h"
#include "support/src/text_encoding.h"
#include "support/src/winansi.h"

namespace pagemill::magick {

using pagemillcore::answers::Refusal;

namespace {

// ImageMagick spaces lines by the font's height (ascent, descent and line gap): 1.15
// of the size for the Liberation fonts, a little less for the first line's box.
constexpr double kLineHeight = 1.2;
// Below this many pixels to the size, digits are a few pixels tall and cannot be read.
constexpr double kSmallestReadableSize = 6.0;
constexpr double kUnknownWidth = 1000.0;  // thousandths of the size
// What a glyph's ink may reach past its advance on either side, slanted ones most.
constexpr double kOverhang = 0.1;

// The width in thousandths of the size. A character with no WinAnsi code, or any character when
// the font has no metrics, counts as 1000.
double line_width(std::string_view line, const std::optional<pdfkiln::pdf::StandardFontMetrics>& metrics) {
  double width = 0;
  for (const char32_t character : support::utf8_to_code_points(line)) {
    const std::optional<std::uint8_t> code = support::winansi_code(character);
    width += metrics && code ? metrics->width(*code) : kUnknownWidth;
  }
  return width;
}

}  // namespace

// Every location other than the four corners counts as centred.
bool is_centred(numbrell::Location location) {
  return location != numbrell::TopLeft && location != numbrell::TopRight && location != numbrell::BottomLeft &&
         location != numbrell::BottomRight;
}

TextExtent stamp_text_extent(std::string_view text, std::string_view font_name, double pixel_size) {
  // An unknown font name leaves no metrics, so every character is then as wide as the size.
  auto found = pdfkiln::pdf::standard_font_metrics(font_name);
  const std::optional<pdfkiln::pdf::StandardFontMetrics> metrics =
      found.ok() ? std::optional(found.value()) : std::nullopt;
  const std::string normalized = pdfkiln::pdf::normalize_line_breaks(text);
  std::string_view lines = normalized;
  double widest = 0;
  std::size_t count = 0;
  // Splits on line feeds after normalizing line breaks. A trailing line feed adds no line, so
  // "a\n" counts 1 line, while "a\n\nb" counts 3.
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    widest = std::max(widest, line_width(lines.substr(0, end), metrics));
    ++count;
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  // For example, a widest line of 2500 thousandths at size 20 gives (2.5 + 0.1) × 20 = 52 pixels.
  // Three lines at that size give 3 × 1.2 × 20 = 72 pixels of height.
  const double width = count == 0 ? 0 : (widest / 1000.0 + kOverhang) * pixel_size;
  return {width, static_cast<double>(count) * kLineHeight * pixel_size};
}

support::Result<void> refuse_unfit_stamps(const std::vector<PageInfo>& frames,
                                          const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs,
                                          std::string_view font_name) {
  const std::vector<std::size_t> pages = page_frames(frames);
  const std::vector<FrameSize> sizes = stamped_frame_sizes(frames, specs, font_name);
  const std::size_t stamped = std::min(pages.size(), static_cast<std::size_t>(specs.size()));
  for (std::size_t i = 0; i < stamped; ++i) {
    const numbrell::StampSpec& spec = specs.Get(static_cast<int>(i));
    if (spec.text().empty()) continue;
    const PageInfo& page = frames[pages[i]];
    const FrameSize frame = sizes[i];
    const double size = stamp_pixel_size(spec, page);
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(size >= kSmallestReadableSize))
      return support::ErrorChain(Refusal(Refusal::Kind::BadRequest, fmt::format(
          "the stamp of page {} would be drawn {:.1f} pixels high on its frame of {}x{} pixels at {} pixels per "
          "inch, too small to be read",
          i + 1, size, frame.width, frame.height, std::lround(page.y_resolution))));
    const TextExtent text = stamp_text_extent(spec.text(), font_name, size);
    const double offset = stamp_offset(spec, page);
    // ImageMagick moves a centred stamp sideways by the offset too.
    const double needed_width =
        text.width +
        offset *
            (is_centred(pagemillcore::answers::stamp_location(static_cast<std::int32_t>(spec.location()))) ? 2 : 1);
    const double needed_height = text.height + offset;
    // Negated so that a NaN extent counts as unfit; the message rounds the needed size up to whole
    // pixels.
    if (!(needed_width <= frame.width && needed_height <= frame.height))
      return support::ErrorChain(Refusal(Refusal::Kind::BadRequest, fmt::format(
          "the stamp of page {} does not lie whole inside its frame of {}x{} pixels: with its distance from the "
          "edge it needs {}x{} pixels",
          i + 1, frame.width, frame.height, std::lround(std::ceil(needed_width)),
          std::lround(std::ceil(needed_height)))));
  }
  return {};
}

}  // namespace pagemill::magick

#include "pagemill/src/magick/tiff_frame_samples.h"

namespace pagemill::magick {
namespace {

constexpr std::uint16_t kImageWidthTag = 256;
constexpr std::uint16_t kImageLengthTag = 257;
constexpr std::uint16_t kPhotometricTag = 262;
constexpr std::uint16_t kSamplesPerPixelTag = 277;
constexpr std::uint16_t kExtraSamplesTag = 338;

// The colour samples a pixel has in the photometric interpretation; nothing for one whose
// count varies (separated inks) or that is no plain colour (a mask, log-encoded light).
std::optional<std::uint64_t> colour_samples(std::uint64_t photometric) {
  switch (photometric) {
    case 0:  // white is zero
    case 1:  // black is zero
    case 3:  // palette
      return 1;
    case 2:   // RGB
    case 6:   // YCbCr
    case 8:   // CIE L*a*b*
    case 9:   // ICC L*a*b*
    case 10:  // ITU L*a*b*
      return 3;
    default:
      return std::nullopt;
  }
}

bool holds_only_colour_samples(const TiffDirectory& frame) {
  // The tag names each extra sample; even one that says none is a header to distrust.
  if (frame.holds(kExtraSamplesTag)) return false;
  const std::optional<std::uint64_t> photometric = frame.value(kPhotometricTag);
  const std::optional<std::uint64_t> colours = photometric ? colour_samples(*photometric) : std::nullopt;
  // A frame without the tag has one sample a pixel.
  const std::optional<std::uint64_t> samples =
      frame.holds(kSamplesPerPixelTag) ? frame.value(kSamplesPerPixelTag) : std::uint64_t{1};
  return colours && samples == colours;
}

}  // namespace

std::optional<TiffFrameSamples> read_tiff_frame_samples(const TiffDirectory& frame) {
  const std::optional<std::uint64_t> width = frame.value(kImageWidthTag);
  const std::optional<std::uint64_t> height = frame.value(kImageLengthTag);
  if (!width || !height) return std::nullopt;
  return TiffFrameSamples{*width, *height, holds_only_colour_samples(frame)};
}

}  // namespace pagemill::magick

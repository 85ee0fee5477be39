/*
 * Refuses an image whose identified frames are too large to stamp. Each frame's pixel count is
 * checked against the per-frame limit, and the sum of all frames against the whole-image limit.
 * The first breach becomes an OtherIoError refusal that names the frame and the sizes in
 * megapixels.
 */
#include "pagemill/src/magick/image_limits.h"

#include <cmath>
#include <string>

#include "pagemillcore/src/answers/failure.h"

namespace pagemill::magick {

using pagemillcore::answers::Refusal;

namespace {

// Rounds up, so 1,000,001 pixels reads as 2 megapixels, never as less than the limit it broke.
std::string megapixels(double pixels) { return std::to_string(static_cast<long long>(std::ceil(pixels / 1e6))); }

support::ErrorChain too_large(const std::filesystem::path& image, const std::string& what) {
  return support::ErrorChain(Refusal(Refusal::Kind::OtherIoError))
      .context(image.string() + " claims " + what + "; images this large are not stamped");
}

}  // namespace

support::Result<void> refuse_oversized(const std::filesystem::path& image, const std::vector<PageInfo>& frames,
                                       const ImageLimits& limits) {
  double total = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double pixels = static_cast<double>(frames[i].width) * frames[i].height;
    // The negated comparison also refuses a NaN product, which fails every comparison; frames are
    // counted from 1 in the message.
    if (!(pixels <= limits.frame_pixels))
      return too_large(image, megapixels(pixels) + " megapixels in frame " + std::to_string(i + 1) + ", more than " +
                                  megapixels(limits.frame_pixels));
    total += pixels;
  }
  if (!(total <= limits.image_pixels))
    return too_large(image, megapixels(total) + " megapixels in all, more than " + megapixels(limits.image_pixels));
  return {};
}

}  // namespace pagemill::magick

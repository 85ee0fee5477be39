/*
 * Counts an image's page frames, leaving out thumbnails and masks, and tells whether its first
 * frame's comment holds the undo note that a stamp writes.
 */
#include "pagemill/src/magick/image_pages.h"

#include <vector>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_comment.h"
#include "pagemill/src/magick/image_file.h"
#include "pagemill/src/magick/imageundo.h"
#include "support/src/number_text.h"

namespace pagemill::magick {

support::Result<ImagePages> count_image_pages(const std::filesystem::path& path, const MagickTimeLimits& limits) {
  const OpenImage image = TRY(open_image(path, platform::LockKind::kShared));
  const std::vector<PageInfo> frames = TRY(identify_open_image(path, image.fd(), image.format, limits));
  // Identify and the comment read both go through the one open descriptor, so they see the same
  // file even if its name is replaced meanwhile.
  return ImagePages{support::saturating_to_u32(static_cast<double>(page_frames(frames).size())),
                    find_undo_note(first_frame_comment(image.fd(), image.format)).has_value()};
}

}  // namespace pagemill::magick

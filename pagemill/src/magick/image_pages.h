#pragma once

#include <cstdint>
#include <filesystem>

#include "pagemill/src/magick/runner.h"
#include "support/src/result.h"

namespace pagemill::magick {

// What a count tells of a TIFF or JPEG.
struct ImagePages {
  std::uint32_t count = 0;  // its frames that are pages
  // It carries a stamp of ours: its first frame's comment holds the undo note that every
  // stamp writes. Undo gives back the content from before the stamp, and with it the
  // comment it had; a rename, or another program that rewrites the image and keeps its
  // comment, leaves the stamp on it and the note with it.
  bool stamped = false;

  friend bool operator==(const ImagePages&, const ImagePages&) = default;
};

// Opens the image (see open_image), has identify read its frames and reads its first
// frame's comment from the header, which costs no second run of ImageMagick. Errors as
// identify_pages, for the caller to turn into a protocol Error with from_any_error.
support::Result<ImagePages> count_image_pages(const std::filesystem::path& path, const MagickTimeLimits& limits = {});

}  // namespace pagemill::magick

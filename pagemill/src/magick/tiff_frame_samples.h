#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pagemill/src/magick/tiff_directory.h"

namespace pagemill::magick {

// What a TIFF frame's header says of its pixels.
struct TiffFrameSamples {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // True when every pixel is sure to be opaque: the frame holds the colour samples that
  // its photometric interpretation names and no other. An extra sample makes it false
  // whatever it is said to be, associated or unassociated alpha or of unspecified
  // meaning, which readers may take as alpha; so does anything the header leaves unsure.
  bool opaque = false;

  friend bool operator==(const TiffFrameSamples&, const TiffFrameSamples&) = default;
};

// The samples of the TIFF frame of that directory; nothing when it names no plain width
// and height.
std::optional<TiffFrameSamples> read_tiff_frame_samples(const TiffDirectory& frame);

}  // namespace pagemill::magick

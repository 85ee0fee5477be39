#pragma once

#include <string>

#include "pagemill/src/magick/image_file.h"

namespace pagemill::magick {

// The comment of an image's first frame, read from its header without ImageMagick,
// where ImageMagick reads and writes it: a TIFF's first ImageDescription, a JPEG's
// comment segments before its first scan, a line each. Empty when there is none, or
// when the header does not read as one; a comment longer than one JPEG comment segment
// can hold is none of ours and is left unread in a TIFF.
std::string first_frame_comment(int fd, ImageFormat format);

}  // namespace pagemill::magick

#pragma once

#include <filesystem>

#include "pagemill/src/magick/temp_file.h"
#include "platform/src/temporary_sibling.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The stamped copy that ImageMagick wrote into the private temporary folder, copied
// beside the image, where the save can put it in place in one rename whatever file
// systems the two folders lie on. ImageMagick cannot write there itself without
// leaving a file in the user's folder when the server is killed midway: it refuses a
// path that leads to an unnamed file, and writes a TIFF of several frames only to one
// it reads too. The copy is unnamed where the file system has such files; elsewhere it
// has a hidden name, and the copies that killed servers left of this image go first
// (platform::TemporarySibling sweeps them).
support::IoResult<platform::TemporarySibling> copy_beside(const TempFile& written, const std::filesystem::path& image);

// Gives the stamped copy, written beside the image, the attributes of `original` (owner,
// mode, extended attributes, ACL) and puts it at `destination` in one rename, synced, so
// that a reader sees the old file or the new one, never a part, and a power cut leaves
// one of them too.
support::IoResult<void> place_stamped_copy(platform::TemporarySibling& copy, const std::filesystem::path& original,
                                           const std::filesystem::path& destination);

}  // namespace pagemill::magick

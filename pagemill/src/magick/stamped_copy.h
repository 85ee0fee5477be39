#pragma once

#include <filesystem>

#include "pagemill/src/magick/temp_file.h"
#include "pagemill/src/server/pending_save.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The stamped copy that ImageMagick wrote into the private temporary folder (so that a
// run killed midway, or a server that dies before the save, leaves nothing in the
// user's folder), made ready for the save, which only renames: kept where it is when
// the temporary folder lies on the image's file system; else copied into an unnamed
// file of the image's folder where its file system has them, or into a new file under
// a random sibling name. A folder we may not write into is Permission, a full disk its
// own error, as the system says.
support::IoResult<server::PendingSave::StampedCopy> adopt_stamped_copy(TempFile written,
                                                                       const std::filesystem::path& image);

// Gives the copy the mode and owner of `original` and puts it at `destination` in one
// rename, so that a reader sees the old file or the new one, never a part.
support::IoResult<void> place_stamped_copy(server::PendingSave::StampedCopy& copy,
                                           const std::filesystem::path& original,
                                           const std::filesystem::path& destination);

}  // namespace pagemill::magick

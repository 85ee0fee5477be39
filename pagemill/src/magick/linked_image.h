#pragma once

#include <filesystem>

#include "support/src/result.h"

// An image with more than one name (hard links) is stamped and undone in its very file:
// a new file put at one of its names would part that name from the others, which would
// keep the old content, and undo would not join them again. So is an image reached
// through a symbolic link, as a PDF is: the file it names changes, and the link stays
// a link that leads to it.
namespace pagemill::magick {

// Whether the image is stamped and undone in its very file: `image` is a symbolic link,
// or the file it names has names other than that one and `undo_copy` (the undo
// folder's link to it, when it is one; empty for none).
support::IoResult<bool> keeps_its_file(const std::filesystem::path& image, const std::filesystem::path& undo_copy);

// Makes the undo copy a file of its own when it is a link to the image, so that what is
// written into the image leaves the old content safe in the undo folder.
support::IoResult<void> part_from_image(const std::filesystem::path& undo_copy, const std::filesystem::path& image);

// Writes the content of the file `source` into the image's own file, synced.
support::IoResult<void> copy_into_image(const std::filesystem::path& source, const std::filesystem::path& image);

}  // namespace pagemill::magick

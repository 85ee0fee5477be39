#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/src/result.h"

// The undo copies of images: the image as it was before a stamp, kept under a random
// name in the per-user undo folder and named in the stamped image's first comment.
namespace pagemill::magick {

// Links (else copies) the image into the undo folder, creating the folder when needed;
// the copy's file name. An image whose name undo could not give back is BadRequest,
// before anything is written.
support::Result<std::string> make_undo_copy(const std::filesystem::path& image);

// Gives `target` the content of `source`: a hard link when one can be made, else a copy
// that replaces `target` as a whole by a rename, so that a reader never sees half a
// file and other links of the old `target` keep their content.
support::IoResult<void> link_or_copy_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace pagemill::magick

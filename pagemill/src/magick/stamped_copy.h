#pragma once

#include <filesystem>

#include "platform/src/temporary_sibling.h"
#include "support/src/result.h"

namespace pagemill::magick {

// Gives the stamped copy, written beside the image, the mode and owner of `original`
// and puts it at `destination` in one rename, synced, so that a reader sees the old
// file or the new one, never a part, and a power cut leaves one of them too.
support::IoResult<void> place_stamped_copy(platform::TemporarySibling& copy, const std::filesystem::path& original,
                                           const std::filesystem::path& destination);

}  // namespace pagemill::magick

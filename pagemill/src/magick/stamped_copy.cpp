/*
 * Moves ImageMagick's output next to the image in two steps that must run in order. copy_beside
 * copies the temporary file's content into a TemporarySibling of the image. place_stamped_copy
 * gives it the original's attributes and renames it into place.
 */
#include "pagemill/src/magick/stamped_copy.h"

#include "platform/src/fd_io.h"
#include "platform/src/file_attributes.h"

namespace pagemill::magick {

support::IoResult<platform::TemporarySibling> copy_beside(const TempFile& written, const std::filesystem::path& image) {
  platform::TemporarySibling copy = TRY(platform::TemporarySibling::beside(image));
  TRY(platform::copy_content(written.fd(), copy.fd()));
  return copy;
}

support::IoResult<void> place_stamped_copy(platform::TemporarySibling& copy, const std::filesystem::path& original,
                                           const std::filesystem::path& destination) {
  // Attributes go on before the rename, so the file appears at the destination already owned and
  // moded like the original.
  TRY(platform::copy_attributes(original, copy.fd()));
  return copy.put_in_place(destination, platform::FinalMode::kAsItIs);
}

}  // namespace pagemill::magick

// Feeds arbitrary bytes to the reader of an image's first comment as the header of a
// JPEG or TIFF a user handed over: its segment lengths and tag offsets are the outside's
// words, and none may take the reader outside the file or into a walk without end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pagemill/src/magick/image_comment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pagemill::magick::ImageFormat;
  const int fd = ::memfd_create("image", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  for (const ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Tiff}) {
    // A comment is made of the file's own bytes.
    if (pagemill::magick::first_frame_comment(fd, format).size() > size) std::abort();
  }
  ::close(fd);
  return 0;
}

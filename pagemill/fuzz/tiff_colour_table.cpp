// Feeds arbitrary bytes to the reader of a TIFF frame's colour table as the file a user
// handed over: its header, the chain of frames and each frame's entries are the outside's
// words, and no offset or count in them may take the reader outside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pagemill/src/magick/tiff_colour_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("tiff", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  for (std::size_t frame = 0; frame < 4; ++frame) {
    const auto colours = pagemill::magick::read_tiff_colour_table(fd, frame);
    // A table holds at most 256 colours, each found once.
    if (colours && colours->size() > 256) std::abort();
  }
  ::close(fd);
  return 0;
}

// Feeds arbitrary bytes to the readers of a TIFF's header as the file a user handed over:
// its header, the chain of directories, each directory's entries, a frame's colour table
// and samples are the outside's words, and no offset or count in them may take a reader
// outside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "pagemill/src/magick/tiff_colour_table.h"
#include "pagemill/src/magick/tiff_directory.h"
#include "pagemill/src/magick/tiff_frame_samples.h"

namespace {

constexpr std::size_t kDirectories = 8;
constexpr std::uint16_t kTags[] = {256, 257, 262, 277, 320, 338};
constexpr std::size_t kMostValues = 16;
constexpr std::uint16_t kImageDescription = 270;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pagemill::magick::TiffDirectory;
  const int fd = ::memfd_create("tiff", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  std::optional<TiffDirectory> directory = TiffDirectory::first(fd);
  for (std::size_t i = 0; i < kDirectories && directory; ++i) {
    // A table holds at most 256 colours, each found once.
    const auto colours = pagemill::magick::read_tiff_colour_table(*directory);
    if (colours && colours->size() > 256) std::abort();
    (void)pagemill::magick::read_tiff_frame_samples(*directory);
    for (const std::uint16_t tag : kTags) {
      const auto values = directory->values(tag, kMostValues);
      if (values && (values->empty() || values->size() > kMostValues || !directory->holds(tag))) std::abort();
    }
    // The first frame's comment, where ImageMagick keeps it.
    const auto description = directory->text(kImageDescription, kMostValues);
    if (description && (description->size() > kMostValues || !directory->holds(kImageDescription))) std::abort();
    // Walking the chain step by step and reading a directory by its place agree.
    const std::optional<TiffDirectory> again = TiffDirectory::read(fd, i);
    if (!again || again->values(256, 1) != directory->values(256, 1)) std::abort();
    directory = directory->next();
  }
  ::close(fd);
  return 0;
}

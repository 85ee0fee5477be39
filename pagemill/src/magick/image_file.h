#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "pdfkiln/src/io/file.h"
#include "platform/src/file_lock.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The two kinds of image the server stamps, told by their first bytes.
enum class ImageFormat { Tiff, Jpeg };

// An image opened for reading, with the kind its bytes say it is. ImageMagick is handed
// the open file as "/dev/fd/N" behind an explicit format, never the image's name: a
// name is read as syntax there ("[1]" selects a frame, "*" and "?" are globs, "%" an
// escape, "name:" a format), and the file opened here is the file read, even when the
// name is given to another file meanwhile.
struct OpenImage {
  std::filesystem::path path;
  std::unique_ptr<pdfkiln::File> file;
  ImageFormat format;
  // The image's lock against our other servers (see server::open_locked_document), held
  // through a descriptor of its own.
  platform::LockHandle lock;

  int fd() const { return file->descriptor(); }
};

// Opens the image, as a document is opened, under a lock of `kind`: a pipe or device
// under its name is refused at once. A file that is neither a TIFF nor a JPEG, or whose
// extension names the other kind, is UnknownFileFormat with a text that says what it
// is; a file that cannot be opened is the file-system error.
support::Result<OpenImage> open_image(const std::filesystem::path& path, platform::LockKind kind);

// What ImageMagick reads or writes a file of that format through: "TIFF:/dev/fd/N",
// N being the child's descriptor number.
std::string magick_fd_name(ImageFormat format, int child_fd);

}  // namespace pagemill::magick

#include "cosforge/src/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cosforge/src/errors.h"

namespace Cos {

std::unique_ptr<FileStream> FileStream::Create(const std::string& utf8_path, bool allow_existing) {
  // Exclusive creation decides "exists" and "created" in one step, so no file can
  // appear between a check and the open and then be emptied.
  // The system would take the path only up to a NUL, which names another file.
  if (utf8_path.find('\0') != std::string::npos) throw FileOpenFailedError(utf8_path);
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (allow_existing ? O_TRUNC : O_EXCL);
  const int descriptor = ::open(utf8_path.c_str(), flags, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST && !allow_existing) throw FileAlreadyExistsError(utf8_path);
    throw FileOpenFailedError(utf8_path);
  }
  std::unique_ptr<FileStream> stream(new FileStream(descriptor));
  if (!stream->buffer_.is_open()) {
    ::close(descriptor);
    throw FileOpenFailedError(utf8_path);
  }
  return stream;
}

FileStream::FileStream(int descriptor)
    : std::iostream(&buffer_), buffer_(descriptor, std::ios::in | std::ios::out | std::ios::binary) {}

FileStream::~FileStream() = default;

}  // namespace Cos

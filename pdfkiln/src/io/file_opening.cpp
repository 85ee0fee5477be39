#include "pdfkiln/src/io/file_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pdfkiln {

IoResult<void> copy_file_contents(Reader& reader, ReadWriteSeek& writer, std::uint64_t n) {
  std::vector<std::uint8_t> buffer(65536);
  std::uint64_t copied = 0;
  while (copied < n) {
    const std::size_t want = std::min<std::uint64_t>(n - copied, buffer.size());
    const std::size_t count = TRY(reader.read(std::span(buffer).first(want)));
    if (count == 0) return support::IoError::unexpected_eof();
    TRY(writer.write_all(std::span(buffer).first(count)));
    copied += count;
  }
  return {};
}

IoResult<OpenedFile> open_file_fallback_read_only(OpenMode mode, const std::filesystem::path& path) {
  auto first = File::open(path, mode);
  if (first.ok()) return OpenedFile{std::move(first).value(), true};
  auto second = File::open(path, OpenMode::ReadOnly);
  if (!second.ok()) return std::move(second).error();
  return OpenedFile{std::move(second).value(), false};
}

std::optional<support::IoError> write_refused(const std::filesystem::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return support::IoError::from_errno(errno);
  // The system lets root write any file; one whose owner took away their own write
  // permission was marked read-only by its user, and root is refused it as anyone is.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  if ((status.st_mode & S_IWUSR) == 0) return support::IoError::from_errno(EACCES);
  return std::nullopt;
}

}  // namespace pdfkiln

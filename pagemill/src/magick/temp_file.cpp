#include "pagemill/src/magick/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/folders.h"
#include "support/src/random_text.h"

namespace pagemill::magick {

support::IoResult<TempFile> TempFile::create() {
  const std::filesystem::path folder = platform::temp_dir();
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = folder / (".tmp" + support::random_lowercase_alnum(6));
    platform::UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() >= 0) return TempFile(std::move(path), std::move(file));
    if (errno != EEXIST || attempt == 100) return support::IoError::from_errno(errno);
  }
}

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

support::IoResult<void> TempFile::write(std::string_view text) const {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::pwrite(file_.get(), text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return support::IoError::from_errno(errno);
    written += static_cast<std::size_t>(count);
  }
  return {};
}

}  // namespace pagemill::magick

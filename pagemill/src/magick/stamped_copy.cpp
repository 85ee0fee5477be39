#include "pagemill/src/magick/stamped_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdfkiln/src/io/random_names.h"
#include "support/src/log.h"

namespace pagemill::magick {
namespace {

using server::PendingSave;

bool has_no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

support::IoResult<void> take_mode_and_owner(const PendingSave::StampedCopy& copy, const std::filesystem::path& original) {
  struct stat status {};
  if (::stat(original.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  const bool by_fd = copy.fd() >= 0;
  const int moded = by_fd ? ::fchmod(copy.fd(), status.st_mode & 07777) : ::chmod(copy.name().c_str(), status.st_mode & 07777);
  if (moded != 0) return support::IoError::from_errno(errno);
  if (status.st_uid == ::geteuid() && status.st_gid == ::getegid()) return {};
  const int owned = by_fd ? ::fchown(copy.fd(), status.st_uid, status.st_gid)
                          : ::chown(copy.name().c_str(), status.st_uid, status.st_gid);
  // Only its owner's group or root may give a file away; a file of another user that
  // we may write is still saved, as its new owner's.
  if (owned != 0)
    support::log_warn("pagemill::magick", "The stamped {} keeps our ownership, not its former owner's: {}",
                      original.string(), support::IoError::from_errno(errno).message);
  return {};
}

// An empty file in the image's folder: unnamed where the file system has them, else
// under a random sibling name.
support::IoResult<PendingSave::StampedCopy> new_file_beside(const std::filesystem::path& image) {
  platform::UniqueFd unnamed(::open(image.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.get() >= 0) return PendingSave::StampedCopy(std::move(unnamed), {});
  if (!has_no_unnamed_files(errno)) return support::IoError::from_errno(errno);
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path name = pdfkiln::sibling_path(image, *pdfkiln::random_name_source());
    platform::UniqueFd named(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (named.get() >= 0) return PendingSave::StampedCopy(std::move(named), std::move(name));
    if (errno != EEXIST || attempt == 100) return support::IoError::from_errno(errno);
  }
}

support::IoResult<void> copy_content(int from, int to, std::uint64_t size) {
  off_t read_at = 0;
  off_t write_at = 0;
  while (static_cast<std::uint64_t>(read_at) < size) {
    const ssize_t count = ::copy_file_range(from, &read_at, to, &write_at, size - static_cast<std::uint64_t>(read_at), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return support::IoError::from_errno(errno);
    if (count == 0) return support::IoError::unexpected_eof();
  }
  return {};
}

}  // namespace

support::IoResult<PendingSave::StampedCopy> adopt_stamped_copy(TempFile written, const std::filesystem::path& image) {
  const std::filesystem::path folder = image.parent_path();
  struct stat folder_status {};
  struct stat written_status {};
  if (::stat(folder.c_str(), &folder_status) != 0 || ::fstat(written.fd(), &written_status) != 0)
    return support::IoError::from_errno(errno);
  if (folder_status.st_dev == written_status.st_dev) {
    auto [name, file] = written.release();
    return PendingSave::StampedCopy(std::move(file), std::move(name));
  }

  PendingSave::StampedCopy copy = TRY(new_file_beside(image));
  TRY(copy_content(written.fd(), copy.fd(), static_cast<std::uint64_t>(written_status.st_size)));
  return copy;
}

support::IoResult<void> place_stamped_copy(PendingSave::StampedCopy& copy, const std::filesystem::path& original,
                                           const std::filesystem::path& destination) {
  TRY(take_mode_and_owner(copy, original));
  std::filesystem::path named = copy.name();
  const bool unnamed = named.empty();
  if (unnamed) {
    // A name for the moment of the rename only.
    named = pdfkiln::sibling_path(destination, *pdfkiln::random_name_source());
    if (::linkat(AT_FDCWD, copy.path().c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return support::IoError::from_errno(errno);
  }
  if (::rename(named.c_str(), destination.c_str()) != 0) {
    const int error = errno;
    if (unnamed) ::unlink(named.c_str());
    return support::IoError::from_errno(error);
  }
  copy.release();
  return {};
}

}  // namespace pagemill::magick

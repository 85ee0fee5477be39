#include "pagemill/src/magick/stamped_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/fd_io.h"
#include "support/src/log.h"

namespace pagemill::magick {
namespace {

support::IoResult<void> take_mode_and_owner(const platform::TemporarySibling& copy,
                                            const std::filesystem::path& original) {
  struct stat status {};
  if (::stat(original.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  if (::fchmod(copy.fd(), status.st_mode & 07777) != 0) return support::IoError::from_errno(errno);
  if (status.st_uid == ::geteuid() && status.st_gid == ::getegid()) return {};
  // Only its owner's group or root may give a file away; a file of another user that
  // we may write is still saved, as its new owner's.
  if (::fchown(copy.fd(), status.st_uid, status.st_gid) != 0)
    support::log_warn("pagemill::magick", "The stamped {} keeps our ownership, not its former owner's: {}",
                      original.string(), support::IoError::from_errno(errno).message);
  return {};
}

}  // namespace

support::IoResult<platform::TemporarySibling> copy_beside(const TempFile& written, const std::filesystem::path& image) {
  platform::TemporarySibling copy = TRY(platform::TemporarySibling::beside(image));
  TRY(platform::copy_content(written.fd(), copy.fd()));
  return copy;
}

support::IoResult<void> place_stamped_copy(platform::TemporarySibling& copy, const std::filesystem::path& original,
                                           const std::filesystem::path& destination) {
  TRY(take_mode_and_owner(copy, original));
  return copy.put_in_place(destination, platform::FinalMode::kAsItIs);
}

}  // namespace pagemill::magick

#include "platform/src/abandoned_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/src/file_lock.h"
#include "platform/src/same_file.h"
#include "support/src/log.h"

namespace platform {

support::IoResult<UniqueFd> create_held_file(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.get() < 0) return support::IoError::from_errno(errno);
  TRY(lock_file(file, LOCK_EX));
  // Between its making and its lock, a sweep may have taken it for abandoned.
  if (!still_named_by(file.get(), path)) return support::IoError::from_errno(EEXIST);
  return file;
}

void remove_abandoned_files(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& is_ours) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!is_ours(entry->d_name)) continue;
    const std::filesystem::path file_path = folder / entry->d_name;
    const UniqueFd file(::open(file_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Only a file of this process's user (a shared temporary folder holds other users'
    // files too), and only while the name still leads to the file that is locked here.
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        !lock_file(file, LOCK_EX | LOCK_NB).ok() || !still_named_by(file.get(), file_path))
      continue;
    if (::unlink(file_path.c_str()) != 0)
      support::log_warn("platform::abandoned_files", "Could not remove the abandoned {}: {}", file_path.string(),
                        support::IoError::from_errno(errno).message);
  }
}

}  // namespace platform

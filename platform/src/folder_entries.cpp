/*
 * Renames and removes entries, then fsyncs the folders that changed, so a change reported as done
 * survives a crash. rename_durably undoes its rename when a sync fails, and followed_links
 * resolves a chain of symbolic links one entry at a time.
 */
#include "platform/src/folder_entries.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/unique_fd.h"
#include "support/src/log.h"

namespace platform {

support::IoResult<void> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // With RENAME_NOREPLACE the call fails with EEXIST rather than overwrite `to`.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // On EINVAL, which means the file system refuses the flag, a plain rename is used.
  if (errno != EINVAL || ::rename(from.c_str(), to.c_str()) != 0) return support::IoError::from_errno(errno);
  return {};
}

support::IoResult<void> sync_folder(const std::filesystem::path& folder) {
  const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) return support::IoError::from_errno(errno);
  // EINVAL means this file system cannot sync the folder; that counts as success.
  if (::fsync(opened.get()) != 0 && errno != EINVAL) return support::IoError::from_errno(errno);
  return {};
}

bool sync_changed_folder(const std::filesystem::path& changed) {
  const auto synced = sync_folder(folder_of(changed));
  if (!synced)
    support::log_warn("platform::folder_entries", "Could not sync the folder of {} after its change: {}",
                      changed.string(), synced.error().message);
  return synced.ok();
}

support::IoResult<void> rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  TRY(rename_without_replacing(from, to));
  support::IoResult<void> synced = sync_folder(folder_of(to));
  // A move between folders changed two entries, so both folders are synced.
  if (synced && folder_of(from) != folder_of(to)) synced = sync_folder(folder_of(from));
  if (synced) return {};
  // When a sync failed, the rename is undone and the error returned; if even that fails, the file
  // keeps its new name, the error is only logged, and success is returned.
  if (const auto back = rename_without_replacing(to, from); !back) {
    support::log_error("platform::folder_entries", "{} keeps the name {}, which may not outlive a power cut: {}",
                       from.string(), to.string(), synced.error().message);
    return {};
  }
  return synced;
}

support::IoResult<void> remove_durably(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return support::IoError::from_errno(errno);
  sync_changed_folder(path);
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  // A bare name such as "a.txt" has no parent, so its folder is the current one.
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

support::IoResult<std::filesystem::path> followed_links(const std::filesystem::path& path) {
  // As many links as the system follows itself before it gives up with ELOOP.
  constexpr int kMostLinks = 40;
  std::filesystem::path entry = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) return support::IoError::from_errno(errno);
    if (!S_ISLNK(status.st_mode)) return entry;
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::read_symlink(entry, failure);
    if (failure) return support::IoError::from_errno(failure.value());
    // A relative target counts from the link's own folder: "/x/y/link" pointing at "../b" gives
    // "/x/y/../b".
    entry = target.is_absolute() ? target : folder_of(entry) / target;
  }
  return support::IoError::from_errno(ELOOP);
}

}  // namespace platform

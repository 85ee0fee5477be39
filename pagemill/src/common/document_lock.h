#pragma once

// How a request holds the document it works on against our other servers, of this user
// or another, on this machine or another that shares the folder: a count or a stamp
// reads it under a shared lock, a save or an undo changes it under an exclusive one,
// held from the check that the file is still the one it means until the last sync of
// its change. So two servers never interleave their changes of one file, and a stamp
// never reads one midway through another's change. On a file system that keeps no
// locks, the request goes on without, as every request did before there were locks,
// with a warning in the log.

#include <filesystem>
#include <memory>

#include "pdfkiln/src/io/file.h"
#include "platform/src/file_lock.h"
#include "support/src/result.h"

namespace pagemill::common {

struct LockedDocument {
  std::unique_ptr<pdfkiln::File> file;
  // Empty where the file system keeps no locks.
  platform::LockHandle lock;
};

// The file that `path` names once it is locked as `kind` (see platform::open_locked),
// opened for reading and writing, else for reading only: an exclusive lock needs a file
// opened for writing, and a stamp's lock becomes exclusive for its save.
support::IoResult<LockedDocument> open_locked_document(const std::filesystem::path& path, platform::LockKind kind);

// A new file, open on `fd`, that is to take the place of the document at `path`, locked
// exclusively before anyone else can open it, so that a change that goes on after it
// took the place (a rename) holds it off too.
support::IoResult<platform::LockHandle> lock_replacement(int fd, const std::filesystem::path& path);

// Locks as `kind` the document at `path` through a handle taken when it was opened;
// nothing where the file system keeps no locks.
support::IoResult<void> lock_document(platform::LockHandle& handle, platform::LockKind kind,
                                      const std::filesystem::path& path);

}  // namespace pagemill::common

#pragma once

#include <filesystem>
#include <optional>

#include "pagemillcore/src/answers/failure.h"
#include "platform/src/file_lock.h"
#include "platform/src/file_version.h"

namespace pagemill::common {

// The file that a stamp read, as it read it: its save writes only onto that same file,
// unchanged.
struct StampSource {
  // The file itself, locked again for the save; empty where its file system keeps no
  // locks.
  platform::LockHandle file;
  platform::FileVersion version;
};

// Locks the file the stamp read for the save (see document_lock.h), held until `source`
// goes, and tells whether `path` still names it, as it was: a save onto another file, or
// onto this one after another writer's change, would lose the stamps or that writer's
// change while answering success. OtherIoError saying so when the file changed, NotFound
// saying so when its name is gone; none when it is the same, or when the stamp had no
// file of its own (`source` empty).
std::optional<pagemillcore::answers::HandlerFailure> lock_as_stamped(std::optional<StampSource>& source,
                                                                     const std::filesystem::path& path);

}  // namespace pagemill::common

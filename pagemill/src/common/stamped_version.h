#pragma once

#include <filesystem>
#include <optional>

#include "pagemillcore/src/server/failure.h"
#include "platform/src/file_version.h"

namespace pagemill::server {

// Whether the file under `path` is still the one a stamp read, as it was: a save onto
// another file, or onto this one after another writer's change, would lose the stamps
// or that writer's change while answering success. OtherIoError saying so when it is
// not; none when it is, or when the stamp had no file of its own (`stamped` empty).
std::optional<pagemillcore::server::HandlerFailure> changed_since_stamped(
    const std::filesystem::path& path, const std::optional<platform::FileVersion>& stamped);

}  // namespace pagemill::server

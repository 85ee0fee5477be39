#pragma once

#include <functional>
#include <string>

namespace deskmill {

// Builds the server pool and reports why when that fails (no pagemill, no ImageMagick, no
// pipe or process), as text for the user; never throws, so a failure cannot leave the
// event loop. Each call tries again: a pool that could not be built is built anew at
// its next use.
bool StartServerPool(const std::function<void()>& build, const std::function<void(const std::string&)>& report);

}  // namespace deskmill

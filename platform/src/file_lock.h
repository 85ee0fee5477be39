#pragma once

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// flock(2) with `operation` (LOCK_SH, LOCK_EX, with LOCK_NB or not), going on after an
// interrupted wait.
support::IoResult<void> lock_file(const UniqueFd& fd, int operation);

}  // namespace platform

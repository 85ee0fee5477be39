#pragma once

#include <string_view>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// Writes every byte, going on after interrupted and short writes.
support::IoResult<void> write_all(const UniqueFd& fd, std::string_view bytes);

// Closes now and reports the result: a file we write is whole only when its close
// succeeded too, which the destructor cannot tell anyone.
support::IoResult<void> close_checked(UniqueFd& fd);

}  // namespace platform

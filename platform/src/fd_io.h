#pragma once

#include <string_view>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// Writes every byte, going on after interrupted and short writes.
support::IoResult<void> write_all(const UniqueFd& fd, std::string_view bytes);

// Copies the whole content of `from`, from its start, to `to` at its offset; the
// files may lie on different file systems.
support::IoResult<void> copy_content(int from, int to);

// Closes now and reports the result: a file we write is whole only when its close
// succeeded too, which the destructor cannot tell anyone.
support::IoResult<void> close_checked(UniqueFd& fd);

}  // namespace platform

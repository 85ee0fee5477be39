#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// Gives the file open on `to`, a new file about to take the place of the file open on
// `from` (or to give it back), what the user set on that file besides its bytes: owner
// and group, mode (set-ID bits included), extended attributes and the access ACL. A
// fresh file inherits an ACL from its folder's default ACL; it goes when `from` has
// none, so that nobody gains access by the replacement.
//
// What cannot be kept (a user that may not give a file away, a file system that
// refuses an extended attribute or ACLs) is named in one warning in the log, for the
// file `shown_as`, and never costs more access than the original granted: a group that
// cannot be kept loses the group's permission bits, and an ACL that cannot be set
// leaves the owning group the permissions its own entry had under the mask. Only a
// failure to read `from` or to set the mode is an error.
support::IoResult<void> copy_attributes(int from, int to, const std::filesystem::path& shown_as);

// As above, from the file that `from` names (symbolic links followed).
support::IoResult<void> copy_attributes(const std::filesystem::path& from, int to);

}  // namespace platform

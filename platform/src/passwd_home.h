#pragma once

// The home folder the system's account database gives a user, read from the text of
// /etc/passwd ("name:password:uid:gid:comment:home:shell" a line). The stamping server
// is linked statically, where the C library's own lookup would have to load the name
// service modules of whichever C library is installed at run time; it asks only when
// HOME is not set, so the local file is enough.

#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace platform {

// The home folder of the first line for `uid`; nothing when there is none or its home
// is not an absolute path.
std::optional<std::filesystem::path> home_in_passwd(std::string_view text, uid_t uid);

}  // namespace platform

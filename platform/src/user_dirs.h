#pragma once

// The user's special folders as xdg-user-dirs records them in
// $XDG_CONFIG_HOME/user-dirs.dirs, one shell assignment a line:
//   XDG_DOCUMENTS_DIR="$HOME/Documents"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The folder that the last assignment of `name` (such as "XDG_DOCUMENTS_DIR") in `text`
// gives: a double-quoted absolute path, or one that starts with "$HOME" and stands for
// `home`. Nothing when `name` is not assigned in that form; a value that a shell would
// expand into something else ("$", "`", "\" elsewhere) does not count either.
std::optional<std::filesystem::path> user_dir_in(std::string_view text, std::string_view name,
                                                 const std::filesystem::path& home);

}  // namespace platform

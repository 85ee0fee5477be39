#pragma once

#include <string_view>

namespace platform {

// Whether a name, joined to a folder, can only name an entry directly inside it: not
// empty, not "." or "..", and no "/", "\" or NUL. The backslash goes too: paths cross
// the pipe in the Windows form, where it separates folders, so a name holding one would
// be a path to a client that reads it that way.
bool is_plain_file_name(std::string_view name);

}  // namespace platform

#pragma once

#include <string_view>

namespace platform {

// Whether a name, joined to a folder, names an entry directly inside it on this system:
// not empty, not "." or "..", and no "/" or NUL. A backslash is a letter of a name here.
bool is_entry_name(std::string_view name);

// As is_entry_name, and without "\" either. The backslash goes too where a name is made
// for or by the desktop program: paths cross the pipe in the Windows form, where it
// separates folders, so a name holding one would be a path to a client that reads it
// that way.
bool is_plain_file_name(std::string_view name);

}  // namespace platform

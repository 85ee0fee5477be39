#pragma once

// Paths travel to the servers as OsString: one element per UTF-16 code unit.

#include <string>
#include <string_view>

#include "protocol/src/numbrell.pb.h"

namespace deskmill {

// A path in UTF-8 as its UTF-16 code units.
numbrell::OsString OsStringFromUtf8(std::string_view utf8);
// A wide path as the UTF-16 code units of its characters (CodePointsOf).
numbrell::OsString OsStringFromWide(std::wstring_view wide);

// The reverse of OsStringFromWide, for the paths a server answers with: each element
// narrowed to one UTF-16 code unit, a surrogate pair joined into one wide character, and
// a lone surrogate three U+FFFD, as Utf8ToWide reads the three bytes that hold it in a
// name on disk.
std::wstring WideFromOsString(const numbrell::OsString& os_string);

}  // namespace deskmill

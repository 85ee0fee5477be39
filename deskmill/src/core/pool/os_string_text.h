#pragma once

// Paths travel to the servers as OsString: one element per UTF-16 code unit.

#include <string>
#include <string_view>

#include "pagemillcore/src/server/numbrell.pb.h"

namespace deskmill {

// A path in UTF-8 as its UTF-16 code units.
numbrell::OsString OsStringFromUtf8(std::string_view utf8);
// A wide path as the UTF-16 code units of its characters (CodePointsOf).
numbrell::OsString OsStringFromWide(std::wstring_view wide);

// Each element narrowed to one UTF-16 code unit; surrogate pairs join into one wide
// character, a lone surrogate becomes U+FFFD.
std::wstring WideFromOsString(const numbrell::OsString& os_string);

}  // namespace deskmill

#pragma once

// Text as the twelve standard fonts draw it: one WinAnsiEncoding (Windows-1252) code
// per character. Templates and file names are UTF-8; what the fonts cannot show is
// drawn as "?" and named, so that the log can say which characters were lost.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace deskmill {

// Characters without a code, each once; a set, so that a template of many thousand
// such characters is collected in n log n.
using UnshownCharacters = std::set<char32_t>;

struct WinAnsiText {
  std::string codes;
  UnshownCharacters unshown;
};

// Invalid UTF-8 counts as U+FFFD, which has no code either.
WinAnsiText ToWinAnsi(std::string_view utf8);

// The characters for a log line, in code point order: each one followed by its code
// point in brackets, so that blanks and invisible characters are named too,
// "Ω (U+03A9), 日 (U+65E5)"; past `most` characters the rest are counted, not listed.
std::string DescribeUnshown(const UnshownCharacters& unshown, std::size_t most = 20);

}  // namespace deskmill

#pragma once

// Text as the twelve standard fonts draw it: one WinAnsiEncoding (Windows-1252) code
// per character. Templates and file names are UTF-8; what the fonts cannot show is
// drawn as "?" and named, so that the log can say which characters were lost.

#include <cstddef>
#include <string>
#include <string_view>

namespace deskmill {

struct WinAnsiText {
  std::string codes;
  // Each character that has no code, once, in the order first met, as UTF-8.
  std::u32string unshown;
};

// Invalid UTF-8 counts as U+FFFD, which has no code either.
WinAnsiText ToWinAnsi(std::string_view utf8);

// Adds the characters of `more` that `into` does not hold yet, keeping the order.
void AddUnshown(std::u32string& into, std::u32string_view more);

// The characters for a log line: each one followed by its code point in brackets, so
// that blanks and invisible characters are named too, "Ω (U+03A9), 日 (U+65E5)"; past
// `most` characters the rest are counted, not listed.
std::string DescribeUnshown(std::u32string_view unshown, std::size_t most = 20);

}  // namespace deskmill

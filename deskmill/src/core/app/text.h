#pragma once

// Text moves between two forms: wide strings in windows, dialogs and paths (what
// wxString holds), and UTF-8 in files, protocol messages, templates and the CSV log.

#include <string>
#include <string_view>

namespace deskmill {

// Invalid UTF-8 sequences, lone surrogates and units beyond U+10FFFF become U+FFFD, so the
// UTF-8 side is always valid; no input makes a conversion fail.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// The characters of a wide text as WideToUtf8 encodes them: a surrogate pair is one
// character, and a lone surrogate or a unit beyond U+10FFFF is U+FFFD.
std::u32string CodePointsOf(std::wstring_view wide);

// The names the windows use for the same two conversions.
inline std::string CStringToUtf8(std::wstring_view wide) { return WideToUtf8(wide); }
inline std::wstring Utf8ToCString(std::string_view utf8) { return Utf8ToWide(utf8); }

// The letters A to Z as a to z; every other code unit as it is. Texts are folded so
// only to sort or to match extensions, never to compare paths.
wchar_t AsciiLower(wchar_t c);
char AsciiLower(char c);
std::wstring AsciiLowered(std::wstring_view text);

// The text after the last "/", the whole text when there is none. "\" is an ordinary
// character of a Linux file name.
std::string LastPathComponent(std::string_view path);

// Template boxes break lines with a line feed; templates and files keep CR LF. A line
// feed after a carriage return is already a CR LF break.
std::wstring WithCrLfBreaks(std::wstring_view text);
std::wstring WithLineFeedBreaks(std::wstring_view text);

// Removes every character of `blanks` from both ends.
std::string Trim(std::string_view text, std::string_view blanks);
// Removes space, carriage return, line feed and tab from both ends, from the start
// only, or from the end only.
std::string TrimBlanks(std::string_view text);
std::string TrimLeftBlanks(std::string_view text);
std::string TrimRightBlanks(std::string_view text);

}  // namespace deskmill

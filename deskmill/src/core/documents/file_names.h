#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/src/document_extensions.h"

// Names of documents on disk. The folder separator is "/"; "\" is an ordinary
// character of a Linux file name.
namespace deskmill {

// Control characters (a line break, a tab, ...) stand in no name, of a file or of a page.
bool IsControlChar(char c);

// The characters a document rename template may not produce: control characters and
// " / : < > \ |, the set that no file name may hold on any system the documents travel
// to. "*", "?" and every byte from 128 up count as valid.
bool IsInvalidFileNameChar(char c);

// A path holding a control character (DEL and U+0080 to U+009F among them), which no
// list keeps: a line break in it would start a line of its own in the run's log.
bool HoldsControlCharacter(std::wstring_view path);
// The path with each control character written out ("\n", "\0", "\x1b"), for a
// message or a log line that must stay one line.
std::wstring ShownPath(std::wstring_view path);

// The document's name without its folder and without a known extension, as the
// "[file-name]" code renders it. The extensions "jpeg", "jpe" and "jpg" are matched
// without their dot, so 'scan.jpg' gives 'scan.'; a suffix as long as the whole name
// stays, so '.pdf' gives '.pdf'.
std::string FileNameOf(std::string_view path);

// The format a name promises by its extension, in any letter case, among those the
// desktop program looks for (support::kDocumentExtensions); none for any other.
std::optional<support::DocumentFormat> SoughtFormatByName(std::wstring_view name);

// The text before the last "/"; empty when there is none.
std::wstring DirectoryOf(std::wstring_view path);
// The text after the last "/"; the whole text when there is none.
std::wstring BaseNameOf(std::wstring_view path);
// The folder and the name joined by exactly one "/"; either alone when the other is empty.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

}  // namespace deskmill

#pragma once

// File lists as Linux desktop programs exchange them through drag and drop and the
// clipboard: "text/uri-list", one URI a line, lines ending in CR LF, lines starting with
// "#" comments; and the list that GNOME file managers copy, "x-special/gnome-copied-files",
// whose first line says "copy" or "cut".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmill {

inline constexpr char kUriListFormat[] = "text/uri-list";
inline constexpr char kGnomeCopiedFilesFormat[] = "x-special/gnome-copied-files";

// An entry of a file list that is left out.
struct RefusedFileEntry {
  // A local file whose name is not UTF-8 text: its path, the bytes that are no UTF-8
  // shown as U+FFFD. Any other entry, which names no plain local file: the entry as given.
  std::wstring shown;
  bool name_not_text = false;

  bool operator==(const RefusedFileEntry&) const = default;
};

struct FileListPaths {
  std::vector<std::wstring> paths;
  std::vector<RefusedFileEntry> refused;
};

// What the user is told about entries that were left out: each by name, and why; empty
// when none was.
std::wstring RefusedEntriesMessage(const std::vector<RefusedFileEntry>& refused);

// The local path a "file:" URI names, or nothing when it is not plainly one: another
// scheme, another host than "localhost", a query or fragment, an escape that is not
// two hex digits, an escaped NUL or "/", a "." or ".." step, an empty step inside the
// path, a control character, or a name that is not UTF-8.
std::optional<std::wstring> LocalPathOfFileUri(std::string_view uri);

// The local paths of a URI list, in order; blank and comment lines are passed over.
FileListPaths ParseUriList(std::string_view text);
// The local paths of a GNOME file manager's copy or cut; nothing without its first line.
FileListPaths ParseGnomeCopiedFiles(std::string_view text);

// A URI list of absolute paths, every byte outside the unreserved characters and "/"
// escaped, each line ended by CR LF.
std::string FormatUriList(const std::vector<std::wstring>& paths);

}  // namespace deskmill

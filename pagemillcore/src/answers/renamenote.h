#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace pagemillcore::answers {

// The line that a renaming save writes right after the undo marker, so that undo can
// give the file its old name back: "% File Renamed: " + old name + "\n".
class RenameNote {
 public:
  static constexpr std::string_view kPrefix = "% File Renamed: ";
  // Undo reads at most this many bytes after the marker to find the note.
  static constexpr std::size_t kReadSize = 8192;

  // The note's bytes for a file whose old name (UTF-8) is given.
  static std::string for_old_name(std::string_view old_name);

  // The name recorded in the bytes that follow a marker (at most kReadSize of them):
  // everything after the prefix up to the first line feed, or empty when the bytes do
  // not start with the prefix exactly.
  static std::string recorded_name(std::span<const std::uint8_t> after_marker);

  // The bytes the note takes in front of the update it belongs to: the prefix, the name
  // and its line feed, at most what `after_marker` holds; 0 when there is no note.
  static std::size_t length(std::span<const std::uint8_t> after_marker);

 private:
  static bool starts_with_prefix(std::span<const std::uint8_t> bytes);
};

// The last component of a path as UTF-8, invalid sequences replaced by U+FFFD (one for
// each byte that is no WTF-8, one for each lone surrogate): the old name as the note and
// the document's FileName record hold it.
std::string old_file_name(const std::filesystem::path& path);

}  // namespace pagemillcore::answers

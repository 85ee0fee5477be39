#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "support/src/result.h"

// What a save of a stamped image wrote, kept beside its undo copy, so that undo can
// tell whether the image changed since: restoring the copy over a later edit would
// lose that edit for good.
namespace pagemill::common {

struct SavedImage {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;  // FNV-1a over every byte

  friend bool operator==(const SavedImage&, const SavedImage&) = default;
};

// The size and digest of an open file's content, read from its start.
support::IoResult<SavedImage> describe_content(int fd);

// The record of the undo copy `copy_name`: a file beside the copy.
std::filesystem::path saved_record_path(const std::filesystem::path& undo_folder, std::string_view copy_name);

// Writes the record whole and synced (through a new file put in place) or not at all.
support::IoResult<void> write_saved_record(const std::filesystem::path& record, const SavedImage& saved);

// The record; none when there is no record (an image saved before records were kept).
// A record that does not read as one is Corrupt.
support::Result<std::optional<SavedImage>> read_saved_record(const std::filesystem::path& record);

}  // namespace pagemill::common

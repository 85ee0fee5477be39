#pragma once

// A small file that is only ever replaced as a whole, shared between processes (the
// settings store). Readers hold a shared flock and always see one complete version;
// an update holds an exclusive flock from reading the old text until its new text,
// written to a temporary file in the same folder, has been renamed over the old one.
// A crash leaves either version, never half of one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/src/result.h"

namespace platform {

// The whole text of the file; a NotFound error when the file or its folder is missing.
support::IoResult<std::string> read_replaced_file(const std::filesystem::path& file);

// Gives `change` the current text (empty when the file is missing) and replaces the file
// with the text it returns; when it returns none the file stays as it is. The folder
// must exist. Concurrent updates from any process run one after the other, so none is
// lost.
using ReplacedFileChange = std::function<std::optional<std::string>(std::string_view current)>;
support::IoResult<void> update_replaced_file(const std::filesystem::path& file,
                                             const ReplacedFileChange& change);

}  // namespace platform

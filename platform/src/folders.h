#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// The per-user folders, as the XDG variables name them.
std::filesystem::path local_app_data_dir();  // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path app_data_dir();        // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path temp_dir();            // $TMPDIR or /tmp
std::filesystem::path home_dir();
// XDG_DOCUMENTS_DIR of the user-dirs file in app_data_dir(), else the home folder.
std::filesystem::path documents_dir();

// The product's own folder in local application data: "TarnwickSoftware", "Numbrell".
// Both programs keep their per-user files below it.
std::filesystem::path product_data_dir();

// Creates the folder and its parents when missing.
support::IoResult<void> create_dirs(const std::filesystem::path& dir);

}  // namespace platform

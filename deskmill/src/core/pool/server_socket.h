#pragma once

// Where a new server's socket goes. Its path must fit the socket address: in a runtime
// folder of a long path it does not, and every server would fail to start.

#include <filesystem>
#include <string>

namespace deskmill {

// A new path "<folder>/Numbrell-<12 random letters and digits>": in the folder of the
// program's pipes when the path fits there, otherwise in the short folder under /tmp.
// Throws WhatException, in words for the user, when neither can hold it.
std::filesystem::path NewServerSocketPath();

// As NewServerSocketPath, choosing between the two folders given.
std::filesystem::path NewServerSocketPath(const std::filesystem::path& folder, const std::filesystem::path& fallback);

}  // namespace deskmill

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/src/result.h"

namespace pagemill::server {

// The name a document gets back on undo, taken from what a renaming save recorded
// (the rename note or the document's FileName record): the recorded bytes read as
// UTF-8, kept only when they form one plain file name. A path, ".", "..", a name with
// a NUL byte or an empty name yields none, so a crafted file cannot send its document
// into another folder: such a document is restored under its current name.
std::optional<std::string> plain_restore_name(std::string_view recorded);

// Where undo renames the document `document` to, given the recorded name: the
// document's own folder joined with the plain name. None when there is no usable name
// or when that path is the document itself. A path that exists and is another file is
// an error ("File exists"), so undo never replaces someone else's file.
support::IoResult<std::optional<std::filesystem::path>> restore_path_for(const std::filesystem::path& document,
                                                                         std::string_view recorded);

// Renames the document to its restore path without ever replacing a file that appeared
// there in the meantime.
support::IoResult<void> rename_to_restore_path(const std::filesystem::path& document,
                                               const std::filesystem::path& restore_path);

}  // namespace pagemill::server

#pragma once

// Changes to a folder's entries that must hold: a rename that never replaces a file,
// and a folder synced so that a new, renamed or removed entry outlives a power cut.

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// Renames `from` to `to` without ever replacing a file that appeared at `to`
// meanwhile; on a file system without that form of rename, the caller has found `to`
// free just before.
support::IoResult<void> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Syncs the folder's entries to the disk. A file system that keeps nothing to sync for
// a folder is no error.
support::IoResult<void> sync_folder(const std::filesystem::path& folder);

// Syncs the folder after a change of its entries that stands whatever the sync gives:
// a failure is logged, with `changed` (the entry that changed), and false.
bool sync_changed_folder(const std::filesystem::path& changed);

// As rename_without_replacing, with the folders of both names synced before the call
// returns, so that whatever the caller does next on the strength of the new name never
// reaches the disk before it. When a folder cannot be synced the file goes back to
// `from` and the error is returned; only when even that fails is the rename kept (and
// logged), so that an error always means the file is at `from`.
support::IoResult<void> rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the name `path` (never a folder) and syncs its folder, as
// sync_changed_folder does: an error means the name is still there.
support::IoResult<void> remove_durably(const std::filesystem::path& path);

// The folder a path lies in: "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& path);

// The entry that `path` leads to once the symbolic links at its end are followed:
// `path` itself when it names no link. A file that takes the place of the one a link
// leads to goes there, so that the link stays a link and leads to it.
support::IoResult<std::filesystem::path> followed_links(const std::filesystem::path& path);

}  // namespace platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pagemillcore/src/server/bindings.h"
#include "pagemillcore/src/server/error.h"
#include "pdfkiln/src/file.h"
#include "support/src/result.h"

// Undo of a PDF that ends in our own save: the file is cut back at the save's undo
// marker, which gives back exactly the bytes it had before that save.
namespace pagemill::server {

// The old file name that the rename note behind the marker at `marker_offset` records;
// empty when the save did not rename.
support::IoResult<std::string> read_rename_note(pdfkiln::File& file, std::uint64_t marker_offset);

// Whether what follows the marker is our save's update alone. When another program
// appended an update after it, cutting would throw that program's change away.
support::IoResult<bool> only_our_save_follows(pdfkiln::File& file, std::uint64_t marker_offset);

// Cuts the file at the marker and gives the file its recorded old name back. A file
// that cannot be cut in place is copied up to the marker and the copy takes its place,
// unless the user may not write the file: then nothing changes and the answer is
// Permission. The file is closed before the call returns.
pagemillcore::server::HandlerResult<numbrell::UndoResponse> cut_at_undo_marker(std::unique_ptr<pdfkiln::File> file,
                                                                               const std::filesystem::path& path,
                                                                               std::uint64_t marker_offset);

}  // namespace pagemill::server

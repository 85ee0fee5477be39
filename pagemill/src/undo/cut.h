#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "pagemill/src/undo/marker_note.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/io/file.h"
#include "protocol/src/bindings.h"

// Undo of a PDF that ends in our own save: the file is cut back at the save's undo
// marker, which gives back exactly the bytes it had before that save.
namespace pagemill::undo {

// Gives the file the old name that `note` records and then cuts it at the marker, each
// step on the disk before the next, so that a crash or a failure between them leaves
// the stamped file, which undo takes back again, and never the original under a name
// that only the cut note knew; an error leaves the stamped file under `path`. A file
// that cannot be cut in place is copied up to the marker instead (see
// copy_up_to_marker). The file is closed before the call returns.
pagemillcore::answers::HandlerResult<numbrell::UndoResponse> cut_at_undo_marker(std::unique_ptr<pdfkiln::File> file,
                                                                                const std::filesystem::path& path,
                                                                                std::uint64_t marker_offset,
                                                                                const MarkerNote& note);

}  // namespace pagemill::undo

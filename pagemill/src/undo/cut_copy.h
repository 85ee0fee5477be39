#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/io/file.h"

namespace pagemill::undo {

// The cut of a file that cannot be cut in place (read-only, or on a file system without
// truncation): its bytes up to the marker are copied, and the copy, synced and with the
// document's attributes, takes the document's place in one rename; for a document
// reached through a symbolic link, the place of the file the link leads to, so that the
// link stays a link. The file is closed before the call returns; on failure the document
// is left as it was.
pagemillcore::answers::HandlerResult<void> copy_up_to_marker(std::unique_ptr<pdfkiln::File> file,
                                                             const std::filesystem::path& path,
                                                             std::uint64_t marker_offset);

}  // namespace pagemill::undo

#pragma once

#include <cstdint>

#include "pdfkiln/src/byteio.h"
#include "support/src/result.h"

namespace pagemill::server {

// Whether cutting the file at its last undo marker removes our own save and nothing
// else. The file's structure decides, never words in its text (a title or a Bates text
// may well read "startxref" or "%%EOF"):
// - the file ends in a complete "startxref", its offset and "%%EOF", and that offset
//   names a cross-reference section behind the marker whose /Prev leads back in front
//   of it: the section our save wrote is the newest one, so the update is ours alone;
// - the file does not end in a complete "startxref" and "%%EOF": the last write was cut
//   off before its section was finished, so no reader sees what follows the last
//   complete section, and cutting loses nothing of anyone's;
// - otherwise (another program's update behind ours, whose section leads back to ours)
//   cutting would throw a change away.
// `update_start` is the first byte behind the marker and its rename note.
support::IoResult<bool> only_our_update_follows(pdfkiln::ReadWriteSeek& file, std::uint64_t marker_offset,
                                                std::uint64_t update_start);

}  // namespace pagemill::server

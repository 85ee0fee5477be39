#pragma once

#include <cstdint>
#include <optional>

#include "pdfkiln/src/io/byteio.h"
#include "support/src/result.h"

// What the end of a PDF tells about our saves. Only the file's structure decides, never
// bytes that merely look like ours: an attachment, a content stream or a title may hold
// the undo marker, "startxref" or "%%EOF" without our save having written them.
namespace pagemill::common {

// The offset that "startxref" names when the bytes up to `end` close with a complete
// revision: "startxref", that offset and "%%EOF", with white space between and after.
// None when they close otherwise (a write cut off, or someone's data).
support::IoResult<std::optional<std::uint64_t>> startxref_ending_at(pdfkiln::ReadWriteSeek& file,
                                                                     std::uint64_t end);

// Whether the undo marker at `marker_offset` was written by our save, and what follows
// it (from `update_start`, behind the marker and its rename note) is that save's update
// and nothing else:
// - the bytes before the marker open as a document does (their last "startxref" names
//   an offset, whatever follows it: no "%%EOF", or junk), and that offset names a
//   cross-reference section in front of the marker;
// - the file ends in a complete revision whose section lies behind `update_start`, has
//   a /Prev equal to the offset the revision before the marker names, and places every
//   object it lists behind `update_start`.
// Another program's update behind ours, or a marker inside someone's data, fails it.
support::IoResult<bool> proven_our_save(pdfkiln::ReadWriteSeek& file, std::uint64_t marker_offset,
                                        std::uint64_t update_start);

// The offset of our undo marker (whole, or as many of its first bytes as were written,
// at least two) that begins the file's last update when that update was cut off before
// its end, as a save killed midway leaves it: the file does not end in a complete
// revision, and the marker follows the last complete one, with white space between. A
// whole marker may also lie further behind it, or in a file without any complete
// revision, when the bytes in front of it open as a document: the original ended in
// junk, NULs, or before its "%%EOF". None for any other file.
// Cheap for a file that ends in a complete revision: only its last bytes are read.
support::IoResult<std::optional<std::uint64_t>> cut_off_save(pdfkiln::ReadWriteSeek& file);

}  // namespace pagemill::common

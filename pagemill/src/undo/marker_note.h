#pragma once

#include <cstdint>
#include <string>

#include "pdfkiln/src/io/file.h"
#include "support/src/result.h"

// The rename note behind the last undo marker, read once per undo: it tells where our
// save's update starts and which name the document gets back.
namespace pagemill::undo {

struct MarkerNote {
  std::string recorded_name;  // the old file name; empty when the save did not rename
  std::uint64_t length = 0;   // bytes of the note line, its line feed included
};

support::IoResult<MarkerNote> read_marker_note(pdfkiln::File& file, std::uint64_t marker_offset);

// Whether the marker is our save's and what follows it is that save's update alone (see
// proven_our_save). When another program appended an update after it, cutting would
// throw that program's change away; when the marker lies in someone's data, cutting
// would destroy the document.
support::IoResult<bool> only_our_save_follows(pdfkiln::File& file, std::uint64_t marker_offset,
                                              const MarkerNote& note);

}  // namespace pagemill::undo

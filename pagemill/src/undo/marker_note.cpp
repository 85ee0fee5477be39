/*
 * Reads the rename note that follows the undo marker, and uses the note's length to locate our
 * save's update. read_marker_note comes first, because only_our_save_follows takes its MarkerNote.
 */
#include "pagemill/src/undo/marker_note.h"

#include <span>
#include <vector>

#include "pagemill/src/common/records.h"
#include "pagemill/src/common/tail.h"
#include "pagemillcore/src/answers/renamenote.h"

namespace pagemill::undo {

using pagemillcore::answers::RenameNote;

support::IoResult<MarkerNote> read_marker_note(pdfkiln::File& file, std::uint64_t marker_offset) {
  TRY(file.seek(marker_offset + common::UndoMarker::kSize));
  std::vector<std::uint8_t> buffer(RenameNote::kReadSize, 0);
  // Near the file's end fewer bytes arrive; the note is parsed only from those, not from the zero
  // fill.
  const std::size_t read = TRY(file.read(buffer));
  const std::span<const std::uint8_t> after_marker(buffer.data(), read);
  return MarkerNote{RenameNote::recorded_name(after_marker), RenameNote::length(after_marker)};
}

support::IoResult<bool> only_our_save_follows(pdfkiln::File& file, std::uint64_t marker_offset,
                                              const MarkerNote& note) {
  // The update starts right after the marker and the note: with a marker at 1000 and a 30-byte
  // note, it starts at 1000 + kSize + 30.
  return common::proven_our_save(file, marker_offset, marker_offset + common::UndoMarker::kSize + note.length);
}

}  // namespace pagemill::undo

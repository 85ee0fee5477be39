#include "pagemill/src/undo/cut.h"

#include "pagemill/src/undo/cut_copy.h"
#include "pagemill/src/undo/restore.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/folder_entries.h"

namespace pagemill::server {

using pagemillcore::server::HandlerFailure;
using pagemillcore::server::HandlerResult;

HandlerResult<numbrell::UndoResponse> cut_at_undo_marker(std::unique_ptr<pdfkiln::File> file,
                                                         const std::filesystem::path& path,
                                                         std::uint64_t marker_offset, const MarkerNote& note) {
  auto restore_path = restore_path_for(path, note.recorded_name);
  if (!restore_path.ok()) return HandlerFailure::of_io_error(std::move(restore_path).error());

  // A file its user marked read-only takes the road of a file this process may not write,
  // which refuses it, also where the system would let root cut it.
  if (pdfkiln::write_refused(path) || !file->set_len(marker_offset).ok()) {
    return copy_up_to_marker(std::move(file), path, restore_path.value(), marker_offset);
  }
  file.reset();
  if (!restore_path.value()) return numbrell::UndoResponse();
  if (auto renamed = platform::rename_without_replacing(path, *restore_path.value()); !renamed.ok()) {
    return HandlerFailure::of_io_error(std::move(renamed).error());
  }
  return renamed_to(*restore_path.value());
}

}  // namespace pagemill::server

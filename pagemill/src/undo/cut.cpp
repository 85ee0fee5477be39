#include "pagemill/src/undo/cut.h"

#include "pagemill/src/common/restore.h"
#include "pagemill/src/undo/cut_copy.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/folder_entries.h"
#include "support/src/log.h"

namespace pagemill::undo {
namespace {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;

// Cuts the file at `path` back to `marker_offset` bytes, in place when it can be cut,
// else through a copy that takes its place. Once it is cut, the old bytes are what the
// name holds: a sync that fails afterwards is logged, since nothing can take it back.
HandlerResult<void> cut_file(std::unique_ptr<pdfkiln::File> file, const std::filesystem::path& path,
                             std::uint64_t marker_offset) {
  if (!file->set_len(marker_offset).ok()) return copy_up_to_marker(std::move(file), path, marker_offset);
  if (const auto synced = file->sync_all(); !synced.ok())
    support::log_warn("pagemill::server", "The cut of {} may not outlive a power cut: {}", path.string(),
                      synced.error().message);
  return {};
}

}  // namespace

HandlerResult<numbrell::UndoResponse> cut_at_undo_marker(std::unique_ptr<pdfkiln::File> file,
                                                         const std::filesystem::path& path,
                                                         std::uint64_t marker_offset, const MarkerNote& note) {
  auto restore_path = common::restore_path_for(path, note.recorded_name);
  if (!restore_path.ok()) return HandlerFailure::of_io_error(std::move(restore_path).error());
  // A user who may not write the document gets an untouched file, under its name too;
  // so does one its owner marked read-only, also where the system would let root cut it.
  if (const auto refused = pdfkiln::write_refused(path)) return HandlerFailure::of_io_error(*refused);

  if (!restore_path.value()) {
    if (auto cut = cut_file(std::move(file), path, marker_offset); !cut.ok()) return std::move(cut).error();
    return numbrell::UndoResponse();
  }
  // The stamped file takes its old name back before its stamps go, the new name on the
  // disk before the cut: at every moment the disk holds the stamped file, which undo
  // takes back again under either name, or the original under its old name, never the
  // original under the name that only the cut note knew to undo.
  const std::filesystem::path& restored = *restore_path.value();
  if (auto renamed = platform::rename_durably(path, restored); !renamed.ok())
    return HandlerFailure::of_io_error(std::move(renamed).error());
  if (auto cut = cut_file(std::move(file), restored, marker_offset); !cut.ok()) {
    common::give_back_stamped_name(restored, path);
    return std::move(cut).error();
  }
  return common::renamed_to(restored);
}

}  // namespace pagemill::undo

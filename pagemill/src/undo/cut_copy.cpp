#include "pagemill/src/undo/cut_copy.h"

#include <unistd.h>

#include <cerrno>

#include "pagemill/src/undo/restore.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/file_attributes.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"

namespace pagemill::server {
using pagemillcore::server::HandlerFailure;

pagemillcore::server::HandlerResult<numbrell::UndoResponse> copy_up_to_marker(
    std::unique_ptr<pdfkiln::File> file, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& restore_path, std::uint64_t marker_offset) {
  if (const auto refused = pdfkiln::write_refused(path)) return HandlerFailure::of_io_error(*refused);
  // The file a symbolic link leads to is replaced, not the link.
  auto replaced = platform::followed_links(path);
  if (!replaced.ok()) return HandlerFailure::of_io_error(std::move(replaced).error());
  const std::filesystem::path& target = restore_path ? *restore_path : replaced.value();
  auto sibling = platform::TemporarySibling::beside(target);
  if (!sibling.ok()) return HandlerFailure::of_io_error(std::move(sibling).error());
  {
    auto opened = pdfkiln::File::open(sibling->path(), pdfkiln::OpenMode::ReadWrite);
    if (!opened.ok()) return HandlerFailure::of_io_error(std::move(opened).error());
    const std::unique_ptr<pdfkiln::File> copy = std::move(opened).value();
    if (auto at_start = file->seek(0); !at_start.ok()) return HandlerFailure::of_io_error(std::move(at_start).error());
    auto copied = pdfkiln::copy_file_contents(*file, *copy, marker_offset);
    if (!copied.ok()) return HandlerFailure::of_io_error(std::move(copied).error());
  }
  if (auto kept = platform::copy_attributes(file->descriptor(), sibling->fd(), path); !kept.ok())
    return HandlerFailure::of_io_error(kept.error());
  file.reset();
  if (!restore_path) {
    if (auto placed = sibling->put_in_place(replaced.value(), platform::FinalMode::kAsItIs); !placed.ok())
      return HandlerFailure::of_io_error(placed.error());
    return numbrell::UndoResponse();
  }
  if (auto placed = sibling->put_in_place(*restore_path, platform::FinalMode::kAsItIs, platform::Existing::kKept);
      !placed.ok())
    return HandlerFailure::of_io_error(placed.error());
  if (::unlink(path.c_str()) != 0) {
    // Not both names: the document stays as it was.
    const support::IoError failed = support::IoError::from_errno(errno);
    ::unlink(restore_path->c_str());
    return HandlerFailure::of_io_error(failed);
  }
  return renamed_to(*restore_path);
}

}  // namespace pagemill::server

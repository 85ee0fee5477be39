/*
 * Copies the document's bytes up to the marker into a temporary sibling of its link-resolved file,
 * gives the copy the document's attributes, and renames it over that file; failures return before
 * the rename.
 */
#include "pagemill/src/undo/cut_copy.h"

#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/file_attributes.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"

namespace pagemill::undo {
using pagemillcore::answers::HandlerFailure;

pagemillcore::answers::HandlerResult<void> copy_up_to_marker(std::unique_ptr<pdfkiln::File> file,
                                                             const std::filesystem::path& path,
                                                             std::uint64_t marker_offset) {
  // The file a symbolic link leads to is replaced, not the link.
  auto replaced = platform::followed_links(path);
  if (!replaced.ok()) return HandlerFailure::of_io_error(std::move(replaced).error());
  // The sibling sits beside the resolved file, so the final rename stays within one folder.
  auto sibling = platform::TemporarySibling::beside(replaced.value());
  if (!sibling.ok()) return HandlerFailure::of_io_error(std::move(sibling).error());
  {
    auto opened = pdfkiln::File::open(sibling->path(), pdfkiln::OpenMode::ReadWrite);
    if (!opened.ok()) return HandlerFailure::of_io_error(std::move(opened).error());
    const std::unique_ptr<pdfkiln::File> copy = std::move(opened).value();
    // Rewound first, since the copy starts at the file's current position and earlier reads may
    // have moved it.
    if (auto at_start = file->seek(0); !at_start.ok()) return HandlerFailure::of_io_error(std::move(at_start).error());
    auto copied = pdfkiln::copy_file_contents(*file, *copy, marker_offset);
    if (!copied.ok()) return HandlerFailure::of_io_error(std::move(copied).error());
  }
  // The copy's handle closed at the block's end; attributes come from the still-open original.
  if (auto kept = platform::copy_attributes(file->descriptor(), sibling->fd(), path); !kept.ok())
    return HandlerFailure::of_io_error(kept.error());
  // The original is closed before the copy takes its place.
  file.reset();
  if (auto placed = sibling->put_in_place(replaced.value(), platform::FinalMode::kAsItIs); !placed.ok())
    return HandlerFailure::of_io_error(placed.error());
  return {};
}

}  // namespace pagemill::undo

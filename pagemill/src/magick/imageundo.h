#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pagemill/src/magick/runner.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

namespace pagemill::magick {

// The undo note of a stamped image, "NumbrellUndo:" and the undo copy's name, read from
// anywhere in a comment line.
struct UndoNote {
  std::string copy_name;  // the undo copy in the undo folder
  std::string stem;       // the image's stem when it was stamped: up to the copy's last
                          // hyphen that a character other than "." follows
  std::string extension;  // "." and the extension, or empty
};

// The note of the first line of identify's comment output that holds one.
std::optional<UndoNote> find_undo_note(std::string_view comments);

// "/nbl/undo" of an image: the stamped image takes back the name it had when stamped,
// beside it, and then its content from the undo copy, each synced; an error leaves it
// stamped under the name it was asked under. The image is locked against our other
// servers (see document_lock.h) from before its note is read until the answer. Only a
// note naming a regular file directly inside the undo folder, restored to a plain name,
// is followed; any other note is no undo history.
pagemillcore::answers::HandlerResult<numbrell::UndoResponse> undo_image(const std::filesystem::path& path,
                                                                        const MagickTimeLimits& limits = {});

}  // namespace pagemill::magick

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "support/src/result.h"

// The undo copies of images: the image as it was before a stamp, kept under a random
// name in the per-user undo folder and named in the stamped image's first comment.
namespace pagemill::magick {

// Removes the undo copy `name` and the record of its save from the undo folder: once
// undo has used them, or when no stamped image that names them was written. A file
// that cannot be removed is logged.
void remove_undo_copy(std::string_view name);

// An undo copy that no image in the user's folder names yet: removed with the object
// unless it was handed on, so that a stamp or save that fails, and a pending stamp
// that is discarded, leave none behind. An empty name is no copy.
class NewUndoCopy {
 public:
  NewUndoCopy() = default;
  explicit NewUndoCopy(std::string name) : name_(std::move(name)) {}
  NewUndoCopy(NewUndoCopy&& other) noexcept : name_(std::exchange(other.name_, {})) {}
  NewUndoCopy& operator=(NewUndoCopy&& other) noexcept {
    remove();
    name_ = std::exchange(other.name_, {});
    return *this;
  }
  NewUndoCopy(const NewUndoCopy&) = delete;
  NewUndoCopy& operator=(const NewUndoCopy&) = delete;
  ~NewUndoCopy() { remove(); }

  const std::string& name() const { return name_; }
  // The name, for a written image that names the copy now; the object no longer
  // removes it.
  std::string hand_on() { return std::exchange(name_, {}); }

 private:
  void remove() {
    if (!name_.empty()) remove_undo_copy(std::exchange(name_, {}));
  }
  std::string name_;
};

// Links (else copies) the image into the undo folder, creating the folder when needed.
// An image whose name undo could not give back (a backslash, a line break or another
// control character in it) is BadRequest, before anything is written.
support::Result<NewUndoCopy> make_undo_copy(const std::filesystem::path& image);

// Gives `target` the content of `source`: a hard link when one can be made, else a copy
// that replaces `target` as a whole by a rename, so that a reader never sees half a
// file and other links of the old `target` keep their content.
support::IoResult<void> link_or_copy_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace pagemill::magick

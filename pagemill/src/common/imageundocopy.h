#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

// The undo copies of images: the image as it was before a stamp, kept under a random
// name in the per-user undo folder and named in the stamped image's first comment.
namespace pagemill::common {

// Removes the undo copy `name` and the record of its save from the undo folder: once
// undo has used them, or when no stamped image that names them was written. A file
// that cannot be removed is logged, and the answer is false.
bool remove_undo_copy(std::string_view name);

// A server's claim on the undo copy it works with, so that no other server takes the
// copy for one a killed server left: a locked file beside the copy, ".claim" after its
// name, that holds the path of the image the copy belongs to. A server killed while it
// holds a claim leaves it unlocked, and the next claim taken sweeps the copy unless the
// stamped image that names it is in place. Released with the object.
class CopyClaim {
 public:
  // Claims the copy `copy_name` of the undo folder for the image at `image`.
  static support::IoResult<CopyClaim> take(std::string_view copy_name, const std::filesystem::path& image);
  CopyClaim() = default;
  CopyClaim(CopyClaim&& other) noexcept : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}
  CopyClaim& operator=(CopyClaim&& other) noexcept {
    static_cast<void>(release());
    path_ = std::exchange(other.path_, {});
    fd_ = std::move(other.fd_);
    return *this;
  }
  CopyClaim(const CopyClaim&) = delete;
  CopyClaim& operator=(const CopyClaim&) = delete;
  ~CopyClaim() { static_cast<void>(release()); }

  // Unlinked before the lock goes, so that a server sweeping the folder never takes a
  // claim given up this way for one left by a killed server. A claim that cannot be
  // unlinked stays as a killed server leaves it, naming its image: the error says so.
  support::IoResult<void> release();
  // The lock goes and the claim stays, as a killed server leaves it: for a copy that
  // could not be removed, which the next sweep removes then.
  void leave_to_sweep() {
    path_.clear();
    fd_.reset();
  }

 private:
  CopyClaim(std::filesystem::path path, platform::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::filesystem::path path_;
  platform::UniqueFd fd_;
};

// An undo copy that no image in the user's folder names yet: removed with the object
// unless it was handed on, so that a stamp or save that fails, and a pending stamp
// that is discarded, leave none behind. An empty name is no copy. Meanwhile the server
// holds its claim.
class NewUndoCopy {
 public:
  NewUndoCopy() = default;
  NewUndoCopy(std::string name, CopyClaim claim) : name_(std::move(name)), claim_(std::move(claim)) {}
  NewUndoCopy(NewUndoCopy&& other) noexcept
      : name_(std::exchange(other.name_, {})), claim_(std::move(other.claim_)) {}
  NewUndoCopy& operator=(NewUndoCopy&& other) noexcept {
    remove();
    name_ = std::exchange(other.name_, {});
    claim_ = std::move(other.claim_);
    return *this;
  }
  NewUndoCopy(const NewUndoCopy&) = delete;
  NewUndoCopy& operator=(const NewUndoCopy&) = delete;
  ~NewUndoCopy() { remove(); }

  const std::string& name() const { return name_; }
  // For a written image that names the copy now: the object no longer removes it. An
  // error tells that the claim stays, naming the image by the path it was taken for,
  // and the next sweep keeps the copy only while that path holds what the save wrote.
  support::IoResult<void> hand_on() {
    name_.clear();
    return claim_.release();
  }

 private:
  void remove() {
    if (!name_.empty() && !remove_undo_copy(name_)) claim_.leave_to_sweep();
    // A claim that stays names a copy that is gone, or left to the sweep already.
    static_cast<void>(claim_.release());
    name_.clear();
  }

  std::string name_;
  CopyClaim claim_;
};

// Links (else copies) the image into the undo folder, creating the folder when needed.
// An image whose name undo could not give back (a backslash, a line break or another
// control character in it) is BadRequest, before anything is written.
support::Result<NewUndoCopy> make_undo_copy(const std::filesystem::path& image);

// Gives `target` the content of `source`: a hard link when one can be made, else a
// replace_with_copy. Either is synced to the disk before the call returns.
support::IoResult<void> link_or_copy_file(const std::filesystem::path& source, const std::filesystem::path& target);

// A copy of `source` with its attributes (owner, mode, extended attributes, ACL) that
// replaces `target` as a whole in one rename, so that a reader never sees half a file
// and other links of the old `target` keep their content.
support::IoResult<void> replace_with_copy(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace pagemill::common

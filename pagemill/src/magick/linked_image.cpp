/*
 * Tells whether an image must be changed in its own file, through its symbolic link or its other
 * hard-link names, and writes content into that file. `keeps_its_file` and `part_from_image` both
 * use `names_the_file` to compare a path's own status with the image's, so an undo-folder link to
 * the image is recognised.
 */
#include "pagemill/src/magick/linked_image.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "pagemill/src/common/imageundocopy.h"
#include "platform/src/in_place_copy.h"
#include "platform/src/same_file.h"
#include "platform/src/unique_fd.h"

namespace pagemill::magick {
namespace {

// Whether `other` is a name of the file whose status is `image`; a missing name is not.
bool names_the_file(const std::filesystem::path& other, const struct stat& image) {
  struct stat status {};
  return !other.empty() && ::lstat(other.c_str(), &status) == 0 && platform::same_file(status, image);
}

}  // namespace

support::IoResult<bool> keeps_its_file(const std::filesystem::path& image, const std::filesystem::path& undo_copy) {
  struct stat status {};
  if (::lstat(image.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  if (S_ISLNK(status.st_mode)) return true;
  // The undo folder's link is not counted as another name. For example, with the copy linked, a
  // link count of 2 gives false and 3 gives true.
  const nlink_t ours = names_the_file(undo_copy, status) ? 2 : 1;
  return status.st_nlink > ours;
}

support::IoResult<void> part_from_image(const std::filesystem::path& undo_copy, const std::filesystem::path& image) {
  struct stat status {};
  // `stat` follows a symbolic link, so the undo copy is compared with the file that the image's
  // name leads to.
  if (::stat(image.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  if (!names_the_file(undo_copy, status)) return {};
  return common::replace_with_copy(image, undo_copy);
}

support::IoResult<void> copy_into_image(const std::filesystem::path& source, const std::filesystem::path& image) {
  const platform::UniqueFd content(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (content.get() < 0) return support::IoError::from_errno(errno);
  return platform::copy_in_place(content.get(), image);
}

}  // namespace pagemill::magick

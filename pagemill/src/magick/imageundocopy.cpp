#include "pagemill/src/magick/imageundocopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "pagemill/src/magick/saved_record.h"
#include "pagemill/src/undo/dir.h"
#include "pagemillcore/src/server/error.h"
#include "pdfkiln/src/io/random_names.h"
#include "platform/src/fd_io.h"
#include "platform/src/file_name.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"
#include "support/src/log.h"

namespace pagemill::magick {
void remove_undo_copy(std::string_view name) {
  const support::IoResult<std::filesystem::path> folder = server::undo_dir();
  if (!folder.ok()) {
    support::log_warn("pagemill::magick", "Could not find the undo folder to remove {}: {}", name,
                      folder.error().message);
    return;
  }
  for (const std::filesystem::path& file : {saved_record_path(folder.value(), name), folder.value() / name}) {
    std::error_code failure;
    std::filesystem::remove(file, failure);
    if (failure)
      support::log_warn("pagemill::magick", "Could not remove the undo file {}: {}", file.string(), failure.message());
  }
}

support::Result<NewUndoCopy> make_undo_copy(const std::filesystem::path& image) {
  const std::string name = pdfkiln::sibling_path(image.filename(), *pdfkiln::random_name_source()).string();
  // Undo follows only a note that names a plain file; a copy it would refuse to follow
  // would make this stamp one that can never be taken back.
  if (!platform::is_plain_file_name(name))
    return support::ErrorChain(pagemillcore::server::error::bad_request(
        "the image's name is no plain file name (it holds a backslash), which undo could not give back"));
  const std::filesystem::path folder = TRY_CONTEXT("finding or creating the undo folder", server::undo_dir());
  TRY_CONTEXT("keeping an undo copy of " + image.string(), link_or_copy_file(image, folder / name));
  return NewUndoCopy(name);
}

support::IoResult<void> link_or_copy_file(const std::filesystem::path& source, const std::filesystem::path& target) {
  support::log_debug("pagemill::magick", "link_or_copy_file({}, {})", source.string(), target.string());
  // A link to what a symbolic link names, never to the symbolic link itself.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return platform::sync_folder(platform::folder_of(target));
  return replace_with_copy(source, target);
}

support::IoResult<void> replace_with_copy(const std::filesystem::path& source, const std::filesystem::path& target) {
  const platform::UniqueFd from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (from.get() < 0 || ::fstat(from.get(), &status) != 0) return support::IoError::from_errno(errno);
  platform::TemporarySibling copy = TRY(platform::TemporarySibling::beside(target));
  TRY(platform::copy_content(from.get(), copy.fd()));
  if (::fchmod(copy.fd(), status.st_mode & 07777) != 0) return support::IoError::from_errno(errno);
  return copy.put_in_place(target, platform::FinalMode::kAsItIs);
}

}  // namespace pagemill::magick

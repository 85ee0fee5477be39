#include "pagemill/src/magick/imageundocopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "pagemill/src/magick/saved_record.h"
#include "pagemill/src/undo/dir.h"
#include "pagemillcore/src/server/error.h"
#include "pdfkiln/src/io/random_names.h"
#include "platform/src/file_name.h"
#include "support/src/log.h"

namespace pagemill::magick {
namespace {

support::IoError io_error_of(const std::error_code& error) { return support::IoError::from_errno(error.value()); }

// The note is one comment line, read back line by line: a line break in the name would
// end it early, and undo would find no note or another name. No other control
// character belongs in a name the note must give back either.
bool holds_control_character(std::string_view name) {
  return std::ranges::any_of(name, [](const char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace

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
  if (holds_control_character(name))
    return support::ErrorChain(pagemillcore::server::error::bad_request(
        "the image's name holds a line break or another control character, which undo could not give back"));
  const std::filesystem::path folder = TRY_CONTEXT("finding or creating the undo folder", server::undo_dir());
  TRY_CONTEXT("keeping an undo copy of " + image.string(), link_or_copy_file(image, folder / name));
  return NewUndoCopy(name);
}

support::IoResult<void> link_or_copy_file(const std::filesystem::path& source, const std::filesystem::path& target) {
  support::log_debug("pagemill::magick", "link_or_copy_file({}, {})", source.string(), target.string());
  // A link to what a symbolic link names, never to the symbolic link itself.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};

  const std::filesystem::path partial = pdfkiln::sibling_path(target, *pdfkiln::random_name_source());
  std::error_code error;
  std::filesystem::copy_file(source, partial, std::filesystem::copy_options::none, error);
  if (!error) std::filesystem::rename(partial, target, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return io_error_of(error);
  }
  return {};
}

}  // namespace pagemill::magick

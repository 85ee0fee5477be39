#include "pagemill/src/common/imageundocopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>
#include <utility>

#include "pagemill/src/common/saved_record.h"
#include "pagemill/src/common/undo_dir.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/io/random_names.h"
#include "platform/src/fd_io.h"
#include "platform/src/file_attributes.h"
#include "platform/src/file_name.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"
#include "support/src/log.h"

namespace pagemill::common {

using pagemillcore::answers::Refusal;

namespace {

constexpr std::string_view kClaimSuffix = ".claim";

std::filesystem::path claim_path(const std::filesystem::path& folder, std::string_view copy_name) {
  return folder / (std::string(copy_name) + std::string(kClaimSuffix));
}

// The image that a claim was taken for: the path it holds.
std::filesystem::path claimed_image(int claim) {
  std::string path(PATH_MAX, '\0');
  const ssize_t count = ::pread(claim, path.data(), path.size(), 0);
  path.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return path;
}

// Whether the image the claim names holds what the copy's save record says it saved:
// the stamped image that names the copy is in place.
bool claimed_image_is_saved(int claim, const std::filesystem::path& record) {
  const support::Result<std::optional<SavedImage>> saved = read_saved_record(record);
  if (!saved.ok() || !saved.value()) return false;
  const std::filesystem::path image = claimed_image(claim);
  const platform::UniqueFd content(
      image.empty() ? -1 : ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (content.get() < 0) return false;
  const support::IoResult<SavedImage> now = describe_content(content.get());
  return now.ok() && now.value() == *saved.value();
}

// Removes the copies whose server was killed while it held their claim (the claim is
// still there but no longer locked), unless the stamped image that names the copy is in
// place: a save killed before it ended, and an undo killed after it gave the image back,
// leave nothing that needs the copy.
void remove_orphaned_copies(const std::filesystem::path& folder) {
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file_name = entry.path().filename().string();
    if (!file_name.ends_with(kClaimSuffix)) continue;
    const platform::UniqueFd claim(::open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (claim.get() < 0 || ::flock(claim.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat status {};
    // Unlinked meanwhile: handed on or removed by its own server.
    if (::fstat(claim.get(), &status) != 0 || status.st_nlink == 0) continue;
    const std::string name = file_name.substr(0, file_name.size() - kClaimSuffix.size());
    const std::filesystem::path record = saved_record_path(folder, name);
    // A record killed before it took its name.
    platform::remove_abandoned_siblings(record);
    if (!claimed_image_is_saved(claim.get(), record)) {
      support::log_info("pagemill::magick", "Removing the undo copy {} of a server that was stopped", name);
      remove_undo_copy(name);
    }
    ::unlink(entry.path().c_str());
  }
}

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

support::IoResult<CopyClaim> CopyClaim::take(std::string_view copy_name, const std::filesystem::path& image) {
  const std::filesystem::path folder = TRY(undo_dir());
  remove_orphaned_copies(folder);
  const std::filesystem::path claim = claim_path(folder, copy_name);
  // The claim only takes its name once locked and whole, so a sweep never finds it
  // unlocked, or without its image, while its server lives.
  const std::filesystem::path partial = pdfkiln::sibling_path(claim, *pdfkiln::random_name_source());
  platform::UniqueFd fd(::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return support::IoError::from_errno(errno);
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(image, failure);
  if (failure || ::flock(fd.get(), LOCK_EX) != 0 || !platform::write_all(fd, absolute.native()).ok() ||
      ::rename(partial.c_str(), claim.c_str()) != 0) {
    const int error = failure ? failure.value() : errno;
    ::unlink(partial.c_str());
    return support::IoError::from_errno(error);
  }
  return CopyClaim(claim, std::move(fd));
}

support::IoResult<void> CopyClaim::release() {
  if (fd_.get() < 0) return {};
  const std::filesystem::path claim = std::exchange(path_, {});
  std::optional<support::IoError> failure;
  if (::unlink(claim.c_str()) != 0) failure = support::IoError::from_errno(errno);
  fd_.reset();
  if (!failure) return {};
  support::log_warn("pagemill::magick", "Could not remove the claim {}: {}", claim.string(), failure->message);
  return *failure;
}

bool remove_undo_copy(std::string_view name) {
  const support::IoResult<std::filesystem::path> folder = undo_dir();
  if (!folder.ok()) {
    support::log_warn("pagemill::magick", "Could not find the undo folder to remove {}: {}", name,
                      folder.error().message);
    return false;
  }
  bool removed_all = true;
  for (const std::filesystem::path& file : {saved_record_path(folder.value(), name), folder.value() / name}) {
    const support::IoResult<void> removed = platform::remove_durably(file);
    if (removed.ok() || removed.error().os_errno == ENOENT) continue;
    removed_all = false;
    support::log_warn("pagemill::magick", "Could not remove the undo file {}: {}", file.string(),
                      removed.error().message);
  }
  return removed_all;
}

support::Result<NewUndoCopy> make_undo_copy(const std::filesystem::path& image) {
  const std::string name = pdfkiln::sibling_path(image.filename(), *pdfkiln::random_name_source()).string();
  // Undo follows only a note that names a plain file; a copy it would refuse to follow
  // would make this stamp one that can never be taken back.
  if (!platform::is_plain_file_name(name))
    return support::ErrorChain(Refusal(
        Refusal::Kind::BadRequest,
        "the image's name is no plain file name (it holds a backslash), which undo could not give back"));
  if (holds_control_character(name))
    return support::ErrorChain(Refusal(
        Refusal::Kind::BadRequest,
        "the image's name holds a line break or another control character, which undo could not give back"));
  const std::filesystem::path folder = TRY_CONTEXT("finding or creating the undo folder", undo_dir());
  NewUndoCopy copy(name, TRY_CONTEXT("claiming an undo copy of " + image.string(), CopyClaim::take(name, image)));
  TRY_CONTEXT("keeping an undo copy of " + image.string(), link_or_copy_file(image, folder / name));
  return copy;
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
  if (from.get() < 0) return support::IoError::from_errno(errno);
  platform::TemporarySibling copy = TRY(platform::TemporarySibling::beside(target));
  TRY(platform::copy_content(from.get(), copy.fd()));
  TRY(platform::copy_attributes(from.get(), copy.fd(), target));
  return copy.put_in_place(target, platform::FinalMode::kAsItIs);
}

}  // namespace pagemill::common

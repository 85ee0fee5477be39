#include "pagemill/src/magick/imageundo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/common/restore.h"
#include "pagemill/src/common/saved_record.h"
#include "pagemill/src/common/undo_dir.h"
#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_file.h"
#include "pagemill/src/magick/linked_image.h"
#include "pagemill/src/magick/runner.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/file_name.h"
#include "platform/src/folder_entries.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick {
namespace {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

constexpr std::string_view kNotePrefix = "NumbrellUndo:";

// The note in a stretch of text without line breaks. The same match as the pattern
// "NumbrellUndo:((.*)-[^.\r\n]+(\.[^\r\n]*)?)", found in linear time whatever a crafted
// comment holds.
std::optional<UndoNote> note_in(std::string_view segment) {
  const std::size_t prefix = segment.find(kNotePrefix);
  if (prefix == std::string_view::npos) return std::nullopt;
  const std::string_view name = segment.substr(prefix + kNotePrefix.size());
  for (std::size_t hyphen = name.size(); hyphen-- > 0;) {
    if (name[hyphen] != '-' || hyphen + 1 == name.size() || name[hyphen + 1] == '.') continue;
    const std::string_view random_part = name.substr(hyphen + 1);
    const std::size_t dot = random_part.find('.');
    return UndoNote{std::string(name), std::string(name.substr(0, hyphen)),
                    dot == std::string_view::npos ? std::string() : std::string(random_part.substr(dot))};
  }
  return std::nullopt;
}

// Only a regular file itself, not what a symbolic link points to.
bool is_regular_file_entry(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

HandlerFailure io_failure(const std::error_code& failure) {
  return HandlerFailure::of_io_error(support::IoError::from_errno(failure.value()));
}

// Undo gives back the image as it was before the stamp; an image that was changed after
// our save (another program drew on it) would lose that change for good.
HandlerResult<void> refuse_changed_since_save(const OpenImage& image, const std::filesystem::path& record) {
  auto recorded = common::read_saved_record(record);
  if (!recorded.ok()) return HandlerFailure::of_chain(std::move(recorded).error());
  if (!recorded.value()) return {};
  const support::IoResult<common::SavedImage> now = common::describe_content(image.fd());
  if (!now.ok()) return HandlerFailure::of_io_error(now.error());
  if (now.value() == *recorded.value()) return {};
  return Refusal(Refusal::Kind::OtherIoError,
                 image.path.string() +
                     " was changed after its stamp was saved; undo would lose those changes, so the file is left as "
                     "it is.");
}

// Gives the image at `image` the content of the undo copy, and the copy goes. An image
// with other names, or reached through a symbolic link, gets it in its own file, so
// that every name shows it and the link stays a link. A copy with
// the record of its save is claimed meanwhile: a server killed while it works leaves a
// claim by which the next one tells whether the image still needs the copy.
support::IoResult<void> give_back_content(const std::filesystem::path& image, const std::filesystem::path& copy,
                                          const std::filesystem::path& record, bool other_names) {
  common::CopyClaim claim;
  if (::access(record.c_str(), F_OK) == 0) claim = TRY(common::CopyClaim::take(copy.filename().native(), image));
  TRY(other_names ? copy_into_image(copy, image) : common::link_or_copy_file(copy, image));
  // The copy has served; the image holds its content now.
  if (!common::remove_undo_copy(copy.filename().native())) claim.leave_to_sweep();
  return {};
}

}  // namespace

std::optional<UndoNote> find_undo_note(std::string_view comments) {
  while (!comments.empty()) {
    const std::size_t end = comments.find_first_of("\r\n");
    if (std::optional<UndoNote> note = note_in(comments.substr(0, end))) return note;
    comments.remove_prefix(end == std::string_view::npos ? comments.size() : end + 1);
  }
  return std::nullopt;
}

HandlerResult<numbrell::UndoResponse> undo_image(const std::filesystem::path& path, const MagickTimeLimits& limits) {
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  if (failure) return io_failure(failure);
  // Held until the undo has answered, so that what it gives back and renames is the
  // image it read the note of, whatever another server asks meanwhile.
  auto opened = open_image(absolute, platform::LockKind::kExclusive);
  if (!opened.ok()) return HandlerFailure::of_chain(std::move(opened).error());
  const OpenImage& image = opened.value();
  if (const auto refused = pdfkiln::write_refused(image.path)) return HandlerFailure::of_io_error(*refused);

  // The note is only ever written on the first frame. Asking for that frame alone keeps
  // the output within the file's size: the comments of all frames may be one long text
  // that every frame of a crafted file shares, printed once per frame.
  auto identify = run_magick({"identify", "-format", "%c\\n", magick_fd_name(image.format, kImageFd) + "[0]"},
                             limits.identify, {image.fd()});
  if (!identify.ok()) return HandlerFailure::of_chain(std::move(identify).error());
  if (!identify->success()) return HandlerFailure::of_chain(identify_failure(image.path, *identify));

  const std::optional<UndoNote> note = find_undo_note(identify->output);
  const std::string restore_name = note ? note->stem + note->extension : std::string();
  if (!note || !platform::is_plain_file_name(note->copy_name) || !platform::is_plain_file_name(restore_name))
    return Refusal(Refusal::Kind::NoUndoHistory);

  auto folder = common::undo_dir();
  if (!folder.ok()) return HandlerFailure::of_chain(support::ErrorChain(std::move(folder).error()));
  const std::filesystem::path copy = folder.value() / note->copy_name;
  if (std::filesystem::exists(std::filesystem::symlink_status(copy, failure)) && !is_regular_file_entry(copy))
    return Refusal(Refusal::Kind::NoUndoHistory);
  const std::filesystem::path record = common::saved_record_path(folder.value(), note->copy_name);
  if (auto unchanged = refuse_changed_since_save(image, record); !unchanged.ok()) return std::move(unchanged).error();

  const std::filesystem::path restored = image.path.parent_path() / restore_name;
  // The same rule as for a PDF: a file that took the old name since is someone else's.
  const support::IoResult<common::TargetOccupant> occupant = common::target_occupant(image.path, restored);
  if (!occupant.ok()) return HandlerFailure::of_io_error(occupant.error());
  const support::IoResult<bool> other_names = keeps_its_file(image.path, {});
  if (!other_names.ok()) return HandlerFailure::of_io_error(other_names.error());
  if (occupant.value() == common::TargetOccupant::TheDocument) {
    if (auto given_back = give_back_content(image.path, copy, record, other_names.value()); !given_back.ok())
      return HandlerFailure::of_io_error(given_back.error());
    return numbrell::UndoResponse();
  }
  // The stamped image takes its old name back before its old content, the name on the
  // disk first: at every moment the disk holds the image under one name, stamped (and
  // undone again under either name) or as it was under its old name.
  if (auto renamed = platform::rename_durably(image.path, restored); !renamed.ok())
    return HandlerFailure::of_io_error(renamed.error());
  if (auto given_back = give_back_content(restored, copy, record, other_names.value()); !given_back.ok()) {
    common::give_back_stamped_name(restored, image.path);
    return HandlerFailure::of_io_error(given_back.error());
  }
  return common::renamed_to(restored);
}

}  // namespace pagemill::magick

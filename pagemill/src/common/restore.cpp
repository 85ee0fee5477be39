/*
 * Decides where undo renames a document and whether a renaming save or undo may use a path.
 * restore_path_for filters the recorded name through plain_restore_name and joins it to the
 * document's folder. It then asks target_occupant, which tells an existing path apart from the
 * document's own file and checks a free one with rename_reaches. give_back_stamped_name reverses
 * such a rename after a failed undo, and renamed_to reports the new path.
 */
#include "pagemill/src/common/restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdfkiln/src/io/extensions.h"
#include "platform/src/file_name.h"
#include "platform/src/folder_entries.h"
#include "platform/src/same_file.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pagemill::common {
namespace {

constexpr std::string_view kRestoreTarget = "pagemill::server";

// Builds an IoError for an errno value and prefixes its message with the path, as "<path>: "
// followed by the errno's own message.
support::IoError naming(const std::filesystem::path& path, int error_number) {
  support::IoError error = support::IoError::from_errno(error_number);
  error.message = support::lossy_utf8(path.string()) + ": " + error.message;
  return error;
}

// A name that is free may still be out of a rename's reach: its folder missing, no
// folder, on another file system than the document, or closed to us. The rename comes
// after a save has written the document, so the reach is known before anything is.
support::IoResult<void> rename_reaches(const std::filesystem::path& document, const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  struct stat folder_status {};
  if (::stat(folder.c_str(), &folder_status) != 0) return naming(folder, errno);
  if (!S_ISDIR(folder_status.st_mode)) return naming(folder, ENOTDIR);
  struct stat document_status {};
  if (::stat(document.c_str(), &document_status) != 0) return support::IoError::from_errno(errno);
  // A rename cannot cross file systems, so differing device numbers give EXDEV naming the target.
  if (folder_status.st_dev != document_status.st_dev) return naming(target, EXDEV);
  // AT_EACCESS checks with the effective IDs that the rename runs under; adding an entry needs
  // both write and search permission on the folder.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return naming(folder, errno);
  return {};
}

}  // namespace

std::optional<std::string> plain_restore_name(std::string_view recorded) {
  std::string name = support::lossy_utf8(recorded);
  if (!platform::is_entry_name(name)) return std::nullopt;
  return name;
}

support::IoResult<TargetOccupant> target_occupant(const std::filesystem::path& document,
                                                  const std::filesystem::path& target) {
  struct stat target_status {};
  // lstat does not follow a symbolic link at the target, so a link there is judged as the entry it
  // is.
  if (::lstat(target.c_str(), &target_status) != 0) {
    if (errno != ENOENT) return support::IoError::from_errno(errno);
    TRY(rename_reaches(document, target));
    return TargetOccupant::Nothing;
  }
  // A document reached through a symbolic link is named by the link as well as by its file.
  struct stat document_entry {};
  struct stat document_status {};
  if (::lstat(document.c_str(), &document_entry) != 0 || ::stat(document.c_str(), &document_status) != 0)
    return support::IoError::from_errno(errno);
  // Example: the document was opened as the link "a.pdf", which points to "b.pdf". A target
  // "b.pdf" matches its file, and a target "a.pdf" matches the link entry, so both give
  // TheDocument.
  if (platform::same_file(target_status, document_status) || platform::same_file(target_status, document_entry))
    return TargetOccupant::TheDocument;
  return naming(target, EEXIST);
}

support::IoResult<std::optional<std::filesystem::path>> restore_path_for(const std::filesystem::path& document,
                                                                         std::string_view recorded) {
  const std::optional<std::string> name = plain_restore_name(recorded);
  if (!name || pdfkiln::lowercase_extension(*name) != pdfkiln::lowercase_extension(document)) {
    // An empty record means no name was recorded, so it is passed over without a warning.
    if (!recorded.empty()) {
      support::log_warn(kRestoreTarget,
                        "{} keeps its name: the recorded old name \"{}\" is no plain file name with the document's "
                        "own extension",
                        support::lossy_utf8(document.native()), support::lossy_utf8(recorded));
    }
    return std::optional<std::filesystem::path>();
  }
  std::filesystem::path target = document.parent_path() / *name;
  // Errors from target_occupant, such as another file already at the path, are passed on; a target
  // that is the document itself means no rename.
  if (TRY(target_occupant(document, target)) == TargetOccupant::TheDocument)
    return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(std::move(target));
}

void give_back_stamped_name(const std::filesystem::path& restored, const std::filesystem::path& stamped) {
  // A failure is only logged, so the error the caller returns is the undo's own.
  if (const auto back = platform::rename_durably(restored, stamped); !back.ok())
    support::log_warn(kRestoreTarget, "The stamped {} keeps its old name {}: {}", support::lossy_utf8(stamped.native()),
                      support::lossy_utf8(restored.native()), back.error().message);
}

numbrell::UndoResponse renamed_to(const std::filesystem::path& restored) {
  numbrell::UndoResponse response;
  response.set_allocated_new_file_path(protocol::os_string_box_from_path(restored).release());
  return response;
}

}  // namespace pagemill::common

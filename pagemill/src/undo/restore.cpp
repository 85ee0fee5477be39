/*
 * Decides which path a renamed document goes back to, and builds the reply that names it.
 * restore_path_for vets the recorded name through plain_restore_name and an extension check, then
 * asks target_occupant about the would-be path. Only a free target yields a path; the document
 * itself yields none, and anything else is an error.
 */
#include "pagemill/src/undo/restore.h"

#include <sys/stat.h>

#include <cerrno>

#include "pagemillcore/src/server/os_string.h"
#include "pdfkiln/src/io/extensions.h"
#include "platform/src/file_name.h"
#include "platform/src/same_file.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pagemill::server {
namespace {

constexpr std::string_view kLogTarget = "pagemill::server";

}  // namespace

std::optional<std::string> plain_restore_name(std::string_view recorded) {
  // The recorded bytes become UTF-8 with lossy replacement before the entry-name check, so the
  // check sees the name as it will be used.
  std::string name = support::lossy_utf8(recorded);
  if (!platform::is_entry_name(name)) return std::nullopt;
  return name;
}

support::IoResult<TargetOccupant> target_occupant(const std::filesystem::path& document,
                                                  const std::filesystem::path& target) {
  struct stat target_status {};
  if (::lstat(target.c_str(), &target_status) != 0) {
    // Only a missing target counts as free; any other lstat failure is passed up.
    if (errno == ENOENT) return TargetOccupant::Nothing;
    return support::IoError::from_errno(errno);
  }
  struct stat document_status {};
  if (::stat(document.c_str(), &document_status) != 0) return support::IoError::from_errno(errno);
  // The target is read with lstat, so a symbolic link there is judged as the link itself, and a
  // link to the document gives EEXIST.
  if (platform::same_file(target_status, document_status)) return TargetOccupant::TheDocument;
  support::IoError exists = support::IoError::from_errno(EEXIST);
  // The target's path is put in front of the message so the error names the file that is in the
  // way.
  exists.message = support::lossy_utf8(target.string()) + ": " + exists.message;
  return exists;
}

support::IoResult<std::optional<std::filesystem::path>> restore_path_for(const std::filesystem::path& document,
                                                                         std::string_view recorded) {
  const std::optional<std::string> name = plain_restore_name(recorded);
  // Extensions compare case-blind: a recorded Report.PDF can restore a report.pdf document, but a
  // recorded name ending in .txt is refused.
  if (!name || pdfkiln::lowercase_extension(*name) != pdfkiln::lowercase_extension(document)) {
    // An empty recorded name means the save did not rename, so it is refused without a warning.
    if (!recorded.empty()) {
      support::log_warn(kLogTarget,
                        "{} keeps its name: the recorded old name \"{}\" is no plain file name with the document's "
                        "own extension",
                        support::lossy_utf8(document.native()), support::lossy_utf8(recorded));
    }
    return std::optional<std::filesystem::path>();
  }
  std::filesystem::path target = document.parent_path() / *name;
  // If the target is already the document, the name is unchanged and no rename is needed.
  if (TRY(target_occupant(document, target)) == TargetOccupant::TheDocument)
    return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(std::move(target));
}

numbrell::UndoResponse renamed_to(const std::filesystem::path& restored) {
  numbrell::UndoResponse response;
  // The boxed path is released into the response, which owns it from then on.
  response.set_allocated_new_file_path(pagemillcore::server::os_string_box_from_path(restored).release());
  return response;
}

}  // namespace pagemill::server

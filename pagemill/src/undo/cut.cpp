#include "pagemill/src/undo/cut.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "pagemill/src/stamp/records.h"
#include "pagemill/src/undo/restore.h"
#include "pagemill/src/undo/tail.h"
#include "pagemillcore/src/server/os_string.h"
#include "pagemillcore/src/server/renamenote.h"
#include "pdfkiln/src/savedance.h"

namespace pagemill::server {

namespace error = pagemillcore::server::error;
using pagemillcore::server::HandlerResult;
using pagemillcore::server::RenameNote;

namespace {

struct NoteRead {
  std::string name;
  std::uint64_t length = 0;  // bytes of the note line, its line feed included
};

bool starts_with_note(std::span<const std::uint8_t> after_marker) {
  return after_marker.size() >= RenameNote::kPrefix.size() &&
         std::equal(RenameNote::kPrefix.begin(), RenameNote::kPrefix.end(), after_marker.begin(),
                    [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

support::IoResult<NoteRead> read_note(pdfkiln::File& file, std::uint64_t marker_offset) {
  TRY(file.seek(marker_offset + UndoMarker::kSize));
  std::vector<std::uint8_t> buffer(RenameNote::kReadSize, 0);
  const std::size_t read = TRY(file.read(buffer));
  const std::span<const std::uint8_t> after_marker(buffer.data(), read);
  NoteRead note{RenameNote::recorded_name(after_marker), 0};
  if (starts_with_note(after_marker)) {
    note.length = std::min<std::uint64_t>(RenameNote::kPrefix.size() + note.name.size() + 1, read);
  }
  return note;
}

numbrell::UndoResponse renamed_to(const std::filesystem::path& restore_path) {
  numbrell::UndoResponse response;
  response.set_allocated_new_file_path(pagemillcore::server::os_string_box_from_path(restore_path).release());
  return response;
}

// Removes a file that the fallback created unless it was put in place.
class CreatedFile {
 public:
  explicit CreatedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~CreatedFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// The user may not write the document: a copy must not take its place then, since a
// rename in a writable folder would replace the file whatever its permissions say.
std::optional<support::IoError> write_refused(const std::filesystem::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
  return support::IoError::from_errno(errno);
}

HandlerResult<numbrell::UndoResponse> copy_up_to_marker(std::unique_ptr<pdfkiln::File> file,
                                                        const std::filesystem::path& path,
                                                        const std::optional<std::filesystem::path>& restore_path,
                                                        std::uint64_t marker_offset) {
  if (const auto refused = write_refused(path)) return error::from_io_error(*refused);
  const std::filesystem::path target =
      restore_path ? *restore_path : pdfkiln::sibling_path(path, *pdfkiln::random_name_source());
  auto created = pdfkiln::File::open(target, pdfkiln::OpenMode::CreateNew);
  if (!created.ok()) return error::from_io_error(std::move(created).error());
  CreatedFile cleanup(target);
  {
    const std::unique_ptr<pdfkiln::File> copy = std::move(created).value();
    if (auto at_start = file->seek(0); !at_start.ok()) return error::from_io_error(std::move(at_start).error());
    auto copied = pdfkiln::copy_file_contents(*file, *copy, marker_offset);
    if (!copied.ok()) return error::from_io_error(std::move(copied).error());
  }
  file.reset();
  if (restore_path) {
    if (::unlink(path.c_str()) != 0) return error::from_io_error(support::IoError::from_errno(errno));
    cleanup.keep();
    return renamed_to(*restore_path);
  }
  if (::rename(target.c_str(), path.c_str()) != 0) return error::from_io_error(support::IoError::from_errno(errno));
  cleanup.keep();
  return numbrell::UndoResponse();
}

}  // namespace

support::IoResult<std::string> read_rename_note(pdfkiln::File& file, std::uint64_t marker_offset) {
  return TRY(read_note(file, marker_offset)).name;
}

support::IoResult<bool> only_our_save_follows(pdfkiln::File& file, std::uint64_t marker_offset) {
  const NoteRead note = TRY(read_note(file, marker_offset));
  return only_our_update_follows(file, marker_offset, marker_offset + UndoMarker::kSize + note.length);
}

HandlerResult<numbrell::UndoResponse> cut_at_undo_marker(std::unique_ptr<pdfkiln::File> file,
                                                         const std::filesystem::path& path,
                                                         std::uint64_t marker_offset) {
  auto name = read_rename_note(*file, marker_offset);
  if (!name.ok()) return error::from_io_error(std::move(name).error());
  auto restore_path = restore_path_for(path, name.value());
  if (!restore_path.ok()) return error::from_io_error(std::move(restore_path).error());

  if (!file->set_len(marker_offset).ok()) {
    return copy_up_to_marker(std::move(file), path, restore_path.value(), marker_offset);
  }
  file.reset();
  if (!restore_path.value()) return numbrell::UndoResponse();
  if (auto renamed = rename_without_replacing(path, *restore_path.value()); !renamed.ok()) {
    return error::from_io_error(std::move(renamed).error());
  }
  return renamed_to(*restore_path.value());
}

}  // namespace pagemill::server

#include "pagemill/src/undo/cut_copy.h"

#include <unistd.h>

#include <cerrno>

#include "pagemill/src/undo/restore.h"
#include "pdfkiln/src/io/file_opening.h"
#include "pdfkiln/src/io/random_names.h"

namespace pagemill::server {
namespace {

namespace error = pagemillcore::server::error;

// Removes a file that the copy created unless it was put in place.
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

}  // namespace

pagemillcore::server::HandlerResult<numbrell::UndoResponse> copy_up_to_marker(
    std::unique_ptr<pdfkiln::File> file, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& restore_path, std::uint64_t marker_offset) {
  if (const auto refused = pdfkiln::write_refused(path)) return error::from_io_error(*refused);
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

}  // namespace pagemill::server

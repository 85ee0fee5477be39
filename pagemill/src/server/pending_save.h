#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "pagemill/src/magick/imageundocopy.h"
#include "platform/src/file_version.h"
#include "platform/src/unique_fd.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::server {

// The stamped, unsaved result of the last "/nbl/stamp", owned by the ServerState until
// "/nbl/save" takes it or another request discards it.
struct PendingSave {
  // The changed document with its file still open; dropping it closes the file
  // unwritten. One owner only: shared_ptr serves for its deleter, bound where the
  // stamper creates it, so that the state can be destroyed where Document is an
  // incomplete type.
  struct Pdf {
    std::shared_ptr<pdfkiln::cos::Document> document;
    // The file as it was when the stamp began to read it; the save writes only onto
    // that same file, unchanged. None for a document that has no file of its own.
    std::optional<platform::FileVersion> stamped_version;
  };
  // The stamped copy of an image. It lives as long as the pending save: a stamp that
  // is discarded, fails to save or dies with the server leaves nothing in the user's
  // folder. It is an unnamed file in the image's folder where the file system has them,
  // which vanishes with its last descriptor; elsewhere a named file beside the image,
  // removed unless it was released once it took its place.
  class StampedCopy {
   public:
    explicit StampedCopy(std::filesystem::path name) : name_(std::move(name)) {}
    StampedCopy(platform::UniqueFd file, std::filesystem::path name) : file_(std::move(file)), name_(std::move(name)) {}
    StampedCopy(StampedCopy&& other) noexcept
        : file_(std::move(other.file_)), name_(std::exchange(other.name_, {})) {}
    StampedCopy& operator=(StampedCopy&& other) noexcept;
    StampedCopy(const StampedCopy&) = delete;
    StampedCopy& operator=(const StampedCopy&) = delete;
    ~StampedCopy() { remove(); }

    // The open file; -1 for a copy known by its name only.
    int fd() const { return file_.get(); }
    // The copy's name; empty for an unnamed copy.
    const std::filesystem::path& name() const { return name_; }
    // Where this process can open the copy: its name, or its descriptor's entry in
    // /proc/self/fd.
    std::filesystem::path path() const;
    void release() {
      name_.clear();
      file_.reset();
    }

   private:
    void remove();
    platform::UniqueFd file_;
    std::filesystem::path name_;
  };

  // The unstamped image and its stamped copy, with the undo copy that the stamped
  // copy's note names (none when it wrote no note), which goes with a discarded stamp.
  struct Image {
    std::filesystem::path original;
    StampedCopy stamped;
    magick::NewUndoCopy undo_copy = {};
    // The image as the stamp opened it; the save replaces only that same file,
    // unchanged. None for a pending save made without a file.
    std::optional<platform::FileVersion> stamped_version = std::nullopt;
  };

  std::variant<Pdf, Image> result;

  // The file that was stamped: the PDF's own path, or the unstamped image.
  const std::filesystem::path& document_path() const;
};

}  // namespace pagemill::server

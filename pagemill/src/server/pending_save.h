#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "platform/src/file_version.h"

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
  // The stamped temporary copy of an image, beside it. It lives as long as the pending
  // save: a stamp that is discarded or fails to save leaves nothing in the user's
  // folder. Once moved into place it is released and no longer removed.
  class StampedCopy {
   public:
    explicit StampedCopy(std::filesystem::path path) : path_(std::move(path)) {}
    StampedCopy(StampedCopy&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    StampedCopy& operator=(StampedCopy&& other) noexcept;
    StampedCopy(const StampedCopy&) = delete;
    StampedCopy& operator=(const StampedCopy&) = delete;
    ~StampedCopy() { remove(); }

    const std::filesystem::path& path() const { return path_; }
    void release() { path_.clear(); }

   private:
    void remove();
    std::filesystem::path path_;
  };

  // The unstamped image and its stamped copy.
  struct Image {
    std::filesystem::path original;
    StampedCopy stamped;
  };

  std::variant<Pdf, Image> result;

  // The file that was stamped: the PDF's own path, or the unstamped image.
  const std::filesystem::path& document_path() const;
};

}  // namespace pagemill::server

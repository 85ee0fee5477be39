#pragma once

#include <filesystem>
#include <memory>
#include <variant>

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
  };
  // The unstamped image and the stamped temporary copy beside it; dropping it deletes
  // no file.
  struct Image {
    std::filesystem::path original;
    std::filesystem::path stamped;
  };

  std::variant<Pdf, Image> result;

  // The file that was stamped: the PDF's own path, or the unstamped image.
  const std::filesystem::path& document_path() const;
};

}  // namespace pagemill::server

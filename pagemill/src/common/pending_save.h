#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/common/stamped_version.h"
#include "platform/src/temporary_sibling.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::common {

// The stamped, unsaved result of the last "/nbl/stamp", owned by the ServerState until
// "/nbl/save" takes it or another request discards it.
struct PendingSave {
  // The changed document with its file still open; dropping it closes the file
  // unwritten. One owner only: shared_ptr serves for its deleter, bound where the
  // stamper creates it, so that the state can be destroyed where Document is an
  // incomplete type.
  struct Pdf {
    std::shared_ptr<pdfkiln::cos::Document> document;
    // The file as the stamp read it; none for a document that has no file of its own.
    std::optional<StampSource> source;
  };
  // The unstamped image and its stamped copy, with the undo copy that the stamped
  // copy's note names (none when it wrote no note), which goes with a discarded stamp.
  // The stamped copy lies beside the image, so that the save puts it in place in one
  // rename; it lives as long as the pending save, and a stamp that is discarded, fails
  // to save or dies with the server leaves nothing in the user's folder (see
  // platform::TemporarySibling).
  struct Image {
    std::filesystem::path original;
    platform::TemporarySibling stamped;
    NewUndoCopy undo_copy = {};
    // The image as the stamp read it; none for a pending save made without a file.
    std::optional<StampSource> source = std::nullopt;
  };

  std::variant<Pdf, Image> result;

  // The file that was stamped: the PDF's own path, or the unstamped image.
  const std::filesystem::path& document_path() const;
};

}  // namespace pagemill::common

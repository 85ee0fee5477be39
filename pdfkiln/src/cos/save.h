#pragma once

#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "support/src/result.h"

namespace pdfkiln::cos {

// Appends `separator` (written unchanged, so that undo can find it again) and one
// incremental update holding every change of the document to the document's own file.
//
// When the file refuses the write for lack of permission although the user may write
// it, the file is copied to a platform::TemporarySibling, the update is appended to the
// copy and the copy, synced, replaces the file. A file the user may not write is never
// replaced. A failed save leaves the file as it was: what was appended is cut off again
// and a sibling that was made is removed.
Result<void> save(Document& document, std::span<const std::uint8_t> separator);

// As save, for a caller that is done with the document, which it takes: once the
// update is written, the document's objects are given back while the file syncs, so
// that the wait is the longer of the two rather than their sum. The save answers only
// once the update is on the disk, as save does.
Result<void> save_and_close(Document document, std::span<const std::uint8_t> separator);

}  // namespace pdfkiln::cos

#pragma once

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/updatewriter.h"

namespace pdfkiln::cos {

// Appends every change of the document to the sink as one incremental update. On
// success the changes count as read from the file and the new section is the newest;
// on failure the document keeps its changes (see write_update for the trailer).
IoResult<void> write_changes(Document& document, UpdateSink& sink);

}  // namespace pdfkiln::cos

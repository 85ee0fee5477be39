#pragma once

#include <string_view>

#include "cosforge/src/doc.h"
#include "deskmill/src/core/numbering/stamp_job.h"

namespace deskmill {

// Adds the private data and the stamp font of `job` to a new label sheet: the sheet's
// file name (`utf8_file_name`, the name it will have) when documents are renamed, the
// page-label tree when pages are renamed. Answers the font, or a direct null when the
// point size is 0.
Cos::RefCPtr<Cos::Obj> PrepareLabelDocument(const StampJob& job, Cos::Doc& document, std::string_view utf8_file_name);

}  // namespace deskmill

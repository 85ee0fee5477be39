#pragma once

// The "/nbl/stamp" request of one document, as a stamp run sends it to a server: the
// job's numbers and places page by page, kept within the largest frame a server reads.

#include <cstdint>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "protocol/src/bindings.h"

namespace deskmill {

// Thrown for a document whose stamps would pass the largest request the server reads
// (a page tree that claims two billion pages); its numbers stay used up.
class StampRequestTooLargeError : public DesktopError<ErrorKind::kRefused> {
 public:
  using DesktopError::DesktopError;
};

// The protocol's location for a code; any other code is BottomCenter.
numbrell::Location LocationOfCode(int code);

// Begins the document on `job` and fills `wrapper` with its "/nbl/stamp" request, moving
// the counters past the pages stamped. Throws StampRequestTooLargeError, before the
// request grows past that size, when it would not fit in one frame.
void BuildStampRequest(StampJob& job, std::wstring_view path, std::int32_t page_count,
                       numbrell::RequestWrapper& wrapper);

}  // namespace deskmill

#pragma once

#include "pdfkiln/src/cos/doc.h"
#include "support/src/result.h"

// A dodge moves the page's annotations and patterns with its content. Another program's
// rewrite drops the update that undo would cut, so what they were is kept with the
// page's private data, and in-document undo puts it back.
namespace pagemill::common {

// Entries for the page's private dictionary: each annotation's /Rect and whether it
// has /OH, and each pattern's /Matrix, as they are before a dodge moves them. Of several
// dodges the first one's entries are kept.
pdfkiln::cos::Dictionary moved_objects_before(pdfkiln::cos::Document& document, const pdfkiln::cos::Dictionary& page);

// Puts back what moved_objects_before kept. An object that pages share keeps the first
// page's values, which are the ones from before any dodge.
support::Result<void> restore_moved_objects(pdfkiln::cos::Document& document, pdfkiln::cos::Dictionary& page,
                                            const pdfkiln::cos::Dictionary& record);

}  // namespace pagemill::common

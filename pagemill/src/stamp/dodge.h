#pragma once

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/pdf/matrix.h"
#include "pdfkiln/src/pdf/page_geometry.h"
#include "pdfkiln/src/render.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pdfkiln::cos {
class Document;
}

// A stamp that dodges shrinks the page's own content so that it keeps clear of a band
// along the edge where the stamp sits, as the viewer sees the page.
namespace pagemill::stamp {

// Computes the dodge matrix M for a band of `band_height` points (the stamp's distance
// plus the height of its text block) at the top or bottom edge that `location` names,
// and writes "M cm\n" and the clip "x y w h re W n\n" of the visible box to `prefix`,
// the content stream put in front of the page's content. The page is the top of
// `stack`. Fails when the page has no usable visible box or a matrix cannot be inverted.
support::Result<pdfkiln::pdf::Matrix> write_dodge_transform(pdfkiln::cos::Resolver& resolver,
                                                            const pdfkiln::pdf::PageStack& stack,
                                                            numbrell::Location location, double band_height,
                                                            pdfkiln::ByteSink& prefix);

// Keeps the rest of the page in step with its shrunk content and records how to take
// the shrink back: pattern matrices and annotation rectangles are mapped by M, the
// page's Numbrell private data gets UndoMatrix = inverse(M) × the earlier UndoMatrix
// and LastModified = `date`, and the page itself LastModified = `date`. Called after
// the stamp font was added to the page's resources; `page` is the page dictionary (the
// top of the page stack), changed in place.
support::Result<void> record_dodge(pdfkiln::cos::Document& document, pdfkiln::cos::Dictionary& page,
                                   const pdfkiln::pdf::Matrix& dodge, const pdfkiln::cos::Object& date);

}  // namespace pagemill::stamp

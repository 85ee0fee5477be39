#pragma once

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"

namespace pagemill::server {

// Whether a catalog's /PageLabels value is exactly what a stamp writes into a document
// that had no labels: a dictionary holding only /Nums, which labels page 0, 1, 2 ... in
// turn, each with a dictionary holding only /P. Undo keeps the labels of a document
// stamped without labels (its undo record has no label backup then) and removes only
// labels of this shape.
bool labels_written_by_stamp(pdfkiln::cos::Resolver& resolver, const pdfkiln::cos::Object& page_labels);

}  // namespace pagemill::server

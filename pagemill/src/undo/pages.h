#pragma once

#include "pdfkiln/src/cos/path_mutate.h"
#include "support/src/result.h"

namespace pagemill::undo {

// The walks of the undo change what is there and create nothing; later changes of an
// object replace earlier ones.
pdfkiln::cos::PathOptions undo_path_options();

// Takes back the page shrink of every page that a dodge stamp shrank: the page's
// UndoMatrix is put in front of its content with "q ... cm" and "Q" behind it, and the
// page's Numbrell private data is removed (other products' data stays). Fails on a page
// tree that cannot be walked.
support::Result<void> undo_page_tree(pdfkiln::cos::Document& document);

}  // namespace pagemill::undo

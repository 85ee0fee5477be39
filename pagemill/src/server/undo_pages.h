#pragma once

#include "support/src/result.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::server {

// Takes back the page shrink of every page that a dodge stamp shrank: the page's
// UndoMatrix is put in front of its content with "q ... cm" and "Q" behind it, and the
// page's Numbrell private data is removed (other products' data stays). Fails on a page
// tree that cannot be walked.
support::Result<void> undo_page_tree(pdfkiln::cos::Document& document);

}  // namespace pagemill::server

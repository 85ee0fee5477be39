#pragma once

#include <functional>
#include <optional>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/page_geometry.h"

namespace pdfkiln::pdf {

// Runs on each page; it may change the page (the last entry of the stack), which the
// walk then writes back.
using PageOperation = std::function<Result<void>(cos::Document&, PageStack&)>;

// No node can be nested deeper than this; a real page tree is a few levels deep.
inline constexpr std::size_t kMaxPageTreeDepth = 256;

// Visits every page below the node in document order, depth first through the Kids
// arrays, and writes every node back with the options. Start it with the catalog's
// /Pages value (none when missing) and an empty stack. A node that is not an indirect
// dictionary, a node that is its own ancestor and a tree deeper than kMaxPageTreeDepth
// fail with invalid data; pages visited before keep their changes.
Result<void> walk_page_tree(cos::Document& document, const std::optional<cos::Object>& node, PageStack& stack,
                            cos::PathOptions options, const PageOperation& operation);

}  // namespace pdfkiln::pdf

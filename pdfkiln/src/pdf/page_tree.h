#pragma once

#include <cstdint>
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

// Visits every page below the node in document order, depth first through the Kids
// arrays, and writes every node back with the options. Start it with the catalog's
// /Pages value (none when missing) and an empty stack. The walk visits exactly the pages
// readers show, or fails with invalid data: on a node that is not an indirect dictionary
// (but for a page given directly in its parent's Kids, which is stored as an object of
// its own once changed, the parent then referring to it), a node reached a second time
// (its own ancestor, or listed twice: the tree is then no tree, and its pages would be
// numbered as if each visit were a page of its own), a tree deeper than
// limits::kMaxPageTreeDepth, the catalog or a node typed neither /Page nor /Pages where a page
// should be, a /Pages node without kids (a page to some readers, none to others), and a
// node whose /Count is not the number of pages below it (readers find pages by the
// counts). Pages visited before keep their changes. Since no node is visited twice, the
// walk ends after at most as many visits as the file has objects.
Result<void> walk_page_tree(cos::Document& document, const std::optional<cos::Object>& node, PageStack& stack,
                            cos::PathOptions options, const PageOperation& operation);

// Runs `operation` on every page of the catalog's page tree as walk_page_tree visits
// them, changing nothing; fails where that walk would.
Result<void> visit_catalog_pages(cos::Document& document, const PageOperation& operation);

// Walks the catalog's page tree as walk_page_tree does, changing nothing: the number of
// pages it visits, which are the pages a stamp numbers; fails where that walk would.
Result<std::uint64_t> count_page_tree(cos::Document& document);

}  // namespace pdfkiln::pdf

#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/pdf/matrix.h"
#include "pdfkiln/src/pdf/text_block.h"

namespace pdfkiln::pdf {

// The page-tree nodes from the root down to the current node (the page last). The
// page walk writes the last entry back, so callers change the page there.
using PageStack = std::vector<cos::Dictionary>;

// Rotate, CropBox, MediaBox and Resources are looked up in the ancestors too.
bool is_inheritable_page_key(std::string_view key);

// The value as the page (or for an inheritable key, its nearest ancestor) holds it,
// a reference left unresolved; Null when no node has it. A null value counts as none, so
// an inheritable attribute set to null comes from further up, as readers take it.
cos::Object page_attribute(const PageStack& stack, std::string_view key);
// The same value where the stack holds it, without a copy; null when no node has it.
// A reference to nothing counts as none too. Valid while the node that holds it is
// unchanged.
const cos::Object* find_page_attribute(cos::Resolver& resolver, const PageStack& stack, std::string_view key);

// /Rotate in degrees as viewers read it: taken modulo 360 into 0, 90, 180 or 270; a value
// that is no multiple of 90 (and a missing or unreadable one) counts as 0. A stamp is
// thereby placed where a reader shows the page.
double page_rotation(cos::Resolver& resolver, const PageStack& stack);

// The length of one unit of the page's space in points on paper: /UserUnit of the page
// itself, 1 when it has none or none that is a positive number.
double page_user_unit(cos::Resolver& resolver, const PageStack& stack);

// CropBox clipped to MediaBox; either one alone when the other cannot be read.
Result<Rectangle> page_visible_box(cos::Resolver& resolver, const PageStack& stack);

// The page as displayed, worked out once for every placement made on it.
struct UprightPage {
  Rectangle visible;  // page_visible_box
  // Maps default user space to the page as displayed: rotated by -/Rotate, its visible
  // box moved to the origin.
  Matrix upright;
  // The visible box as displayed: from the origin, as wide and as high as the viewer
  // shows the page.
  Rectangle box;
};
Result<UprightPage> page_upright(cos::Resolver& resolver, const PageStack& stack);

// The matrix, written before the block with " cm", that places a text block of the
// given size at the top or bottom edge of the displayed page, upright on it.
Result<Matrix> text_block_matrix(const UprightPage& page, BlockSize block, bool top, TextAlignment alignment,
                                 double distance, double font_size);

}  // namespace pdfkiln::pdf

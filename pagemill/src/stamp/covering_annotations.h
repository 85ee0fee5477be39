#pragma once

#include <optional>
#include <string>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/pdf/matrix.h"

// Viewers draw a page's annotations over its content, and so over a stamp drawn in it:
// an annotation that covers the stamp leaves a number that text search finds and
// nobody can read.
namespace pagemill::stamp {

// Words that name the first annotation of `page` that viewers draw over some of
// `area`, given in the page's default space ("a /Square annotation"); none when no
// annotation covers it. Counted are those shown on screen or on paper (neither Hidden
// nor NoView without Print), with a Rect of some area, and with a normal appearance,
// or form fields, which get one when they are filled in. A Popup shows only while its
// parent is opened; any other annotation without an appearance, which viewers draw,
// if at all, by rules of their own, is not counted. One that cannot be read is passed
// over, as viewers pass over it.
std::optional<std::string> annotation_over(pdfkiln::cos::Resolver& resolver, const pdfkiln::cos::Dictionary& page,
                                           const pdfkiln::pdf::Rectangle& area);

}  // namespace pagemill::stamp

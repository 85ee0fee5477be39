#pragma once

#include <cstdint>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"

// Stamp text stays in the page content after an in-document undo; its fonts are made to
// print every code as a space, so the text neither shows nor extracts.
namespace pagemill::undo {

// << /Type /Encoding /Differences [first /space ...] >> with one /space for every code
// from `first` up to `end` (exclusive), both bounded to the one-byte codes 0 to 255.
pdfkiln::cos::Dictionary blanking_encoding(std::uint64_t first, std::uint64_t end);

// Gives a font dictionary the blanking encoding over its FirstChar to LastChar range
// (0 to 255 when it has none), replacing any earlier /Encoding. Anything that is not a
// dictionary stays as it is.
void blank_font(pdfkiln::cos::Resolver& resolver, pdfkiln::cos::Object& font);

}  // namespace pagemill::undo

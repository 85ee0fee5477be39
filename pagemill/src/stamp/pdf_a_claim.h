#pragma once

#include <optional>
#include <string>

namespace pdfkiln::cos {
class Document;
}

// A document whose XMP metadata claims PDF/A keeps the claim after a stamp, which it no
// longer meets: the stamp's font is a standard font, not embedded, and the document
// information's modification date moves while the metadata keeps the old one. The
// answer says so, so that the run's log shows it.
namespace pagemill::stamp {

// The warning for a stamped document whose metadata claims PDF/A ("PDF/A-1B"), naming
// the claim and what breaks it; `stamped` says whether pages got stamps, not only
// labels. None when the document claims no PDF/A part or its metadata cannot be read.
std::optional<std::string> lost_pdf_a_claim(pdfkiln::cos::Document& document, bool stamped);

}  // namespace pagemill::stamp

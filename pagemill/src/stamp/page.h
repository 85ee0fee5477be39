#pragma once

#include "pagemill/src/stamp/context.h"
#include "pdfkiln/src/pdf/content_state.h"
#include "pdfkiln/src/pdf/page_geometry.h"
#include "pdfkiln/src/render.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::stamp {

// Stamps the page on top of `stack` with `spec`: the stamp text drawn after the page's
// own content, placed on the displayed page, and the stamp font in the page's
// resources. The page dictionary in the stack is changed in place; the page walk
// writes it back.
support::Result<void> stamp_page(pdfkiln::cos::Document& document, pdfkiln::pdf::PageStack& stack,
                                 const numbrell::StampSpec& spec, PagePassContext& context);

// Where a stamp lies on its page.
struct PlacedStamp {
  double band_height = 0;  // from the page's edge to the far side of the text, in page units
  pdfkiln::pdf::Rectangle area;  // the text block in the page's default space
  bool whole_on_page = false;
  bool letters_apart = false;  // readers can still tell its letters' positions apart
};

// Writes to `suffix` what ends the page's content (what it left open, then the state
// saved before it) and the stamp text, placed on the page with the font size and the
// distance in points on paper. In a tagged document the stamp is marked as a
// pagination artifact, which readers of the document's structure pass over.
support::Result<PlacedStamp> write_stamp_content(const numbrell::StampSpec& spec, pdfkiln::cos::Resolver& resolver,
                                                 const pdfkiln::pdf::PageStack& stack,
                                                 const pdfkiln::pdf::OpenContentState& left_open,
                                                 const pdfkiln::cos::Name& resource_name,
                                                 const pdfkiln::pdf::StandardFontMetrics& metrics, bool tagged,
                                                 pdfkiln::ByteSink& suffix);

}  // namespace pagemill::stamp

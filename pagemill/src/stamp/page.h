#pragma once

#include "pagemill/src/stamp/context.h"
#include "pagemillcore/src/server/bindings.h"
#include "pdfkiln/src/pdf/content_state.h"
#include "pdfkiln/src/pdf/page_geometry.h"
#include "pdfkiln/src/render.h"
#include "support/src/result.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::server {

// Stamps the page on top of `stack` with `spec`: the stamp text drawn after the page's
// own content, placed on the displayed page, and the stamp font in the page's
// resources. The page dictionary in the stack is changed in place; the page walk
// writes it back.
support::Result<void> stamp_page(pdfkiln::cos::Document& document, pdfkiln::pdf::PageStack& stack,
                                 const numbrell::StampSpec& spec, PagePassContext& context);

// Writes to `suffix` what ends the page's content (what it left open, then the state
// saved before it) and the placed stamp text; returns the height of the text block.
support::Result<double> write_stamp_content(const numbrell::StampSpec& spec, pdfkiln::cos::Resolver& resolver,
                                            const pdfkiln::pdf::PageStack& stack,
                                            const pdfkiln::pdf::OpenContentState& left_open,
                                            const pdfkiln::cos::Name& resource_name,
                                            const pdfkiln::pdf::StandardFontMetrics& metrics,
                                            pdfkiln::ByteSink& suffix);

}  // namespace pagemill::server

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pagemill/src/stamp/context.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/cos/object.h"
#include "protocol/src/bindings.h"

namespace pdfkiln::cos {
class Document;
}

// The stamping pass over one opened PDF: information keys, stamp font, every page,
// page labels. Everything stays in the document's memory until it is saved.
namespace pagemill::stamp {

struct StampCounts {
  std::uint32_t page_count = 0;
  std::uint32_t stamped_count = 0;
  std::uint32_t renamed_count = 0;
};

pagemillcore::answers::HandlerResult<StampCounts> stamp_pdf_document(const numbrell::StampRequest& request,
                                                                     pdfkiln::cos::Document& document,
                                                                     std::string_view date_text,
                                                                     const RandomText& random);

// ModDate always; the Bates numbers and PagesStamped when the request names them.
void set_info_bates_keys(const numbrell::StampRequest& request, pdfkiln::cos::Dictionary& info,
                         const pdfkiln::cos::Object& date);

}  // namespace pagemill::stamp

#pragma once

#include <cstdint>
#include <string>

#include "pagemillcore/src/server/bindings.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/standard_fonts.h"

namespace pagemill::server {

// What the page walk of one stamp request carries from page to page.
struct PagePassContext {
  const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs;
  std::uint64_t page_count = 0;
  std::size_t next_spec = 0;  // the stamp cursor
  std::uint64_t stamped_count = 0;
  pdfkiln::cos::Name resource_name;  // "NBL" and ten random characters
  pdfkiln::pdf::StandardFontMetrics metrics;
  pdfkiln::cos::PathOptions options;
  pdfkiln::cos::IndirectId font;
  pdfkiln::cos::Object date;
};

}  // namespace pagemill::server

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pagemill/src/common/records.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/content_state.h"
#include "pdfkiln/src/pdf/page_content.h"
#include "pdfkiln/src/pdf/standard_fonts.h"
#include "protocol/src/bindings.h"

namespace pagemill::stamp {

// Draws n characters uniformly from a-z and 0-9.
using RandomText = std::function<std::string(std::size_t)>;

// A stamp font resource name: "NBL" and ten characters from `random`.
inline pdfkiln::cos::Name draw_resource_name(const RandomText& random) {
  return pdfkiln::cos::Name(common::stamp_font_resource_name(random(common::kFontResourceRandomLength)));
}

// Put before a page's content: the stamp after it restores this state first, so that it
// starts from the page's initial state whatever the content leaves behind.
inline constexpr std::uint8_t kSaveGraphicsState[] = {'q', '\n'};

// What the page walk of one stamp request carries from page to page.
struct PagePassContext {
  const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs;
  std::uint64_t page_count = 0;
  std::size_t next_spec = 0;  // the stamp cursor
  std::uint64_t stamped_count = 0;
  pdfkiln::cos::Name resource_name;  // drawn anew when a page already holds it
  const RandomText& random;
  pdfkiln::pdf::StandardFontMetrics metrics;
  pdfkiln::cos::PathOptions options;
  pdfkiln::cos::IndirectId font;
  pdfkiln::cos::Object date;
  bool tagged = false;  // stamps are marked as artifacts, outside the document's structure
  // What every page without a dodge transform puts before its content.
  pdfkiln::pdf::SharedContentStream saved_state{kSaveGraphicsState};
  pdfkiln::pdf::ContentArrayClaims content_arrays;
  // What the content streams read so far leave open; the walk only adds new streams.
  pdfkiln::pdf::ContentEffects content_effects;
};

}  // namespace pagemill::stamp

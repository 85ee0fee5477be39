#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/pdf/content_stream.h"
#include "pdfkiln/src/pdf/page_geometry.h"

namespace pdfkiln::pdf {

// Content that many pages of one walk put beside their own: stored as one stream
// object at its first use and referred to by every page after, where a stream per page
// would only be folded into one by the duplicate merge. Its object number holds until
// that merge, which must learn how many uses it folded.
class SharedContentStream {
 public:
  explicit SharedContentStream(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  Result<cos::IndirectId> use(cos::Document& document);
  // The streams the duplicate merge would have folded had each use stored its own.
  std::uint64_t folded_uses() const { return uses_ > 1 ? uses_ - 1 : 0; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<cos::IndirectId> id_;
  std::uint64_t uses_ = 0;
};

// What goes beside a page's content: bytes of its own (none when empty), or a stream
// that pages share.
using ContentPiece = std::variant<std::span<const std::uint8_t>, SharedContentStream*>;

// Puts the prefix before and the suffix after the page's existing content: bytes of its
// own as a new stream object, a shared stream by its reference. A /Contents array given
// by reference is changed in its own object; anything else makes the page's /Contents a
// new array in the last entry of the stack, which the page walk writes back.
Result<void> append_page_content(cos::Document& document, ContentPiece prefix, PageStack& stack, ContentPiece suffix);

}  // namespace pdfkiln::pdf

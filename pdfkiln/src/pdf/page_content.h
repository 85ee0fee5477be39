#pragma once

#include <cstdint>
#include <map>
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

// The /Contents array objects that the pages of one walk have changed in place, with
// the elements each held before. Pages may share one array object: only the first of
// them changes it, and every later one gets an array of its own built from those
// elements, so that no page shows what was added for another.
class ContentArrayClaims {
 public:
  // The elements before the walk changed the array; none while no page has claimed it.
  const std::vector<cos::Object>* original(cos::IndirectId id) const;
  void claim(cos::IndirectId id, std::vector<cos::Object> elements);

 private:
  std::map<cos::IndirectId, std::vector<cos::Object>> originals_;
};

// What goes beside a page's content: bytes of its own (none when empty), or a stream
// that pages share.
using ContentPiece = std::variant<std::span<const std::uint8_t>, SharedContentStream*>;

// Puts the prefix before and the suffix after the page's existing content: bytes of its
// own as a new stream object, a shared stream by its reference. A /Contents array given
// by reference is changed in its own object unless an earlier page of the walk claimed
// it; anything else makes the page's /Contents a new array in the last entry of the
// stack, which the page walk writes back.
Result<void> append_page_content(cos::Document& document, ContentPiece prefix, PageStack& stack, ContentPiece suffix,
                                 ContentArrayClaims& claims);

}  // namespace pdfkiln::pdf

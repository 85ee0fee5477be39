#include "pdfkiln/src/pdf/page_content.h"

#include <utility>
#include <vector>

namespace pdfkiln::pdf {
namespace {

// Stores a new content stream under the next object number.
cos::IndirectId store_new_content_stream(cos::Document& document, std::span<const std::uint8_t> bytes) {
  const cos::IndirectId id{document.new_object_number(), 0};
  store_content_stream(document, id, bytes);
  return id;
}

// Stores the piece if it is bytes of its own; nothing for no bytes.
Result<std::optional<cos::IndirectId>> store_piece(cos::Document& document, const ContentPiece& piece) {
  if (auto* const* shared = std::get_if<SharedContentStream*>(&piece))
    return std::optional(TRY((*shared)->use(document)));
  const auto bytes = std::get<std::span<const std::uint8_t>>(piece);
  if (bytes.empty()) return std::optional<cos::IndirectId>();
  return std::optional(store_new_content_stream(document, bytes));
}

}  // namespace

Result<cos::IndirectId> SharedContentStream::use(cos::Document& document) {
  if (!id_) id_ = store_new_content_stream(document, bytes_);
  ++uses_;
  return *id_;
}

Result<void> append_page_content(cos::Document& document, ContentPiece prefix, PageStack& stack, ContentPiece suffix) {
  if (stack.empty()) return ErrorChain::message("no page to append content to");
  const cos::Object contents = page_attribute(stack, "Contents");
  const cos::Object resolved = TRY(document.resolve(contents));

  std::vector<cos::Object> elements;
  const cos::Array* existing = resolved.as_array();
  elements.reserve((existing ? existing->size() : 1) + 2);
  if (const auto id = TRY(store_piece(document, prefix))) elements.emplace_back(*id);
  if (existing) {
    elements.insert(elements.end(), existing->begin(), existing->end());
  } else if (resolved.as_stream() != nullptr) {
    elements.push_back(contents);
  }
  if (const auto id = TRY(store_piece(document, suffix))) elements.emplace_back(*id);

  cos::Array array(std::move(elements));
  const auto contents_id = contents.as_ref();
  if (resolved.as_array() != nullptr && contents_id) {
    document.store_changed_object(std::move(array), *contents_id);
  } else {
    stack.back().insert(cos::Name("Contents"), std::move(array));
  }
  return {};
}

}  // namespace pdfkiln::pdf

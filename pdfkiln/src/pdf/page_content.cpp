/*
 * Adds prefix and suffix content around a page's existing /Contents, storing new bytes as fresh
 * stream objects through store_content_stream and giving a shared stream one object for all pages.
 * append_page_content reads /Contents from the page stack, turns a single stream or an array into
 * a list of elements, and wraps that list with the stored pieces. ContentArrayClaims keeps the
 * original elements of each referenced array it rewrites in place, so a later page sharing that
 * array builds its own list from those originals instead of from another page's additions.
 */
#include "pdfkiln/src/pdf/page_content.h"

#include <utility>
#include <vector>

namespace pdfkiln::pdf {
namespace {

// Stores a new content stream under the next object number.
cos::IndirectId store_new_content_stream(cos::Document& document, std::span<const std::uint8_t> bytes) {
  // A fresh object number, with generation 0.
  const cos::IndirectId id{document.new_object_number(), 0};
  store_content_stream(document, id, bytes);
  return id;
}

// Stores the piece if it is bytes of its own; nothing for no bytes.
Result<std::optional<cos::IndirectId>> store_piece(cos::Document& document, const ContentPiece& piece) {
  // A shared piece is stored only at its first use; later uses return the same id.
  if (auto* const* shared = std::get_if<SharedContentStream*>(&piece))
    return std::optional(TRY((*shared)->use(document)));
  const auto bytes = std::get<std::span<const std::uint8_t>>(piece);
  // An empty span adds no element to /Contents.
  if (bytes.empty()) return std::optional<cos::IndirectId>();
  return std::optional(store_new_content_stream(document, bytes));
}

}  // namespace

const std::vector<cos::Object>* ContentArrayClaims::original(cos::IndirectId id) const {
  const auto found = originals_.find(id);
  return found == originals_.end() ? nullptr : &found->second;
}

void ContentArrayClaims::claim(cos::IndirectId id, std::vector<cos::Object> elements) {
  // std::map::emplace keeps the first claim for an id; a second claim for the same id leaves it
  // unchanged.
  originals_.emplace(id, std::move(elements));
}

Result<cos::IndirectId> SharedContentStream::use(cos::Document& document) {
  // Three pages using one stream store one object and leave uses_ at 3, so folded_uses() reports
  // 2.
  if (!id_) id_ = store_new_content_stream(document, bytes_);
  ++uses_;
  return *id_;
}

Result<void> append_page_content(cos::Document& document, ContentPiece prefix, PageStack& stack, ContentPiece suffix,
                                 ContentArrayClaims& claims) {
  if (stack.empty()) return ErrorChain::message("no page to append content to");
  // /Contents is not inheritable, so only the page's own entry is read, unresolved, so that its
  // reference can be told apart below.
  const cos::Object contents = page_attribute(stack, "Contents");
  const cos::Object resolved = TRY(document.resolve(contents));
  const auto contents_id = contents.as_ref();
  const cos::Array* array = resolved.as_array();
  const std::vector<cos::Object>* claimed = array && contents_id ? claims.original(*contents_id) : nullptr;
  // Only a referenced array that no earlier page has claimed is changed in its own object.
  const bool in_place = array && contents_id && !claimed;

  std::vector<cos::Object> existing;
  // A claimed array already holds another page's additions, so this page starts from the elements
  // before them.
  if (claimed) {
    existing = *claimed;
  } else if (array) {
    existing.assign(array->begin(), array->end());
  } else if (resolved.as_stream() != nullptr) {
    existing.push_back(contents);
  }
  std::vector<cos::Object> elements;
  elements.reserve(existing.size() + 2);
  if (const auto id = TRY(store_piece(document, prefix))) elements.emplace_back(*id);
  elements.insert(elements.end(), existing.begin(), existing.end());
  if (const auto id = TRY(store_piece(document, suffix))) elements.emplace_back(*id);

  cos::Array new_contents(std::move(elements));
  if (in_place) {
    // The claim records the elements from before this page's change, for later pages that share
    // the array.
    claims.claim(*contents_id, std::move(existing));
    document.store_changed_object(std::move(new_contents), *contents_id);
  } else {
    // Direct arrays, single streams and claimed arrays give the page a new array of its own in the
    // stack's last entry.
    stack.back().insert(cos::Name("Contents"), std::move(new_contents));
  }
  return {};
}

}  // namespace pdfkiln::pdf

#include "pdfkiln/src/pdf/page_content.h"

#include <utility>
#include <vector>

namespace pdfkiln::pdf {
namespace {

// Stores a new content stream under the next object number.
Result<cos::IndirectId> store_content_stream(cos::Document& document, std::span<const std::uint8_t> bytes) {
  const cos::IndirectId id{document.new_object_number(), 0};
  document.store_changed_object(TRY(make_content_stream(document.deflater(), bytes)), id);
  return id;
}

}  // namespace

Result<void> append_page_content(cos::Document& document, std::span<const std::uint8_t> prefix, PageStack& stack,
                                 std::span<const std::uint8_t> suffix) {
  if (stack.empty()) return ErrorChain::message("no page to append content to");
  const cos::Object contents = TRY(page_attribute(document, stack, "Contents"));
  const cos::Object resolved = TRY(document.resolve(contents));

  std::vector<cos::Object> elements;
  if (!prefix.empty()) elements.emplace_back(TRY(store_content_stream(document, prefix)));
  if (const cos::Array* existing = resolved.as_array()) {
    elements.insert(elements.end(), existing->begin(), existing->end());
  } else if (resolved.as_stream() != nullptr) {
    elements.push_back(contents);
  }
  if (!suffix.empty()) elements.emplace_back(TRY(store_content_stream(document, suffix)));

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

/*
 * Recognises stamp-written page labels by shape alone. The value is resolved once, /Nums is walked
 * two entries at a time, and each label is handed to is_stamp_label.
 */
#include "pagemill/src/undo/labels.h"

namespace pagemill::server {

namespace cos = pdfkiln::cos;

namespace {

bool is_stamp_label(const cos::Object& label) {
  const cos::Dictionary* dictionary = label.as_dictionary();
  if (dictionary == nullptr || dictionary->size() != 1) return false;
  const cos::Object* text = dictionary->get("P");
  return text != nullptr && text->string_bytes() != nullptr;
}

}  // namespace

bool labels_written_by_stamp(cos::Resolver& resolver, const cos::Object& page_labels) {
  auto labels = resolver.resolve(page_labels);
  if (!labels.ok()) return false;
  const cos::Dictionary* dictionary = labels.value().as_dictionary();
  if (dictionary == nullptr || dictionary->size() != 1) return false;
  const cos::Object* nums = dictionary->get("Nums");
  const cos::Array* pairs = nums == nullptr ? nullptr : nums->as_array();
  // An odd count would leave a number without its label, so it is refused before the loop reads
  // pairs[i + 1].
  if (pairs == nullptr || pairs->size() % 2 != 0) return false;
  for (std::size_t i = 0; i < pairs->size(); i += 2) {
    // The pair at i = 4 must carry page number 2. A label given as a reference is not resolved, so
    // it does not count as a stamp label.
    if ((*pairs)[i].as_number() != static_cast<double>(i / 2) || !is_stamp_label((*pairs)[i + 1])) return false;
  }
  return true;
}

}  // namespace pagemill::server

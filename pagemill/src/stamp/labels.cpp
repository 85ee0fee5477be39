#include "pagemill/src/stamp/labels.h"

#include <algorithm>

#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/path_options.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/path_read.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;

namespace {

cos::Array label_numbers(const google::protobuf::RepeatedPtrField<numbrell::PageLabel>& labels,
                         std::uint64_t page_count) {
  const std::uint64_t count = std::min<std::uint64_t>(page_count, static_cast<std::uint64_t>(labels.size()));
  cos::Array nums;
  for (std::uint64_t i = 0; i < count; ++i) {
    nums.push(cos::Object::from_u64(i));
    nums.push(cos::Dictionary{{"P", cos::Object::text_string(labels[static_cast<int>(i)].label())}});
  }
  return nums;
}

support::Result<void> set_record_entry(cos::Document& document, cos::Dictionary& catalog, std::string_view key,
                                       cos::Object value) {
  return cos::mutate_at_path(document, catalog, cos::KeyPath{common::kPieceInfoKey, common::kProductKey, key},
                             creating_options(), [&](cos::Document&, cos::Object& entry) -> support::Result<void> {
                               entry = std::move(value);
                               return {};
                             });
}

// Undo inside the document takes every stamp back at once, so the record keeps what the
// first stamp with labels found: that a stamp wrote labels, and the document's own labels
// as they were (a copy; a reference stays a reference) when it had any. A later stamp
// finds a stamp's labels in the catalog, which undo must never give back as the
// document's own.
support::Result<void> record_labels_before_stamps(cos::Document& document, cos::Dictionary& catalog) {
  const auto record =
      cos::get_dictionary_at_path(document, catalog, cos::KeyPath{common::kPieceInfoKey, common::kProductKey});
  if (record.ok() && common::stamp_wrote_page_labels(document, record.value())) return {};
  if (const cos::Object* own = catalog.get(common::kPageLabelsKey))
    TRY(set_record_entry(document, catalog, common::kPageLabelsKey, *own));
  return set_record_entry(document, catalog, common::kPageLabelsWrittenKey, cos::Object::boolean(true));
}

// The new labels as the root of a number tree: its pairs, and the root's other entries
// as they were, but for /Kids, which a root holds instead of /Nums (a viewer that
// reads them would show the old labels), and /Limits, which a root has none of.
cos::Dictionary labels_root(cos::Dictionary root, cos::Array nums) {
  root.remove("Kids");
  root.remove("Limits");
  root.insert("Nums", std::move(nums));
  return root;
}

// The backup must keep the labels as they were, so the objects it refers to are never
// changed: the new labels go into a new dictionary that takes over the other entries
// of the old one. Only a direct PageLabels, which the backup holds as a copy, is
// changed in place.
support::Result<std::uint64_t> set_page_labels(cos::Document& document, cos::Object& catalog_object,
                                               const google::protobuf::RepeatedPtrField<numbrell::PageLabel>& labels,
                                               std::uint64_t page_count) {
  cos::Dictionary* catalog = catalog_object.dictionary_or_stream_dictionary();
  if (!catalog) {
    catalog_object = cos::Dictionary{};
    catalog = catalog_object.as_dictionary();
  }
  cos::Array nums = label_numbers(labels, page_count);
  const std::uint64_t written = nums.size() / 2;

  TRY(record_labels_before_stamps(document, *catalog));
  const cos::Object* old = catalog->get(common::kPageLabelsKey);
  if (old && old->as_dictionary()) {
    catalog->insert(cos::Name(common::kPageLabelsKey), labels_root(*old->as_dictionary(), std::move(nums)));
    return written;
  }
  cos::Dictionary previous;
  if (old) {
    const cos::Object resolved = TRY(document.resolve(*old));
    if (const cos::Dictionary* dictionary = resolved.as_dictionary()) previous = *dictionary;
  }
  const cos::IndirectId id{document.new_object_number(), 0};
  cos::update_object(document, id, labels_root(std::move(previous), std::move(nums)), creating_options());
  catalog->insert(cos::Name(common::kPageLabelsKey), id);
  return written;
}

}  // namespace

support::Result<std::uint64_t> write_page_labels(
    cos::Document& document, const google::protobuf::RepeatedPtrField<numbrell::PageLabel>& labels,
    std::uint64_t page_count) {
  return cos::mutate_at_path(document, cos::KeyPath{"Root"}, creating_options(),
                             [&](cos::Document& doc, cos::Object& catalog) {
                                   return set_page_labels(doc, catalog, labels, page_count);
                                 });
}

}  // namespace pagemill::stamp

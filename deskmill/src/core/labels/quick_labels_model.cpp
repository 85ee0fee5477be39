/*
 * Holds the Quick Labels count and stock choice, loading both from the settings store and writing
 * both back on every Accept, whether it refuses or not. Labels turns the count into a single entry
 * with an empty document path.
 */
#include "deskmill/src/core/labels/quick_labels_model.h"

#include <limits>

#include "deskmill/src/core/app/field_exchange.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {

QuickLabelsModel::QuickLabelsModel(CRWRegistry& registry)
    : registry_(registry),
      // The store holds the last count as typed, a refused 0 or a negative one too.
      label_count_(static_cast<std::int32_t>(registry.Get(settings::kLabelCount))),
      paper_(static_cast<int>(registry.Get(settings::kLabelPaper))) {
  // A stored value outside 0 to kLabelStockCount - 1 becomes -1, so paper() is always a listed
  // index or -1.
  if (paper_ < 0 || static_cast<std::size_t>(paper_) >= kLabelStockCount) paper_ = -1;
}

std::optional<PageMessage> QuickLabelsModel::Accept(std::wstring_view count_text, int paper_selection) {
  std::optional<PageMessage> refusal;
  const std::optional<std::int64_t> count = ParseIntegerField(count_text);
  if (!count) {
    refusal = PageMessage{std::wstring(kEnterAnInteger)};
  } else {
    // A count outside the 32-bit range, e.g. 5000000000, leaves the previous count in place; it is
    // still refused just below.
    if (*count >= std::numeric_limits<std::int32_t>::min() && *count <= std::numeric_limits<std::int32_t>::max())
      label_count_ = static_cast<std::int32_t>(*count);
    if (*count < kFewestLabels || *count > kMostLabels)
      refusal = PageMessage{IntegerRangeMessage(kFewestLabels, kMostLabels)};
    else
      paper_ = paper_selection;
  }
  registry_.Set(settings::kLabelCount, static_cast<std::uint32_t>(label_count_));
  registry_.Set(settings::kLabelPaper, static_cast<std::uint32_t>(paper_));
  return refusal;
}

std::vector<LabelEntry> QuickLabelsModel::Labels() const {
  return {{std::wstring(), static_cast<std::uint32_t>(label_count_)}};
}

}  // namespace deskmill

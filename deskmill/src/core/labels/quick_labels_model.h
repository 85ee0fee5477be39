#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/pages/page_feedback.h"
#include "deskmill/src/core/storage/registry.h"

namespace deskmill {

// The Quick Labels dialog without its window: how many labels of the Bates template, on
// which stock. The last answer is kept in the settings store for the next time.
class QuickLabelsModel {
 public:
  static constexpr std::int64_t kFewestLabels = 1;
  static constexpr std::int64_t kMostLabels = 2000000000;

  // Takes the last answer from the store; a stock it does not list is no choice (-1).
  explicit QuickLabelsModel(CRWRegistry& registry);

  std::int32_t labelCount() const { return label_count_; }
  // An index of LabelStocks(), or -1 for none.
  int paper() const { return paper_; }

  // "Create": takes the count and the stock; none when they can be used, else the
  // refusal to show. What was taken before a refusal is stored all the same, so a
  // refused 0 shows again the next time.
  std::optional<PageMessage> Accept(std::wstring_view count_text, int paper_selection);

  // The one entry of a label run: no document, `labelCount()` labels.
  std::vector<LabelEntry> Labels() const;

 private:
  CRWRegistry& registry_;
  std::int32_t label_count_;
  int paper_;
};

}  // namespace deskmill

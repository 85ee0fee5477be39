#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace deskmill {

// One sheet of label stock, in points with the origin at the page's bottom left.
struct LabelLayout {
  double top_margin;
  double left_margin;
  double vertical_pitch;
  double horizontal_pitch;
  double label_width;
  double label_height;
  std::int32_t rows;
  std::int32_t columns;
  double page_width;
  double page_height;
};

struct LabelStock {
  std::wstring_view name;
  const LabelLayout* layout;
};

inline constexpr std::size_t kLabelStockCount = 15;

// In the order of the stock lists; settings store a stock by its index here.
const std::array<LabelStock, kLabelStockCount>& LabelStocks();

}  // namespace deskmill

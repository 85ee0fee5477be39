/*
 * Holds the fixed sheet geometries and the list of named stocks that point to them; several stocks
 * share one layout.
 */
#include "deskmill/src/core/labels/label_layout.h"

namespace deskmill {
namespace {

constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
// 210 by 297 mm.
constexpr double kA4Width = 595.275589944;
constexpr double kA4Height = 841.8897629208001;

// Fields run top margin, left margin, vertical pitch, horizontal pitch, label width and height,
// rows, columns, page width and height. Here 20 rows by 4 columns make 80 labels, and the last
// row's bottom lies 36 + 19 × 36 + 36 = 756 points down a 792-point page.
constexpr LabelLayout k80Labels{36, 20.16, 36, 148.32, 126, 36, 20, 4, kLetterWidth, kLetterHeight};
constexpr LabelLayout k30Labels{36, 13.68, 72, 198, 189.36, 72, 10, 3, kLetterWidth, kLetterHeight};
constexpr LabelLayout k20Labels{36, 11.52, 72, 301.68, 288, 72, 10, 2, kLetterWidth, kLetterHeight};
// 288 by 432 points is a 4 by 6 inch page.
constexpr LabelLayout k36Labels{36, 29.52, 40.32, 58.56, 54, 36, 9, 4, 288, 432};
constexpr LabelLayout kL7160{45.36, 20.16, 108, 187.2, 180, 108, 7, 3, kA4Width, kA4Height};
constexpr LabelLayout kL7551{33.12, 12.96, 59.76, 115.2, 108, 59.76, 13, 5, kA4Width, kA4Height};
constexpr LabelLayout kL7656{47.52, 15.84, 36, 144, 130.32, 31.68, 21, 4, kA4Width, kA4Height};

constexpr std::array<LabelStock, kLabelStockCount> kStocks{{
    {L"Avery 5267 (80 labels)", &k80Labels},
    {L"Avery 5260 (30 labels)", &k30Labels},
    {L"Avery 5261 (20 labels)", &k20Labels},
    {L"Avery 5418 (36 labels)", &k36Labels},
    {L"Avery 5667 (80 labels)", &k80Labels},
    {L"Avery 5630 (30 labels)", &k30Labels},
    {L"Avery 5661 (20 labels)", &k20Labels},
    {L"Avery 8167 (80 labels)", &k80Labels},
    {L"Avery 8160 (30 labels)", &k30Labels},
    {L"Avery 8161 (20 labels)", &k20Labels},
    {L"Avery 8667 (80 labels)", &k80Labels},
    {L"Avery 8660 (30 labels)", &k30Labels},
    {L"Avery L7160 (21 labels)", &kL7160},
    {L"Avery L7551 (65 labels)", &kL7551},
    {L"Avery L7656 (84 labels)", &kL7656},
}};

}  // namespace

const std::array<LabelStock, kLabelStockCount>& LabelStocks() { return kStocks; }

}  // namespace deskmill

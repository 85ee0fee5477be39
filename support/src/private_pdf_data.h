#pragma once

#include <string_view>

// Where the product keeps its own data in a PDF. The catalog's "PieceInfo" dictionary
// (and a stamped page's) holds one dictionary under the product's key; the catalog's
// lists the stamp fonts under "Fonts", keeps the document's own page labels from before
// the first stamp under "PageLabels" and its name from before the first rename under
// "FileName". The server's stamp records and the desktop program's label sheet both
// write this layout, and undo reads it back, so they share these keys.
namespace support::private_pdf_data {

inline constexpr std::string_view kPieceInfoKey = "PieceInfo";
inline constexpr std::string_view kProductKey = "Numbrell";
inline constexpr std::string_view kFontsKey = "Fonts";
inline constexpr std::string_view kPageLabelsKey = "PageLabels";
inline constexpr std::string_view kFileNameKey = "FileName";

}  // namespace support::private_pdf_data

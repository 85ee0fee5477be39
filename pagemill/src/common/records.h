#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "support/src/private_pdf_data.h"

// What stamping and saving leave in a PDF, in one place: stamping and saving write these
// records and undo reads them back, so both sides must agree on every byte and key.
namespace pagemill::common {

// Written in front of every update that a save appends; undo cuts the file at its last
// occurrence. Two comment lines, so readers skip it; 128 random base64 characters, so it
// cannot turn up in a PDF by chance.
struct UndoMarker {
  static constexpr std::size_t kSize = 133;
  static constexpr std::string_view kText =
      "\n%aFQhfX0Y7iSBwZvHa30PvuB9465rOvUgUH3XbiFXQCb7Iqki3iLyQwb4zh/C8TTu"
      "\n%u6H83O2ORsdjKriATC9zfQQ7IhUZHeILtaRCtmgKxYErSuh9Qu91B5T5bK1bS2oy\n";

  static std::span<const std::uint8_t> bytes() {
    return {reinterpret_cast<const std::uint8_t*>(kText.data()), kText.size()};
  }
};
static_assert(UndoMarker::kText.size() == UndoMarker::kSize);

// Private data of the product, document level (catalog) and page level; the keys the
// desktop program's label sheet writes too are defined once, beside it.
using support::private_pdf_data::kFileNameKey;
using support::private_pdf_data::kFontsKey;
using support::private_pdf_data::kPageLabelsKey;
using support::private_pdf_data::kPieceInfoKey;
using support::private_pdf_data::kProductKey;
// Set in the document private data by the first stamp that writes page labels, beside
// the PageLabels backup of the labels the document had then, if any: undo takes labels
// away only where a stamp wrote them.
inline constexpr std::string_view kPageLabelsWrittenKey = "PageLabelsWritten";
inline constexpr std::string_view kPrivateKey = "Private";
inline constexpr std::string_view kUndoMatrixKey = "UndoMatrix";
inline constexpr std::string_view kLastModifiedKey = "LastModified";

// Prefix of the stamp font's resource name. Undo finds the stamp fonts through the
// Fonts record, never by this name: a page's own font may carry any name at all.
inline constexpr std::string_view kFontResourcePrefix = "NBL";
inline constexpr std::size_t kFontResourceRandomLength = 10;

// Document information keys; ModDate holds the stamp date below.
inline constexpr std::string_view kModDateKey = "ModDate";
inline constexpr std::string_view kNumBeginKey = "tolk_bates_NumBegin";
inline constexpr std::string_view kNumEndKey = "tolk_bates_NumEnd";
inline constexpr std::string_view kPagesStampedKey = "tolk_bates_PagesStamped";

// "YYYYMMDDHHmmSS+hh'mm" for a broken-down local time whose tm_gmtoff holds the offset
// east of UTC in seconds.
std::string stamp_date_text(const std::tm& local_time);
// The same for the current local time.
std::string stamp_date_text_now();
// The PDF date of a stamp date text: "D:" + text + "'".
std::string pdf_date(std::string_view date_text);

// "NBL" followed by the ten random characters given.
std::string stamp_font_resource_name(std::string_view random_characters);

// Whether the document private data `record` says that a stamp wrote page labels: it
// holds the flag, or a backup of the document's own labels (which older saves wrote
// without the flag).
bool stamp_wrote_page_labels(pdfkiln::cos::Resolver& resolver, const pdfkiln::cos::Dictionary& record);

}  // namespace pagemill::common

/*
 * Refuses a label sheet before it starts when the writer finds a label text that would not show
 * whole on the chosen stock, throwing LabelTextTooLargeError with a message that names the text,
 * the stock and the smallest size tried. The text is first flattened to one line so that the
 * message stays one sentence.
 */
#include "deskmill/src/core/labels/label_text_check.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/labels/draw_label.h"

namespace deskmill {
namespace {

// The text on one line of the message, each of its line breaks shown as " / ".
std::string OnOneLine(std::string_view text) {
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') {
      line += text[at];
      continue;
    }
    // A CR LF pair counts as one break: "A\r\nB" gives "A / B", not "A /  / B".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    line += " / ";
  }
  return line;
}

}  // namespace

void RefuseLabelsThatCannotFit(const LabelSheetWriter& writer, std::wstring_view stock_name) {
  const std::optional<std::string> text = writer.FirstTextThatCannotFit();
  if (!text) return;
  throw LabelTextTooLargeError(fmt::format(
      "The label text \"{}\" does not fit on the labels of {}, even at {} points: part of it, perhaps the Bates "
      "number, would be cut off. No labels were made. Shorten the text or break it into lines on the Bates "
      "Numbers page, make the distance from the edge smaller, or choose a larger label stock.",
      OnOneLine(*text), WideToUtf8(stock_name), kSmallestFittedSize));
}

}  // namespace deskmill

#pragma once

#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"

namespace deskmill {

// A label sheet refused before it starts: its text would not show whole on its stock.
class LabelTextTooLargeError : public DesktopError<ErrorKind::kRefused> {
 public:
  using DesktopError::DesktopError;
};

// Throws LabelTextTooLargeError, naming `stock_name` and the text, when a label of
// `writer` would lose part of its text (and perhaps its Bates number) to the label's
// edge. A sheet whose labels do not all carry their numbers is no use to anyone.
void RefuseLabelsThatCannotFit(const LabelSheetWriter& writer, std::wstring_view stock_name);

}  // namespace deskmill
